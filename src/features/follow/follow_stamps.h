#pragma once

// How this device orders the changes it makes and sees on the account's
// session channel: what is live, the look and the session clock each carry a
// change stamp. A device answers for one of them only while its own change is
// the newest it knows of, and a follower applies only what is no older than
// what it holds, so a console left open with an old verse or an old look
// never replaces the newest one on the followers.

#include "features/follow/change_stamp.h"
#include "platform/state/providers.h"

#include <array>
#include <memory>
#include <optional>

namespace qv::follow {

// The parts of the preferences bundle that travel in "client-user-prefs",
// each with its own owner and its own changes: a console whose operator only
// drags a column has not changed the look of the verse.
enum class LookPart { theme, fontScale, panels, studio, verses };
inline constexpr std::array kLookParts{LookPart::theme, LookPart::fontScale, LookPart::panels,
                                       LookPart::studio, LookPart::verses};
// The part's key in the event: "theme", "fontScale", "panels", "studio", "verses".
const char* lookPartKey(LookPart part);
// The key of the parts' stamps in "client-user-prefs".
inline constexpr const char* kLookStampsKey = "stamps";
using LookStamps = std::array<std::optional<ChangeStamp>, kLookParts.size()>;
// The parts' stamps of a received "client-user-prefs"; none when it carries
// none. Throws FormatError when one is malformed.
std::optional<LookStamps> lookStampsOf(const Json& data);

struct FollowStamps {
    explicit FollowStamps(QString device) : clock(std::move(device)) {}

    ChangeClock clock;
    ChangeOrder live;
    std::array<ChangeOrder, kLookParts.size()> look;
    ChangeOrder session;

    ChangeOrder& lookOf(LookPart part) { return look[std::size_t(part)]; }
    // This device's own change of some part of the look is the newest of it.
    bool leadsSomeLookPart() const {
        for (const ChangeOrder& order : look)
            if (order.ownIsNewest())
                return true;
        return false;
    }
    // {"theme": <stamp>, ...}: what goes with this device's own values.
    Json lookStampsJson() const;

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
