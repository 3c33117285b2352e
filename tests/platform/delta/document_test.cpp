/*
 * Pins down the document model without any QTextDocument: how ops are normalised when read, how
 * they are cut into lines, how lines are grouped into blocks, and how attribute values become
 * colours, font families and sizes. Ops go in as JSON text through j(), and the answers are
 * compared with tables of expected values. Lines and blocks both depend on the rule that a break's
 * attributes describe the line it ends.
 */
#include "platform/delta/attribute_values.h"
#include "platform/delta/document.h"
#include "platform/delta/json_equal.h"
#include "platform/delta/json_text.h"

#include <gtest/gtest.h>
#include <limits>

using namespace qv;
using namespace qv::delta;

namespace {

using qv::delta::test::j;

TEST(DocumentTest, EmptyListsAndMissingFinalBreaksAreCompleted) {
    struct Case {
        const char* ops;
        const char* expected;
    };
    // Besides adding the final break, reading drops attributes whose value is null and inserts
    // whose text is empty. The added break stays an op of its own after plain text, and text
    // already ending in a break gets no second one.
    const Case cases[] = {
        {"[]", R"([{"insert": "\n"}])"},
        {R"([{"insert": "a"}])", R"([{"insert": "a"}, {"insert": "\n"}])"},
        {R"([{"insert": {"image": "x"}}])", R"([{"insert": {"image": "x"}}, {"insert": "\n"}])"},
        {R"([{"insert": "a", "attributes": {"bold": true, "color": null}}, {"insert": "\n"}])",
         R"([{"insert": "a", "attributes": {"bold": true}}, {"insert": "\n"}])"},
        {R"([{"insert": ""}, {"insert": "a\n"}])", R"([{"insert": "a\n"}])"},
    };
    for (const Case& c : cases) {
        const Json out = Document::fromJson(j(c.ops)).toJson();
        EXPECT_TRUE(jsonEquals(out, j(c.expected))) << c.ops << " -> " << out.dump();
    }
    // An empty document still holds its one break, so the length is never 0 here.
    EXPECT_EQ(Document().length(), 1);
    EXPECT_EQ(Document::fromPlainText(QStringLiteral("x")).plainText(), QStringLiteral("x\n"));
}

TEST(DocumentTest, LinesCarryTheirBreaksAttributes) {
    const Document doc = Document::fromJson(j(R"([
        {"insert": "Hi ", "attributes": {"bold": true}}, {"insert": "there"},
        {"insert": "\n", "attributes": {"align": "center"}},
        {"insert": "\n"},
        {"insert": {"image": "x"}}, {"insert": "one\ntwo"},
        {"insert": "\n", "attributes": {"list": "bullet"}}])"));
    const std::vector<Line> lines = doc.lines();
    ASSERT_EQ(lines.size(), 4u);
    struct Expect {
        qsizetype start, length;
        QString text;
        QString align, list;
        std::size_t segments;
    };
    // Lengths include the break: "Hi " (3) + "there" (5) + 1 = 9. An embed counts as one position
    // and reads as U+FFFC, so the third line is 1 + 3 + 1 = 5. The break inside "one\ntwo" has no
    // attributes, so the bullet reaches "two" and not "one".
    const Expect expected[] = {
        {0, 9, QStringLiteral("Hi there"), QStringLiteral("center"), {}, 2},
        {9, 1, QString(), {}, {}, 0},
        {10, 5, QString(QChar(0xFFFC)) + QStringLiteral("one"), {}, {}, 2},
        {15, 4, QStringLiteral("two"), {}, QStringLiteral("bullet"), 1},
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].start, expected[i].start) << i;
        EXPECT_EQ(lines[i].length, expected[i].length) << i;
        EXPECT_EQ(lines[i].plainText(), expected[i].text) << i;
        EXPECT_EQ(lines[i].attribute("align"), expected[i].align) << i;
        EXPECT_EQ(lines[i].attribute("list"), expected[i].list) << i;
        EXPECT_EQ(lines[i].segments.size(), expected[i].segments) << i;
    }
    EXPECT_TRUE(lines[0].segments[0].attributes.value("bold", false));
    EXPECT_TRUE(lines[2].segments[0].isEmbed());
    // Lines cover the document without a gap: the last one starts at 15 and is 4 long, giving 19.
    EXPECT_EQ(lines.back().start + lines.back().length, doc.length());
}

