/*
 * Pins the exact texts made from an admin event (JSON, log line, summary and metadata) and the
 * colour given to a status. Every text test starts from a fresh copy of one sample event and
 * empties its metadata where the empty case is wanted. The texts are compared as plain strings, so
 * key order, indent and line ends all count.
 */
#include "features/admin/events/event_text.h"

#include <gtest/gtest.h>

namespace qv::admin::events {
namespace {

AdminEvent event() {
    AdminEvent e;
    e.id = 42;
    // Local time, because the expected texts carry this same clock time with milliseconds and no
    // zone suffix.
    e.createdAt = QDateTime(QDate(2026, 3, 1), QTime(10, 30), Qt::LocalTime);
    e.category = "external_call";
    e.name = "gemini.detect_scripture";
    // Empty but not null: the JSON keeps it as "", while the summary leaves the line out. Fields
    // never set here, such as the provider, appear in neither.
    e.status = QString("");
    e.durationMs = 812;
    e.userId = "u-1";
    // "z" stands before "a" so that sorting the keys would show, and "<b>" has to come through
    // unescaped.
    e.metadata = Json{{"z", 1}, {"a", "<b>"}};
    return e;
}

TEST(EventText, JsonKeepsKeyOrderIndentAndEmptyTexts) {
    EXPECT_EQ(eventAsJson(event()), QString("{\n"
                                            "  \"id\": 42,\n"
                                            "  \"created_at\": \"2026-03-01T10:30:00.000\",\n"
                                            "  \"category\": \"external_call\",\n"
                                            "  \"name\": \"gemini.detect_scripture\",\n"
                                            "  \"status\": \"\",\n"
                                            "  \"duration_ms\": 812,\n"
                                            "  \"user_id\": \"u-1\",\n"
                                            "  \"metadata\": {\n"
                                            "    \"z\": 1,\n"
                                            "    \"a\": \"<b>\"\n"
                                            "  }\n"
                                            "}"));
    AdminEvent bare = event();
    bare.metadata = Json::object();
    // An empty object stays on one line as {}.
    EXPECT_TRUE(eventAsJson(bare).endsWith("\"metadata\": {}\n}"));
    EXPECT_EQ(eventLogLine(bare), "[admin-event #42] " + eventAsJson(bare));
}

TEST(EventText, SummaryLeavesOutEmptyValuesAndMetadataShowsEmpty) {
    EXPECT_EQ(eventSummary(event()), QString("id: 42\n"
                                             "created_at: 2026-03-01T10:30:00.000\n"
                                             "category: external_call\n"
                                             "name: gemini.detect_scripture\n"
                                             "duration_ms: 812\n"
                                             "user_id: u-1\n"));
    AdminEvent bare = event();
    bare.metadata = Json::object();
    EXPECT_EQ(metadataText(bare), "(empty)");
    // On its own the metadata is indented from the first column, not as deep as inside the full
    // JSON.
    EXPECT_EQ(metadataText(event()), "{\n  \"z\": 1,\n  \"a\": \"<b>\"\n}");
}

TEST(EventText, StatusColours) {
    struct Case {
        std::optional<QString> status;
        QRgb rgb;
    };
    // An unknown status and no status at all share the last colour. The mask drops the alpha that
    // QColor::rgb() sets: 0xFF10B981 becomes 0x10B981.
    for (const Case& c :
         {Case{"success", 0x10B981}, Case{"timeout", 0xF59E0B}, Case{"error", 0xEF4444},
          Case{"client_error", 0xF59E0B}, Case{"weird", 0x64748B}, Case{std::nullopt, 0x64748B}})
        EXPECT_EQ(statusColor(c.status).rgb() & 0xFFFFFF, c.rgb);
}

} // namespace
} // namespace qv::admin::events
