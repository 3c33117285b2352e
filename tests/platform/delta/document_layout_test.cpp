/*
 * Checks how a delta document is laid out as a QTextDocument and painted. Most tests parse ops
 * into a Document, build a LaidOutDocument with a LayoutStyle, then look at the result in one of
 * two ways: through textDocument(), for blocks, lists and run formats, or through size() and
 * draw(), for heights, widths and pixels. The pixel tests paint onto a white QImage and count or
 * locate colours, using loose thresholds so that smoothed glyph edges do not decide the outcome.
 */
#include "platform/delta/document_layout.h"

#include "platform/delta/attribute_values.h"
#include "platform/delta/json_text.h"

#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <gtest/gtest.h>

using namespace qv;
using namespace qv::delta;

namespace {

using qv::delta::test::j;

// Paints at an offset of (10, 10) on a white 400 by 300 canvas, so anything beyond that area is
// cut off and not counted. Without mono the runs keep their own colours; with it the whole pass
// should use that one colour.
QImage drawn(const LaidOutDocument& laid, std::optional<QColor> mono = std::nullopt) {
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    laid.draw(painter, QPointF(10, 10), mono);
    return image;
}

// Calls pick once per pixel with an opaque-converted QColor and counts the true answers, so a test
// supplies just the colour rule.
int pixelsOf(const QImage& image, auto&& pick) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += pick(QColor(image.pixel(x, y))) ? 1 : 0;
    }
    return n;
}

// Full red (255, 0, 0) passes, while an edge pixel blended halfway to white, about (255, 128,
// 128), does not. Black text fails on the red channel.
bool reddish(const QColor& c) {
    return c.red() > 180 && c.green() < 90 && c.blue() < 90;
}

