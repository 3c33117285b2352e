/*
 * Checks how a copied verse becomes note operations and how a note's age is put into words.
 * settingsWith() and copied() build the input; the operations are then compared as dumped text or
 * by index, so their order matters: reference, its line break, the pieces of the verse, the last
 * break.
 */
#include "features/notes_panel/note_verse_ops.h"
#include "features/notes_panel/relative_date.h"

#include <gtest/gtest.h>

namespace qv::notes_panel {
namespace {

using display_settings::DisplaySettings;
using display_settings::TextAlign;

DisplaySettings settingsWith(TextAlign referenceAlign, int referenceWeight, TextAlign verseAlign) {
    DisplaySettings s;
    s.reference.color = 0xFFFFFFFF;
    s.reference.fontWeight = referenceWeight;
    s.reference.italic = false;
    s.reference.underline = false;
    s.reference.textAlign = referenceAlign;
    // The alpha byte 0x80 is not written to the note: 0x800A0B0C comes out as "#0a0b0c".
    s.verse.color = 0x800A0B0C;
    s.verse.fontWeight = 400;
    s.verse.italic = false;
    s.verse.underline = true;
    s.verse.textAlign = verseAlign;
    s.showKjvItalics = true;
    return s;
}

verses::CopiedVerse copied(const char* reference, const char* text) {
    return {QStringLiteral("clip"), QString::fromUtf8(reference), QString::fromUtf8(text)};
}

TEST(NoteVerseOpsTest, ReferenceAndVerseCarryTheLiveStyles) {
    const Json ops = buildNoteVerseOps(copied("John 3:16", "For God so [loved] the world"),
                                       settingsWith(TextAlign::center, 700, TextAlign::left));
    EXPECT_EQ(
        dumpJson(ops).toStdString(),
        R"([{"insert":"John 3:16","attributes":{"color":"#ffffff","bold":true}},)"
        R"({"insert":"\n","attributes":{"align":"center"}},)"
        R"({"insert":"For God so ","attributes":{"color":"#0a0b0c","underline":true}},)"
        R"({"insert":"loved","attributes":{"color":"#0a0b0c","underline":true,"italic":true}},)"
        R"({"insert":" the world","attributes":{"color":"#0a0b0c","underline":true}},)"
        R"({"insert":"\n"}])");
}

TEST(NoteVerseOpsTest, EdgeCasesOfTheRules) {
    DisplaySettings s = settingsWith(TextAlign::right, 599, TextAlign::justify);
    Json ops = buildNoteVerseOps(copied("", "Jesus wept."), s);
    // An empty reference adds no text but keeps its line break, so the three operations are break,
    // verse, break.
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(dumpJson(ops[0]).toStdString(), R"({"insert":"\n","attributes":{"align":"right"}})");
    EXPECT_FALSE(ops[1]["attributes"].contains("bold"));
    EXPECT_EQ(dumpJson(ops[2]).toStdString(),
              R"({"insert":"\n","attributes":{"align":"justify"}})");

    s.showKjvItalics = false;
    // Index 2 is "In the " and index 3 the bracketed word. The brackets go even when its italics
    // are switched off.
    ops = buildNoteVerseOps(copied("Gen 1:1", "In the [beginning]"), s);
    EXPECT_EQ(ops[3]["insert"], "beginning");
    EXPECT_FALSE(ops[3]["attributes"].contains("italic"));

    s.verse.italic = true;
    ops = buildNoteVerseOps(copied("Gen 1:1", "In the [beginning]"), s);
    // The italics now come from the verse style, so they cover both pieces although showKjvItalics
    // is still false.
    EXPECT_EQ(ops[2]["attributes"]["italic"], true);
    EXPECT_EQ(ops[3]["attributes"]["italic"], true);
    EXPECT_EQ(noteHexColor(0x000A0000u), QStringLiteral("#0a0000"));
}

TEST(RelativeDateTest, WholeUnitsTruncatedAndDatesAsWritten) {
    // At +03:00 this moment is already 00:30 on the 4th, so the expected 3/11/2025 is the day in
    // the note's own offset.
    const QDateTime base =
        QDateTime::fromString(QStringLiteral("2025-11-03T23:30:00+02:00"), Qt::ISODate);
    const qint64 t = base.toMSecsSinceEpoch();
    struct Case {
        qint64 ageMs;
        const char* text;
    };
    // Units are cut, not rounded: 23 h 59 min stays "23h ago". From seven full days on, the date
    // replaces the age.
    const qint64 min = 60'000, hour = 60 * min, day = 24 * hour;
    const Case cases[] = {
        {0, "Just now"},
        {59'000, "Just now"},
        {5 * min, "5m ago"},
        {61 * min, "1h ago"},
        {23 * hour + 59 * min, "23h ago"},
        {6 * day + 23 * hour, "6d ago"},
        {7 * day, "3/11/2025"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(noteRelativeDate(base, t + c.ageMs), QString::fromLatin1(c.text)) << c.ageMs;
}

} // namespace
} // namespace qv::notes_panel
