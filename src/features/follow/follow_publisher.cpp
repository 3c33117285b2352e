/*
 * Sends what this device shows and transcribes to the signed-in user's session channel, and
 * answers devices that ask for it. start() awaits the realtime client, subscribes, then wires
 * state listeners, a watch on the subscription and two sign-out steps. Incoming stamps go through
 * _onEvent() to _see(), and _presenting() reads the resulting order to decide whether a request
 * gets an answer. Live state is gathered briefly and sent as one snapshot, while transcript lines,
 * detections and the session clock are sent at once. dispose() drops the timers, listeners and
 * subscription.
 */
#include "features/follow/follow_publisher.h"

#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/log/debug_print.h"
#include "base/time/time_source.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/sign_out_screens.h"
#include "core/services/auth/signed_in_session.h"
#include "core/services/realtime/realtime_client_provider.h"
#include "core/services/realtime/reverb_client.h"
#include "features/follow/follow_stamps.h"
#include "features/follow/follow_subscriber.h"
#include "features/follow/follow_wire.h"
#include "features/media/video_intent.h"
#include "features/notes/note_display_providers.h"
#include "features/songs/live_song_provider.h"
#include "features/songs/song_chunk_providers.h"
#include "features/songs/songs_panel_layout.h"
#include "features/transcription/transcription_controller.h"
#include "features/transcription/transcription_timer.h"
#include "features/verses/verses_controller.h"

#include <QFileInfo>
#include <QObject>

namespace qv::follow {

namespace {

using transcription::TranscriptionState;
using verses::VersesState;

// Everything of the verses state that a follower shows, compared as one.
struct LiveRecord {
    // The pointers serve as identities and are never dereferenced: another object counts as a
    // change even if its content is equal, and comparing stays cheap.
    const void* verse;
    const void* word;
    int wordPage;
    const void* strongs;
    int strongsPage;
    verses::LiveBg liveBg;
    std::optional<QString> libraryImage;
    std::optional<QString> video;

