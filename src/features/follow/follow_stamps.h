#pragma once

// How this device orders the changes it makes and sees on the account's
// session channel: what is live, the look and the session clock each carry a
// change stamp. A device answers for one of them only while its own change is
// the newest it knows of, and a follower applies only what is no older than
// what it holds, so a console left open with an old verse or an old look
// never replaces the newest one on the followers.

#include "features/follow/change_stamp.h"
#include "platform/state/providers.h"

#include <memory>

namespace qv::follow {

struct FollowStamps {
    explicit FollowStamps(QString device) : clock(std::move(device)) {}

    ChangeClock clock;
    ChangeOrder live;
    ChangeOrder look;
    ChangeOrder session;

    // A change made on this device.
    ChangeStamp change(ChangeOrder& order) {
        const ChangeStamp stamp = clock.tick();
        order.ownChange(stamp);
        return stamp;
    }
    // A stamp received from another device; true when what it carries may be
    // applied.
    bool see(ChangeOrder& order, const ChangeStamp& stamp) {
        clock.witness(stamp);
        return order.see(stamp);
    }
    ChangeStamp ownStamp(const ChangeOrder& order) const { return order.ownStamp(clock.device()); }
};

// This device's stamps for the signed-in account, made anew at each sign-in
// with a new device id. It counts a change of what is live made here (put
// live, cleared, a live song chunk or note) as this device's own; what
// another device's live state applies here is not. The look and the session
// clock are counted by their publishers, which see those changes first.
extern const state::Provider<std::shared_ptr<FollowStamps>> followStampsProvider;

} // namespace qv::follow
