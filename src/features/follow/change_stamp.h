#pragma once

// Which of two changes made on different devices of the account came later.
// Wall clocks of devices disagree, so a stamp is a hybrid clock: the device's
// time in milliseconds, but always past every stamp the device has seen, so a
// change made after seeing another one orders after it whatever the clocks
// say. The device's id breaks ties.

#include "base/json/json.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace qv::follow {

struct ChangeStamp {
    qint64 counter = 0;
    QString device;

    bool operator==(const ChangeStamp&) const = default;
    bool operator<(const ChangeStamp& other) const {
        return counter != other.counter ? counter < other.counter : device < other.device;
    }
    bool operator>(const ChangeStamp& other) const { return other < *this; }
    bool operator>=(const ChangeStamp& other) const { return !(*this < other); }
};

// The key the stamp travels under, added to the end of an event's object.
inline constexpr const char* kStampKey = "stamp";

// {"counter": N, "device": "<id>"}.
Json changeStampToJson(const ChangeStamp& stamp);
// A received stamp; none for null. Throws FormatError when it is malformed.
std::optional<ChangeStamp> changeStampFrom(const Json& value);
// The stamp of a received event's object; none when the event carries none
// (a device that does not stamp). Throws FormatError when it is malformed.
std::optional<ChangeStamp> changeStampOf(const Json& data);

// One device's clock for its stamps.
class ChangeClock {
public:
    explicit ChangeClock(QString device) : device_(std::move(device)) {}

    const QString& device() const { return device_; }
    // A stamp for a change made here now.
    ChangeStamp tick();
    // A stamp seen from another device: later changes here order after it.
    void witness(const ChangeStamp& stamp);

private:
    QString device_;
    qint64 last_ = 0;
};

// The order of one kind of change (what is live, the look, the session
// clock) as this device knows it.
class ChangeOrder {
public:
    void ownChange(const ChangeStamp& stamp);
    // Seen from another device. True when it is no older than anything seen
    // here: what it carries may be applied. A counter of 0 stands for no
    // change at all (what a device only loaded or kept): never applied.
    bool see(const ChangeStamp& stamp);
    // This device's last change is the newest it knows of.
    bool ownIsNewest() const { return own_ && newest_ && *own_ == *newest_; }
    // What goes with this device's own value: its last change, or the oldest
    // stamp when it made none (a value it only loaded or kept is older than
    // any change).
    ChangeStamp ownStamp(const QString& device) const;
    const std::optional<ChangeStamp>& newest() const { return newest_; }

private:
    std::optional<ChangeStamp> own_;
    std::optional<ChangeStamp> newest_;
};

} // namespace qv::follow
