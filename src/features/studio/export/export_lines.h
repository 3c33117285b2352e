#pragma once

// The flat outline that both document writers draw: typed lines with an
// indent, built from a generation's grouped items.

#include "features/studio/data/studio_panel.h"
#include "features/studio/data/studio_records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace qv::studio {

// The kind of an outline line; the writers pick their styles by it.
enum class K { docTitle, heading, label, body, bodyBold, verseRef, verseText, gap };

struct Line {
    K kind = K::body;
    QString text;
    // In points: 0, 14 or 28.
    double indent = 0;
    bool operator==(const Line&) const = default;
};
using Lines = QList<Line>;

namespace exportlines {

// The outline of summary, Bible study and devotional generations; nothing for
// quotes and applications, which are written as item rows.
std::optional<Lines> outlineLines(StudioPanel panel, const StudioGeneration& generation);
Lines summaryLines(const StudioGeneration& generation);
Lines bibleStudyLines(const StudioGeneration& generation);
Lines devotionalLines(const StudioGeneration& generation);

// The text of an item row or of an item shown alone.
QString itemText(const StudioContentItem& item);
// The display label of an item kind; an unknown kind is its own label.
QString kindLabel(const QString& kind);
// Appends the item's reference (with " KJV") and text lines.
void addVerse(Lines& lines, const StudioContentItem& item, double indent = 0);
// The "point:" group keys ordered by their number (a tail that is not a
// number counts as 0); ties keep their order.
QStringList sortedPointKeys(const StudioItemGroups& groups);
// The same for "day:" keys.
QStringList sortedDayKeys(const StudioItemGroups& groups);
// The number after the key's last colon, 0 when it is not a number.
qint64 keyNumber(const QString& key);

} // namespace exportlines
} // namespace qv::studio
