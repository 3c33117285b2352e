/*
 * Turns a generation into a flat list of lines, each with a kind, a text and an indent in points,
 * which a writer can lay out without knowing the study material. outlineLines picks the builder
 * for the panel; the builders group the items, sort the point or day keys by number and hand each
 * group to a helper that appends to the shared list. Item order within a group matters, since
 * counters and the placing of verses depend on what came before. For panels without an outline,
 * kindLabel and itemText describe single items instead.
 */
#include "features/studio/export/export_lines.h"

#include <algorithm>

namespace qv::studio::exportlines {

namespace {

using Items = QList<StudioContentItem>;

// An empty reference counts as none, so no blank reference line or empty brackets are printed.
bool hasRef(const StudioContentItem& item) {
    return item.ref && !item.ref->isEmpty();
}

// Searches all items regardless of group; later items of the same kind are ignored.
std::optional<StudioContentItem> firstOfKind(const StudioGeneration& g, const char* kind) {
    for (const StudioContentItem& item : g.items)
        if (item.kind == QLatin1String(kind))
            return item;
    return std::nullopt;
}

// A missing group reads as an empty list, which spares the callers a null check. The key must
// match exactly, so "tail:0" does not find "tail:1".
Items itemsOf(const StudioItemGroups& groups, const char* key) {
    const Items* items = groupItems(groups, QLatin1String(key));
    return items ? *items : Items{};
}

// One-based: 4 gives "iv", and beyond the table 11 gives "11".
QString roman(int n) {
    static const char* numerals[] = {"i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x"};
    return n >= 1 && n <= 10 ? QLatin1String(numerals[n - 1]) : QString::number(n);
}

// Zero-based, unlike roman: 0 gives "a" and 2 gives "c".
QString letter(int n) {
    return QString(QChar(char16_t(97 + n)));
}

QStringList keysWithPrefix(const StudioItemGroups& groups, QLatin1String prefix) {
    QStringList keys;
    for (const StudioItemGroup& g : groups)
        if (g.key.startsWith(prefix))
            keys << g.key;
    // Sorting by number puts "point:2" before "point:10", which a text sort would reverse. Equal
    // numbers keep the order in which their groups first occurred.
    std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
        return keyNumber(a) < keyNumber(b);
    });
    return keys;
}

void add(Lines& lines, K kind, QString text, double indent = 0) {
    lines.append(Line{kind, std::move(text), indent});
}

// The number comes from the key, not from the position among the points. For "point:3" with a main
// point, a sub-point, two sub-sub-points and another sub-point, the prefixes are "3.", "a.", "i.",
// "ii." and "b.".
void addSummaryPoint(Lines& lines, const QString& key, const Items& items) {
    int subPoints = 0;
    int subSubPoints = 0;
    const QString number = QString::number(keyNumber(key));
    for (const StudioContentItem& item : items) {
        double refIndent = 0;
        if (item.kind == QLatin1String("main_point")) {
            add(lines, K::bodyBold, number + QStringLiteral(". ") + item.text);
        } else if (item.kind == QLatin1String("sub_point")) {
            // The letter is taken before counting and the numeral below after it, because letter
            // starts at 0 and roman at 1. Resetting subSubPoints makes the numerals begin at "i"
            // under each sub-point.
            add(lines, K::body, letter(subPoints) + QStringLiteral(". ") + item.text, 14);
            ++subPoints;
            subSubPoints = 0;
            refIndent = 14;
        } else if (item.kind == QLatin1String("sub_sub_point")) {
            ++subSubPoints;
            add(lines, K::body, roman(subSubPoints) + QStringLiteral(". ") + item.text, 28);
            refIndent = 28;
        }
        // Runs for any kind, so an item of another kind prints no text but still shows its
        // reference, at the margin. Otherwise the reference lines up with the text above it.
        if (hasRef(item))
            add(lines, K::verseRef, *item.ref, refIndent);
    }
}

