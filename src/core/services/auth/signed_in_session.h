#pragma once

#include "platform/state/providers.h"

#include <QString>
#include <optional>

namespace qv {

// Who is signed in, as far as user-bound state cares: the user's id (none when
// signed out) and a generation that grows at every sign-in and sign-out.
struct SignedInSession {
    std::optional<QString> userId;
    int generation = 0;

    // A session has ended and no other began: the program was signed out.
    // (Before the first sign-in nothing user-bound is built at all.)
    bool endedBySignOut() const { return generation > 0 && !userId; }

    bool operator==(const SignedInSession&) const = default;
};

// Held by the auth notifier's side: it tells the session of every change of
// the signed-in user, by whichever path the change came.
class SignedInSessionNotifier : public state::Notifier<SignedInSession> {
public:
    SignedInSession build(state::Ref& ref) override;
    // A new session when the user differs from the current one.
    void update(std::optional<QString> userId);
};

extern const state::NotifierProvider<SignedInSessionNotifier> signedInSessionProvider;

// Makes the provider being built belong to the signed-in user: it is built
// anew, with a fresh notifier, at every sign-in and sign-out, so nothing of the
// previous user survives. Call it first in the build; returns the session.
SignedInSession bindToSignedInSession(state::Ref& ref);

} // namespace qv
