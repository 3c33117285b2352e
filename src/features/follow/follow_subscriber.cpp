/*
 * Joins the account's session channel, asks for the current state and preferences, and writes what
 * other devices send into this device's providers. start() subscribes, wires the listener and the
 * resubscription watch, then waits for the confirmation before it asks; received events go through
 * _onEvent, which picks the handler. Live state, look parts and the session clock first pass the
 * shared FollowStamps, so a stamped change older than the held one is dropped. dispose() raises a
 * shared flag that start() checks after its waits.
 */
#include "features/follow/follow_subscriber.h"

#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/log/debug_print.h"
#include "core/providers/font_scale.h"
#include "core/providers/theme_mode_notifier.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/signed_in_session.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/error/report_codes.h"
#include "core/services/realtime/realtime_client_provider.h"
#include "core/services/realtime/reverb_client.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/follow/follow_stamps.h"
#include "features/follow/follow_wire.h"
#include "features/presenter/presenter_layout.h"
#include "features/studio/state/studio_layout.h"
#include "features/transcription/transcription_controller.h"
#include "features/transcription/transcription_timer.h"
#include "features/verses/verses_controller.h"

#include <QObject>
#include <QStringList>
#include <utility>

namespace qv::follow {

namespace {

void report(const char* code, std::exception_ptr error, const char* context) {
    spawn(AppErrorHandler::report(QString::fromLatin1(code), error, QString::fromLatin1(context)));
}

QString yesNo(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A present value that is not a number fails the rest of the event.
void requireNumberIfPresent(const Json& object, const char* key) {
    // An explicit null counts as present and fails too; only a missing key or a number passes.
    auto it = object.find(key);
    if (it != object.end() && !it->is_number())
        throw FormatError(QStringLiteral("follow: \"%1\" is not a number").arg(key));
}

} // namespace

FollowSubscriber::FollowSubscriber(state::Container& container) : container_(container) {}

FollowSubscriber::~FollowSubscriber() {
    dispose();
}

void FollowSubscriber::dispose() {
    // The exchange lets this run twice, since the destructor calls it again after an explicit
    // dispose: the device's count drops once for each subscriber that raised it, and not at all if
    // start() never got that far.
    if (std::exchange(counted_, false))
        --following_->subscribers;
    *disposed_ = true;
    // Destroying the context cuts the listener and the client's changed signal, whose lambdas hold
    // a bare this.
    eventContext_.reset();
    stream_.reset();
}

QCoro::Task<> FollowSubscriber::start() {
    if (*disposed_)
        co_return;
    const AuthState& auth = container_.read(authNotifierProvider);
    if (!auth.user) {
        debugPrint(QStringLiteral("FollowSubscriber: user null, skipping start"));
        co_return;
    }
    const QString channel = sessionChannel(auth.user->id);
    channel_ = channel;
    debugPrint(QStringLiteral("FollowSubscriber.start → ") + channel);
    // The coroutine keeps its own share of the flag, because disposed_ goes away with the object
    // while this frame may still be suspended.
    const std::shared_ptr<bool> disposed = disposed_;
    try {
        std::shared_ptr<ReverbClient> client =
            co_await state::future(container_, realtimeClientProvider);
        // Once disposed, this object may be gone: nothing of it is touched.
        if (*disposed)
            co_return;
        following_ = container_.read(followingDeviceProvider);
        // Counted before the server confirms, so this device already stands as a follower while it
        // waits; counted_ tells dispose() to take it back.
        ++following_->subscribers;
        counted_ = true;
        stream_ = client->subscribe(channel);
        eventContext_ = std::make_unique<QObject>();
        // Listening begins before the confirmation is awaited, so that events arriving during the
        // wait are handled too.
        stream_->listen(eventContext_.get(), [this](const RealtimeEvent& e) { _onEvent(e); });
        _watchResubscriptions(client, channel);
        std::exception_ptr notSubscribed;
        try {
            co_await client->whenSubscribed(channel);
        } catch (...) {
            notSubscribed = std::current_exception();
        }
        if (notSubscribed) {
            // The listener stays: events still arrive if the server confirms
            // later, and a subscription after a lost connection asks.
            report(report_codes::kWsFollowSubscriber005, notSubscribed,
                   "FollowSubscriber whenSubscribed");
            // Reporting uses nothing of this object, but joined_ does, hence the check. Without
            // joined_ the watch would stay silent after every later reconnect.
            if (!*disposed)
                joined_ = true;
            co_return;
        }
        if (*disposed)
            co_return;
        joined_ = true;
        _requestStateAndPrefs(*client, channel);
        debugPrint(QStringLiteral("FollowSubscriber: listening"));
    } catch (...) {
        // This may run after the object is gone, so it touches no member.
        report(report_codes::kWsFollowSubscriber007, std::current_exception(),
               "FollowSubscriber.start outer");
    }
}

// The two requests share one try, so a failure of the first skips the second. The failure is
// reported and goes no further, as one caller is a signal handler, which must not let an exception
// out.
void FollowSubscriber::_requestStateAndPrefs(ReverbClient& client, const QString& channel) {
    try {
        client.emitEvent(channel, events::kRequestState, Json::object());
        debugPrint(QStringLiteral("[PrefsSync] FollowSubscriber → client-request-state on ") +
                   channel);
        client.emitEvent(channel, events::kRequestPrefs, Json::object());
        debugPrint(QStringLiteral("[PrefsSync] FollowSubscriber → client-request-prefs on ") +
                   channel);
    } catch (...) {
        report(report_codes::kWsFollowSubscriber006, std::current_exception(),
               "FollowSubscriber late-joiner emit");
    }
}

// Acts on the step from not subscribed to subscribed, whatever made the signal fire. Once joined_
// is set, a channel that goes from confirmed to lost to confirmed gives again as false for the
// loss and true for the return, so the requests go out once; further signals while it stays
// confirmed give false.
void FollowSubscriber::_watchResubscriptions(const std::shared_ptr<ReverbClient>& client,
                                             const QString& channel) {
    // Another part of this device may have subscribed the channel already.
    subscribed_ = client->isSubscribed(channel);
    everSubscribed_ = subscribed_;
    // The lambda is stored with the client's own signal, so a shared pointer in it would make the
    // client keep itself alive.
    std::weak_ptr<ReverbClient> weak = client;
    QObject::connect(
        client.get(), &ReverbClient::changed, eventContext_.get(), [this, weak, channel] {
            const std::shared_ptr<ReverbClient> client = weak.lock();
            if (!client || *disposed_)
                return;
            const bool now = client->isSubscribed(channel);
            // The first confirmation is the join's own to answer.
            const bool again = now && !subscribed_ && everSubscribed_ && joined_;
            subscribed_ = now;
            everSubscribed_ = everSubscribed_ || now;
            if (again) {
                debugPrint(QStringLiteral("FollowSubscriber: subscribed again to ") + channel);
                _requestStateAndPrefs(*client, channel);
            }
        });
}

// An exception from a handler ends here: it is logged, what was applied before it stays, and no
// frame is asked for. An event with an unknown name, or one refused as older, still reaches the
// frame request.
void FollowSubscriber::_onEvent(const RealtimeEvent& event) {
    debugPrint(QStringLiteral("Follow ← ") + event.event);
    const Json& data = event.data;
    try {
        if (event.event == events::kTranscriptLine) {
            const std::optional<QString> line = jsonString(data, "line");
            if (line && !line->isEmpty())
                container_.notifier(transcription::transcriptionControllerProvider)
                    .receiveRemoteTranscriptLine(*line);
        } else if (event.event == events::kDetection) {
            if (const Json* detection = jsonObject(data, "detection"))
                container_.notifier(transcription::transcriptionControllerProvider)
                    .receiveRemoteDetection(*detection);
        } else if (event.event == events::kSessionKicked) {
            // The handler runs as its own task, so the frame request below does not wait for it to
            // finish.
            spawn(container_.notifier(transcription::transcriptionControllerProvider)
                      .handleKickedFromElsewhere());
        } else if (event.event == events::kSessionTimer) {
            // The time is parsed before the stamp is seen, so if parsing throws, the held order
            // has not moved. A missing startedAt is passed on as no start time.
            auto it = data.find("startedAt");
            const std::optional<QDateTime> startedAt =
                it == data.end() ? std::nullopt : startedAtFromJson(*it);
            if (_isNewest(&FollowStamps::session, data, event.event))
                container_.notifier(transcription::transcriptionTimerProvider)
                    .setRemoteStart(startedAt);
        } else if (event.event == events::kLiveState) {
            _applyLiveState(data);
        } else if (event.event == events::kUserPrefs) {
            _applyPrefs(data);
        }
    } catch (...) {
        debugPrint(QStringLiteral("FollowSubscriber event handling failed: ") +
                   describeException(std::current_exception()));
        return;
    }
    // Raised by one each time, so that two events in a row give different values, such as 7 and
    // then 8, and each shows as a change.
    auto& frames = container_.notifier(followFrameRequestsProvider);
    frames.set(frames.state() + 1);
}

// The member pointer picks which order to ask, live or session. Asking is not a pure test: see()
// has the clock witness the stamp, even an older one, and hands it to the order, so call this once
// for an event and only when its content is ready to apply.
bool FollowSubscriber::_isNewest(ChangeOrder FollowStamps::*order, const Json& data,
                                 const QString& event) {
    const std::optional<ChangeStamp> stamp = changeStampOf(data);
    // A device that does not stamp its events is followed as it always was.
    if (!stamp)
        return true;
    const std::shared_ptr<FollowStamps> stamps = container_.read(followStampsProvider);
    if (stamps->see((*stamps).*order, *stamp))
        return true;
    debugPrint(QStringLiteral("FollowSubscriber: ") + event +
               QStringLiteral(" older than what this device holds, not applied"));
    return false;
}

// The header writes the size of the result as a plain 5. This stops the build when a part is added
// to kLookParts, as a reminder to change the header too.
static_assert(kLookParts.size() == 5);

// Without stamps all five parts come back true. With them, a part that has none comes back false
// even if the event carries its value: stamps for theme and panels alone, both newer, give true,
// false, true, false, false.
std::array<bool, kLookParts.size()> FollowSubscriber::_newerLookParts(const Json& data) {
    std::array<bool, kLookParts.size()> newer;
    // All stamps are parsed here first, so a malformed one throws before any held order has moved.
    const std::optional<LookStamps> stamps = lookStampsOf(data);
    // A device that does not stamp its events is followed as it always was.
    newer.fill(!stamps);
    if (!stamps)
        return newer;
    const std::shared_ptr<FollowStamps> held = container_.read(followStampsProvider);
    QStringList older;
    for (LookPart part : kLookParts) {
        const auto& stamp = (*stamps)[std::size_t(part)];
        newer[std::size_t(part)] = stamp && held->see(held->lookOf(part), *stamp);
        if (!newer[std::size_t(part)])
            older << QString::fromLatin1(lookPartKey(part));
    }
    if (!older.isEmpty())
        debugPrint(QStringLiteral("[PrefsSync] FollowSubscriber: not newer than held, kept: ") +
                   older.join(QStringLiteral(", ")));
    return newer;
}

void FollowSubscriber::_applyLiveState(const Json& data) {
    // Everything of the live side is read before any of it is applied.
    const ReceivedLiveState live = readLiveState(data);
    // Seen only after the live side was read, so an event that fails there does not raise the held
    // order and cannot cause a later good one to be refused as older.
    if (!_isNewest(&FollowStamps::live, data, events::kLiveState))
        return;
    container_.notifier(verses::versesControllerProvider)
        .applyRemoteLiveState({.liveVerse = live.verse,
                               .liveWord = live.word,
                               .liveWordPage = live.wordPage,
                               .liveStrongs = live.strongs,
                               .liveStrongsPage = live.strongsPage,
                               .liveBg = live.liveBg,
                               .liveLibraryImage = live.libraryImage});
    container_.notifier(followerLiveSoundAloneProvider).set(live.videoSoundAlone);
    container_.notifier(followerLiveVideoProvider).set(live.videoName);
    // The event describes the whole screen, not a difference: without a song the empty optional is
    // set and clears the one followed before. The note below works the same way.
    std::optional<display_settings::LiveSong> song;
    if (const Json* json = jsonObject(data, "song"))
        song = display_settings::LiveSong::fromJson(*json);
    container_.notifier(followerLiveSongProvider).set(song);
    std::optional<notes::NoteDisplay> note;
    if (const Json* json = jsonObject(data, "note"))
        note = notes::NoteDisplay::fromJson(*json);
    container_.notifier(followerLiveNoteProvider).set(note);
}

// The parts are applied one after another, so a throw on the way keeps those already done and
// skips the rest.
void FollowSubscriber::_applyPrefs(const Json& data) {
    QStringList keys;
    for (const auto& [key, value] : data.items())
        keys << fromStd(key);
    debugPrint(QStringLiteral("[PrefsSync] FollowSubscriber ← client-user-prefs keys=[") +
               keys.join(QStringLiteral(", ")) + QStringLiteral("] hasVerses=") +
               yesNo(data.contains("verses")));
    const std::array<bool, kLookParts.size()> newer = _newerLookParts(data);
    auto applies = [&newer](LookPart part) { return newer[std::size_t(part)]; };
    if (const std::optional<QString> theme = jsonString(data, "theme");
        theme && applies(LookPart::theme))
        container_.notifier(themeModeNotifierProvider).applyRemote(themeModeFromName(*theme));
    // Checked whatever the stamp says: a fontScale of the wrong type ends the event before panels,
    // studio and verses, even when the part would not have been applied.
    requireNumberIfPresent(data, "fontScale");
    if (const std::optional<double> scale = jsonNumber(data, "fontScale");
        scale && applies(LookPart::fontScale))
        container_.notifier(fontScaleProvider).applyRemote(*scale);
    if (const Json* panels = jsonObject(data, "panels"); panels && applies(LookPart::panels))
        if (auto layout = presenter::PresenterLayoutState::tryParse(*panels))
            container_.notifier(presenter::presenterLayoutProvider).applyRemote(*layout);
    if (const Json* studio = jsonObject(data, "studio")) {
        // Both splits are checked ahead of tryParse, so a wrong type ends the event, whereas a
        // layout that tryParse turns down is merely passed over.
        requireNumberIfPresent(*studio, "split");
        requireNumberIfPresent(*studio, "qaSplit");
        if (auto layout = studio::StudioLayoutState::tryParse(*studio);
            layout && applies(LookPart::studio))
            container_.notifier(studio::studioLayoutProvider).applyRemote(*layout);
    }
    if (!applies(LookPart::verses))
        return;
    if (const Json* verses = jsonObject(data, "verses")) {
        // Caught here and not left to _onEvent, so that the event still counts as handled and a
        // frame is asked for with the parts applied above.
        try {
            const auto settings = display_settings::DisplaySettings::fromJson(*verses);
            container_.notifier(display_settings::displaySettingsNotifierProvider)
                .applyRemote(settings);
            debugPrint(QStringLiteral("[PrefsSync] FollowSubscriber applied verses (") +
                       display_settings::backgroundSummary(settings) + QStringLiteral(")"));
        } catch (...) {
            debugPrint(QStringLiteral("Remote verses parse failed: ") +
                       describeException(std::current_exception()));
        }
    }
}

const state::Provider<std::shared_ptr<FollowSubscriber>> followSubscriberProvider(
    "followSubscriberProvider", [](state::Ref& ref) -> std::shared_ptr<FollowSubscriber> {
        const std::optional<QString> userId = ref.watch(state::select(
            signedInSessionProvider, [](const SignedInSession& s) { return s.userId; }));
        if (!userId) {
            debugPrint(QStringLiteral("FollowSubscriber: user null, skipping start"));
            return nullptr;
        }
        auto subscriber = std::make_shared<FollowSubscriber>(ref.container());
        // The spawned task does not own the subscriber, only a share of its flag. After the
        // callback below has disposed of it and the last owner lets go, start() may still resume,
        // and the flag is what stops it.
        spawn(subscriber->start());
        ref.onDispose([subscriber] { subscriber->dispose(); });
        return subscriber;
    });

// One count shared by the subscribers of a container. Each keeps the pointer it read in start(),
// so dispose() lowers the very object it raised without reading the container during teardown.
const state::Provider<std::shared_ptr<FollowingDevice>>
    followingDeviceProvider("followingDeviceProvider",
                            [](state::Ref&) { return std::make_shared<FollowingDevice>(); });

// dispose() does not reset this or the three providers after it: they hold the last applied live
// state until they are set again.
const state::StateProvider<std::optional<display_settings::LiveSong>>
    followerLiveSongProvider("followerLiveSongProvider", std::nullopt);
const state::StateProvider<std::optional<notes::NoteDisplay>>
    followerLiveNoteProvider("followerLiveNoteProvider", std::nullopt);
const state::StateProvider<std::optional<QString>>
    followerLiveVideoProvider("followerLiveVideoProvider", std::nullopt);
const state::StateProvider<bool> followerLiveSoundAloneProvider("followerLiveSoundAloneProvider",
                                                                false);
const state::StateProvider<int> followFrameRequestsProvider("followFrameRequestsProvider", 0);

} // namespace qv::follow