// Unlike the summary, references are printed only for verse items, and sub-sub-points add nothing.
void addStudyPoint(Lines& lines, const QString& key, const Items& items) {
    int subPoints = 0;
    const QString number = QString::number(keyNumber(key));
    for (const StudioContentItem& item : items) {
        if (item.kind == QLatin1String("main_point")) {
            add(lines, K::bodyBold, number + QStringLiteral(". ") + item.text);
        } else if (item.kind == QLatin1String("sub_point")) {
            add(lines, K::body, letter(subPoints) + QStringLiteral(". ") + item.text, 14);
            ++subPoints;
        } else if (item.kind == QLatin1String("verse")) {
            // A verse before the first sub-point belongs to the main point and stays at the
            // margin; later ones are indented by 14 to sit under a sub-point.
            addVerse(lines, item, subPoints == 0 ? 0 : 14);
        }
    }
    add(lines, K::gap, QString());
}

// Verses carry no owner, so their place decides: those before the first salvation call join the
// prayers, those after it join the call. Prayer, verse, call, verse therefore gives two sections
// with one verse each. Both lists are filled before printing, so prayers come first even if the
// tail mixes them. Other kinds, such as discussion questions, are passed over.
void addStudyClosing(Lines& lines, const Items& tail) {
    Items prayer;
    Items salvation;
    bool salvationCalled = false;
    for (const StudioContentItem& item : tail) {
        if (item.kind == QLatin1String("closing_prayer")) {
            prayer << item;
        } else if (item.kind == QLatin1String("salvation_call")) {
            salvationCalled = true;
            salvation << item;
        } else if (item.kind == QLatin1String("verse")) {
            (salvationCalled ? salvation : prayer) << item;
        }
    }
    if (!prayer.isEmpty()) {
        add(lines, K::heading, QStringLiteral("Prayer points"));
        for (const StudioContentItem& item : prayer) {
            if (item.kind == QLatin1String("verse"))
                addVerse(lines, item, 14);
            else
                add(lines, K::body, QStringLiteral("- ") + item.text);
        }
    }
    if (!salvation.isEmpty()) {
        add(lines, K::heading, QStringLiteral("Call to salvation"));
        for (const StudioContentItem& item : salvation) {
            if (item.kind == QLatin1String("verse"))
                addVerse(lines, item, 0);
            else
                add(lines, K::body, item.text);
        }
    }
}

// Label and body of the devotional kinds that are written as a labelled text.
const char* devotionalLabel(const QString& kind) {
    static const std::pair<const char*, const char*> labels[] = {
        {"passage", "PASSAGE"},       {"reflection_question", "REFLECT"},
        {"reflection", "REFLECTION"}, {"application", "APPLICATION"},
        {"prayer", "PRAYER"},
    };
    for (const auto& [k, label] : labels)
        if (kind == QLatin1String(k))
            return label;
    // Null sends addDay on to its further_reading test; a title, already used in the heading,
    // matches nothing there and is not printed twice.
    return nullptr;
}

void addDay(Lines& lines, const QString& key, const Items& items) {
    const QString heading = QStringLiteral("Day ") + QString::number(keyNumber(key));
    // The title is looked up ahead of the loop because the heading must come first wherever the
    // title stands in the group. "day:3" with the title "Grace" gives "Day 3: Grace", and without
    // a title "Day 3".
    auto title = std::find_if(items.begin(), items.end(), [](const StudioContentItem& i) {
        return i.kind == QLatin1String("title");
    });
    add(lines, K::heading,
        title == items.end() ? heading : heading + QStringLiteral(": ") + title->text);
    // Keeps the label to one per day: further readings after the first add only their reference
    // and text.
    bool furtherReading = false;
    for (const StudioContentItem& item : items) {
        if (item.kind == QLatin1String("key_verse")) {
            add(lines, K::label, QStringLiteral("KEY VERSE"));
            addVerse(lines, item, 0);
        } else if (const char* label = devotionalLabel(item.kind)) {
            add(lines, K::label, QLatin1String(label));
            add(lines, K::body, item.text);
        } else if (item.kind == QLatin1String("further_reading")) {
            if (!furtherReading)
                add(lines, K::label, QStringLiteral("FURTHER READING"));
            furtherReading = true;
            if (hasRef(item))
                add(lines, K::verseRef, *item.ref);
            if (!item.text.isEmpty())
                add(lines, K::body, item.text);
        }
    }
    add(lines, K::gap, QString());
}

} // namespace

