#pragma once

// The following side of follow mode: on a device that shows the follow
// display it joins the account's session channel, asks the presenting device
// for its state and the preferences, and applies what it receives to this
// device's own state (a stamped change only when it is no older than what
// this device holds of its kind), never sending any of it back.

#include "base/json/json.h"
#include "features/display_settings/live_song.h"
#include "features/notes/note_display_providers.h"
#include "platform/state/providers.h"

#include <QString>
#include <array>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QObject;

namespace qv {
class ReverbClient;
class RealtimeStream;
struct RealtimeEvent;
} // namespace qv

namespace qv::follow {

class ChangeOrder;
struct FollowStamps;

// How many subscribers of this device follow another one. A device that
// follows shows a copy of someone else's live screen, which may be out of
// date: it never answers another device's request for the live state.
struct FollowingDevice {
    int subscribers = 0;
    bool following() const { return subscribers > 0; }
};
extern const state::Provider<std::shared_ptr<FollowingDevice>> followingDeviceProvider;

class FollowSubscriber {
public:
    explicit FollowSubscriber(state::Container& container);
    ~FollowSubscriber();
    FollowSubscriber(const FollowSubscriber&) = delete;
    FollowSubscriber& operator=(const FollowSubscriber&) = delete;

    // Never throws: failures are reported ("ws-005", "ws-006", "ws-007").
    QCoro::Task<> start();
    void dispose();

    bool isDisposed() const { return *disposed_; }
    const std::optional<QString>& channel() const { return channel_; }

    // Applies one received event.
    void _onEvent(const RealtimeEvent& event);

private:
    // Whether an event's change is no older than what this device holds of
    // its kind; throws FormatError for a malformed stamp.
    bool _isNewest(ChangeOrder FollowStamps::*order, const Json& data, const QString& event);
    // Which parts of a received look are no older than what this device
    // holds of them; throws FormatError for a malformed stamp.
    std::array<bool, 5> _newerLookParts(const Json& data);
    void _applyLiveState(const Json& data);
    void _applyPrefs(const Json& data);
    // Asks the presenting device for its state and the device that changed
    // the look last for the preferences, as on joining.
    void _requestStateAndPrefs(ReverbClient& client, const QString& channel);
    // A connection that came back has missed what changed meanwhile: every
    // later subscription of the channel asks again.
    void _watchResubscriptions(const std::shared_ptr<ReverbClient>& client, const QString& channel);

    state::Container& container_;
    std::shared_ptr<FollowingDevice> following_;
    bool counted_ = false;
    // The first join has asked (or given up asking); the channel was
    // confirmed on the connection before; it ever was.
    bool joined_ = false;
    bool subscribed_ = false;
    bool everSubscribed_ = false;
    std::optional<QString> channel_;
    std::shared_ptr<RealtimeStream> stream_;
    std::unique_ptr<QObject> eventContext_;
    std::shared_ptr<bool> disposed_ = std::make_shared<bool>(false);
};

// The device's subscriber, made and started at its first read; none while
// signed out. It belongs to the signed-in account, not to the user record:
// the record that answers this device's own preference saves must not end
// following, only another account (or signing out) does. A new one is made
// at the next read after that.
extern const state::Provider<std::shared_ptr<FollowSubscriber>> followSubscriberProvider;

// The followed song chunk and note, apart from this device's own.
extern const state::StateProvider<std::optional<display_settings::LiveSong>>
    followerLiveSongProvider;
extern const state::StateProvider<std::optional<notes::NoteDisplay>> followerLiveNoteProvider;
// The file name of the video live on the followed device, while one is.
extern const state::StateProvider<std::optional<QString>> followerLiveVideoProvider;
// That video holds sound alone: the followed outputs show the background alone.
extern const state::StateProvider<bool> followerLiveSoundAloneProvider;

// Counts the frames asked for: after every event handled without error the
// follow display draws at once, also when it is in the background.
extern const state::StateProvider<int> followFrameRequestsProvider;

} // namespace qv::follow
