/*
 * Orders changes made on several devices and moves their stamps in and out of JSON. ChangeClock
 * makes stamps that rise past those it has witnessed, and ChangeOrder keeps this device's last
 * change beside the newest one known.
 */
#include "features/follow/change_stamp.h"

#include "base/errors.h"
#include "base/time/time_source.h"

#include <algorithm>

namespace qv::follow {

namespace {

// Counters stay where a JSON number is still exact.
constexpr qint64 kMaxCounter = qint64(1) << 53;
// Device ids are short; anything longer comes from a faulty peer.
constexpr qsizetype kMaxDeviceLength = 64;

} // namespace

Json changeStampToJson(const ChangeStamp& stamp) {
    Json json = Json::object();
    json["counter"] = stamp.counter;
    json["device"] = toStd(stamp.device);
    return json;
}

// Null means no stamp, while a value that is present must be complete: a missing key, a fraction
// or an empty device id throws.
std::optional<ChangeStamp> changeStampFrom(const Json& value) {
    if (value.is_null())
        return std::nullopt;
    const std::optional<qint64> counter =
        value.is_object() && value.contains("counter")
            ? jsonWhole(value.at("counter"), 0, kMaxCounter, Fraction::Refuse)
            : std::nullopt;
    const std::optional<QString> device =
        value.is_object() ? jsonString(value, "device") : std::nullopt;
    if (!counter || !device || device->isEmpty() || device->size() > kMaxDeviceLength)
        throw FormatError(QStringLiteral("follow: a change stamp is malformed"));
    return ChangeStamp{*counter, *device};
}

std::optional<ChangeStamp> changeStampOf(const Json& data) {
    if (!data.is_object())
        return std::nullopt;
    auto it = data.find(kStampKey);
    return it == data.end() ? std::nullopt : changeStampFrom(*it);
}

ChangeStamp ChangeClock::tick() {
    // If the last counter is 1000 and the wall clock says 900, the result is 1001. The cap keeps
    // it within what changeStampFrom() accepts.
    last_ = std::min(std::max(nowMs(), last_ + 1), kMaxCounter);
    return {last_, device_};
}

void ChangeClock::witness(const ChangeStamp& stamp) {
    last_ = std::max(last_, stamp.counter);
}

void ChangeOrder::ownChange(const ChangeStamp& stamp) {
    own_ = stamp;
    if (!newest_ || stamp >= *newest_)
        newest_ = stamp;
}

bool ChangeOrder::see(const ChangeStamp& stamp) {
    // An equal stamp passes, so the same change sent again can be applied again.
    if (stamp.counter == 0 || (newest_ && stamp < *newest_))
        return false;
    newest_ = stamp;
    return true;
}

ChangeStamp ChangeOrder::ownStamp(const QString& device) const {
    return own_ ? *own_ : ChangeStamp{0, device};
}

} // namespace qv::follow