    bool operator==(const LiveRecord&) const = default;
};

LiveRecord liveRecordOf(const VersesState& s) {
    return {s.liveVerse.get(), s.liveWord.get(), s.liveWordPage,     s.liveStrongs.get(),
            s.liveStrongsPage, s.liveBg,         s.liveLibraryImage, s.liveVideo};
}

// The layout fields whose change sends the live state again; a change elsewhere in the panel
// layout compares equal and sends nothing.
struct ChunkCut {
    int lines;
    songs::SongChunkAlignment alignment;
    bool operator==(const ChunkCut&) const = default;
};

} // namespace

FollowPublisher::FollowPublisher(state::Container& container) : container_(container) {}

FollowPublisher::~FollowPublisher() {
    dispose();
}

QCoro::Task<> FollowPublisher::start() {
    if (*disposed_ || started_)
        co_return;
    // Set before the user check and before the await, so a second call cannot subscribe twice. A
    // call made without a user also uses up the one start.
    started_ = true;
    const AuthState& auth = container_.read(authNotifierProvider);
    if (!auth.user) {
        debugPrint(QStringLiteral("FollowPublisher: user null, skipping start"));
        co_return;
    }
    // Made now, so that what goes live while the client is awaited counts.
    stamps_ = container_.read(followStampsProvider);
    channel_ = sessionChannel(auth.user->id);
    debugPrint(QStringLiteral("FollowPublisher.start → ") + *channel_);
    // The coroutine holds its own share of the flag, which therefore outlives this object and can
    // still be read after the await.
    const std::shared_ptr<bool> disposed = disposed_;
    try {
        std::shared_ptr<ReverbClient> client =
            co_await state::future(container_, realtimeClientProvider);
        // Once disposed, this object may be gone: nothing of it is touched.
        if (*disposed)
            co_return;
        client_ = client;
        eventContext_.reset();
        stream_ = client_->subscribe(*channel_);
        // The connections made below are bound to this object, so resetting it in dispose() cuts
        // them even though the client lives on.
        eventContext_ = std::make_unique<QObject>();
        // Listening must begin before _watchSubscriptions(), which may send requests at once;
        // their answers need a listener.
        stream_->listen(eventContext_.get(), [this](const RealtimeEvent& e) { _onEvent(e); });
        _wireListeners();
        _watchSubscriptions();
        _joinSignOut();
        debugPrint(QStringLiteral("FollowPublisher: listeners wired"));
    } catch (...) {
        // A failed start is logged and goes no further, so the caller does not see it as an
        // exception.
        debugPrint(QStringLiteral("FollowPublisher start failed: ") +
                   describeException(std::current_exception()) + QStringLiteral("\n"));
    }
}

// May run twice, since the destructor calls it after an explicit call too; the second run finds
// everything already empty.
void FollowPublisher::dispose() {
    if (signOutScreens_)
        for (const int key : std::exchange(signOutKeys_, {}))
            signOutScreens_->remove(key);
    *disposed_ = true;
    pending_ = false;
    timer_.reset();
    claimTimer_.reset();
    eventContext_.reset();
    stream_.reset();
    listeners_.clear();
}

bool FollowPublisher::_following() const {
    return container_.read(followingDeviceProvider)->following();
}

bool FollowPublisher::_presenting() const {
    // Having live content is not enough: the newest known change must be this device's own. A
    // console that has merely loaded its state has made no change and so does not present.
    return !quietForSignOut_ && !_following() && stamps_->live.ownIsNewest();
}

void FollowPublisher::_watchSubscriptions() {
    // The starting value is taken before connecting, so a channel that is already subscribed is
    // not mistaken for a new confirmation at the next signal.
    subscribed_ = client_->isSubscribed(*channel_);
    everSubscribed_ = subscribed_;
    QObject::connect(client_.get(), &ReverbClient::changed, eventContext_.get(), [this] {
        const bool now = client_->isSubscribed(*channel_);
        // The signal can fire with the subscription unchanged, so only a step from false to true
        // counts. The first such step gives again = false; after a drop, the next one gives again
        // = true.
        const bool confirmed = now && !subscribed_;
        const bool again = confirmed && everSubscribed_;
        subscribed_ = now;
        everSubscribed_ = everSubscribed_ || now;
        if (confirmed)
            _onSubscribed(again);
    });
    // Another part of this device may have subscribed the channel already.
    if (subscribed_)
        _onSubscribed(false);
}

void FollowPublisher::_onSubscribed(bool again) {
    // A presenter that was away sends its state unasked, as followers may have missed changes
    // meanwhile. On the first subscription there is nothing to repeat, and _awaitPresenter()
    // decides instead.
    if (again && _presenting()) {
        debugPrint(QStringLiteral("FollowPublisher: subscribed again, re-emitting"));
        _emitLiveState();
        _emitSessionTimer();
    }
    // A follower asks for itself; a console asks so that it learns of what
    // changed elsewhere before it started or while it was away (its clock may
    // be behind theirs). Only devices whose change is the newest answer.
    if (_following())
        return;
    _emit(events::kRequestState, Json::object());
    _emit(events::kRequestPrefs, Json::object());
    if (!again)
        _awaitPresenter();
}

// Makes this console the presenter if no live change, its own or another device's, is known after
// kPresenterAnswerMs. Without this, a console that only loaded its state would leave followers'
// requests unanswered.
void FollowPublisher::_awaitPresenter() {
    claimTimer_ = std::make_unique<Timer>();
    claimTimer_->setSingleShot(true);
    QObject::connect(claimTimer_.get(), &Timer::timeout, [this] {
        // The timer is still emitting its signal here, so it must not be destroyed on the spot;
        // deleteLater() leaves that to the event loop.
        claimTimer_.release()->deleteLater();
        // Another console that presents has answered by now, and a change
        // made here has gone out by itself.
        if (stamps_->live.newest() || quietForSignOut_ || _following())
            return;
        debugPrint(QStringLiteral("FollowPublisher: no other console presents, presenting"));
        // The change is recorded before sending, because _emitLiveState() writes the stamp that is
        // current then. A gathered send still waiting is dropped, as this one carries the same
        // state.
        stamps_->change(stamps_->live);
        timer_.reset();
        pending_ = false;
        _emitLiveState();
    });
    claimTimer_->start(kPresenterAnswerMs);
}

// Takes only the order from an event, not its content. An event without a stamp changes nothing,
// and a malformed one is logged and skipped.
void FollowPublisher::_see(const RealtimeEvent& event) {
    std::optional<ChangeStamp> stamp;
    try {
        stamp = changeStampOf(event.data);
    } catch (...) {
        debugPrint(QStringLiteral("FollowPublisher: malformed stamp on ") + event.event);
        return;
    }
    if (!stamp)
        return;
    // The clock has an order of its own, so a newer session clock from another device does not
    // stop this one from presenting.
    if (event.event == events::kSessionTimer) {
        stamps_->see(stamps_->session, *stamp);
        return;
    }
    // Read before and after so that losing the presenter's place is logged once, at the event that
    // caused it.
    const bool presented = _presenting();
    stamps_->see(stamps_->live, *stamp);
    if (presented && !_presenting())
        debugPrint(QStringLiteral("FollowPublisher: a newer live state came from another device, "
                                  "no longer presenting"));
}

void FollowPublisher::_onEvent(const RealtimeEvent& event) {
    if (event.event == events::kLiveState || event.event == events::kSessionTimer) {
        _see(event);
    } else if (event.event == events::kRequestState) {
        // Only the presenting device answers: what a follower shows is a copy
        // that may be older than the presenter's own answer, and a console
        // whose live screen is not the newest is not the one the
        // congregation should see.
        if (_following()) {
            debugPrint(QStringLiteral("FollowPublisher ← request-state, following: not answering"));
            return;
        }
        if (!_presenting()) {
            debugPrint(
                QStringLiteral("FollowPublisher ← request-state, not presenting: not answering"));
            return;
        }
        debugPrint(QStringLiteral("FollowPublisher ← request-state, re-emitting"));
        _emitLiveState();
        _emitSessionTimer();
    } else if (event.event == events::kSessionKicked) {
        debugPrint(QStringLiteral("FollowPublisher ← session-kicked, tearing down"));
        // This handler cannot await, so the teardown is spawned to run on by itself.
        spawn(container_.notifier(transcription::transcriptionControllerProvider)
                  .handleKickedFromElsewhere());
    }
}

void FollowPublisher::_wireListeners() {
    auto& c = container_;
    const auto& tx = transcription::transcriptionControllerProvider;
    // Asked anew at each change instead of being captured as a value, since the flag may differ
    // from one change to the next. Changes received from elsewhere are thereby not echoed to the
    // channel.
    auto txRemote = [&c] {
        return c.notifier(transcription::transcriptionControllerProvider).applyingRemote;
    };

    listeners_.push_back(
        c.listen(state::select(tx, [](const TranscriptionState& s) { return s.transcriptLines; }),
                 [this, txRemote](const AppendOnlyList<QString>& previous,
                                  const AppendOnlyList<QString>& next) {
                     if (txRemote() || next.size() <= previous.size())
                         return;
                     // Sends just the added tail: growing from 3 to 5 lines sends indexes 3 and 4.
                     // A list that shrank or was emptied sends nothing.
                     for (qsizetype i = previous.size(); i < next.size(); ++i)
                         _emit(events::kTranscriptLine, Json{{"line", toStd(next[i])}});
                 }));
    listeners_.push_back(
        c.listen(state::select(tx, [](const TranscriptionState& s) { return s.detections; }),
                 [this, txRemote](const transcription::DetectionList& previous,
                                  const transcription::DetectionList& next) {
                     if (txRemote() || next.size() <= previous.size())
                         return;
                     // Unlike transcript lines, growth here sends one event, with the entry at the
                     // front of the list.
                     _emit(events::kDetection, Json{{"detection", next.front().json()}});
                 }));
    listeners_.push_back(
        c.listen(state::select(verses::versesControllerProvider, &liveRecordOf),
                 [this, &c](const LiveRecord&) {
                     if (!c.notifier(verses::versesControllerProvider).applyingRemote())
                         _scheduleLiveStateEmit();
                 }));
    // Only a real change counts: holders tell their listeners of every set,
    // and the console empties the live chunk again whenever a verse goes live,
    // also one received from the followed device.
    auto schedule = [this](const auto&) { _scheduleLiveStateEmit(); };
    auto same = [](const auto& value) { return value; };
    listeners_.push_back(c.listen(state::select(songs::liveSongChunkProvider, same), schedule));
    listeners_.push_back(c.listen(state::select(notes::liveNoteTextProvider, same), schedule));
    // A live file found to hold sound alone after it went live.
    listeners_.push_back(
        c.listen(state::select(media::soundAloneFileProvider, same),
                 [this, &c](const std::optional<QString>& file) {
                     // The provider can name a file that is not live; the snapshot changes only
                     // when the live one is concerned.
                     if (media::liveVideoIsSoundAlone(
                             c.read(verses::versesControllerProvider).liveVideo, file))
                         _scheduleLiveStateEmit();
                 }));
    listeners_.push_back(c.listen(state::select(songs::songsPanelLayoutProvider,
                                                [](const songs::SongsPanelLayout& l) {
                                                    return ChunkCut{l.chunkLines, l.chunkAlignment};
                                                }),
                                  schedule));
    const auto& timer = transcription::transcriptionTimerProvider;
    listeners_.push_back(c.listen(timer, [this, &c](const std::optional<QDateTime>& previous,
                                                    const std::optional<QDateTime>& next) {
        // Holders report every set, so an equal value is dropped first; a stamp for it would make
        // an unchanged clock count as a new change.
        if (previous == next ||
            c.notifier(transcription::transcriptionTimerProvider).applyingRemote)
            return;
        // The stamp comes first, because _emitSessionTimer() reads it while building the event.
        stamps_->change(stamps_->session);
        _emitSessionTimer();
    }));
    // At wiring there is no previous value: only a running session is told.
    if (c.read(timer)) {
        stamps_->change(stamps_->session);
        _emitSessionTimer();
    }
}

// Both steps hold the shared flag and test it first, since a step may still be run after this
// object has been disposed.
void FollowPublisher::_joinSignOut() {
    signOutScreens_ = container_.read(signOutScreensProvider);
    const std::shared_ptr<bool> disposed = disposed_;
    signOutKeys_.push_back(
        signOutScreens_->add(SignOutScreens::Step::prepare, [this, disposed]() -> QCoro::Task<> {
            // A device that does not present falls silent for good, so whatever sign-out changes
            // on its screens is not sent over the presenter's. A presenting device stays able to
            // send.
            if (!*disposed && !_presenting()) {
                quietForSignOut_ = true;
                timer_.reset();
                pending_ = false;
            }
            co_return;
        }));
    signOutKeys_.push_back(
        signOutScreens_->add(SignOutScreens::Step::deliver, [this, disposed]() -> QCoro::Task<> {
            // A change still being gathered goes out now instead of waiting for its timer, which
            // might come too late during sign-out.
            if (!*disposed && pending_) {
                timer_.reset();
                pending_ = false;
                _emitLiveState();
            }
            co_return;
        }));
}

// The first change starts the timer and later ones join it without restarting it, so a steady run
// of changes is delayed by no more than about kCoalesceMs. The state is read when the timer fires,
// so the last change is included.
void FollowPublisher::_scheduleLiveStateEmit() {
    if (pending_ || quietForSignOut_)
        return;
    pending_ = true;
    timer_ = std::make_unique<Timer>();
    timer_->setSingleShot(true);
    QObject::connect(timer_.get(), &Timer::timeout, [this] {
        pending_ = false;
        _emitLiveState();
    });
    timer_->start(kCoalesceMs);
}

// Reads the state at the moment of sending, so callers need pass nothing and a repeated call
// repeats the current state.
void FollowPublisher::_emitLiveState() {
    const VersesState& s = container_.read(verses::versesControllerProvider);
    LiveStateSnapshot live{.verse = s.liveVerse,
                           .word = s.liveWord,
                           .wordPage = s.liveWordPage,
                           .strongs = s.liveStrongs,
                           .strongsPage = s.liveStrongsPage,
                           .liveBg = s.liveBg,
                           .libraryImage = s.liveLibraryImage,
                           .song = container_.read(songs::liveSongProvider),
                           .note = container_.read(notes::liveNoteTextProvider)};
    if (s.liveVideo) {
        // Followers get the bare file name; the local path stays on this device.
        live.videoName = QFileInfo(*s.liveVideo).fileName();
        live.videoSoundAlone = media::liveVideoIsSoundAlone(
            s.liveVideo, container_.read(media::soundAloneFileProvider));
    }
    Json state = liveStateToJson(live);
    // No new change is recorded here: repeating the state to answer a request must not outrank a
    // later change made elsewhere.
    state[kStampKey] = changeStampToJson(stamps_->ownStamp(stamps_->live));
    _emit(events::kLiveState, state);
}

void FollowPublisher::_emitSessionTimer() {
    Json timer = Json::object();
    timer["startedAt"] = startedAtJson(container_.read(transcription::transcriptionTimerProvider));
    timer[kStampKey] = changeStampToJson(stamps_->ownStamp(stamps_->session));
    _emit(events::kSessionTimer, timer);
}

void FollowPublisher::_emit(const QString& event, const Json& data) {
    // Before start() has a channel and a client, a send is dropped, not kept for later.
    if (!channel_ || !client_)
        return;
    debugPrint(QStringLiteral("Follow → ") + event);
    try {
        client_->emitEvent(*channel_, event, data);
    } catch (...) {
        debugPrint(QStringLiteral("FollowPublisher emit failed: ") +
                   describeException(std::current_exception()));
    }
}

} // namespace qv::follow
