#pragma once

// Publishes this device's theme, font scale, presenter layout, studio layout
// and display settings as "client-user-prefs" on the account's session
// channel whenever one of them changes here, and whenever a joining follower
// asks while this device's change of one of them is the newest it knows of;
// each part carries the stamp of its last change here. Values applied from
// another device are never published back. The
// main shell keeps it running; a new signed-in identity (or realtime client)
// starts a new run, and sign-out resets it. A new record of the same user does
// not.

#include "base/json/json.h"
#include "platform/state/providers.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace qv {
struct RealtimeEvent;
class ReverbClient;
class RealtimeStream;
class Timer;
} // namespace qv

namespace qv::follow {

struct FollowStamps;

class UserPrefsPublisher : public state::AsyncNotifier<bool> {
public:
    static constexpr int kCoalesceMs = 100;

    UserPrefsPublisher() = default;
    ~UserPrefsPublisher() override;

    // True once this run is subscribed and wired; false when it stopped
    // early (no user, disposed, or failed).
    QCoro::Task<bool> build(state::Ref& ref) override;

    bool pending() const { return pending_; }
    // The "client-user-prefs" object of the values now, with the stamps of
    // this device's last change of each.
    Json currentPrefs();

private:
    void _onEvent(const RealtimeEvent& event);
    void _wireListeners();
    void _scheduleEmit();
    void _emit();
    void _teardown();

    std::optional<QString> channel_;
    std::shared_ptr<ReverbClient> client_;
    std::shared_ptr<RealtimeStream> stream_;
    std::unique_ptr<QObject> eventContext_;
    std::unique_ptr<Timer> timer_;
    bool pending_ = false;
    std::vector<state::Subscription> listeners_;
    std::shared_ptr<FollowStamps> stamps_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

extern const state::AsyncNotifierProvider<UserPrefsPublisher> userPrefsPublisherProvider;

} // namespace qv::follow
