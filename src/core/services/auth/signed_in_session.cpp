#include "core/services/auth/signed_in_session.h"

namespace qv {

SignedInSession SignedInSessionNotifier::build(state::Ref&) {
    return {};
}

void SignedInSessionNotifier::update(std::optional<QString> userId) {
    if (userId == state().userId)
        return;
    setState(SignedInSession{std::move(userId), state().generation + 1});
}

const state::NotifierProvider<SignedInSessionNotifier>
    signedInSessionProvider("signedInSessionProvider");

SignedInSession bindToSignedInSession(state::Ref& ref) {
    state::Container& container = ref.container();
    const state::ProviderBase& self = ref.provider();
    // Invalidated rather than watched: a rebuild on a dependency keeps the
    // notifier object, an invalidation replaces it.
    ref.listen(signedInSessionProvider,
               [&container, &self](const SignedInSession&) { container.invalidate(self); });
    return ref.read(signedInSessionProvider);
}

} // namespace qv
