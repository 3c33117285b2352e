/*
 * Checks how a generation's items become the flat list of lines that an export prints. Each test
 * builds items as JSON, passes them to a line builder or text helper and compares the result with
 * a hand-written one, so kind, text, indent and order all count. The summary, Bible study and
 * devotional outlines group items in their own ways, and items with no place in an outline are
 * mixed in to show what is left out.
 */
#include "features/studio/export/export_lines.h"
#include "studio_generations.h"

#include <gtest/gtest.h>

namespace qv::studio {
namespace {

using namespace exportlines;
using test::generation;
using test::item;

Line L(K kind, const char* text, double indent = 0) {
    return Line{kind, QString::fromUtf8(text), indent};
}

void PrintTo(const Line& l, std::ostream* os) {
    *os << int(l.kind) << " '" << l.text.toStdString() << "' @" << l.indent;
}

TEST(ExportLinesTest, VerseLines) {
    Lines lines;
    // A reference without text gives the reference line alone, with KJV added to it.
    addVerse(lines,
             StudioContentItem::fromJson(item("v", "verse", "", nullptr, nullptr, "John 3:16")));
    addVerse(lines, StudioContentItem::fromJson(item("v", "verse", "")));
    // An empty reference is treated as none: only the text line appears, and it takes the indent
    // passed in.
    addVerse(lines,
             StudioContentItem::fromJson(item("v", "verse", "For God", nullptr, nullptr, "")), 14);
    EXPECT_EQ(lines, (Lines{L(K::verseRef, "John 3:16 KJV"), L(K::verseText, "For God", 14)}));
}

TEST(ExportLinesTest, PointKeysOrderByTheirNumber) {
    // Numbers 10, 2 and null are given out of order, with an ungrouped title between them.
    // Compared as text, point:10 would come before point:2, so the order must come from the
    // number. The null number sorts first and is printed as 0.
    const auto g = generation(
        "summary", Json::array({item("1", "main_point", "ten", "point", 10),
                                item("2", "main_point", "two", "point", 2), item("3", "title", "T"),
                                item("4", "main_point", "x", "point", nullptr)}));
    EXPECT_EQ(sortedPointKeys(g.itemsGrouped()),
              (QStringList{"point:null", "point:2", "point:10"}));
    const Lines lines = summaryLines(g);
    EXPECT_EQ(lines,
              (Lines{L(K::docTitle, "T"), L(K::heading, "Main points"), L(K::bodyBold, "0. x"),
                     L(K::bodyBold, "2. two"), L(K::bodyBold, "10. ten")}));
}

TEST(ExportLinesTest, SummaryOutline) {
    // Without items not even a heading is written.
    EXPECT_TRUE(summaryLines(generation("summary", Json::array())).isEmpty());
    // Only the first of the two recap items is expected in the outline: Recap text is printed and
    // Second recap is not.
    Json items =
        Json::array({item("k", "key_scripture", "In the beginning", nullptr, nullptr, "John 1:1"),
                     item("r", "summary", "Recap text"), item("r2", "summary", "Second recap"),
                     item("m", "main_point", "Grace", "point", 1, "Eph 2:8")});
    // Builds three sub-points with 0, 11 and 1 children. The 11 under b run past the ten Roman
    // numerals, and the single one under c shows that numbering starts again for each sub-point.
    for (const char* n : {"a", "b", "c"}) {
        items.push_back(
            item(n, "sub_point", n, "point", 1, std::string(n) == "b" ? "Rom 5:1" : nullptr));
        // Children are pushed straight after their sub-point and carry only the point number, so
        // their place in the list is what ties them to b or c.
        if (std::string(n) != "a")
            for (int i = 1; i <= (std::string(n) == "b" ? 11 : 1); ++i)
                items.push_back(item("s", "sub_sub_point", std::to_string(i).c_str(), "point", 1,
                                     i == 2 ? "Gal 2:20" : nullptr));
    }
    // A quote has no text line here, yet its reference still comes out, as the last line of the
    // point and without indent.
    items.push_back(item("q", "quote", "not in the outline", "point", 1, "Heb 1:1"));
    const Lines lines = summaryLines(generation("summary", items));
    Lines expected{L(K::heading, "Key scripture"),
                   L(K::verseRef, "John 1:1 KJV"),
                   L(K::verseText, "In the beginning"),
                   L(K::heading, "Recap"),
                   L(K::body, "Recap text"),
                   L(K::heading, "Main points"),
                   L(K::bodyBold, "1. Grace"),
                   L(K::verseRef, "Eph 2:8"),
                   L(K::body, "a. a", 14),
                   L(K::body, "b. b", 14),
                   L(K::verseRef, "Rom 5:1", 14)};
    // Numerals stop at x; the eleventh child falls back to the plain number 11.
    const char* numerals[] = {"i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x", "11"};
    for (int i = 0; i < 11; ++i) {
        expected << L(K::body, (std::string(numerals[i]) + ". " + std::to_string(i + 1)).c_str(),
                      28);
        if (i == 1)
            expected << L(K::verseRef, "Gal 2:20", 28);
    }
    expected << L(K::body, "c. c", 14) << L(K::body, "i. 1", 28) << L(K::verseRef, "Heb 1:1");
    EXPECT_EQ(lines, expected);
}

TEST(ExportLinesTest, BibleStudyOutline) {
    // The head, point and tail groups become the opening, the teaching and the closing parts.
    // Verses are placed in all three because the expected indent differs with what comes before
    // them.
    const Json items = Json::array({
        item("t", "title", "Study"),
        item("a1", "aim", "Know him"),
        item("a2", "aim", "Love him"),
        item("h1", "prayer_point", "Open our eyes", "head", 0),
        item("h2", "verse", "Open thou", "head", 0, "Ps 119:18"),
        item("h3", "quote", "ignored here", "head", 0),
        item("p1", "verse", "Early verse", "point", 1, "Gen 1:1"),
        item("p2", "main_point", "Creation", "point", 1),
        item("p3", "sub_point", "Light", "point", 1),
        item("p4", "verse", "Late verse", "point", 1, "Gen 1:3"),
        item("d1", "discussion_question", "Why?", "tail", 0),
        item("c1", "closing_prayer", "Thanks", "tail", 0),
        item("c2", "verse", "Prayer verse", "tail", 0, "Phil 4:6"),
        item("s1", "salvation_call", "Come", "tail", 0),
        item("s2", "verse", "Whosoever", "tail", 0, "Rom 10:13"),
    });
    const Lines lines = bibleStudyLines(generation("bible_study", items));
    // Gen 1:1 comes before the main point and stays at 0, while Gen 1:3 follows sub-point a and
    // takes its 14. In the tail, the verse after the bulleted closing prayer is indented 14 but
    // the one after the salvation call is not. The quote in the head group leaves no line.
    const Lines expected{L(K::docTitle, "Study"),
                         L(K::heading, "Aim of the fellowship meeting"),
                         L(K::body, "1. Know him"),
                         L(K::body, "2. Love him"),
                         L(K::heading, "Pray to begin"),
                         L(K::body, "Open our eyes"),
                         L(K::verseRef, "Ps 119:18 KJV"),
                         L(K::verseText, "Open thou"),
                         L(K::heading, "Today's teaching"),
                         L(K::verseRef, "Gen 1:1 KJV"),
                         L(K::verseText, "Early verse"),
                         L(K::bodyBold, "1. Creation"),
                         L(K::body, "a. Light", 14),
                         L(K::verseRef, "Gen 1:3 KJV", 14),
                         L(K::verseText, "Late verse", 14),
                         L(K::gap, ""),
                         L(K::heading, "Discussion"),
                         L(K::body, "- Why?"),
                         L(K::heading, "Prayer points"),
                         L(K::body, "- Thanks"),
                         L(K::verseRef, "Phil 4:6 KJV", 14),
                         L(K::verseText, "Prayer verse", 14),
                         L(K::heading, "Call to salvation"),
                         L(K::body, "Come"),
                         L(K::verseRef, "Rom 10:13 KJV"),
                         L(K::verseText, "Whosoever")};
    EXPECT_EQ(lines, expected);
}

TEST(ExportLinesTest, DevotionalOutline) {
    // The first item is grouped by point and the last has an unknown kind; neither may leave a
    // line in the result.
    const Json items = Json::array({
        item("x", "prayer", "not a day", "point", 1),
        item("t", "title", "Rest", "day", 2),
        item("k", "key_verse", "Come unto me", "day", 2, "Matt 11:28"),
        item("p", "passage", "", "day", 2),
        item("f1", "further_reading", "", "day", 2, "Ps 23"),
        item("f2", "further_reading", "Read slowly", "day", 2),
        item("r", "reflection_question", "Where?", "day", 3),
        item("a", "application", "Sit still", "day", 3),
        item("o", "unknown_kind", "skip", "day", 3),
    });
    const Lines lines = devotionalLines(generation("devotional", items));
    // Day 3 has no title, so its heading is the bare day number. The passage without text still
    // gets its label and an empty body line, and a gap closes each day, the last one included.
    const Lines expected{L(K::heading, "Day 2: Rest"),
                         L(K::label, "KEY VERSE"),
                         L(K::verseRef, "Matt 11:28 KJV"),
                         L(K::verseText, "Come unto me"),
                         L(K::label, "PASSAGE"),
                         L(K::body, ""),
                         L(K::label, "FURTHER READING"),
                         L(K::verseRef, "Ps 23"),
                         L(K::body, "Read slowly"),
                         L(K::gap, ""),
                         L(K::heading, "Day 3"),
                         L(K::label, "REFLECT"),
                         L(K::body, "Where?"),
                         L(K::label, "APPLICATION"),
                         L(K::body, "Sit still"),
                         L(K::gap, "")};
    EXPECT_EQ(lines, expected);
    // Two further readings follow each other under one label: the first has only a reference, the
    // second only text.
    EXPECT_EQ(lines.count(L(K::label, "FURTHER READING")), 1);
}

TEST(ExportLinesTest, OutlinesOnlyForOutlinePanels) {
    // One quotes generation is used for all three calls, so the answer depends on the panel passed
    // in and not on the generation's own panel.
    const auto g = generation("quotes", Json::array({item("q", "quote", "Hi")}));
    EXPECT_FALSE(outlineLines(StudioPanel::quotes, g));
    EXPECT_FALSE(outlineLines(StudioPanel::application, g));
    EXPECT_TRUE(outlineLines(StudioPanel::summary, g));
}

TEST(ExportLinesTest, ItemTextAndKindLabels) {
    auto text = [](Json j) { return itemText(StudioContentItem::fromJson(j)); };
    // A quote carries its reference in brackets after the text; a verse puts it on a line above,
    // and a key verse with no text gives the reference alone.
    EXPECT_EQ(text(item("q", "quote", "Grace", nullptr, nullptr, "John 1:16")),
              "Grace (John 1:16)");
    EXPECT_EQ(text(item("q", "quote", "Grace", nullptr, nullptr, "")), "Grace");
    EXPECT_EQ(text(item("k", "key_verse", "", nullptr, nullptr, "John 3:16")), "John 3:16");
    EXPECT_EQ(text(item("k", "verse", "For God", nullptr, nullptr, "John 3:16")),
              "John 3:16\nFor God");
    EXPECT_EQ(text(item("k", "key_scripture", "Text")), "\nText");

    // The last pair is a kind with no label of its own, which comes back unchanged. Some labels
    // differ from their kind: summary reads Recap and closing_prayer reads Prayer point.
    const std::pair<const char*, const char*> labels[] = {{"quote", "Quote"},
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
                                                          {"something_new", "something_new"}};
    for (const auto& [kind, label] : labels)
        EXPECT_EQ(kindLabel(kind), label) << kind;
}

} // namespace
} // namespace qv::studio
