/*
 * Turns one entry of the cast host's display list into a typed value that can be compared and
 * labelled. fromMap() pulls the fields through small typed readers that share one key lookup, so a
 * missing key or a wrong type ends in a FormatError naming that key. The throw leaves before the
 * return, so no half-filled object gets out.
 */
#include "features/casting/display_info.h"

#include "base/errors.h"

#include <limits>

namespace qv::casting {

namespace {

// The reference points into map, so it holds while the map lives and stays unchanged.
const Json& member(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end())
        throw FormatError(QStringLiteral("display entry lacks \"%1\"").arg(key));
    return *it;
}

QString text(const Json& map, const char* key) {
    const Json& value = member(map, key);
    if (!value.is_string())
        throw FormatError(QStringLiteral("display \"%1\" is not a text").arg(key));
    return fromStd(value.get<std::string>());
}

int whole(const Json& map, const char* key) {
    // The limits of int go in as the accepted range, so the cast below gets a value that fits.
    const auto value = jsonWhole(member(map, key), std::numeric_limits<int>::min(),
                                 std::numeric_limits<int>::max(), Fraction::Drop);
    if (!value)
        throw FormatError(QStringLiteral("display \"%1\" is not a number").arg(key));
    return static_cast<int>(*value);
}

double real(const Json& map, const char* key) {
    const Json& value = member(map, key);
    if (!value.is_number())
        throw FormatError(QStringLiteral("display \"%1\" is not a number").arg(key));
    return value.get<double>();
}

} // namespace

QString DisplayInfo::resolutionLabel() const {
    return QString::number(widthPx) + QChar(0x00D7) + QString::number(heightPx);
}

DisplayInfo DisplayInfo::fromMap(const Json& map) {
    if (!map.is_object())
        throw FormatError(QStringLiteral("display entry is not a map"));
    // Fields are read in this order and the first bad one ends the read: an entry lacking both
    // name and x is reported for name.
    DisplayInfo d;
    d.id = text(map, "id");
    d.name = text(map, "name");
    d.widthPx = whole(map, "widthPx");
    d.heightPx = whole(map, "heightPx");
    d.x = real(map, "x");
    d.y = real(map, "y");
    d.visibleWidth = real(map, "visibleWidth");
    d.visibleHeight = real(map, "visibleHeight");
    return d;
}

bool DisplayInfo::operator==(const DisplayInfo& o) const {
    return id == o.id && name == o.name && widthPx == o.widthPx && heightPx == o.heightPx &&
           x == o.x && y == o.y && visibleWidth == o.visibleWidth &&
           visibleHeight == o.visibleHeight;
}

size_t qHash(const DisplayInfo& d, size_t seed) {
    return qHashMulti(seed, d.id, d.name, d.widthPx, d.heightPx, d.x, d.y, d.visibleWidth,
                      d.visibleHeight, d.isPrimary);
}

} // namespace qv::casting
