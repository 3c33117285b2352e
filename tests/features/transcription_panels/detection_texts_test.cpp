/*
 * Checks the functions that turn detection records, call times and transcript lines into the text
 * that is shown or copied. Records are loose Json, so many rows cover fields that are absent,
 * blank or of the wrong type, which must give defaults and not an error. DetectionFields::read()
 * turns a record into typed values, from which the reference label and the deck entry are made.
 * The copy functions join these pieces with timestamps, taking the session start as an optional
 * argument.
 */
#include "features/transcription/service_time.h"
#include "features/transcription_panels/detection_texts.h"
#include "features/transcription_panels/live_transcript_panel.h"
#include "features/transcription_panels/time_format.h"

#include <gtest/gtest.h>

namespace {

using qv::Json;
using namespace qv::transcription_panels;

// Builds the list from an iterator range, so that each Json is converted to the list's own element
// type.
qv::transcription::DetectionList records(std::initializer_list<Json> list) {
    return {list.begin(), list.end()};
}

// Puts every time on one fixed date in local time, so times compare by the clock alone. A case
// that crosses midnight has to add the day itself.
QDateTime local(const char* hms) {
    return QDateTime(QDate(2026, 12, 13), QTime::fromString(QString::fromLatin1(hms)));
}

// With a start at or before the time, the result is the difference with unpadded, unwrapped hours:
// 20:05:09 less 19:00:00 is 1:05:09. Without a start, or with one that lies later, it is the time
// of day with padded hours, so no negative time appears.
TEST(CopyTimestamp, ElapsedSessionTimeElseWallClock) {
    struct Case {
        const char* name;
        QDateTime at;
        std::optional<QDateTime> start;
        const char* expected;
    };
    const Case cases[] = {
        {"elapsed, hours unpadded", local("20:05:09"), local("19:00:00"), "1:05:09"},
        {"elapsed under an hour", local("19:15:04"), local("19:00:00"), "0:15:04"},
        {"elapsed over a day", local("19:00:00").addDays(1), local("18:00:00"), "25:00:00"},
        {"start equals the time", local("19:00:00"), local("19:00:00"), "0:00:00"},
        {"no session start", local("20:05:09"), std::nullopt, "20:05:09"},
        {"start after the time", local("08:05:09"), local("19:00:00"), "08:05:09"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatCopyTimestamp(c.at, c.start), c.expected) << c.name;
}

// The source picks the text and its case. "local" keeps the heard words as they are, "both" and
// "gemini" lower-case them, and "fts" prefers the matched phrase. The <latest> markers are
// removed, while other markup such as <b> is left in.
TEST(TriggerText, FollowsTheSourceOfTheDetection) {
    struct Case {
        const char* name;
        Json record;
        const char* expected;
    };
    // In the first row the phrase is trimmed before it is looked for: " so loved " is found across
    // the removed marker and becomes SO LOVED. A phrase that is not found leaves the words
    // lower-cased.
    const Case cases[] = {
        {"both: phrase upper-cased inside the lower-cased words",
         {{"source", "both"},
          {"matched_phrase", " so loved "},
          {"source_text", "For God <latest>so loved the world</latest>"}},
         "for god SO LOVED the world"},
        {"both: phrase not in the words",
         {{"source", "both"}, {"matched_phrase", "begotten"}, {"source_text", "For GOD so"}},
         "for god so"},
        {"local: the words as heard",
         {{"source", "local"}, {"source_text", "John Three Sixteen"}},
         "John Three Sixteen"},
        {"local: empty words fall back to the phrase",
         {{"source", "local"}, {"source_text", " <latest></latest> "}, {"matched_phrase", "x y"}},
         "x y"},
        {"fts with a phrase", {{"source", "fts"}, {"matched_phrase", "All Things"}}, "All Things"},
        {"fts without a phrase", {{"source", "fts"}, {"source_text", "ALL Things"}}, "all things"},
        {"gemini",
         {{"source", "gemini"}, {"source_text", "Turn To <latest>John</latest>"}},
         "turn to john"},
        {"nothing at all", Json::object(), ""},
        {"wrong types", {{"source", 5}, {"source_text", 7}, {"matched_phrase", true}}, ""},
        {"markup stays text", {{"source", "local"}, {"source_text", "<b>x</b>"}}, "<b>x</b>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatTriggerText(c.record), c.expected) << c.name;
}

TEST(DetectionFields, ReferenceLabelAndDefaults) {
    auto label = [](Json record) { return DetectionFields::read(record).referenceLabel(); };
    EXPECT_EQ(label({{"book", "John"},
                     {"chapter", 3},
                     {"verse_start", 16},
                     {"verse_end", 18},
                     {"version", "KJV"}}),
              "John 3:16-18 (KJV)");
    // A fractional number is cut, not rounded: chapter 3.9 reads as 3.
    EXPECT_EQ(label({{"book", "John"}, {"chapter", 3.9}, {"verse_start", 16}, {"version", "KJV"}}),
              "John 3:16 (KJV)");
    // An end equal to the start is no range, and an absent version leaves out the brackets.
    EXPECT_EQ(label({{"book", "John"}, {"chapter", 3}, {"verse_start", 16}, {"verse_end", 16}}),
              "John 3:16");
    // An absent book is empty and absent numbers are 0, so the label starts with the separating
    // space.
    EXPECT_EQ(label(Json::object()), " 0:0");
    // A number too large for an int is held at the int maximum, and the string "16" is not
    // converted but reads as 0.
    EXPECT_EQ(label({{"chapter", 1e300}, {"verse_start", "16"}}), " 2147483647:0");
    // No type is coerced: the string "0.9" gives confidence 0 and the number 1 does not count as
    // true.
    const DetectionFields f = DetectionFields::read({{"confidence", "0.9"}, {"verified", 1}});
    EXPECT_EQ(f.confidence, 0);
    EXPECT_FALSE(f.verified);
}

TEST(DetectionFields, TheDeckGetsTheFirstVerseWithItsTextAndVersion) {
    const auto ref = DetectionFields::read({{"book", "John"},
                                            {"chapter", 3},
                                            {"verse_start", 16},
                                            {"verse_end", 18},
                                            {"text", "For God so loved"},
                                            {"version", "KJV"}})
                         .deckRef();
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->book, "John");
    EXPECT_EQ(ref->chapter, 3);
    EXPECT_EQ(ref->verse, 16);
    // The end verse 18 is dropped although the label of the same record would show 16-18.
    EXPECT_FALSE(ref->verseEnd.has_value());
    EXPECT_EQ(ref->text, "For God so loved");
    EXPECT_EQ(ref->version, std::optional<QString>("KJV"));
}

TEST(VisibleDetections, VerifiedAtOrAboveTheThreshold) {
    const auto all = records({
        {{"book", "A"}, {"verified", true}, {"confidence", 0.5}},
        {{"book", "B"}, {"verified", true}, {"confidence", 0.3}},
        {{"book", "C"}, {"verified", false}, {"confidence", 1.0}},
        {{"book", "D"}, {"verified", true}},
        {{"book", "E"}, {"verified", true}, {"confidence", 0.9}},
    });
    // The threshold itself passes, so A at 0.5 is shown. B is too low, C is not verified, and D
    // has no confidence and reads as 0.
    const auto shown = visibleDetections(all, 0.5);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->at("book"), "A");
    EXPECT_EQ(shown[1]->at("book"), "E");
    // At 0.0 even D passes with its default of 0; only the unverified C stays out, which leaves
    // four.
    EXPECT_EQ(visibleDetections(all, 0.0).size(), 4u);
}

// The input is newest first and the copy runs backwards through it, so John, the last element,
// comes out first. A line is written only if it has something to say: the blank text of Romans
// leaves no quoted line, and its missing detection time leaves no bracket.
TEST(DetectionsCopy, OldestFirstWithTimesTextsAndTriggers) {
    const QDateTime start = local("19:00:00");
    // Records store the time as UTC text while the copy shows local time, so the value goes there
    // and back and 20:05:09 must return unchanged.
    const auto iso = [](const QDateTime& t) { return qv::toStd(qv::transcription::isoUtcText(t)); };
    const auto newestFirst = records({
        {{"book", "Romans"},
         {"chapter", 8},
         {"verse_start", 28},
         {"verse_end", 30},
         {"confidence", 0.666},
         {"verified", false},
         {"text", "  "},
         {"source", "fts"},
         {"matched_phrase", "all things"}},
        {{"book", "John"},
         {"chapter", 3},
         {"verse_start", 16},
         {"confidence", 1.0},
         {"verified", true},
         {"text", "For God so loved the world"},
         {"version", "ESV"},
         {"source", "local"},
         {"source_text", "for god so loved"},
         {"first_detected_at", iso(local("20:05:09"))}},
    });
    // Romans has no version and is copied as KJV, although referenceLabel() alone adds none. Its
    // confidence of 0.666 is rounded to 67%.
    EXPECT_EQ(formatDetectionsForCopy(newestFirst, start), "[1:05:09] John 3:16 (ESV) \u00b7 100%\n"
                                                           "\"For God so loved the world\"\n"
                                                           "Triggered by: \"for god so loved\"\n"
                                                           "\n---\n\n"
                                                           "Romans 8:28-30 (KJV) \u00b7 67%\n"
                                                           "Triggered by: \"all things\"\n");
    EXPECT_TRUE(formatDetectionsForCopy(newestFirst, std::nullopt).startsWith("[20:05:09] John"));
    EXPECT_EQ(formatDetectionsForCopy({}, start), "");
}

// Ages are cut to the largest whole unit: 59,999 ms is still 59s, and 7,300,000 ms, a little over
// two hours, is 2h. A time in the future gives 0s.
TEST(CallCounter, AgesInSecondsMinutesHours) {
    struct Case {
        qint64 ms;
        const char* expected;
    };
    const Case cases[] = {{0, "0s"},         {59'999, "59s"},   {60'000, "1m"}, {3'599'000, "59m"},
                          {3'600'000, "1h"}, {7'300'000, "2h"}, {-5'000, "0s"}};
    for (const Case& c : cases)
        EXPECT_EQ(formatCallAge(c.ms), c.expected) << c.ms;
    const QDateTime now = local("12:00:00");
    EXPECT_EQ(formatCallCounter(12, now.addSecs(-45), now), "Calls: 12 \u00b7 45s ago");
    EXPECT_EQ(formatCallCounter(12, now.addSecs(-180), now), "Calls: 12 \u00b7 3m ago");
    // Without a last call there is no age, and the separating dot goes with it.
    EXPECT_EQ(formatCallCounter(0, std::nullopt, now), "Calls: 0");
}

TEST(TranscriptCopy, PrefixesOnlyLinesWithATime) {
    const QDateTime first = local("19:15:00");
    const QStringList lines = {"first line", "second line", "third line"};
    // One time fewer than there are lines: they are paired by index, and the third line is copied
    // without a prefix.
    const QList<QDateTime> times = {first, first.addSecs(4)};
    EXPECT_EQ(formatTranscriptForCopy(lines, times, local("19:00:00")),
              "[0:15:00] first line\n[0:15:04] second line\nthird line\n");
    EXPECT_EQ(formatTranscriptForCopy(lines, times, std::nullopt),
              "[19:15:00] first line\n[19:15:04] second line\nthird line\n");
    EXPECT_EQ(formatTranscriptForCopy({}, {}, std::nullopt), "");
}

} // namespace