// Reads the part after the last colon: "day:12" gives 12, and "point:null" gives 0, which sorts it
// ahead of "point:1". A key without a colon is parsed whole, since lastIndexOf then returns -1.
qint64 keyNumber(const QString& key) {
    bool ok = false;
    const qint64 n = key.mid(key.lastIndexOf(QLatin1Char(':')) + 1).toLongLong(&ok);
    return ok ? n : 0;
}

// The colon belongs to the prefix, so a group kind that merely begins with "point" is not taken
// in.
QStringList sortedPointKeys(const StudioItemGroups& groups) {
    return keysWithPrefix(groups, QLatin1String("point:"));
}

QStringList sortedDayKeys(const StudioItemGroups& groups) {
    return keysWithPrefix(groups, QLatin1String("day:"));
}

// Reference and text are independent: either may be missing, and with neither nothing is added. A
// reference "John 3:16" is written as "John 3:16 KJV".
void addVerse(Lines& lines, const StudioContentItem& item, double indent) {
    if (hasRef(item))
        add(lines, K::verseRef, *item.ref + QStringLiteral(" KJV"), indent);
    if (!item.text.isEmpty())
        add(lines, K::verseText, item.text, indent);
}

// The sections come in this fixed order whatever the order of the items, and one without content
// gets no heading.
Lines summaryLines(const StudioGeneration& g) {
    Lines lines;
    if (auto title = firstOfKind(g, "title"))
        add(lines, K::docTitle, title->text);
    if (auto scripture = firstOfKind(g, "key_scripture")) {
        add(lines, K::heading, QStringLiteral("Key scripture"));
        addVerse(lines, *scripture);
    }
    if (auto recap = firstOfKind(g, "summary")) {
        add(lines, K::heading, QStringLiteral("Recap"));
        add(lines, K::body, recap->text);
    }
    const StudioItemGroups groups = g.itemsGrouped();
    const QStringList points = sortedPointKeys(groups);
    if (points.isEmpty())
        return lines;
    add(lines, K::heading, QStringLiteral("Main points"));
    // groupItems cannot return null here, as the keys were read from these same groups.
    for (const QString& key : points)
        addSummaryPoint(lines, key, *groupItems(groups, key));
    return lines;
}

