/*
 * Turns transcripts and generated items into plain text, both for display and for the copy
 * buttons. The copy functions for a summary and a study walk the items by kind, collect the
 * non-empty sections and join them with blank lines, so an absent section leaves no heading or
 * gap. summaryNumbered() and splitStudyTail() hold the numbering and sorting rules that the
 * on-screen cards use too, so a change there alters both the cards and the copied text.
 */
#include "features/studio/page/studio_texts.h"

#include "features/studio/export/export_lines.h"

#include <QDateTime>
#include <QHash>
#include <cmath>

namespace qv::studio::texts {

namespace {

// Monday comes first to match QDate::dayOfWeek(), which counts from 1 for Monday.
const char* const kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const QString kDot = QStringLiteral(" \u00B7 ");

QString refOf(const StudioContentItem& item) {
    return item.ref.value_or(QString());
}

const StudioContentItem* firstOf(const StudioGeneration& g, const char* kind) {
    for (const auto& item : g.items)
        if (item.kind == QLatin1String(kind))
            return &item;
    return nullptr;
}

// A verse without text is its reference alone, with no line break after it.
QString verseEntry(const StudioContentItem& item) {
    QString text = refOf(item);
    if (!item.text.isEmpty())
        text += QLatin1Char('\n') + item.text;
    return text;
}

QString paragraph(const QString& heading, const QStringList& lines, const QString& separator) {
    return heading + QLatin1Char('\n') + lines.join(separator);
}

// An absent group becomes an empty list, so callers can loop over the result without a null test.
QList<StudioContentItem> groupOf(const StudioItemGroups& groups, const char* key) {
    const auto* items = groupItems(groups, QLatin1String(key));
    return items ? *items : QList<StudioContentItem>{};
}

QString capitalised(const QString& kind) {
    return kind.left(1).toUpper() + kind.mid(1).toLower();
}

} // namespace

QString durationText(qint64 seconds) {
    // From a minute up, seconds are rounded to the nearest minute: 89 gives "1 min", 90 gives "2
    // min". Zero and negative values fall through to an empty text, which callers take as a sign
    // to leave the duration out.
    if (seconds >= 60)
        return QString::number(static_cast<qint64>(std::llround(seconds / 60.0))) +
               QStringLiteral(" min");
    if (seconds >= 1)
        return QString::number(seconds) + QStringLiteral(" sec");
    return {};
}

QString clockText(const QDateTime& time) {
    const int hour = time.time().hour();
    // Hours 0 and 12 both leave a remainder of 0 and are written as 12: 0:05 becomes "12:05am" and
    // 13:05 becomes "1:05pm".
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return QString::number(twelve) + QLatin1Char(':') +
           QStringLiteral("%1").arg(time.time().minute(), 2, 10, QLatin1Char('0')) +
           (hour < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

QString shortDate(const QDate& d) {
    // Needs a valid date: day of week and month count from 1, so one is subtracted to index the
    // tables.
    return QLatin1String(kWeekdays[d.dayOfWeek() - 1]) + QLatin1Char(' ') +
           QString::number(d.day()) + QLatin1Char(' ') + QLatin1String(kMonths[d.month() - 1]);
}

QString transcriptRowTitle(const StudioTranscript& t) {
    if (!t.title.isEmpty())
        return t.title;
    if (!t.startedAt)
        return QStringLiteral("Untitled sermon");
    return QStringLiteral("Sermon \u00B7 ") + shortDate(t.startedAt->date());
}

QString transcriptRowSubtitle(const StudioTranscript& t) {
    // Date, duration and time are each left out when unknown, and join() puts dots only between
    // those present.
    QStringList parts;
    if (t.startedAt)
        parts << shortDate(t.startedAt->date());
    if (const QString d = durationText(t.durationSeconds); !d.isEmpty())
        parts << d;
    if (t.startedAt) {
        QString time = clockText(*t.startedAt);
        // The end time is shown only behind a start time, as in "9:30am-10:15am".
        if (t.endedAt)
            time += QLatin1Char('-') + clockText(*t.endedAt);
        parts << time;
    }
    return parts.join(kDot);
}

QString transcriptCopyLine(const StudioTranscript& t) {
    // Without a title the first 8 characters of the id stand in for it; the full id still closes
    // the line.
    QString line = t.title.isEmpty() ? QStringLiteral("Sermon ") + t.id.left(8) : t.title;
    if (const QString d = durationText(t.durationSeconds); !d.isEmpty())
        line += QStringLiteral(" (") + d + QLatin1Char(')');
    return line + QStringLiteral(" \u2014 ") + t.id;
}

QStringList transcriptCopyLines(const QList<StudioTranscript>& transcripts,
                                const QStringList& selectedIds) {
    QStringList lines;
    // Lines follow the order of the transcripts, not that in which they were selected, and ids
    // with no transcript here are skipped.
    for (const auto& t : transcripts)
        if (selectedIds.contains(t.id))
            lines << transcriptCopyLine(t);
    return lines;
}

QString romanNumeral(int n) {
    static const char* const kRoman[] = {"i",  "ii",  "iii",  "iv", "v",
                                         "vi", "vii", "viii", "ix", "x"};
    // Numbers outside the table, below 1 or above 10, are written in digits.
    return n >= 1 && n <= 10 ? QLatin1String(kRoman[n - 1]) : QString::number(n);
}

// Letters run on through the group, while the roman count restarts at each sub point. For group 2
// the kinds main, sub, sub-sub, sub-sub, sub, sub-sub get "2.", "a.", "i.", "ii.", "b.", "i.".
// Items of other kinds get no line.
QList<NumberedLine> summaryNumbered(qint64 group, const QList<StudioContentItem>& items) {
    QList<NumberedLine> lines;
    int sub = 0;
    int subSub = 0;
    for (const auto& item : items) {
        if (item.kind == QLatin1String("main_point")) {
            lines.append({item, QString::number(group) + QLatin1Char('.'), 0});
        } else if (item.kind == QLatin1String("sub_point")) {
            lines.append({item, QString(QChar(97 + sub)) + QLatin1Char('.'), 1});
            subSub = 0;
            ++sub;
        } else if (item.kind == QLatin1String("sub_sub_point")) {
            lines.append({item, romanNumeral(++subSub) + QLatin1Char('.'), 2});
        }
    }
    return lines;
}

QString summaryCopyText(const StudioGeneration& g) {
    QStringList parts;
    if (const auto* title = firstOf(g, "title"))
        parts << title->text;
    if (const auto* key = firstOf(g, "key_scripture"))
        parts << QStringLiteral("Key scripture: ") + verseEntry(*key);
    if (const auto* recap = firstOf(g, "summary"))
        parts << QStringLiteral("Recap: ") + recap->text;
    const StudioItemGroups groups = g.itemsGrouped();
    QStringList numbered;
    for (const QString& key : exportlines::sortedPointKeys(groups)) {
        for (const auto& line :
             summaryNumbered(exportlines::keyNumber(key), *groupItems(groups, key))) {
            // Two blanks for each depth, so a sub-sub point starts four in.
            QString text = QString(line.depth * 2, QLatin1Char(' ')) + line.label +
                           QLatin1Char(' ') + line.item.text;
            if (!refOf(line.item).isEmpty())
                text += QStringLiteral(" (") + refOf(line.item) + QLatin1Char(')');
            numbered << text;
        }
    }
    if (!numbered.isEmpty())
        parts << numbered.join(QLatin1Char('\n'));
    return parts.join(QStringLiteral("\n\n"));
}

// The first salvation call divides the verses: those before it belong to the prayer points, those
// after it to the call. A closing prayer goes to the prayer points on either side. For verse,
// closing prayer, call, verse the first two items go to one list and the last two to the other.
// Other kinds, such as discussion questions, go into neither.
StudyTail splitStudyTail(const QList<StudioContentItem>& tail) {
    StudyTail split;
    bool afterCall = false;
    for (const auto& item : tail) {
        if (item.kind == QLatin1String("salvation_call"))
            afterCall = true;
        if (item.kind == QLatin1String("closing_prayer") ||
            (item.kind == QLatin1String("verse") && !afterCall))
            split.prayerPoints << item;
        else if (item.kind == QLatin1String("salvation_call") ||
                 item.kind == QLatin1String("verse"))
            split.salvation << item;
    }
    return split;
}

namespace {

QString studyTeaching(const StudioItemGroups& groups) {
    QStringList lines;
    for (const QString& key : exportlines::sortedPointKeys(groups)) {
        int sub = 0;
        for (const auto& item : *groupItems(groups, key)) {
            if (item.kind == QLatin1String("main_point"))
                lines << QString::number(exportlines::keyNumber(key)) + QStringLiteral(". ") +
                             item.text;
            else if (item.kind == QLatin1String("sub_point"))
                lines << QStringLiteral("  ") + QChar(97 + sub++) + QStringLiteral(". ") +
                             item.text;
            else if (item.kind == QLatin1String("verse"))
                lines << verseEntry(item);
        }
        // A blank line sets one main point off from the next; trimmed() removes the one after the
        // last.
        lines << QString();
    }
    return lines.join(QLatin1Char('\n')).trimmed();
}

} // namespace

QString studyCopyText(const StudioGeneration& g) {
    QStringList parts;
    if (const auto* title = firstOf(g, "title"))
        parts << title->text;
    QStringList aims;
    for (const auto& aim : g.itemsOfKind(QStringLiteral("aim")))
        aims << QString::number(aims.size() + 1) + QStringLiteral(". ") + aim.text;
    if (!aims.isEmpty())
        parts << paragraph(QStringLiteral("Aim of the fellowship meeting:"), aims,
                           QStringLiteral("\n"));
    const StudioItemGroups groups = g.itemsGrouped();
    QStringList opening;
    for (const auto& item : groupOf(groups, "head:0")) {
        if (item.kind == QLatin1String("prayer_point"))
            opening << item.text;
        else if (item.kind == QLatin1String("verse"))
            opening << verseEntry(item);
    }
    // Joined with blank lines because a verse entry can itself take two lines.
    if (!opening.isEmpty())
        parts << paragraph(QStringLiteral("Pray to begin:"), opening, QStringLiteral("\n\n"));
    // Tested first, because an empty text in parts would still bring its separator and leave a
    // gap.
    if (!exportlines::sortedPointKeys(groups).isEmpty())
        parts << studyTeaching(groups);
    const auto tail = groupOf(groups, "tail:0");
    QStringList questions;
    for (const auto& item : tail)
        if (item.kind == QLatin1String("discussion_question"))
            questions << QStringLiteral("- ") + item.text;
    if (!questions.isEmpty())
        parts << paragraph(QStringLiteral("Discussion:"), questions, QStringLiteral("\n"));
    const StudyTail split = splitStudyTail(tail);
    QStringList prayers;
    for (const auto& item : split.prayerPoints)
        prayers << (item.kind == QLatin1String("verse") ? verseEntry(item)
                                                        : QStringLiteral("- ") + item.text);
    if (!prayers.isEmpty())
        parts << paragraph(QStringLiteral("Prayer points:"), prayers, QStringLiteral("\n"));
    QStringList call;
    for (const auto& item : split.salvation)
        call << (item.kind == QLatin1String("verse") ? verseEntry(item) : item.text);
    if (!call.isEmpty())
        parts << paragraph(QStringLiteral("Call to salvation:"), call, QStringLiteral("\n"));
    return parts.join(QStringLiteral("\n\n"));
}

QString dayTitle(qint64 day, const QList<StudioContentItem>& items) {
    // The first title item decides. If its text is empty the day number is used, and later titles
    // are not looked at.
    for (const auto& item : items)
        if (item.kind == QLatin1String("title"))
            return item.text.isEmpty() ? QStringLiteral("Day %1").arg(day) : item.text;
    return QStringLiteral("Day %1").arg(day);
}

QString dayCardLabel(const QString& kind) {
    static const QHash<QString, QString> labels{
        {QStringLiteral("key_verse"), QStringLiteral("KEY VERSE")},
        {QStringLiteral("passage"), QStringLiteral("PASSAGE")},
        {QStringLiteral("reflection_question"), QStringLiteral("REFLECT")},
        {QStringLiteral("reflection"), QStringLiteral("REFLECTION")},
        {QStringLiteral("application"), QStringLiteral("APPLICATION")},
        {QStringLiteral("prayer"), QStringLiteral("PRAYER")},
        {QStringLiteral("further_reading"), QStringLiteral("FURTHER READING")}};
    // A kind of its own is shown as it came, only in capitals.
    return labels.value(kind, kind.toUpper());
}

QString dayCopyLabel(const QString& kind) {
    if (kind == QLatin1String("key_verse"))
        return QStringLiteral("Key verse: ");
    if (kind == QLatin1String("further_reading"))
        return QStringLiteral("Further reading: ");
    if (kind == QLatin1String("reflection_question"))
        return QStringLiteral("Reflect: ");
    // An empty kind has no first letter to keep; it copies as its text alone.
    if (kind.isEmpty())
        return {};
    return capitalised(kind) + QStringLiteral(": ");
}

QString dayCopyText(qint64 day, const QList<StudioContentItem>& items) {
    QStringList entries;
    // Items keep their own order, so a further reading stays where it stands, whereas the card
    // moves it to the end.
    for (const auto& item : items) {
        const QString ref = refOf(item);
        if (item.kind == QLatin1String("title"))
            continue;
        if (item.kind == QLatin1String("key_verse")) {
            // A key verse needs a reference or a text to be copied, a further reading needs a
            // reference.
            if (ref.isEmpty() && item.text.isEmpty())
                continue;
        } else if (item.kind == QLatin1String("further_reading")) {
            if (ref.isEmpty())
                continue;
        } else {
            if (!item.text.isEmpty())
                entries << dayCopyLabel(item.kind) + item.text;
            // The other kinds copy their text alone; continue keeps them from the verse form
            // below.
            continue;
        }
        entries << dayCopyLabel(item.kind) + verseEntry(item);
    }
    // The title item's own text: a day without one is headed "Day N" alone.
    QString title;
    // Not taken from dayTitle(), whose fallback would make the heading "Day 3: Day 3".
    for (const auto& item : items)
        if (item.kind == QLatin1String("title")) {
            title = item.text;
            break;
        }
    const QString heading = QStringLiteral("Day %1").arg(day) +
                            (title.isEmpty() ? QString() : QStringLiteral(": ") + title);
    return heading + QStringLiteral("\n\n") + entries.join(QStringLiteral("\n\n"));
}

QString dayCountText(int days) {
    return days == 1 ? QStringLiteral("1 day") : QString::number(days) + QStringLiteral(" days");
}

QString supportNote(int dayGroups) {
    return QStringLiteral("This sermon supports ") + dayCountText(dayGroups) + QLatin1Char('.');
}

} // namespace qv::studio::texts
