/*
 * Fixes how a note's text is cut into blocks and how a NoteDisplay is read from and written to
 * JSON. The two parts share no state, and each works on plain values.
 */
#include "base/errors.h"
#include "features/notes/note_blocks.h"
#include "features/notes/note_display_providers.h"

#include <gtest/gtest.h>

namespace qv::notes {
namespace {

TEST(NoteBlocksTest, SpansFollowTheBlankLineRule) {
    struct Case {
        const char* text;
        qsizetype docLength;
        std::vector<NoteBlockSpan> spans;
    };
    // Offsets are half open and take in the block's last line break: in "A\n\nB\n", A is 0 to 2,
    // the empty line is skipped, and B is 3 to 5. A line holding a space does not split, and
    // blocks of blanks alone give no span. The text is trimmed while the span still covers the
    // leading blanks.
    const Case cases[] = {
        {"Hello\n", 6, {{0, 6, "Hello"}}},
        {"A\n\nB\n", 5, {{0, 2, "A"}, {3, 5, "B"}}},
        {"A\n\n\n\nB\n", 7, {{0, 2, "A"}, {5, 7, "B"}}},
        {"A\n \nB\n", 6, {{0, 6, "A\n \nB"}}},
        {"\n \n\n  \n", 7, {}},
        {"", 1, {}},
        {"  lead\n\nnext\n", 13, {{0, 7, "lead"}, {8, 13, "next"}}},
        {"one\n\n\n", 6, {{0, 4, "one"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(noteBlockSpans(QString::fromUtf8(c.text), c.docLength), c.spans) << c.text;
}

TEST(NoteDisplayTest, JsonUsesTheValueNamesAndFallsBack) {
    const NoteDisplay empty = NoteDisplay::fromJson(Json::object());
    EXPECT_EQ(empty.plainText, QString());
    EXPECT_EQ(empty.delta, Json::array());
    EXPECT_EQ(empty.verticalAlign, NoteVerticalAlign::middle);
    EXPECT_EQ(empty.horizontalAlign, NoteHorizontalAlign::left);
    // Names are case sensitive, so "Top" falls back to middle instead of failing.
    EXPECT_EQ(NoteDisplay::fromJson(Json{{"verticalAlign", "Top"}}).verticalAlign,
              NoteVerticalAlign::middle);
    EXPECT_EQ(NoteDisplay::fromJson(Json{{"verticalAlign", "lowerThirds"},
                                         {"horizontalAlign", "right"},
                                         {"plainText", nullptr}})
                  .verticalAlign,
              NoteVerticalAlign::lowerThirds);
    // A null text is accepted above, but a value of the wrong type throws.
    EXPECT_THROW(NoteDisplay::fromJson(Json{{"plainText", 3}}), FormatError);
    EXPECT_THROW(NoteDisplay::fromJson(Json{{"delta", "x"}}), FormatError);

    const NoteDisplay note{QStringLiteral("Grace"), Json::parse(R"([{"insert": "Grace\n"}])"),
                           NoteVerticalAlign::fill, NoteHorizontalAlign::center};
    EXPECT_EQ(dumpJson(note.toJson()),
              R"({"plainText":"Grace","delta":[{"insert":"Grace\n"}],"verticalAlign":"fill",)"
              R"("horizontalAlign":"center"})");
    EXPECT_EQ(NoteDisplay::fromJson(note.toJson()), note);
}

} // namespace
} // namespace qv::notes