Lines bibleStudyLines(const StudioGeneration& g) {
    Lines lines;
    if (auto title = firstOfKind(g, "title"))
        add(lines, K::docTitle, title->text);
    // Aims are gathered from all groups and numbered by position, so the first prints as "1. "
    // whatever its own index says.
    const Items aims = g.itemsOfKind(QStringLiteral("aim"));
    if (!aims.isEmpty()) {
        add(lines, K::heading, QStringLiteral("Aim of the fellowship meeting"));
        for (int i = 0; i < aims.size(); ++i)
            add(lines, K::body, QString::number(i + 1) + QStringLiteral(". ") + aims[i].text);
    }
    const StudioItemGroups groups = g.itemsGrouped();
    Items opening;
    // Other kinds in the head group are left out here; the title and the aims have been printed
    // above already.
    for (const StudioContentItem& item : itemsOf(groups, "head:0"))
        if (item.kind == QLatin1String("prayer_point") || item.kind == QLatin1String("verse"))
            opening << item;
    if (!opening.isEmpty()) {
        add(lines, K::heading, QStringLiteral("Pray to begin"));
        for (const StudioContentItem& item : opening) {
            if (item.kind == QLatin1String("verse"))
                addVerse(lines, item, 0);
            else
                add(lines, K::body, item.text);
        }
    }
    const QStringList points = sortedPointKeys(groups);
    if (!points.isEmpty()) {
        add(lines, K::heading, QStringLiteral("Today's teaching"));
        for (const QString& key : points)
            addStudyPoint(lines, key, *groupItems(groups, key));
    }
    // The tail is read once and split by kind: questions are printed here, and addStudyClosing
    // picks out the prayers, calls and verses.
    const Items tail = itemsOf(groups, "tail:0");
    Items questions;
    for (const StudioContentItem& item : tail)
        if (item.kind == QLatin1String("discussion_question"))
            questions << item;
    if (!questions.isEmpty()) {
        add(lines, K::heading, QStringLiteral("Discussion"));
        for (const StudioContentItem& item : questions)
            add(lines, K::body, QStringLiteral("- ") + item.text);
    }
    addStudyClosing(lines, tail);
    return lines;
}

// Only day groups are printed. With none the result is an empty list, which still counts as an
// outline for the caller.
Lines devotionalLines(const StudioGeneration& g) {
    Lines lines;
    const StudioItemGroups groups = g.itemsGrouped();
    for (const QString& key : sortedDayKeys(groups))
        addDay(lines, key, *groupItems(groups, key));
    return lines;
}

std::optional<Lines> outlineLines(StudioPanel panel, const StudioGeneration& generation) {
    switch (panel) {
    case StudioPanel::summary:
        return summaryLines(generation);
    case StudioPanel::bibleStudy:
        return bibleStudyLines(generation);
    case StudioPanel::devotional:
        return devotionalLines(generation);
    // Named instead of covered by a default, so that a compiler can warn when a new panel is not
    // handled.
    case StudioPanel::quotes:
    case StudioPanel::application:
        break;
    }
    return std::nullopt;
}

// Verse kinds put the reference on a line above the text, or stand alone as the reference when
// there is no text. Other kinds put it behind: "Grace" with the reference "John 1:16" becomes
// "Grace (John 1:16)".
QString itemText(const StudioContentItem& item) {
    static const QStringList verseKinds{"key_verse", "further_reading", "key_scripture", "verse"};
    if (verseKinds.contains(item.kind)) {
        const QString ref = item.ref.value_or(QString());
        return item.text.isEmpty() ? ref : ref + QLatin1Char('\n') + item.text;
    }
    return hasRef(item) ? item.text + QStringLiteral(" (") + *item.ref + QLatin1Char(')')
                        : item.text;
}

QString kindLabel(const QString& kind) {
    static const std::pair<const char*, const char*> labels[] = {
        {"quote", "Quote"},
        {"application", "Application"},
        {"summary", "Recap"},
        {"main_point", "Main point"},
        {"teaching_point", "Teaching point"},
        {"discussion_question", "Discussion"},
        {"reflection", "Reflection"},
        {"title", "Title"},
        {"passage", "Passage"},
        {"reflection_question", "Reflect"},
        {"further_reading", "Further reading"},
        {"key_scripture", "Key scripture"},
        {"aim", "Aim"},
        {"prayer_point", "Pray to begin"},
        {"closing_prayer", "Prayer point"},
        {"salvation_call", "Call to salvation"},
        {"verse", "Scripture"},
        {"sub_point", "Sub-point"},
        {"sub_sub_point", "Sub-sub-point"},
        {"prayer", "Prayer"},
        {"key_verse", "Key verse"},
    };
    for (const auto& [k, label] : labels)
        if (kind == QLatin1String(k))
            return QLatin1String(label);
    // An unlisted kind is shown under its raw name, so its item still gets a label in the export.
    return kind;
}

} // namespace qv::studio::exportlines
