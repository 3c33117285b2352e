/*
 * Converts Bible versions from the service's JSON and translates their sources to and from text
 * names. Absent or null members fall back to an empty or zero value, while members of the wrong
 * type or out of range throw FormatError, so a version is either built completely or not at all.
 */
#include "features/bibles/bible_version.h"

#include "base/errors.h"

#include <limits>

namespace qv::bibles {

namespace {

struct SourceName {
    BibleVersionSource source;
    const char* name;
};

// Read in both directions, so each source needs one row with a name of its own. A source without a
// row would be named "manual" and come back as manual.
constexpr SourceName kSourceNames[] = {
    {BibleVersionSource::cloud, "cloud"},
    {BibleVersionSource::bundled, "bundled"},
    {BibleVersionSource::easyworship, "easyworship"},
    {BibleVersionSource::freeshow, "freeshow"},
    {BibleVersionSource::propresenter, "propresenter"},
    {BibleVersionSource::manual, "manual"},
};

// Absent and null both read as "not given".
const Json* member(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return nullptr;
    // Points into the caller's JSON, so it is valid only as long as that value lives unchanged.
    return &*it;
}

// A number made an integer (its fraction dropped) within [min, max]; one
// outside is refused like a value of the wrong type, never wrapped.
std::optional<qint64> integerMember(const Json& json, const char* key, qint64 min, qint64 max) {
    // Three outcomes: nothing for an absent member, the whole number (3.7 gives 3), or an
    // exception.
    const Json* value = member(json, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        throw FormatError(QStringLiteral("Bible version \"%1\" is not a number").arg(key));
    const auto whole = jsonWhole(*value, min, max, Fraction::Drop);
    if (!whole)
        throw FormatError(QStringLiteral("Bible version \"%1\" is out of range").arg(key));
    return whole;
}

QString textMember(const Json& json, const char* key) {
    const Json* value = member(json, key);
    // An absent text and an empty one look the same to the caller.
    if (!value)
        return {};
    if (!value->is_string())
        throw FormatError(QStringLiteral("Bible version \"%1\" is not a text").arg(key));
    return QString::fromStdString(value->get<std::string>());
}

} // namespace

QString sourceName(BibleVersionSource source) {
    for (const auto& entry : kSourceNames)
        if (entry.source == source)
            return QString::fromLatin1(entry.name);
    return QStringLiteral("manual");
}

BibleVersionSource sourceFromName(const QString& name) {
    // The comparison is exact, so "Cloud" with a capital falls through to manual, as does any
    // unknown name.
    for (const auto& entry : kSourceNames)
        if (name == QLatin1String(entry.name))
            return entry.source;
    return BibleVersionSource::manual;
}

BibleVersion BibleVersion::fromCloudJson(const Json& json) {
    if (!json.is_object())
        throw FormatError("Bible version is not an object");
    BibleVersion version;
    // An id of 0 or below is refused, but a missing one is allowed and stays empty; the chapter
    // request then carries no version_id.
    version.id = integerMember(json, "id", 1, std::numeric_limits<qint64>::max());
    version.name = textMember(json, "name");
    version.abbreviation = textMember(json, "abbreviation");
    // The upper limit is that of int, not qint64, so the cast below cannot lose anything. A
    // missing year becomes 0.
    const auto year = integerMember(json, "year", 0, std::numeric_limits<int>::max());
    version.year = year ? int(*year) : 0;
    // Set here and not read from the JSON: whatever the service sends is a cloud version, and this
    // value later routes its chapters back to the service.
    version.source = BibleVersionSource::cloud;
    return version;
}

} // namespace qv::bibles
