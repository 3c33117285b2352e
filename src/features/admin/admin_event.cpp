/*
 * Turns the JSON replies of the event endpoints into typed records. Each fromJson first makes sure
 * that it has an object, then reads its fields through the small helpers above it, whose names
 * tell how strict they are: required, optional, counted or lenient. Nested lists go through
 * listOf, which calls fromJson of the element type, so a FormatError from deep inside ends the
 * whole parse and no half-filled record is returned. The histogram read by histogramOf is what
 * percentUnder later interpolates in.
 */
#include "features/admin/admin_event.h"

#include "base/errors.h"
#include "features/admin/admin_user.h"

#include <limits>

namespace qv::admin {

namespace {

// The key is a string_view and need not end in a zero byte, hence the explicit size.
[[noreturn]] void broken(std::string_view key, const char* rule) {
    throw FormatError(
        QStringLiteral("event record: \"%1\" %2")
            .arg(QString::fromUtf8(key.data(), qsizetype(key.size())), QString::fromLatin1(rule)));
}

// Treats an absent key and an explicit null alike. The pointer leads into object, so it is valid
// only while that object lives unchanged.
const Json* present(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// Integers unchanged, reals truncated toward zero; nothing for a number that
// does not fit, however it is written (never wrapped).
std::optional<qint64> wholeNumber(const Json& value) {
    return jsonWhole(value, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                     Fraction::Drop);
}

// The strict use of wholeNumber: a number too large for qint64 fails the record here, where
// lenientNumber would give nothing. A fraction is no failure: 12.9 becomes 12.
qint64 fittingNumber(const Json& value, std::string_view key) {
    const auto whole = wholeNumber(value);
    if (!whole)
        broken(key, "is out of range");
    return *whole;
}

// Absent, null and non-text values all fail with the same message; an empty string is accepted.
QString requiredText(const Json& object, std::string_view key) {
    const Json* value = present(object, key);
    if (!value || !value->is_string())
        broken(key, "must be text");
    return fromStd(value->get<std::string>());
}

// Only absence and null give nothing. A value of another type is still an error, so a changed
// field type does not pass as a missing one.
std::optional<QString> optionalText(const Json& object, std::string_view key) {
    const Json* value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        broken(key, "must be text or null");
    return fromStd(value->get<std::string>());
}

qint64 requiredNumber(const Json& object, std::string_view key) {
    const Json* value = present(object, key);
    if (!value || !value->is_number())
        broken(key, "must be a number");
    return fittingNumber(*value, key);
}

std::optional<qint64> optionalNumber(const Json& object, std::string_view key) {
    const Json* value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        broken(key, "must be a number or null");
    return fittingNumber(*value, key);
}

// Neither the type nor the range is enforced: what wholeNumber cannot convert becomes nothing, and
// the rest of the record survives.
std::optional<qint64> lenientNumber(const Json& object, std::string_view key) {
    const Json* value = present(object, key);
    if (!value)
        return std::nullopt;
    return wholeNumber(*value);
}

// Absent or null counts as 0, but text or a number out of range still fails through
// optionalNumber.
qint64 countedNumber(const Json& object, std::string_view key) {
    return optionalNumber(object, key).value_or(0);
}

QDateTime requiredTime(const Json& object, std::string_view key) {
    const std::optional<QDateTime> stamp = parseIsoStamp(requiredText(object, key));
    if (!stamp)
        broken(key, "is no ISO-8601 date-time");
    // The stamp keeps its instant and is only expressed in local time, so stamps sent with
    // different offsets are shown alike.
    return stamp->toLocalTime();
}

std::optional<QDateTime> optionalTime(const Json& object, std::string_view key) {
    // Absence is settled first because requiredTime rejects it; a value that is there must be a
    // proper stamp.
    if (!present(object, key))
        return std::nullopt;
    return requiredTime(object, key);
}

Json metadataOf(const Json& object, std::string_view key) {
    const Json* value = present(object, key);
    if (!value)
        return Json::object();
    if (!value->is_object())
        broken(key, "must be an object or null");
    return *value;
}

// Keeps the order of the reply. T needs a static fromJson; whatever it throws passes through, so
// the caller gets the full list or none.
template <typename T> QList<T> listOf(const Json& object, std::string_view key) {
    QList<T> out;
    const Json* value = present(object, key);
    if (!value)
        return out;
    if (!value->is_array())
        broken(key, "must be a list or null");
    for (const Json& element : *value) {
        // Checked here although T::fromJson checks too, because this message can name the list's
        // key.
        if (!element.is_object())
            broken(key, "must hold objects only");
        out.append(T::fromJson(element));
    }
    return out;
}

void requireObject(const Json& json) {
    if (!json.is_object())
        throw FormatError("event record: a record must be an object");
}

// Entries whose key is no integer or whose value is no number are dropped.
std::map<qint64, qint64> histogramOf(const Json& object, std::string_view key) {
    // Keyed by number and not by text, so 500 comes before 1000; as strings "1000" would sort
    // first. percentUnder depends on this ascending order.
    std::map<qint64, qint64> out;
    const Json* value = present(object, key);
    // A histogram of the wrong type gives an empty map and no error, unlike the lists and
    // metadata.
    if (!value || !value->is_object())
        return out;
    for (const auto& [threshold, count] : value->items()) {
        bool ok = false;
        const qint64 ms = fromStd(threshold).toLongLong(&ok);
        if (const auto whole = wholeNumber(count); ok && whole)
            out[ms] = *whole;
    }
    return out;
}

} // namespace

AdminEvent AdminEvent::fromJson(const Json& json) {
    requireObject(json);
    AdminEvent e;
    e.id = requiredNumber(json, "id");
    e.createdAt = requiredTime(json, "created_at");
    e.userId = optionalText(json, "user_id");
    e.sessionId = optionalText(json, "session_id");
    e.category = requiredText(json, "category");
    e.name = requiredText(json, "name");
    e.provider = optionalText(json, "provider");
    e.model = optionalText(json, "model");
    e.durationMs = optionalNumber(json, "duration_ms");
    e.status = optionalText(json, "status");
    e.userAgent = optionalText(json, "user_agent");
    e.metadata = metadataOf(json, "metadata");
    return e;
}

AdminEventStat AdminEventStat::fromJson(const Json& json) {
    requireObject(json);
    AdminEventStat s;
    s.category = requiredText(json, "category");
    s.name = requiredText(json, "name");
    s.provider = optionalText(json, "provider");
    s.model = optionalText(json, "model");
    s.status = optionalText(json, "status");
    s.count = requiredNumber(json, "count");
    s.avgMs = optionalNumber(json, "avg_ms");
    s.p50Ms = optionalNumber(json, "p50_ms");
    s.p95Ms = optionalNumber(json, "p95_ms");
    s.underMs = histogramOf(json, "under_ms");
    return s;
}

// Gives a fraction, not a percentage. Take count 200 and entries 500:100 and 1000:160. For 750 the
// value lies halfway between the two, 100 + 250/500 * 60 = 130, and 130/200 gives 0.65.
double AdminEventStat::percentUnder(qint64 thresholdMs) const {
    // Guards the divisions by total and the begin and rbegin below, which need at least one entry.
    if (count == 0 || underMs.empty())
        return 0;
    const double total = double(count);
    if (const auto exact = underMs.find(thresholdMs); exact != underMs.end())
        return double(exact->second) / total;
    const auto& [firstKey, firstValue] = *underMs.begin();
    const auto& [lastKey, lastValue] = *underMs.rbegin();
    // Below the first entry a straight line from zero is assumed: with 500:100 and count 200, a
    // threshold of 250 gives 0.5 * 100 / 200 = 0.25.
    if (thresholdMs < firstKey)
        return double(thresholdMs) / double(firstKey) * double(firstValue) / total;
    // Nothing is known beyond the last entry, so its share is held: 160 of 200 stays 0.8 for 2000
    // ms.
    if (thresholdMs > lastKey)
        return double(lastValue) / total;
    // Exact hits and thresholds outside the entries have returned by now, so hi is neither begin
    // nor end, lo exists, and span is above zero because map keys differ.
    auto hi = underMs.upper_bound(thresholdMs);
    auto lo = std::prev(hi);
    const double span = double(hi->first - lo->first);
    const double rise = double(hi->second - lo->second);
    return (double(lo->second) + double(thresholdMs - lo->first) / span * rise) / total;
}

AdminEventBucket AdminEventBucket::fromJson(const Json& json) {
    requireObject(json);
    AdminEventBucket b;
    b.t = requiredTime(json, "t");
    b.count = requiredNumber(json, "count");
    b.failCount = requiredNumber(json, "fail_count");
    b.p50Ms = optionalNumber(json, "p50_ms");
    b.p95Ms = optionalNumber(json, "p95_ms");
    return b;
}

AdminEventSeries AdminEventSeries::fromJson(const Json& json) {
    requireObject(json);
    AdminEventSeries s;
    s.name = requiredText(json, "name");
    s.provider = optionalText(json, "provider");
    s.buckets = listOf<AdminEventBucket>(json, "buckets");
    return s;
}

// The static lives until the program ends, so callers may keep the reference.
const AdminEventSeries& AdminEventSeries::empty() {
    static const AdminEventSeries none{QStringLiteral("-"), std::nullopt, {}};
    return none;
}

AdminEventDeployMarker AdminEventDeployMarker::fromJson(const Json& json) {
    requireObject(json);
    AdminEventDeployMarker m;
    m.t = requiredTime(json, "t");
    m.kind = requiredText(json, "kind");
    m.metadata = metadataOf(json, "metadata");
    return m;
}

AdminEventTimeseries AdminEventTimeseries::fromJson(const Json& json) {
    requireObject(json);
    AdminEventTimeseries ts;
    ts.range = requiredText(json, "range");
    ts.bucketSeconds = requiredNumber(json, "bucket_seconds");
    ts.from = optionalTime(json, "from");
    ts.to = requiredTime(json, "to");
    ts.series = listOf<AdminEventSeries>(json, "series");
    ts.deployMarkers = listOf<AdminEventDeployMarker>(json, "deploy_markers");
    return ts;
}

DetectLatencyBucket DetectLatencyBucket::fromJson(const Json& json) {
    requireObject(json);
    DetectLatencyBucket b;
    b.t = requiredTime(json, "t");
    b.count = requiredNumber(json, "count");
    // The percentiles are lenient here, while AdminEventBucket fails on a malformed one.
    b.p50Ms = lenientNumber(json, "p50_ms");
    b.p95Ms = lenientNumber(json, "p95_ms");
    return b;
}

DetectLatencyKpis DetectLatencyKpis::fromJson(const Json& json) {
    requireObject(json);
    DetectLatencyKpis k;
    k.total = countedNumber(json, "total");
    k.success = countedNumber(json, "success");
    k.timeout = countedNumber(json, "timeout");
    k.error = countedNumber(json, "error");
    k.empty = countedNumber(json, "empty");
    return k;
}

DetectLatencyData DetectLatencyData::fromJson(const Json& json) {
    requireObject(json);
    DetectLatencyData d;
    d.range = requiredText(json, "range");
    d.bucketSeconds = requiredNumber(json, "bucket_seconds");
    d.from = optionalTime(json, "from");
    d.to = requiredTime(json, "to");
    d.buckets = listOf<DetectLatencyBucket>(json, "buckets");
    const Json* kpis = present(json, "kpis");
    // Tested before DetectLatencyKpis::fromJson so that the error names the key.
    if (kpis && !kpis->is_object())
        broken("kpis", "must be an object or null");
    // Missing kpis are read from an empty object, where countedNumber makes every count 0.
    d.kpis = DetectLatencyKpis::fromJson(kpis ? *kpis : Json::object());
    return d;
}

QList<AdminEvent> parseEventList(const Json& reply) {
    return listOf<AdminEvent>(reply, "events");
}

QList<AdminEventStat> parseStatList(const Json& reply) {
    return listOf<AdminEventStat>(reply, "stats");
}

} // namespace qv::admin
