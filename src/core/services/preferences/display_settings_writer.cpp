/*
 * Turns bursts of preference changes into single saves. schedule() restarts a single-shot timer;
 * its end, or a direct flushNow(), runs _flush(), which builds the bundle, sends it and hands the
 * returned user to the auth notifier. The change counter and the alive flag are checked again
 * after the network wait, so an answer overtaken by a newer change or by disposal is dropped.
 */
#include "core/services/preferences/display_settings_writer.h"

#include "base/async/spawn.h"
#include "base/log/debug_print.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/preferences/preference_bundle.h"

namespace qv {

namespace {

constexpr const char* kPath = "/api/v1/user/display-settings";

QString describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

DisplaySettingsWriterState DisplaySettingsWriter::build(state::Ref& ref) {
    ref.onDispose([this] {
        *alive_ = false;
        if (timer_)
            timer_->stop();
    });
    return {};
}

void DisplaySettingsWriter::schedule() {
    // Makes the answer to a send already in flight stale, even though the new send is still
    // waiting for its pause.
    ++changeGeneration_;
    if (!timer_) {
        timer_ = std::make_unique<Timer>();
        timer_->setSingleShot(true);
        QObject::connect(timer_.get(), &Timer::timeout, timer_.get(), [this] { _onTimer(); });
    }
    // Starting again drops the running pause: calls at 0, 200 and 400 ms give one save at 900 ms.
    timer_->start(kDelayMs);
    setState(DisplaySettingsWriterState{state().scheduled + 1});
}

void DisplaySettingsWriter::_onTimer() {
    spawn(_flush(), [](std::exception_ptr error) {
        debugPrint(QStringLiteral("User prefs save failed: ") + describe(error));
    });
}

QCoro::Task<> DisplaySettingsWriter::flushNow() {
    if (timer_)
        timer_->stop();
    co_await _flush();
}

Json DisplaySettingsWriter::_bundle() {
    return preferences::PreferenceBundle::instance().build(ref());
}

QCoro::Task<> DisplaySettingsWriter::_flush() {
    // Only a signed-in user has a bundle to save.
    const AuthState& auth = ref().read(authNotifierProvider);
    if (!auth.isAuthenticated() || !auth.user)
        co_return;
    const std::uint64_t sentAt = changeGeneration_;
    // Kept in the coroutine frame because this object may be gone after the wait; the flag must be
    // tested before a member is read.
    std::shared_ptr<bool> alive = alive_;
    std::shared_ptr<ApiClient> api = ref().read(apiClientProvider);
    const Json bundle = _bundle();
    const QString path = QString::fromLatin1(kPath);
    Json answer = co_await api->put(path, bundle);
    if (!*alive || sentAt != changeGeneration_)
        co_return;
    auto user = answer.find("user");
    if (user == answer.end() || !user->is_object())
        co_return;
    try {
        ref().notifier(authNotifierProvider).replaceUser(User::fromJson(*user));
    } catch (const std::exception&) {
        // A record that cannot be read leaves the signed-in user as it is.
    }
}

const state::NotifierProvider<DisplaySettingsWriter>
    displaySettingsWriterProvider("displaySettingsWriterProvider");

} // namespace qv
