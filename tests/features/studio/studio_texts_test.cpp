/*
 * Checks the wording built from transcripts and generations: row titles, copy lines, summaries,
 * studies, devotional days and day counts. Inputs come from small builders, and most results are
 * compared with complete expected strings, so spacing, blank lines and punctuation are part of
 * what is tested. Summary and study texts arrange items by kind and group, while a day's text
 * follows the order of its items.
 */
#include "features/studio/data/studio_date.h"
#include "features/studio/page/studio_texts.h"
#include "studio_generations.h"

#include <gtest/gtest.h>

namespace qv::studio {
namespace {

using test::generation;
using test::item;

// A null started or ended leaves that stamp unset, which is how the cases below describe a
// transcript without times. Given stamps go through parseStudioDate, so their offsets are turned
// into UTC here as well.
StudioTranscript timedTranscript(const char* id, const char* title, qint64 seconds,
                                 const char* started = nullptr, const char* ended = nullptr) {
    StudioTranscript t;
    t.id = QString::fromUtf8(id);
    t.title = QString::fromUtf8(title);
    t.durationSeconds = seconds;
    if (started)
        t.startedAt = parseStudioDate(QString::fromUtf8(started));
    if (ended)
        t.endedAt = parseStudioDate(QString::fromUtf8(ended));
    return t;
}

TEST(StudioTexts, TranscriptCopyLines) {
    struct Case {
        StudioTranscript t;
        const char* line;
    };
    // Without a title the line falls back to the start of the id: eight characters of
    // 1a2b3c4d-9999, or all of abc. Below 60 seconds the length is shown in seconds, and from
    // there in rounded minutes, so 89 gives 1 min and 90 gives 2 min. Zero and negative lengths
    // drop the brackets altogether.
    const QList<Case> cases{
        {timedTranscript("1a2b3c4d-9999", "", 45), "Sermon 1a2b3c4d (45 sec) \u2014 1a2b3c4d-9999"},
        {timedTranscript("abc", "", 0), "Sermon abc \u2014 abc"},
        {timedTranscript("x1", "Grace", 90), "Grace (2 min) \u2014 x1"},
        {timedTranscript("x2", "Grace", 89), "Grace (1 min) \u2014 x2"},
        {timedTranscript("x3", "Hope", 59), "Hope (59 sec) \u2014 x3"},
        {timedTranscript("x4", "Faith", -5), "Faith \u2014 x4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(texts::transcriptCopyLine(c.t), QString::fromUtf8(c.line));
    // The ids are passed as x3, then x1, yet the lines come back as x1, x3; the unselected x2 is
    // left out.
    const QList<StudioTranscript> list{cases[2].t, cases[3].t, cases[4].t};
    EXPECT_EQ(texts::transcriptCopyLines(list, {QStringLiteral("x3"), QStringLiteral("x1")}),
              (QStringList{QString::fromUtf8(cases[2].line), QString::fromUtf8(cases[4].line)}))
        << "list order, not selection order";
}

TEST(StudioTexts, TranscriptRowTitleAndSubtitle) {
    struct Case {
        StudioTranscript t;
        const char* title;
        const char* subtitle;
    };
    // An untitled row borrows the start date, or reads Untitled sermon when there is none.
    // Subtitle parts that are missing vanish together with their separator. 5700 seconds is 95
    // min, 00:05 is written 12:05am, and a start at 12:00+02:00 shows as 10:00am because the UTC
    // time is used. With no end stamp only the start time appears.
    const QList<Case> cases{
        {timedTranscript("a", "", 5700, "2023-03-05T00:05:00Z", "2023-03-05T13:40:00Z"),
         "Sermon \u00B7 Sun 5 Mar", "Sun 5 Mar \u00B7 95 min \u00B7 12:05am-1:40pm"},
        {timedTranscript("b", "", 0), "Untitled sermon", ""},
        {timedTranscript("c", "Easter", 30, "2023-04-09T12:00:00+02:00"), "Easter",
         "Sun 9 Apr \u00B7 30 sec \u00B7 10:00am"},
        {timedTranscript("d", "Late", 0, "2023-04-09T23:59:00Z"), "Late",
         "Sun 9 Apr \u00B7 11:59pm"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(texts::transcriptRowTitle(c.t), QString::fromUtf8(c.title));
        EXPECT_EQ(texts::transcriptRowSubtitle(c.t), QString::fromUtf8(c.subtitle));
    }
}

TEST(StudioTexts, SummaryCopyEqualsTheTenLineExample) {
    // The last three arguments of item are the group kind, the group index and the reference. The
    // key scripture puts its reference on the heading line and the verse below it, while a main
    // point carries its reference in brackets.
    const auto g = generation(
        "summary",
        Json::array({item("t", "title", "Grace that saves"),
                     item("k", "key_scripture", "For by grace are ye saved", nullptr, nullptr,
                          "Ephesians 2:8"),
                     item("r", "summary", "the recap text"),
                     item("m", "main_point", "Grace is a gift", "point", 1, "Ephesians 2:8"),
                     item("s", "sub_point", "It cannot be earned", "point", 1),
                     item("ss", "sub_sub_point", "Not by works", "point", 1)}));
    const QStringList lines = texts::summaryCopyText(g).split(QLatin1Char('\n'));
    EXPECT_EQ(lines, (QStringList{"Grace that saves", "", "Key scripture: Ephesians 2:8",
                                  "For by grace are ye saved", "", "Recap: the recap text", "",
                                  "1. Grace is a gift (Ephesians 2:8)", "  a. It cannot be earned",
                                  "    i. Not by works"}));
}

TEST(StudioTexts, SummaryNumberingAndOrder) {
    // Groups are sorted by index as numbers, so 10 comes after 3 although it is first in the
    // input. The printed number is the group index, not a running count, which is why both main
    // points of group 3 show 3. Sub-point letters run on across them: a and b under the first, c
    // under the second. Only the first title is used, and a key scripture with empty text still
    // prints its heading.
    const auto g = generation(
        "summary",
        Json::array(
            {item("a", "main_point", "Ten", "point", 10),
             item("b", "main_point", "Two", "point", 2), item("c", "main_point", "One", "point", 1),
             item("d", "main_point", "Three", "point", 3), item("e", "sub_point", "x", "point", 3),
             item("f", "sub_point", "y", "point", 3),
             item("g", "main_point", "Three again", "point", 3),
             item("h", "sub_point", "z", "point", 3), item("t1", "title", "First"),
             item("t2", "title", "Second"), item("k", "key_scripture", "")}));
    EXPECT_EQ(texts::summaryCopyText(g),
              "First\n\nKey scripture: \n\n1. One\n2. Two\n3. Three\n  a. x\n  b. y\n3. Three "
              "again\n  c. z\n10. Ten");
    // Builds one sub-point, eleven sub-sub-points, a second sub-point and one more sub-sub-point.
    // Index 10 is therefore the tenth sub-sub-point, index 11 the eleventh and index 13 the first
    // under the new sub-point. Roman numerals go up to ten, after which the label turns to plain
    // digits.
    Json subs = Json::array({item("s", "sub_point", "a", "point", 1)});
    for (int i = 0; i < 11; ++i)
        subs.push_back(item("x", "sub_sub_point", "n", "point", 1));
    subs.push_back(item("s2", "sub_point", "b", "point", 1));
    subs.push_back(item("y", "sub_sub_point", "n", "point", 1));
    const auto numbered = texts::summaryNumbered(1, generation("summary", subs).items);
    EXPECT_EQ(numbered[10].label, "x.");
    EXPECT_EQ(numbered[11].label, "11.");
    EXPECT_EQ(numbered[13].label, "i.") << "a sub-point restarts the roman count";
    // A main point without a group index is still printed, numbered 0.
    const auto noNumber =
        generation("summary", Json::array({item("p", "main_point", "P", "point"),
                                           item("q", "main_point", "Q", "point", 1)}));
    EXPECT_EQ(texts::summaryCopyText(noNumber), "0. P\n1. Q");
}

TEST(StudioTexts, StudyCopyWalksEverySection) {
    // The group kind picks the section: head items open the meeting, point items form the numbered
    // outline, and tail items are divided by kind and position. Verses print the reference above
    // the text, and v1, whose text is empty, prints the reference alone. Discussion questions and
    // closing prayers get a dash; the opening prayer point and the salvation call do not.
    const auto g =
        generation("bible_study",
                   Json::array({item("t", "title", "Walking in grace"),
                                item("a1", "aim", "Know grace"), item("a2", "aim", "Show grace"),
                                item("h1", "prayer_point", "Thank God", "head", 0),
                                item("h2", "verse", "Grace be with you", "head", 0, "2 Tim 4:22"),
                                item("m", "main_point", "Saved", "point", 1),
                                item("v0", "verse", "By grace", "point", 1, "Eph 2:8"),
                                item("s", "sub_point", "Not of works", "point", 1),
                                item("v1", "verse", "", "point", 1, "Eph 2:9"),
                                item("m2", "main_point", "Kept", "point", 2),
                                item("v2", "verse", "Kept by power", "point", 2, "1 Pet 1:5"),
                                item("d", "discussion_question", "What is grace?", "tail", 0),
                                item("tv", "verse", "Pray always", "tail", 0, "Eph 6:18"),
                                item("cp", "closing_prayer", "Lord keep us", "tail", 0),
                                item("sc", "salvation_call", "Come to Christ", "tail", 0),
                                item("tv2", "verse", "Whosoever", "tail", 0, "Rom 10:13")}));
    EXPECT_EQ(texts::studyCopyText(g),
              "Walking in grace\n\n"
              "Aim of the fellowship meeting:\n1. Know grace\n2. Show grace\n\n"
              "Pray to begin:\nThank God\n\n2 Tim 4:22\nGrace be with you\n\n"
              "1. Saved\nEph 2:8\nBy grace\n  a. Not of works\nEph 2:9\n\n2. Kept\n1 Pet 1:5\nKept "
              "by power\n\n"
              "Discussion:\n- What is grace?\n\n"
              "Prayer points:\nEph 6:18\nPray always\n- Lord keep us\n\n"
              "Call to salvation:\nCome to Christ\nRom 10:13\nWhosoever");
}

TEST(StudioTexts, StudyTailSplitsAtTheFirstSalvationCall) {
    // Position decides only where verses go: v1 stands before the salvation call and joins the
    // prayer points, v2 stands after it and joins the call. A closing prayer belongs to the prayer
    // points wherever it stands, so the late one makes the third.
    const auto g =
        generation("bible_study", Json::array({item("a", "verse", "v1", "tail", 0),
                                               item("b", "closing_prayer", "p", "tail", 0),
                                               item("c", "salvation_call", "s", "tail", 0),
                                               item("d", "verse", "v2", "tail", 0),
                                               item("e", "closing_prayer", "late", "tail", 0)}));
    const auto split = texts::splitStudyTail(g.items);
    // Sizes are asserted first because the indexing below would otherwise run past the end of a
    // short list.
    ASSERT_EQ(split.prayerPoints.size(), 3);
    EXPECT_EQ(split.prayerPoints[0].id, "a");
    EXPECT_EQ(split.prayerPoints[1].id, "b");
    ASSERT_EQ(split.salvation.size(), 2);
    EXPECT_EQ(split.salvation[0].id, "c");
    EXPECT_EQ(split.salvation[1].id, "d");
}

TEST(StudioTexts, DayCopyKeepsItemOrder) {
    struct Case {
        Json items;
        const char* text;
    };
    // Further reading comes before the passage in the first case because the items do. An empty
    // title leaves just the day number, without a colon. A key verse with only a reference is
    // kept, but one with neither text nor reference is dropped, as is an empty prayer. Further
    // reading needs its reference: with text alone it is left out. A day without items still ends
    // in the blank line that follows the heading.
    const QList<Case> cases{
        {Json::array({item("t", "title", "Rest"),
                      item("f", "further_reading", "Come unto me", nullptr, nullptr, "Matt 11:28"),
                      item("p", "passage", "Psalm 23")}),
         "Day 2: Rest\n\nFurther reading: Matt 11:28\nCome unto me\n\nPassage: Psalm 23"},
        {Json::array(
             {item("t", "title", ""), item("k", "key_verse", "", nullptr, nullptr, "John 3:16")}),
         "Day 2\n\nKey verse: John 3:16"},
        {Json::array({item("d", "devotion", "Be still"), item("q", "reflection_question", "Why?"),
                      item("f", "further_reading", "no ref"), item("k", "key_verse", ""),
                      item("e", "prayer", "")}),
         "Day 2\n\nDevotion: Be still\n\nReflect: Why?"},
        {Json::array(), "Day 2\n\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(texts::dayCopyText(2, generation("devotional", c.items).items), c.text);
    // An item list with an empty title gives the same bare heading as in the copied text.
    EXPECT_EQ(
        texts::dayTitle(4, generation("devotional", Json::array({item("t", "title", "")})).items),
        "Day 4");
    // Card labels are separate from the copy headings: the copied text says Reflect, the card says
    // REFLECT.
    EXPECT_EQ(texts::dayCardLabel("reflection_question"), "REFLECT");
    EXPECT_EQ(texts::dayCardLabel("devotion"), "DEVOTION");
    EXPECT_EQ(texts::dayCardLabel("further_reading"), "FURTHER READING");
    EXPECT_EQ(texts::dayCardLabel("key_verse"), "KEY VERSE");
    // Kinds outside the table keep their underscores, only in capitals.
    EXPECT_EQ(texts::dayCardLabel("memory_verse"), "MEMORY_VERSE");
    EXPECT_EQ(texts::dayCardLabel("Call_to_Action"), "CALL_TO_ACTION");
}

TEST(StudioTexts, DayCountsAndSupportNote) {
    // Only 1 takes the singular; zero is worded as a plural.
    EXPECT_EQ(texts::supportNote(5), "This sermon supports 5 days.");
    EXPECT_EQ(texts::supportNote(1), "This sermon supports 1 day.");
    EXPECT_EQ(texts::supportNote(0), "This sermon supports 0 days.");
    EXPECT_EQ(texts::dayCountText(3), "3 days");
    EXPECT_EQ(texts::dayCountText(1), "1 day");
}

} // namespace
} // namespace qv::studio
