/*
 * Sends this device's look preferences to the account's other devices and answers their requests
 * for them. A run of build waits for the realtime client, subscribes to the session channel and
 * then listens to five local providers. A local change is stamped first and then scheduled, and
 * the timer gathers changes close together into one event holding all five parts. Stamps arriving
 * from other devices go to the shared FollowStamps, which decide whether a request is answered
 * here. Disposing a run tears down its timer, stream and listeners.
 */
#include "features/follow/user_prefs_publisher.h"

#include "base/errors.h"
#include "base/log/debug_print.h"
#include "base/time/time_source.h"
#include "core/providers/font_scale.h"
#include "core/providers/theme_mode_notifier.h"
#include "core/services/auth/signed_in_session.h"
#include "core/services/realtime/realtime_client_provider.h"
#include "core/services/realtime/reverb_client.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/follow/follow_stamps.h"
#include "features/follow/follow_wire.h"
#include "features/presenter/presenter_layout.h"
#include "features/studio/state/studio_layout.h"

#include <QObject>

namespace qv::follow {

namespace {

// Listens to one owner's value; only a real change of it counts.
template <typename P, typename Remote>
state::Subscription onLocalChange(state::Container& c, const P& provider, Remote remote,
                                  std::function<void()> schedule) {
    using V = std::decay_t<typename P::Value>;
    return c.listen(state::select(provider, [](const V& v) { return v; }),
                    [&c, remote, schedule](const V&) {
                        // The flag is asked when the change is told, not when the listener is
                        // made, so code applying a remote value must keep it set until the
                        // listeners have run. Otherwise the value would be stamped and published
                        // as a local change.
                        if (!remote(c))
                            schedule();
                    });
}

} // namespace

// The flag goes down before anything else, since the dispose callback of a run holds its own
// reference to it and may run after this object is gone.
UserPrefsPublisher::~UserPrefsPublisher() {
    *alive_ = false;
    _teardown();
}

QCoro::Task<bool> UserPrefsPublisher::build(state::Ref& ref) {
    // This flag belongs to one run, while alive_ belongs to the object. The coroutine keeps its
    // own reference, so it can check after a wait whether its run has ended.
    auto disposed = std::make_shared<bool>(false);
    ref.onDispose([this, disposed, alive = alive_] {
        *disposed = true;
        if (*alive)
            _teardown();
    });
    // Only the signed-in identity restarts a run: a new record of the same
    // user (every preference save brings one) must not drop a pending emit.
    const SignedInSession session = bindToSignedInSession(ref);
    if (!session.userId)
        co_return false;
    // Watched before the wait, so that a replaced client restarts the run.
    ref.watch(realtimeClientProvider);
    const QString channel = sessionChannel(*session.userId);
    state::Container& container = ref.container();
    // Made now, so that a look seen before the client comes is known.
    stamps_ = container.read(followStampsProvider);
    std::shared_ptr<ReverbClient> client;
    try {
        client = co_await state::future(container, realtimeClientProvider);
        // The run may have been disposed during the wait. Going on would subscribe for an identity
        // that is no longer current.
        if (*disposed)
            co_return false;
        channel_ = channel;
        client_ = client;
        // The old listening context goes before the stream it listened to is replaced, the same
        // order as in _teardown.
        eventContext_.reset();
        stream_ = client->subscribe(channel);
        eventContext_ = std::make_unique<QObject>();
        stream_->listen(eventContext_.get(), [this](const RealtimeEvent& e) { _onEvent(e); });
        debugPrint(QStringLiteral("[PrefsSync] UserPrefsPublisher: subscribed to ") + channel);
    } catch (...) {
        debugPrint(QStringLiteral("UserPrefsPublisher start failed: ") +
                   describeException(std::current_exception()));
        // A failed start ends the run with false instead of an error, and no local listeners are
        // wired.
        co_return false;
    }
    // Checked again before wiring, because listeners added after this run's teardown would not be
    // cleared by it.
    if (*disposed)
        co_return false;
    _wireListeners();
    co_return true;
}

void UserPrefsPublisher::_onEvent(const RealtimeEvent& event) {
    if (event.event == events::kUserPrefs) {
        // Another device's look: a part it changed after this device did is no
        // longer this device's to answer for.
        try {
            if (const std::optional<LookStamps> stamps = lookStampsOf(event.data))
                for (LookPart part : kLookParts)
                    if (const auto& stamp = (*stamps)[std::size_t(part)])
                        stamps_->see(stamps_->lookOf(part), *stamp);
        } catch (...) {
            debugPrint(QStringLiteral("[PrefsSync] UserPrefsPublisher: malformed stamps"));
        }
        // Only the stamps are taken here; the preference values in the event are not applied by
        // this class.
        return;
    }
    if (event.event != events::kRequestPrefs)
        return;
    // Only a device that changed some part of the look last answers: a look
    // this device only loaded, applied from another one, or changed before
    // another device changed it again is not the one to pass on.
    if (!stamps_->leadsSomeLookPart()) {
        debugPrint(QStringLiteral(
            "[PrefsSync] UserPrefsPublisher ← client-request-prefs, no newest look here: "
            "not answering"));
        return;
    }
    debugPrint(
        QStringLiteral("[PrefsSync] UserPrefsPublisher ← client-request-prefs, scheduling emit"));
    // The answer goes through the same timer as local changes, so several requests within the wait
    // get one event.
    _scheduleEmit();
}

void UserPrefsPublisher::_wireListeners() {
    state::Container& c = ref().container();
    // Builds the callback for one part. The stamp is set at once for every change, even when an
    // emit is already pending, so the event sent later carries the newest stamp.
    auto changed = [this](LookPart part) {
        return [this, part] {
            stamps_->change(stamps_->lookOf(part));
            _scheduleEmit();
        };
    };
    listeners_.push_back(onLocalChange(
        c, themeModeNotifierProvider,
        [](state::Container& c) { return c.notifier(themeModeNotifierProvider).applyingRemote; },
        changed(LookPart::theme)));
    listeners_.push_back(onLocalChange(
        c, fontScaleProvider,
        [](state::Container& c) { return c.notifier(fontScaleProvider).applyingRemote; },
        changed(LookPart::fontScale)));
    listeners_.push_back(onLocalChange(
        c, presenter::presenterLayoutProvider,
        [](state::Container& c) {
            return c.notifier(presenter::presenterLayoutProvider).applyingRemote();
        },
        changed(LookPart::panels)));
    listeners_.push_back(onLocalChange(
        c, studio::studioLayoutProvider,
        [](state::Container& c) {
            return c.notifier(studio::studioLayoutProvider).applyingRemote();
        },
        changed(LookPart::studio)));
    // Display settings are stamped as the verses part, matching the "verses" key they have in
    // currentPrefs.
    listeners_.push_back(onLocalChange(
        c, display_settings::displaySettingsNotifierProvider,
        [](state::Container& c) {
            return c.notifier(display_settings::displaySettingsNotifierProvider).applyingRemote;
        },
        changed(LookPart::verses)));
}

// The first change starts the wait and later ones do not extend it. With changes at 0, 40 and 90
// ms, one event leaves at about 100 ms with the values of that moment, so a steady run of changes
// cannot hold it back.
void UserPrefsPublisher::_scheduleEmit() {
    if (pending_)
        return;
    pending_ = true;
    timer_ = std::make_unique<Timer>();
    timer_->setSingleShot(true);
    QObject::connect(timer_.get(), &Timer::timeout, [this] {
        // Cleared before the emit, so a later change can start a new wait even when this one sends
        // nothing.
        pending_ = false;
        _emit();
    });
    timer_->start(kCoalesceMs);
}

Json UserPrefsPublisher::currentPrefs() {
    state::Container& c = ref().container();
    Json prefs = Json::object();
    prefs["theme"] = toStd(themeModeName(c.read(themeModeNotifierProvider)));
    prefs["fontScale"] = c.read(fontScaleProvider);
    prefs["panels"] = c.read(presenter::presenterLayoutProvider).toJson();
    prefs["studio"] = c.read(studio::studioLayoutProvider).toJson();
    prefs["verses"] = c.read(display_settings::displaySettingsNotifierProvider).toJson();
    // The stamps are fetched in build, so before a signed-in run has reached that point the object
    // goes out without them.
    if (stamps_)
        prefs[kLookStampsKey] = stamps_->lookStampsJson();
    return prefs;
}

void UserPrefsPublisher::_emit() {
    // Both are set in build once the client has arrived.
    if (!channel_ || !client_)
        return;
    try {
        client_->emitEvent(*channel_, events::kUserPrefs, currentPrefs());
        state::Container& c = ref().container();
        debugPrint(QStringLiteral("[PrefsSync] UserPrefsPublisher → client-user-prefs (theme=") +
                   themeModeName(c.read(themeModeNotifierProvider)) + QStringLiteral(", ") +
                   display_settings::backgroundSummary(
                       c.read(display_settings::displaySettingsNotifierProvider)) +
                   QStringLiteral(")"));
    } catch (...) {
        // A failed send is logged and not retried. Each event holds all five parts, so the next
        // one that gets through also brings the values lost here.
        debugPrint(QStringLiteral("UserPrefsPublisher emit failed: ") +
                   describeException(std::current_exception()));
    }
}

void UserPrefsPublisher::_teardown() {
    // Must be reset together with the timer: left true with no timer to clear it, it would make
    // _scheduleEmit return early from then on. Calling this twice does no harm, which matters
    // because both dispose and the destructor do.
    pending_ = false;
    timer_.reset();
    eventContext_.reset();
    stream_.reset();
    listeners_.clear();
}

const state::AsyncNotifierProvider<UserPrefsPublisher>
    userPrefsPublisherProvider("userPrefsPublisherProvider");

} // namespace qv::follow
