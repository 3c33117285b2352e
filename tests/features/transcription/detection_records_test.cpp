/*
 * Tests the plain functions around detection records, following the data: recent words become the
 * tagged context, a reply is taken apart into records, and records are merged into the list shown
 * or reduced to the form that is uploaded. Replies are treated as untrusted, so many cases hold
 * wrong types or missing keys. The list's records are shared between copies until one is edited,
 * which lets a new list be made without disturbing the old one.
 */
#include "features/transcription/detection_records.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace transcription;

// Numbers the words from `from`, so words(12) runs from w1 to w12 and a wrong cut shows in the
// text.
QStringList words(int count, int from = 1) {
    QStringList list;
    for (int i = from; i < from + count; ++i)
        list << QStringLiteral("w%1").arg(i);
    return list;
}

TEST(DetectionContextTest, TheNewestWordsAreTaggedWithinTheLastTwenty) {
    // The limit of twenty includes the tagged words: of thirty, w11 to w27 come plain and w28 to
    // w30 tagged. With fewer words than are called new, all are tagged, and with none the text is
    // empty, without tags.
    struct Case {
        QStringList words;
        int newWords;
        QString context;
    } cases[] = {
        {words(12), 3, "w1 w2 w3 w4 w5 w6 w7 w8 w9 <latest>w10 w11 w12</latest>"},
        {words(2), 3, "<latest>w1 w2</latest>"},
        {{}, 3, ""},
        {words(30), 3,
         "w11 w12 w13 w14 w15 w16 w17 w18 w19 w20 w21 w22 w23 w24 w25 w26 w27 "
         "<latest>w28 w29 w30</latest>"},
        {words(20), 10,
         "w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 <latest>w11 w12 w13 w14 w15 w16 w17 w18 w19 "
         "w20</latest>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buildDetectionContext(c.words, c.newWords), c.context);
}

// A list copied from another shares its records; changing one in the copy
// must leave the other list, which listeners still read, as it was.
TEST(DetectionRecordTest, AnEditOfASharedRecordLeavesTheOtherListAlone) {
    const DetectionList before{Json{{"book", "John"}, {"chapter", 3}},
                               Json{{"book", "Acts"}, {"chapter", 2}}};
    DetectionList after = before;
    // The record is held by both lists here, so edit() first gives this list a copy of its own.
    // Only that record is copied; the second stays shared.
    after[0].edit()["chapter"] = 4;
    EXPECT_EQ(before[0]->at("chapter"), 3);
    EXPECT_EQ(after[0]->at("chapter"), 4);
    EXPECT_FALSE(after[0].sharesWith(before[0]));
    EXPECT_TRUE(after[1].sharesWith(before[1]));
    EXPECT_NE(after, before);
    after[0].edit()["chapter"] = 3;
    EXPECT_EQ(after, before) << "equal records compare equal, shared or not";

    DetectionRecord alone(Json{{"book", "Jude"}});
    // The address is the proof: an unneeded copy would move the record elsewhere.
    const Json* held = &alone.json();
    alone.edit()["chapter"] = 1;
    EXPECT_EQ(&alone.json(), held) << "a record no other list holds is changed in place";
}

TEST(DetectionRecordsTest, BothReplyFormsAndWhatTheyHold) {
    const Json a{{"book", "John"}, {"chapter", 3}, {"verse_start", 16}};
    const Json b{{"book", "Romans"}, {"chapter", 8}, {"verse_start", 28}};
    // The list form skips what is no usable record, here a bare number and an object whose book is
    // null, and keeps the rest in order.
    EXPECT_EQ(recordsOfReply(Json{{"detections", {a, 7, Json{{"book", nullptr}}, b}}}),
              (std::vector<Json>{a, b}));
    EXPECT_EQ(recordsOfReply(Json{{"detection", a}}), std::vector<Json>{a});
    EXPECT_TRUE(recordsOfReply(Json{{"detections", Json::array()}, {"detection", a}}).empty())
        << "a list, even empty, wins";
    // Only a real list wins over the single form; a string under "detections" is passed over and
    // the single record is used.
    EXPECT_EQ(recordsOfReply(Json{{"detections", "x"}, {"detection", a}}), std::vector<Json>{a});
    EXPECT_TRUE(recordsOfReply(Json::array()).empty());
    EXPECT_EQ(matchesOfReply(Json{{"detections", {a, 7}}}), Json::array({a}));
    // Unlike recordsOfReply(), this one does not read the single form and gives an empty list for
    // it.
    EXPECT_EQ(matchesOfReply(Json{{"detection", a}}), Json::array());
}

TEST(DetectionRecordsTest, UntrustedNumbersAndTextsAreReadSafely) {
    EXPECT_FALSE(referenceOf(Json{{"book", 3}, {"chapter", 3}, {"verse_start", 16}}));
    EXPECT_FALSE(referenceOf(Json{{"book", "John"}, {"chapter", "3"}, {"verse_start", 16}}));
    // Far outside what an int holds. Converting such a value is undefined in C++, so the range has
    // to be checked before the conversion.
    EXPECT_FALSE(referenceOf(Json{{"book", "John"}, {"chapter", 1e300}, {"verse_start", 16}}));
    EXPECT_FALSE(referenceOf(Json{{"book", "John"}, {"chapter", -1}, {"verse_start", 16}}));
    const auto read = referenceOf(
        Json{{"book", "John"}, {"chapter", 3.9}, {"verse_start", 16}, {"verse_end", "18"}});
    ASSERT_TRUE(read);
    // A fraction is cut off, not rounded: 3.9 gives chapter 3.
    EXPECT_EQ(read->chapter, 3);
    EXPECT_FALSE(read->verseEnd) << "a string where a number belongs counts as absent";
    EXPECT_EQ(confidenceOf(Json{{"confidence", "0.9"}}), 0);
    EXPECT_EQ(confidenceOf(Json{{"confidence", 0.9}}), 0.9);

    // Three records go in and two come out, as the last has no book. In the first, an end equal to
    // its start is left out, the missing confidence becomes 0, and the string "true" does not
    // count as verified.
    const auto reduced = uploadReductions(Json::array({Json{{"book", "John"},
                                                            {"chapter", 3},
                                                            {"verse_start", 16},
                                                            {"verse_end", 16},
                                                            {"verified", "true"}},
                                                       Json{{"book", "John"},
                                                            {"chapter", 3},
                                                            {"verse_start", 16},
                                                            {"verse_end", 18},
                                                            {"confidence", 0.7},
                                                            {"verified", true}},
                                                       Json{{"chapter", 3}, {"verse_start", 16}}}));
    ASSERT_EQ(reduced.size(), 2u);
    EXPECT_EQ(reduced[0], (TranscriptDetectionPayload{"John", 3, 16, std::nullopt, 0, false}));
    EXPECT_EQ(reduced[1], (TranscriptDetectionPayload{"John", 3, 16, 18, 0.7, true}));
}

TEST(DetectionRecordsTest, RecordsOfOneReferenceMergeAndMoveToTheTop) {
    const Json local{{"book", "John"},    {"chapter", 3},      {"verse_start", 16},
                     {"confidence", 1.0}, {"source", "local"}, {"first_detected_at", "T1"}};
    const Json other{
        {"book", "Romans"}, {"chapter", 8}, {"verse_start", 28}, {"first_detected_at", "T0"}};
    // The chapter is written 3.0 here and 3 in the local record; they must still count as the same
    // reference.
    const Json service{{"book", "John"},    {"chapter", 3.0},  {"verse_start", 16},
                       {"confidence", 0.6}, {"source", "fts"}, {"matched_phrase", "so loved"}};
    // John 3:16 is already listed second, so it merges and moves above Romans instead of being
    // added. It keeps its first time T1, not T2, and its confidence of 1.0 against the incoming
    // 0.6; the sources "local" and "fts" become "both".
    const auto merged = applyDetections({other, local}, {service}, "T2");
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0]->at("source"), "both");
    EXPECT_EQ(merged[0]->at("confidence"), 1.0);
    EXPECT_EQ(merged[0]->at("first_detected_at"), "T1");
    EXPECT_EQ(merged[0]->at("matched_phrase"), "so loved") << "the incoming record's keys";
    EXPECT_EQ(merged[1], other);

    const Json a{{"book", "Acts"}, {"chapter", 2}, {"verse_start", 38}};
    // Acts comes twice but is listed once, with the time T3 since it is new. Romans was known and
    // keeps T0, and John, absent from this reply, falls below both.
    const auto fresh = applyDetections(merged, {a, other, a}, "T3");
    ASSERT_EQ(fresh.size(), 3u);
    EXPECT_EQ(fresh[0]->at("book"), "Acts") << "the reply's first record ends up first";
    EXPECT_EQ(fresh[0]->at("first_detected_at"), "T3");
    EXPECT_EQ(fresh[1]->at("book"), "Romans");
    EXPECT_EQ(fresh[1]->at("first_detected_at"), "T0");
    EXPECT_EQ(fresh[2]->at("book"), "John");
    // A missing source gives way to the one that is there, and equal sources stay as they are.
    EXPECT_EQ(mergeSources(std::nullopt, QString("fts")), "fts");
    EXPECT_EQ(mergeSources(QString("local"), std::nullopt), "local");
    EXPECT_EQ(mergeSources(QString("fts"), QString("fts")), "fts");
}

} // namespace
} // namespace qv::test
