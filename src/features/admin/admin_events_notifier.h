#pragma once

// The live feed of the newest telemetry events of all clients: seeded from the
// service, then fed by the admin channel of the realtime connection in batches
// of 250 ms, and frozen when events arrive at 50 a second or more. When the
// channel is lost the state says since when; once it is back, the events
// created meanwhile are fetched and merged.

#include "features/admin/admin_event.h"
#include "platform/state/providers.h"

#include <QDateTime>
#include <QList>
#include <memory>
#include <optional>

namespace qv::admin {

// Criteria the feed could be narrowed by; none is ever set, so it shows every
// event.
struct AdminEventsFilter {
    bool operator==(const AdminEventsFilter&) const = default;
};

struct AdminEventsState {
    QList<AdminEvent> events; // newest first, at most 200 after a merge
    bool loading = true;
    std::optional<QString> error;
    AdminEventsFilter filter;
    int eventsPerSecond = 0;
    bool paused = false;
    // Since when the admin channel is lost (the realtime connection dropped
    // and is being made again); none while it delivers.
    std::optional<QDateTime> disconnectedSince;

    struct Changes {
        std::optional<QList<AdminEvent>> events{};
        std::optional<bool> loading{};
        std::optional<QString> error{};
        bool clearError = false;
        std::optional<int> eventsPerSecond{};
        std::optional<bool> paused{};
        std::optional<QDateTime> disconnectedSince{};
        bool clearDisconnectedSince = false;
    };
    AdminEventsState copyWith(Changes changes) const;

    bool operator==(const AdminEventsState&) const = default;
};

class AdminEventsNotifier : public state::Notifier<AdminEventsState> {
public:
    static constexpr const char* kChannel = "private-admin.events";
    static constexpr int kFlushMs = 250;
    static constexpr int kRateMs = 1000;
    static constexpr int kPauseRate = 50;
    static constexpr int kMaxEvents = 200;

    ~AdminEventsNotifier() override;

    // Starts for the signed-in account; a change of account (or sign-out)
    // ends the feed's subscription and timers.
    AdminEventsState build(state::Ref& ref) override;

    // Lets arrivals into the list again; those dropped while paused stay lost.
    void resumeLive();

    // The merge of a batch into the list (newest first, each id once, capped).
    static QList<AdminEvent> merged(QList<AdminEvent> arrivals, const QList<AdminEvent>& events);

private:
    struct Feed;

    QCoro::Task<> _init(std::shared_ptr<Feed> feed);
    QCoro::Task<> _loadSeed(std::shared_ptr<Feed> feed);
    QCoro::Task<> _subscribe(std::shared_ptr<Feed> feed);
    void _onRealtime(Feed& feed, const Json& data);
    void _onConnection(const std::shared_ptr<Feed>& feed, bool subscribed, bool connected);
    QCoro::Task<> _catchUp(std::shared_ptr<Feed> feed);
    void _flush(Feed& feed);
    void _rateTick(Feed& feed);

    std::shared_ptr<Feed> feed_;
};

extern const state::NotifierProvider<AdminEventsNotifier> adminEventsProvider;

} // namespace qv::admin
