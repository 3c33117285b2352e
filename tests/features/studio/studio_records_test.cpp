/*
 * Checks how studio panels, dates, transcripts and generations are read from service data. Each
 * test feeds literal text or JSON to a reader and compares the resulting fields. Between them the
 * tests separate three outcomes: a value that is converted, a value that is quietly left out or
 * unset, and a record that is refused with FormatError. Grouping is then tested on a generation
 * that has already been read, since it works on the item order the reader kept.
 */
#include "base/errors.h"
#include "features/studio/data/studio_date.h"
#include "features/studio/data/studio_panel.h"
#include "features/studio/data/studio_records.h"

#include <gtest/gtest.h>

namespace qv::studio {
namespace {

TEST(StudioPanelTest, OrderSlugsLabelsAndFromSlug) {
    // Rows pair up by index with kStudioPanels, so the order of that array is tested too. The
    // first two panels share one label, which means a label can't identify a panel but a slug can.
    const QStringList slugs{"quotes", "application", "devotional", "summary", "bible_study"};
    const QStringList labels{"Quotes & Application", "Quotes & Application", "Devotionals",
                             "Summary", "Bible study"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(panelSlug(kStudioPanels[size_t(i)]), slugs[i]);
        EXPECT_EQ(panelLabel(kStudioPanels[size_t(i)]), labels[i]);
    }
    // Only the exact slug matches: the camel-case spelling and a capital first letter both give
    // nullopt.
    EXPECT_EQ(panelFromSlug("bible_study"), StudioPanel::bibleStudy);
    EXPECT_EQ(panelFromSlug("bibleStudy"), std::nullopt);
    EXPECT_EQ(panelFromSlug("Summary"), std::nullopt);
}

TEST(StudioDateTest, ReadsTheIsoFormsTheServiceSends) {
    struct Case {
        const char* text;
        bool utc;
        QDate date;
        QTime time;
    };
    // A bare date reads as midnight, and a stamp without a zone must not come out as UTC.
    // Fractions end up as milliseconds, so .123456 gives 123 and .5 gives 500. Offsets are folded
    // into UTC: 10:00+02:00 becomes 08:00, while 22:00-0300 becomes 01:00 on the next day, 2
    // March.
    const Case cases[] = {
        {"2026-03-01", false, {2026, 3, 1}, {0, 0}},
        {"2026-03-01T10:15", false, {2026, 3, 1}, {10, 15}},
        {"2026-03-01 10:15:30", false, {2026, 3, 1}, {10, 15, 30}},
        {"2026-03-01T10:15:30.123456", false, {2026, 3, 1}, {10, 15, 30, 123}},
        // A "Z" stamp keeps its calendar fields in UTC, even late at night.
        {"2026-03-01T23:30:00Z", true, {2026, 3, 1}, {23, 30}},
        {"2026-03-01T23:30:00.5Z", true, {2026, 3, 1}, {23, 30, 0, 500}},
        {"2026-03-01T10:00:00+02:00", true, {2026, 3, 1}, {8, 0}},
        {"2026-03-01T22:00:00-0300", true, {2026, 3, 2}, {1, 0}},
    };
    for (const Case& c : cases) {
        const auto parsed = parseStudioDate(c.text);
        // The assert stops the test here on a failed parse, because the following lines
        // dereference the optional.
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->timeSpec() == Qt::UTC, c.utc) << c.text;
        EXPECT_EQ(parsed->date(), c.date) << c.text;
        EXPECT_EQ(parsed->time(), c.time) << c.text;
    }
    // Impossible calendar or clock values are refused rather than rolled over, as are a time
    // without a date and extra text after the Z.
    for (const char* bad : {"", "soon", "2026-13-01", "2026-02-30T10:00", "2026-03-01T25:00",
                            "10:00", "2026-03-01T10:00Zulu"})
        EXPECT_FALSE(parseStudioDate(bad)) << bad;
}

TEST(StudioTranscriptTest, ReadingRules) {
    // A null title reads as empty, 2712.9 seconds loses its fraction, and an empty started_at
    // stays unset. In panel_status only the string entry survives; the number 3 is dropped without
    // failing the record.
    const auto t = StudioTranscript::fromJson(Json::parse(R"({
        "id": "a1", "title": null, "duration_seconds": 2712.9, "status": "done",
        "started_at": "", "ended_at": "2026-03-01T11:00:00Z",
        "panel_status": {"summary": "complete", "quotes": 3}})"));
    EXPECT_EQ(t.id, "a1");
    EXPECT_EQ(t.title, "");
    EXPECT_EQ(t.durationSeconds, 2712);
    EXPECT_EQ(t.status, QString("done"));
    EXPECT_FALSE(t.startedAt);
    ASSERT_TRUE(t.endedAt);
    EXPECT_EQ(t.endedAt->timeSpec(), Qt::UTC);
    EXPECT_EQ(t.panelStatus, (QMap<QString, QString>{{"summary", "complete"}}));

    const auto bare = StudioTranscript::fromJson(Json::parse(R"({"id": "b"})"));
    EXPECT_EQ(bare.durationSeconds, 0);
    EXPECT_TRUE(bare.panelStatus.isEmpty());
    // A stamp of the wrong type is only left unset, unlike a wrong-typed title or duration below,
    // which throws.
    EXPECT_FALSE(StudioTranscript::fromJson(Json::parse(R"({"id":"c","started_at":7})")).startedAt);

    for (const char* bad : {R"({"id": 5})", R"({"title": "x"})", R"({"id":"a","title":3})",
                            R"({"id":"a","duration_seconds":"60"})", R"("a1")",
                            // Too large however written: refused, never wrapped.
                            R"({"id":"a","duration_seconds":18446744073709551615})",
                            R"({"id":"a","duration_seconds":9223372036854775808})",
                            R"({"id":"a","duration_seconds":9223372036854775808.0})"})
        EXPECT_THROW(StudioTranscript::fromJson(Json::parse(bad)), FormatError) << bad;
}

TEST(StudioGenerationTest, ReadingRules) {
    // Bad list entries are skipped one by one: the 2 in session_ids and the 7 in items. Params
    // that aren't an object and an unreadable completed_at are left unset. A group_index of 2.7
    // becomes 2, and absent or null text is accepted.
    const auto g = StudioGeneration::fromJson(Json::parse(R"({
        "id": "g1", "panel": "summary", "status": "complete", "stale": false,
        "session_ids": ["a1", 2, "b7"], "params": [1], "completed_at": "nope",
        "items": [{"id": "i1", "kind": "quote", "group_index": 2.7, "start_time": 12},
                  7, {"id": "i2", "kind": "title", "text": null, "ref": "John 3:16"}]})"));
    EXPECT_TRUE(g.isComplete());
    EXPECT_EQ(g.sessionIds, (QStringList{"a1", "b7"}));
    EXPECT_FALSE(g.params);
    EXPECT_FALSE(g.completedAt);
    ASSERT_EQ(g.items.size(), 2);
    EXPECT_EQ(g.items[0].groupIndex, 2);
    EXPECT_EQ(g.items[0].text, "");
    EXPECT_EQ(g.items[0].startTime, 12.0);
    EXPECT_EQ(g.items[1].ref, QString("John 3:16"));

    const auto bare = StudioGeneration::fromJson(
        Json::parse(R"({"id":"g","panel":"quotes","status":"running","params":{"days":3}})"));
    EXPECT_FALSE(bare.isComplete());
    EXPECT_TRUE(bare.items.isEmpty());
    EXPECT_EQ(bare.params, Json::parse(R"({"days":3})"));

    // A missing status or a container of the wrong type fails the record. An item that is an
    // object but lacks its kind, or has a string score, also fails the whole generation, whereas a
    // non-object item is merely skipped.
    for (
        const char* bad :
        {R"({"id":"g","panel":"quotes"})", R"({"id":"g","panel":"quotes","status":"x","items":{}})",
         R"({"id":"g","panel":"quotes","status":"x","stale":"no"})",
         R"({"id":"g","panel":"quotes","status":"x","session_ids":"a1"})",
         R"({"id":"g","panel":"quotes","status":"x","items":[{"id":"i"}]})",
         R"({"id":"g","panel":"quotes","status":"x","items":[{"id":"i","kind":"q","score":"1"}]})"})
        EXPECT_THROW(StudioGeneration::fromJson(Json::parse(bad)), FormatError) << bad;
}

TEST(StudioGenerationTest, GroupsKeepFirstOccurrenceOrder) {
    // A key is the group kind, a colon and the index. Item 4 joins item 1 under point:2, item 3
    // has no index and gets point:null, and item 2 has no group kind and gets the empty key.
    const auto g = StudioGeneration::fromJson(Json::parse(R"({
        "id": "g", "panel": "summary", "status": "complete", "items": [
          {"id": "1", "kind": "main_point", "group_kind": "point", "group_index": 2},
          {"id": "2", "kind": "title"},
          {"id": "3", "kind": "sub_point", "group_kind": "point"},
          {"id": "4", "kind": "sub_point", "group_kind": "point", "group_index": 2},
          {"id": "5", "kind": "main_point", "group_kind": "point", "group_index": 1}]})"));
    const StudioItemGroups groups = g.itemsGrouped();
    QStringList keys;
    for (const auto& group : groups)
        keys << group.key;
    EXPECT_EQ(keys, (QStringList{"point:2", "", "point:null", "point:1"}));
    // An unknown key gives a null pointer, so the lookup is asserted before it is dereferenced.
    ASSERT_TRUE(groupItems(groups, "point:2"));
    EXPECT_EQ(groupItems(groups, "point:2")->size(), 2);
    EXPECT_EQ(groupItems(groups, "point:2")->at(1).id, "4");
    EXPECT_EQ(groupItems(groups, "point:3"), nullptr);
    EXPECT_EQ(g.itemsOfKind("main_point").size(), 2);
    EXPECT_EQ(g.itemsOfKind("Main_point").size(), 0);
}

} // namespace
} // namespace qv::studio