TEST(DocumentLayoutTest, LinesBecomeBlocksWithAlignmentListsAndRuns) {
    const Document doc = Document::fromJson(j(R"([
        {"insert": "Title", "attributes": {"bold": true, "size": "28"}},
        {"insert": "\n", "attributes": {"align": "center"}},
        {"insert": "one"}, {"insert": "\n", "attributes": {"list": "ordered"}},
        {"insert": "two"}, {"insert": "\n", "attributes": {"list": "ordered"}},
        {"insert": "end", "attributes": {"italic": true}},
        {"insert": "\n", "attributes": {"align": "justify"}}])"));
    LaidOutDocument laid(doc, LayoutStyle{.pixelSize = 20, .textWidth = 300});
    const QTextDocument& text = laid.textDocument();
    // The closing break ends the "end" line and does not open a fifth, empty block. This is an
    // ASSERT because the steps below walk from block to block.
    ASSERT_EQ(text.blockCount(), 4);
    EXPECT_EQ(text.toPlainText(), QStringLiteral("Title\none\ntwo\nend"));
    QTextBlock title = text.firstBlock();
    EXPECT_EQ(title.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextCharFormat titleRun = title.begin().fragment().charFormat();
    EXPECT_EQ(titleRun.fontWeight(), QFont::Bold);
    // The run's own size, written as the string "28", wins over the style's 20; the unsized "one"
    // further down falls back to 20.
    EXPECT_EQ(titleRun.property(QTextFormat::FontPixelSize).toInt(), 28);
    const QTextBlock one = title.next();
    const QTextBlock two = one.next();
    ASSERT_NE(one.textList(), nullptr);
    // Comparing pointers proves that both lines belong to one QTextList, which is what makes Qt
    // number them in sequence. Two lists that merely look alike would each start at 1.
    EXPECT_EQ(one.textList(), two.textList());
    EXPECT_EQ(one.textList()->format().style(), QTextListFormat::ListDecimal);
    EXPECT_EQ(two.next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    EXPECT_TRUE(two.next().begin().fragment().charFormat().fontItalic());
    EXPECT_EQ(one.begin().fragment().charFormat().property(QTextFormat::FontPixelSize).toInt(), 20);
}

// A deeper item is drawn one step further in, once, and the outer items
// number on around it.
TEST(DocumentLayoutTest, DeeperListItemsNestOnceAndTheOuterListNumbersOn) {
    const Document doc = Document::fromJson(j(R"([
        {"insert": "one"}, {"insert": "\n", "attributes": {"list": "ordered"}},
        {"insert": "deeper"}, {"insert": "\n", "attributes": {"list": "ordered", "indent": 1}},
        {"insert": "two"}, {"insert": "\n", "attributes": {"list": "ordered"}}])"));
    LaidOutDocument laid(doc, LayoutStyle{.pixelSize = 20, .textWidth = 300});
    const QTextBlock one = laid.textDocument().firstBlock();
    const QTextBlock deeper = one.next();
    const QTextBlock two = deeper.next();
    ASSERT_NE(one.textList(), nullptr);
    ASSERT_NE(deeper.textList(), nullptr);
    EXPECT_NE(deeper.textList(), one.textList());
    EXPECT_EQ(deeper.textList()->format().indent(), one.textList()->format().indent() + 1);
    // Qt adds a block's own indent to that of its list, so the depth may be stored in the list
    // format alone.
    EXPECT_EQ(deeper.blockFormat().indent(), 0) << "the depth counted twice";
    EXPECT_EQ(two.textList(), one.textList());
    // "2." shows that the nested item between them did not use up a number of the outer list.
    EXPECT_EQ(one.textList()->itemText(two), QStringLiteral("2."));
}

// A list's markers stand inside the note's own left edge at every size a
// screen draws: "10." of a numbered list as much as a bullet, nested or not.
TEST(DocumentLayoutTest, ListMarkersAreDrawnWholeInsideTheNoteAtEverySize) {
    // The array is left open here and closed after the loop. One bullet is followed by ten ordered
    // lines, of which the fifth carries indent 1.
    QString ops = R"([{"insert": "dot"}, {"insert": "\n", "attributes": {"list": "bullet"}})";
    for (int i = 1; i <= 10; ++i)
        ops += QStringLiteral(
                   R"(, {"insert": "item"}, {"insert": "\n", "attributes": {"list": "ordered"%1}})")
                   .arg(i == 5 ? QStringLiteral(R"(, "indent": 1)") : QString());
    const Document doc = Document::fromJson(j((ops + QStringLiteral("]")).toUtf8().constData()));
    // The text width grows with the font, 128 px at size 16 and 1280 px at size 160, so the
    // proportions stay the same while the markers get larger.
    for (const double px : {16.0, 28.0, 48.0, 96.0, 160.0}) {
        SCOPED_TRACE(px);
        LaidOutDocument laid(doc, LayoutStyle{.pixelSize = px, .textWidth = 8 * px});
        const QSizeF size = laid.size();
        constexpr int kLeft = 400; // room to see anything drawn left of the note
        QImage image(kLeft + int(size.width()) + 10, int(size.height()) + 10,
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            // The inner scope ends the painter before the pixels are read.
            QPainter painter(&image);
            laid.draw(painter, QPointF(kLeft, 0));
        }
        // Starts one past the last column, and each dark pixel found lowers the limit of the inner
        // loop, so later rows are scanned just up to the best column so far.
        int leftmost = image.width();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < leftmost; ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    leftmost = x;
        EXPECT_GE(leftmost, kLeft)
            << "a marker reaches " << kLeft - leftmost << " px past the left edge";
        // A blank image would leave leftmost at the image width and satisfy the check above, so
        // this one makes sure that something was painted.
        EXPECT_LT(leftmost, image.width()) << "nothing was drawn";
    }
}

// A note from another device can carry any size: the screen draws it at
// most at the largest size, headers included.
TEST(DocumentLayoutTest, SizesPastAnyScreenAreLaidOutAtTheLargestSize) {
    const Document doc = Document::fromJson(j(R"([
        {"insert": "a", "attributes": {"size": 1e308}},
        {"insert": "b", "attributes": {"size": "3e9"}},
        {"insert": "\n"},
        {"insert": "c", "attributes": {"size": "900"}},
        {"insert": "\n", "attributes": {"header": 1}}])"));
    LaidOutDocument laid(doc, LayoutStyle{.pixelSize = 1e300, .textWidth = 300});
    const QTextDocument& text = laid.textDocument();
    EXPECT_EQ(text.defaultFont().pixelSize(), kMaxPixelSize);
    // Looks at each fragment, so that the numeric size, the string sizes and the run under a
    // header are held to the same limit.
    for (QTextBlock block = text.firstBlock(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            EXPECT_EQ(it.fragment().charFormat().property(QTextFormat::FontPixelSize).toInt(),
                      kMaxPixelSize)
                << it.fragment().text().toStdString();
    EXPECT_GT(laid.size().height(), 0);
}

TEST(DocumentLayoutTest, NarrowerWidthWrapsIntoMoreHeight) {
    const Document doc = Document::fromPlainText(
        QStringLiteral("The Lord is my shepherd; I shall not want. He maketh me to lie down."));
    LaidOutDocument laid(doc, LayoutStyle{.pixelSize = 18, .textWidth = 600});
    const double wide = laid.size().height();
    // Lays the same object out again, which is why the first height is saved beforehand. At a
    // quarter of the width the text needs more than double the height; the width check allows one
    // pixel over 150.
    laid.setTextWidth(150);
    EXPECT_GT(laid.size().height(), wide * 2);
    EXPECT_LE(laid.size().width(), 151);
}

TEST(DocumentLayoutTest, DrawsRunColoursAndAMonochromePass) {
    const Document doc = Document::fromJson(j(R"([
        {"insert": "RED", "attributes": {"color": "#ff0000"}}, {"insert": " plain\n"}])"));
    LaidOutDocument laid(doc, LayoutStyle{.pixelSize = 40, .textColor = Qt::black});
    const QImage normal = drawn(laid);
    EXPECT_GT(pixelsOf(normal, reddish), 20);
    // Lightness is the mean of the largest and smallest channel, so pure red scores about 127 and
    // is not mistaken for the black text.
    EXPECT_GT(pixelsOf(normal, [](const QColor& c) { return c.lightness() < 60; }), 20);
    // The mono colour has to replace both the run's explicit red and the style's black; leaving
    // either in place fails one of the two zero counts.
    const QImage mono = drawn(laid, QColor(0, 0, 255));
    EXPECT_EQ(pixelsOf(mono, reddish), 0);
    EXPECT_EQ(pixelsOf(mono, [](const QColor& c) { return c.lightness() < 60 && c.blue() < 100; }),
              0);
    EXPECT_GT(pixelsOf(mono, [](const QColor& c) { return c.blue() > 200 && c.red() < 60; }), 40);
}

TEST(DocumentLayoutTest, LineHeightAndSpaceAboveGrowTheHeight) {
    const Document doc = Document::fromPlainText(QStringLiteral("a\nb\nc"));
    LaidOutDocument tight(doc, LayoutStyle{.pixelSize = 20, .lineHeight = 1.0});
    LaidOutDocument loose(doc, LayoutStyle{.pixelSize = 20, .lineHeight = 1.3, .spaceAbove = 4});
    // The bound of 1.25 lies a little under the 1.3 line height ratio, leaving room for rounding.
    EXPECT_GT(loose.size().height(), tight.size().height() * 1.25);
}

} // namespace
