#include "features/bibles/bible_version.h"

#include "core/errors.h"

#include <climits>
#include <cmath>

namespace qv::bibles {

namespace {

struct SourceName {
    BibleVersionSource source;
    const char* name;
};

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
    return &*it;
}

std::optional<qint64> integerMember(const Json& json, const char* key) {
    const Json* value = member(json, key);
    if (!value)
        return std::nullopt;
    if (value->is_number_integer())
        return value->get<qint64>();
    if (value->is_number_float()) {
        const double d = value->get<double>();
        if (!std::isfinite(d) || std::abs(d) > 9.0e15)
            throw FormatError(QStringLiteral("Bible version \"%1\" is out of range").arg(key));
        return static_cast<qint64>(std::trunc(d));
    }
    throw FormatError(QStringLiteral("Bible version \"%1\" is not a number").arg(key));
}

QString textMember(const Json& json, const char* key) {
    const Json* value = member(json, key);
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
    for (const auto& entry : kSourceNames)
        if (name == QLatin1String(entry.name))
            return entry.source;
    return BibleVersionSource::manual;
}

BibleVersion BibleVersion::fromCloudJson(const Json& json) {
    if (!json.is_object())
        throw FormatError("Bible version is not an object");
    BibleVersion version;
    version.id = integerMember(json, "id");
    version.name = textMember(json, "name");
    version.abbreviation = textMember(json, "abbreviation");
    const auto year = integerMember(json, "year");
    if (year && (*year < INT_MIN || *year > INT_MAX))
        throw FormatError("Bible version \"year\" is out of range");
    version.year = year ? int(*year) : 0;
    version.source = BibleVersionSource::cloud;
    return version;
}

} // namespace qv::bibles