TEST(DocumentTest, BlocksGroupListItemsOfOneKind) {
    const Document doc = Document::fromJson(j(R"([
        {"insert": "intro\na"}, {"insert": "\n", "attributes": {"list": "bullet"}},
        {"insert": "b"}, {"insert": "\n", "attributes": {"list": "bullet"}},
        {"insert": "c"}, {"insert": "\n", "attributes": {"list": "ordered"}},
        {"insert": "q"}, {"insert": "\n", "attributes": {"blockquote": true}},
        {"insert": "end\n"}])"));
    const std::vector<Block> blocks = doc.blocks();
    // Six lines make five blocks: "a" and "b" share a bullet block, while "c" starts a new one
    // because its list value differs. Plain lines have an empty kind.
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(blocks[0].kind, QString());
    EXPECT_EQ(blocks[1].kind, QStringLiteral("list"));
    EXPECT_EQ(blocks[1].value, Json("bullet"));
    EXPECT_EQ(blocks[1].firstLine, 1u);
    EXPECT_EQ(blocks[1].lineCount, 2u);
    EXPECT_EQ(blocks[2].value, Json("ordered"));
    EXPECT_EQ(blocks[3].kind, QStringLiteral("blockquote"));
    EXPECT_EQ(blocks[4].lineCount, 1u);
}

TEST(DocumentTest, ColourAttributesReadInBothForms) {
    struct Case {
        Json value;
        std::optional<QRgb> expected;
    };
    // Eight digits put alpha first, so "#800000FF" is blue at alpha 128, and six digits mean
    // opaque. "#fff" is not the CSS short form: it reads as the number 0x00000FFF, which gives
    // alpha 0, red 0, green 15 and blue 255.
    const Case cases[] = {
        {"#ff0000", qRgba(255, 0, 0, 255)},
        {"#FF0A0B0C", qRgba(10, 11, 12, 255)},
        {"#800000FF", qRgba(0, 0, 255, 128)},
        {"#fff", qRgba(0, 0xf, 0xff, 0)},
        {"red", std::nullopt},
        {"#zz0000", std::nullopt},
        {"#", std::nullopt},
        {12, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto color = parseColorAttribute(c.value);
        // Stops the test on a mismatch, so the expected value is dereferenced below only when it
        // exists.
        ASSERT_EQ(color.has_value(), c.expected.has_value()) << c.value.dump();
        if (color)
            EXPECT_EQ(color->rgba(), *c.expected) << c.value.dump();
    }
}

TEST(DocumentTest, FontAndSizeValuesRead) {
    // Hyphens become spaces and each word gets a capital.
    EXPECT_EQ(fontFamilyOf(QStringLiteral("ibarra-real-nova")), QStringLiteral("Ibarra Real Nova"));
    EXPECT_EQ(fontFamilyOf(QStringLiteral("serif")), QStringLiteral("Serif"));
    EXPECT_EQ(pixelSizeOf(Json("24"), 16), 24.0);
    EXPECT_EQ(pixelSizeOf(Json(20), 16), 20.0);
    EXPECT_EQ(pixelSizeOf(Json("large"), 16), 24.0);
    // An unknown word and a negative number both give no size at all, leaving the fallback to the
    // caller.
    EXPECT_FALSE(pixelSizeOf(Json("big"), 16).has_value());
    EXPECT_FALSE(pixelSizeOf(Json("-3"), 16).has_value());
    // As Qt takes them: whole, from 1 to the largest size.
    EXPECT_EQ(qtPixelSize(1e308), kMaxPixelSize);
    // 3e9 is more than a 32-bit int can hold, so the limit must apply before the conversion. NaN
    // compares false with everything and needs a defined answer, here 1; 0.4 would round to 0 and
    // is raised to 1.
    EXPECT_EQ(qtPixelSize(3e9), kMaxPixelSize);
    EXPECT_EQ(qtPixelSize(std::numeric_limits<double>::infinity()), kMaxPixelSize);
    EXPECT_EQ(qtPixelSize(std::numeric_limits<double>::quiet_NaN()), 1);
    EXPECT_EQ(qtPixelSize(-1e308), 1);
    EXPECT_EQ(qtPixelSize(0.4), 1);
    EXPECT_EQ(qtPixelSize(23.5), 24);
}

} // namespace
