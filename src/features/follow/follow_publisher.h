#pragma once

// The presenting side of follow mode: while the console is open it publishes
// what is live on the account's session channel, answers devices that join
// late and obeys a session kick from another device. A plain object: the
// console page makes it, starts it without waiting and disposes of it.

#include "base/json/json.h"
#include "platform/state/container.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

class QObject;

namespace qv {
class ReverbClient;
class SignOutScreens;
class RealtimeStream;
class Timer;
struct RealtimeEvent;
} // namespace qv

namespace qv::follow {

struct FollowStamps;

class FollowPublisher {
public:
    // Live-state changes within this window go out as one event.
    static constexpr int kCoalesceMs = 100;
    // How long a console that starts waits for an answer from one that
    // presents before it presents itself.
    static constexpr int kPresenterAnswerMs = 3000;

    explicit FollowPublisher(state::Container& container);
    ~FollowPublisher();
    FollowPublisher(const FollowPublisher&) = delete;
    FollowPublisher& operator=(const FollowPublisher&) = delete;

    // Returns once subscribed and wired, or once it gave up; never throws.
    QCoro::Task<> start();
    // Stops everything; safe while start() is still waiting.
    void dispose();

    const std::optional<QString>& channel() const { return channel_; }
    bool pending() const { return pending_; }
    bool wired() const { return !listeners_.empty(); }

private:
    void _wireListeners();
    void _scheduleLiveStateEmit();
    void _emitLiveState();
    void _emitSessionTimer();
    void _onEvent(const RealtimeEvent& event);
    // This device mirrors another one (its follow subscriber runs).
    bool _following() const;
    // This device's live screen is the one to show: the newest change of
    // what is live that it knows of is its own, it does not follow, and it
    // has not kept still for a sign-out.
    bool _presenting() const;
    // What went live while the connection was away never reached the
    // followers: each later subscription of the channel publishes again. Each
    // subscription also asks what the other devices hold, so that a change
    // made here afterwards orders after theirs.
    void _watchSubscriptions();
    void _onSubscribed(bool again);
    // A console that starts takes over the followers when no other console
    // presents, with what it shows (nothing live, after a restart): they
    // kept the screen of a console that is gone. One that presents answers
    // the start's request for state with a newer change, and the followers
    // stay with it.
    void _awaitPresenter();
    // A stamped event from another device: this device learns of newer
    // changes (and stops presenting when a newer live state comes).
    void _see(const RealtimeEvent& event);
    void _emit(const QString& event, const Json& data);
    // At a sign-out the blanked screen reaches the followers at once, but
    // only from the device they follow: one that does not present keeps
    // still, so that its sign-out leaves the presenter's screen alone.
    void _joinSignOut();

    state::Container& container_;
    std::vector<state::Subscription> listeners_;
    // The channel's events reach this publisher while the context lives.
    std::unique_ptr<QObject> eventContext_;
    std::shared_ptr<RealtimeStream> stream_;
    std::optional<QString> channel_;
    std::shared_ptr<ReverbClient> client_;
    std::shared_ptr<bool> disposed_ = std::make_shared<bool>(false);
    bool started_ = false;
    bool pending_ = false;
    bool subscribed_ = false;
    bool everSubscribed_ = false;
    std::unique_ptr<Timer> timer_;
    std::unique_ptr<Timer> claimTimer_;
    std::shared_ptr<FollowStamps> stamps_;
    std::shared_ptr<SignOutScreens> signOutScreens_;
    std::vector<int> signOutKeys_;
    bool quietForSignOut_ = false;
};

} // namespace qv::follow
