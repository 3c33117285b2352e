/*
 * Fixes the rules for note records as they come from the service: parsing, the preview and title
 * shown in the list, escaping for URLs, and the clean-up and checking of a note's delta. The
 * helpers j() and noteJson() build the input, and the functions under test work on values, so no
 * service or clock is needed. Reading a preview is lenient about odd entries, while
 * validatedDelta() and the record parsers throw FormatError.
 */
#include "base/errors.h"
#include "features/notes/note.h"
#include "features/notes/note_content.h"
#include "features/notes/notes_repository.h"
#include "platform/delta/json_equal.h"

#include <gtest/gtest.h>

namespace qv::notes {
namespace {

Json j(const char* text) {
    return Json::parse(text);
}

// The two times are written with different offsets on purpose: updated_at is 10:00 at +02:00,
// which lets a test tell the written hour from the instant.
Json noteJson(Json content, Json title = nullptr) {
    return Json{{"id", "n1"},
                {"title", title},
                {"content", content},
                {"created_at", "2025-11-03T09:15:00.000000Z"},
                {"updated_at", "2025-11-03T10:00:00+02:00"}};
}

TEST(NoteRecordsTest, PreviewFromDeltaJoinsTextsAndCollapsesSpace) {
    struct Case {
        const char* ops;
        std::optional<QString> preview;
    };
    const QString letters130(130, QLatin1Char('x'));
    // Texts are joined first and blanks collapsed after: "Hello\n\n" and "  world\n" give "Hello
    // world", with the image skipped. Tabs and no-break spaces count as blanks, entries that are
    // not objects are passed over, and a result with nothing left is nullopt, not an empty string.
    const Case cases[] = {
        {R"([{"insert": "Hello\n\n"}, {"insert": {"image": "a.png"}}, {"insert": "  world\n"}])",
         QStringLiteral("Hello world")},
        {R"([{"insert": "\n"}])", std::nullopt},
        {"[]", std::nullopt},
        {R"(["loose", 4, {"insert": "\tTabbed\u00a0text "}])", QStringLiteral("Tabbed text")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(previewFromDelta(j(c.ops)), c.preview) << c.ops;
    EXPECT_EQ(previewFromDelta(std::nullopt), std::nullopt);
    // The preview is cut at 120 characters, without an ellipsis.
    const Json longBody = Json::array({Json{{"insert", toStd(letters130)}}});
    EXPECT_EQ(previewFromDelta(longBody), letters130.left(120));
}

TEST(NoteRecordsTest, DisplayTitlePrefersTheTitleThenTenWordsOfThePreview) {
    struct Case {
        std::optional<QString> title;
        std::optional<QString> preview;
        QString shown;
    };
    const QString x120(120, QLatin1Char('x'));
    // A title of blanks counts as none, and so does such a preview. Ten words are shown as they
    // are and the eleventh is replaced by an ellipsis. The double space in "a  b" also brings an
    // ellipsis, though there are just two words; a single word of 120 letters does not.
    const Case cases[] = {
        {QStringLiteral("  Sermon  "), QStringLiteral("ignored"), QStringLiteral("Sermon")},
        {QStringLiteral("   "), std::nullopt, QStringLiteral("Untitled")},
        {std::nullopt, QStringLiteral("  "), QStringLiteral("Untitled")},
        {std::nullopt, QStringLiteral("one two three four five six seven eight nine ten"),
         QStringLiteral("one two three four five six seven eight nine ten")},
        {std::nullopt, QStringLiteral("one two three four five six seven eight nine ten eleven"),
         QStringLiteral("one two three four five six seven eight nine ten\u2026")},
        {std::nullopt, QStringLiteral("a  b"), QStringLiteral("a b\u2026")},
        {std::nullopt, x120, x120},
    };
    for (const Case& c : cases) {
        NoteListItem item;
        item.title = c.title;
        item.preview = c.preview;
        EXPECT_EQ(item.displayTitle(), c.shown)
            << c.preview.value_or(c.title.value_or("-")).toStdString();
    }
}

TEST(NoteRecordsTest, RecordsParseAndRefuseWrongTypes) {
    const Note note = Note::fromJson(noteJson(nullptr));
    EXPECT_FALSE(note.content);
    EXPECT_FALSE(NoteListItem::fromNote(note).preview);
    // The calendar fields stay those written (no conversion to local time).
    EXPECT_EQ(note.updatedAt.date(), QDate(2025, 11, 3));
    EXPECT_EQ(note.updatedAt.time().hour(), 10);
    // 10:00 at +02:00 is 08:00 UTC, so the instant is right although the hour read above stays 10.
    EXPECT_EQ(note.updatedAt.toMSecsSinceEpoch(),
              QDateTime(QDate(2025, 11, 3), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch());

    // Each text breaks one thing: a missing or numeric id, a numeric title, content that is no
    // array, an unreadable time, month 13, a missing updated_at, and a root that is not an object.
    const char* broken[] = {
        R"({"title": null, "created_at": "2025-11-03T09:15:00Z", "updated_at": "2025-11-03T09:15:00Z"})",
        R"({"id": 7, "created_at": "2025-11-03T09:15:00Z", "updated_at": "2025-11-03T09:15:00Z"})",
        R"({"id": "n", "title": 3, "created_at": "2025-11-03T09:15:00Z", "updated_at": "2025-11-03T09:15:00Z"})",
        R"({"id": "n", "content": {}, "created_at": "2025-11-03T09:15:00Z", "updated_at": "2025-11-03T09:15:00Z"})",
        R"({"id": "n", "created_at": "yesterday", "updated_at": "2025-11-03T09:15:00Z"})",
        R"({"id": "n", "created_at": "2025-13-03T09:15:00Z", "updated_at": "2025-11-03T09:15:00Z"})",
        R"({"id": "n", "created_at": "2025-11-03T09:15:00Z"})",
        R"([])",
    };
    for (const char* text : broken)
        EXPECT_THROW(Note::fromJson(j(text)), FormatError) << text;
    EXPECT_THROW(
        NoteListItem::fromJson(j(R"({"id": "n", "preview": 5, "created_at": "2025-11-03T09:15:00Z",
                                             "updated_at": "2025-11-03T09:15:00Z"})")),
        FormatError);
}

TEST(NoteRecordsTest, CopyWithChangesOnlyTheTitle) {
    NoteListItem item =
        NoteListItem::fromNote(Note::fromJson(noteJson(j(R"([{"insert": "x\n"}])"), "T")));
    // nullopt means keep the title, so clearing it needs the second argument, which wins even when
    // a new title is given.
    EXPECT_EQ(item.copyWith(QStringLiteral("New")).title, QStringLiteral("New"));
    EXPECT_EQ(item.copyWith(std::nullopt).title, QStringLiteral("T"));
    EXPECT_FALSE(item.copyWith(QStringLiteral("ignored"), true).title);
    EXPECT_EQ(item.copyWith(std::nullopt, true).preview, QStringLiteral("x"));
}

TEST(NoteRecordsTest, FormQueryComponentEncodesAsAForm) {
    EXPECT_EQ(formQueryComponent(QStringLiteral("a b&c")), QStringLiteral("a+b%26c"));
    EXPECT_EQ(formQueryComponent(QStringLiteral("-._~Az09")), QStringLiteral("-._~Az09"));
    EXPECT_EQ(formQueryComponent(QStringLiteral("é+/?#")), QStringLiteral("%C3%A9%2B%2F%3F%23"));
    // In a path a space must be %20, since a plus sign there is a literal plus; the form encoding
    // above is for queries.
    EXPECT_EQ(NotesRepository::notePath(QStringLiteral("a/b c")),
              QStringLiteral("/api/v1/notes/a%2Fb%20c"));
}

TEST(NoteContentTest, SanitizeDropsNullAttributesAndEmptySets) {
    // A set left empty by dropping its nulls goes away whole, and so does one that is not an
    // object. Entries that are not objects, like 7, pass through unchanged.
    const Json in = j(R"([{"insert": "a", "attributes": {"bold": true, "color": null}},
                          {"insert": "b", "attributes": {"italic": null}},
                          {"insert": "c", "attributes": "odd"}, 7,
                          {"insert": "\n", "attributes": {"align": "center"}}])");
    const Json out = *sanitizeDelta(in);
    EXPECT_EQ(dumpJson(out),
              R"([{"insert":"a","attributes":{"bold":true}},{"insert":"b"},)"
              R"({"insert":"c"},7,{"insert":"\n","attributes":{"align":"center"}}])");
    EXPECT_FALSE(sanitizeDelta(std::nullopt));
}

TEST(NoteContentTest, EmptinessAndValidation) {
    EXPECT_TRUE(isEmptyNoteDelta(std::nullopt));
    EXPECT_TRUE(isEmptyNoteDelta(j("[]")));
    EXPECT_TRUE(isEmptyNoteDelta(j(R"([{"insert": "\n"}])")));
    EXPECT_TRUE(isEmptyNoteDelta(j(R"([{"insert": "\n", "attributes": null}])")));
    // Formatting on the lone line break makes the note not empty, since treating it as empty would
    // lose the alignment.
    EXPECT_FALSE(isEmptyNoteDelta(j(R"([{"insert": "\n", "attributes": {"align": "center"}}])")));
    EXPECT_FALSE(isEmptyNoteDelta(j(R"([{"insert": "a\n"}])")));
    // A document consists of inserts of text or embeds; retain and delete belong to changes. The
    // loose text that a preview skips is refused here.
    for (const char* bad : {R"([{"insert": 5}])", R"([{"retain": 2}])", R"(["text"])",
                            R"([{"insert": "a", "attributes": [1]}, {"delete": 1}])"}) {
        EXPECT_THROW(validatedDelta(j(bad)), FormatError) << bad;
    }
}

} // namespace
} // namespace qv::notes
