/*
 * Tests how a Bible verse and its reference are sized to fit a box, where the two are placed and
 * how they are drawn. One group swaps font measurement for simple arithmetic so that expected
 * sizes can be worked out by hand; the others use real fonts, which have to be loaded first. The
 * column keeps state between calls: inputs, a measurer or a layout observer are set first, the
 * widget is resized where the placement comes from its own size, and then sizes, placement or a
 * rendered image are read back. The search tests compare the column's answer with two plain
 * searches and count the text layouts it makes.
 */
#include "features/verses/widgets/auto_fit_verse_column.h"

#include "features/bibles/kjv_asset.h"
#include "features/verses/widgets/kjv_formatted_text.h"
#include "features/verses/widgets/verse_samples.h"

#include <QImage>
#include <QTextLayout>
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

using namespace qv::verses;
using qv::ui::TextStyle;

using qv::verses::test::kJohn316;

// Line height is not set here, so a test that needs exact line boxes sets style.height itself.
TextStyle inter(double size, int weight = 400) {
    TextStyle s;
    s.family = QStringLiteral("Inter");
    s.fontSize = size;
    s.fontWeight = weight;
    s.color = QColor(Qt::white);
    return s;
}

// The two sizes are the configured ones, from which fitting shrinks downwards. Alignment, italics
// and the minimum sizes keep the defaults of AutoFitVerseInputs; tests change them on the returned
// value before calling setInputs().
AutoFitVerseInputs inputs(double verseSize, double referenceSize, QString verse = kJohn316) {
    AutoFitVerseInputs in;
    in.reference = QStringLiteral("John 3:16 (KJV)");
    in.referenceStyle = inter(referenceSize, 700);
    in.verseText = std::move(verse);
    in.verseStyle = inter(verseSize);
    return in;
}

// Every text is one line ten times its size high, the reference one size:
// the rule's arithmetic without a font in the way.
double linearMeasure(const QString& text, const TextStyle&, double size, Qt::Alignment, double) {
    // The reference is told from the verse by its text, so this prefix has to match the reference
    // that inputs() builds. Any other reference would be measured as a verse: 32 px would count as
    // 320.
    return text.startsWith(QStringLiteral("John 3:16 (")) ? size : 10 * size;
}

// Stands for a height without limit. The table expects the configured sizes back unchanged, even a
// verse of 30 that a finite height lifts to 36.
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

TEST(AutoFitSizes, ByTheRule) {
    struct Case {
        const char* name;
        double verse;
        double reference;
        double height;
        AutoFitSizes expected;
    };
    // The verse gets the height less the reference and 48. At 100 high that is 100 - 32 - 48 = 20,
    // far below the 360 a verse of 36 needs, so both floors come back. A reference of 20 does not
    // shrink, and 560 - 20 - 48 = 492 holds 49 (490) but not 50 (500).
    const Case cases[] = {
        {"fits at configured sizes", 60, 40, 1000, {60, 40}},
        // 48 fits (560 - 32 - 48 = 480 = 10 * 48); 49 needs 490 of 479.3.
        {"96/64 shrunk to 48/32", 96, 64, 560, {48, 32}},
        {"nothing fits: the floors", 96, 64, 100, {36, 32}},
        {"height left is zero: the floors", 96, 64, 80, {36, 32}},
        {"verse style under 36 is lifted, reference kept", 30, 40, 1000, {36, 40}},
        {"styles without size use the floors", 0, 0, 1000, {36, 32}},
        {"reference base under 32 is kept as configured", 96, 20, 560, {49, 20}},
        {"unbounded height draws the bases", 96, 64, kUnbounded, {96, 64}},
        {"unbounded height with a small verse size", 30, 40, kUnbounded, {30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoFitVerseColumn column;
        // With the measurer replaced no font is needed and the results are exact. The width of
        // 1804 has no effect because linearMeasure() ignores it.
        column.setMeasurer(linearMeasure);
        column.setInputs(inputs(c.verse, c.reference));
        EXPECT_EQ(column.fitSizes(1804, c.height), c.expected);
    }
}

TEST(AutoFitSizes, RealFontsGiveTheLargestWholeSizeThatFits) {
    AutoFitVerseColumn column;
    qv::ui::loadAppFonts();
    column.setInputs(inputs(96, 64));
    struct Case {
        const char* name;
        double width;
        double height;
    };
    const Case cases[] = {{"small screen", 900, 500}, {"narrow and tall", 600, 900}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AutoFitSizes sizes = column.fitSizes(c.width, c.height);
        // Both bounds must hold before the checks below mean anything: the floor of 36 is returned
        // even when it does not fit, and at 96 the next size up might fit as well.
        ASSERT_GT(sizes.verse, 36);
        ASSERT_LT(sizes.verse, 96);
        EXPECT_EQ(sizes.verse, std::round(sizes.verse));
        EXPECT_TRUE(column.fits(sizes.verse, c.width, c.height));
        EXPECT_FALSE(column.fits(sizes.verse + 1, c.width, c.height));
        // The reference shrinks in proportion to the verse until it reaches 32: a verse of 72
        // gives 64 * 72 / 96 = 48, and a verse of 48 or less gives 32.
        EXPECT_DOUBLE_EQ(sizes.reference, std::max(32.0, 64 * sizes.verse / 96));
        // The verse really fits what is left under its reference.
        const double left =
            c.height -
            measureTextHeight(column.inputs().reference, column.mergedReferenceStyle(),
                              sizes.reference, Qt::AlignHCenter, c.width) -
            48;
        // Measuring directly with measureTextHeight() keeps this result from resting on fits()
        // alone.
        EXPECT_LE(measureTextHeight(kJohn316, column.mergedVerseStyle(), sizes.verse,
                                    Qt::AlignHCenter, c.width),
                  left);
    }
    // A short verse on a large screen keeps its configured sizes.
    column.setInputs(inputs(96, 64, QStringLiteral("Jesus wept.")));
    EXPECT_EQ(column.fitSizes(1804, 1016), (AutoFitSizes{96, 64}));
}

TEST(AutoFitPlacement, AreasAndOrder) {
    qv::ui::loadAppFonts();
    const QSizeF box(1804, 1016);
    struct Case {
        const char* name;
        VerticalAlign verse;
        VerticalAlign reference;
        QRectF area;
        bool referenceBelow;
    };
    // The verse alignment picks the area: top and bottom get a third of the height, 1016 / 3 =
    // 338.67 px, the bottom one starting at 677.33, while middle gets all of it. The reference
    // alignment picks the order and not the area: a top-aligned reference over a bottom-aligned
    // verse still sits in the bottom third.
    const Case cases[] = {
        {"top", VerticalAlign::top, VerticalAlign::top, {0, 0, 1804, 1016.0 / 3}, false},
        {"middle", VerticalAlign::middle, VerticalAlign::middle, {0, 0, 1804, 1016}, false},
        {"bottom",
         VerticalAlign::bottom,
         VerticalAlign::top,
         {0, 1016 - 1016.0 / 3, 1804, 1016.0 / 3},
         false},
        {"reference bottom goes under",
         VerticalAlign::middle,
         VerticalAlign::bottom,
         {0, 0, 1804, 1016},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoFitVerseColumn column;
        auto in = inputs(96, 64);
        in.verseVerticalAlign = c.verse;
        in.referenceVerticalAlign = c.reference;
        column.setInputs(in);
        const auto p = column.placementFor(box);
        EXPECT_EQ(p.area, c.area);
        EXPECT_EQ(p.sizes, column.fitSizes(1804, c.area.height()));
        // Naming the rectangles by order lets the same gap and alignment checks serve both
        // arrangements.
        const QRectF first = c.referenceBelow ? p.verseRect : p.referenceRect;
        const QRectF second = c.referenceBelow ? p.referenceRect : p.verseRect;
        EXPECT_DOUBLE_EQ(second.top(), first.bottom() + 24);
        // The column sits at the start, centre or end of its area.
        const double top = first.top() - p.area.top();
        // Free space below the pair, as top is the free space above it. A negative value would
        // mean text outside the area; 0.01 allows for floating-point rounding.
        const double bottom = p.area.bottom() - second.bottom();
        EXPECT_GE(top, -0.01);
        EXPECT_GE(bottom, -0.01);
        if (c.verse == VerticalAlign::top)
            EXPECT_NEAR(top, 0, 0.01);
        if (c.verse == VerticalAlign::bottom)
            EXPECT_NEAR(bottom, 0, 0.01);
        if (c.verse == VerticalAlign::middle)
            EXPECT_NEAR(top, bottom, 0.01);
    }
    // One third of the height fits a smaller verse than the whole of it.
    AutoFitVerseColumn column;
    auto in = inputs(96, 64);
    in.verseVerticalAlign = VerticalAlign::top;
    column.setInputs(in);
    const double third = column.placementFor(box).sizes.verse;
    in.verseVerticalAlign = VerticalAlign::middle;
    // The same column gets new inputs here, so the comparison also needs placementFor() to follow
    // the latest setInputs() and not repeat its earlier answer.
    column.setInputs(in);
    EXPECT_LT(third, column.placementFor(box).sizes.verse);
}

// Two copies of the verse are too tall for 800 by 300 even at 36. Plain centring would push the
// reference above the top edge, so the pair has to start at 0 and let the end of the verse run
// past 300.
TEST(AutoFitPlacement, OverflowAtTheFloorStartsAtTheTopAndRunsPastTheEnd) {
    qv::ui::loadAppFonts();
    AutoFitVerseColumn column;
    auto in = inputs(96, 64, kJohn316 + QStringLiteral(" ") + kJohn316);
    in.verseVerticalAlign = VerticalAlign::middle;
    column.setInputs(in);
    const auto p = column.placementFor(QSizeF(800, 300));
    EXPECT_EQ(p.sizes, (AutoFitSizes{36, 32}));
    EXPECT_DOUBLE_EQ(p.referenceRect.top(), 0);
    EXPECT_GT(p.verseRect.bottom(), 300);
}

// Counts the rows in [from, to) that hold at least one pixel other than opaque black. The range is
// clamped to the image, and an empty one such as [0, 0) gives 0. The break makes a row count once
// however many of its pixels are lit.
int litRows(const QImage& img, int from, int to) {
    int rows = 0;
    for (int y = std::max(0, from); y < std::min(img.height(), to); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != 0xFF000000) {
                ++rows;
                break;
            }
    return rows;
}

TEST(AutoFitColumnDrawing, TextStaysInsideItsThird) {
    qv::ui::loadAppFonts();
    struct Case {
        const char* name;
        VerticalAlign align;
        int litFrom;
        int litTo;
    };
    // 1200 by 900: each third is 300 px high.
    const Case cases[] = {{"top", VerticalAlign::top, 0, 300},
                          {"bottom", VerticalAlign::bottom, 600, 900}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoFitVerseColumn column;
        auto in = inputs(96, 64);
        in.verseVerticalAlign = c.align;
        column.setInputs(in);
        column.resize(1200, 900);
        QImage img(column.size(), QImage::Format_RGB32);
        img.fill(Qt::black);
        // DrawChildren without DrawWindowBackground keeps the black fill. With the default flags
        // the widget's background could be painted over it, and empty rows would then count as
        // lit.
        column.render(&img, {}, {}, QWidget::DrawChildren);
        EXPECT_GT(litRows(img, c.litFrom, c.litTo), 100);
        // For the top case this adds rows [0, 0) and [300, 900), for the bottom case [0, 600) and
        // [900, 900), which is everything outside the third.
        EXPECT_EQ(litRows(img, 0, c.litFrom) + litRows(img, c.litTo, 900), 0);
    }
}

} // namespace

namespace {

// A line box is the font size times style.height: 96 * 1.25 = 120, so two lines give 240.
TEST(AutoFitMeasure, LineHeightSetsTheLineBox) {
    qv::ui::loadAppFonts();
    TextStyle style = inter(96);
    style.height = 1.25;
    // One line, and two lines once the width forces a break.
    EXPECT_DOUBLE_EQ(
        measureTextHeight(QStringLiteral("Jesus wept."), style, 96, Qt::AlignLeft, 1800), 120);
    // The size argument wins over the 96 held in the style: 48 * 1.25 = 60.
    EXPECT_DOUBLE_EQ(
        measureTextHeight(QStringLiteral("Jesus wept."), style, 48, Qt::AlignLeft, 1800), 60);
    EXPECT_DOUBLE_EQ(
        measureTextHeight(QStringLiteral("Jesus wept."), style, 96, Qt::AlignLeft, 400), 240);
}

TEST(AutoFitColumnDrawing, SuppliedWordsFollowTheItalicsSetting) {
    qv::ui::loadAppFonts();
    AutoFitVerseColumn::Placement placement;
    auto draw = [&placement](bool italics) {
        AutoFitVerseColumn column;
        auto in = inputs(96, 64, QStringLiteral("The LORD [is] my shepherd; I shall not want."));
        in.showKjvItalics = italics;
        column.setInputs(in);
        column.resize(1804, 1016);
        // Copied out because the column is destroyed when the lambda returns. The second call
        // overwrites the first, so both images are later cropped by the rectangles of the upright
        // drawing.
        placement = column.placement();
        QImage img(column.size(), QImage::Format_RGB32);
        img.fill(Qt::black);
        column.render(&img, {}, {}, QWidget::DrawChildren);
        return img;
    };
    const QImage italic = draw(true);
    const QImage upright = draw(false);
    const QRect reference = placement.referenceRect.toAlignedRect();
    const QRect verse = placement.verseRect.toAlignedRect();
    // Equal crops mean that the setting neither moves nor restyles the reference. The verse crops
    // have to differ, since the bracketed word is drawn differently in the two images.
    EXPECT_EQ(italic.copy(reference), upright.copy(reference));
    EXPECT_NE(italic.copy(verse), upright.copy(verse));
}

} // namespace

namespace {

// A verse of the built-in King James text.
QString kjvText(const char* book, const char* chapter, const char* verse) {
    // Parsed on the first call and kept for the later ones. Chapter and verse are string keys, and
    // at() throws on a missing one, so a mistyped place fails the test instead of giving empty
    // text.
    static const nlohmann::json kjv = [] {
        const QByteArray bytes = qv::bibles::loadAsset(qv::bibles::kKjvAssetPath);
        return nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
    }();
    return QString::fromStdString(kjv.at(book).at(chapter).at(verse).get<std::string>());
}

// The live screen's column: 120 px verse in lines 1.25 high, 64 px bold
// reference.
AutoFitVerseInputs liveColumn(QString verse, Qt::Alignment align = Qt::AlignHCenter) {
    // Loading the fonts here covers the tests that build their inputs with this function. At the
    // full 120 px a verse line is 120 * 1.25 = 150 px high.
    qv::ui::loadAppFonts();
    AutoFitVerseInputs in = inputs(120, 64, std::move(verse));
    in.verseStyle.height = 1.25;
    in.verseAlign = align;
    return in;
}

// The rule itself: the largest whole size that really fits, from the top
// down; the floor when none does.
int everySizeDown(const AutoFitVerseColumn& column, double width, double height) {
    // The floor is returned without being tested, because a verse that fits at no size still needs
    // one. If the base is at or below the floor, the loop does not run. Nothing here assumes that
    // a smaller size fits whenever a larger one does, which makes this the yardstick for faster
    // searches.
    const int floor = int(std::lround(column.inputs().minVerseFontSize));
    for (int size = int(std::lround(column.baseVerseSize())); size > floor; --size)
        if (column.fits(size, width, height))
            return size;
    return floor;
}

// Halving the range on real measurements, which takes fitting to be
// monotonic.
int halving(const AutoFitVerseColumn& column, double width, double height) {
    // With 36 to 120 and 50 as the largest fit, the middles tried are 78 and 56 (too big), 45 and
    // 50 (fit), then 53 and 51 (too big), which leaves best at 50. Starting best at the floor
    // gives the floor when nothing fits.
    int low = int(std::lround(column.inputs().minVerseFontSize));
    int high = int(std::lround(column.baseVerseSize()));
    int best = low;
    while (low <= high) {
        const int mid = (low + high) / 2;
        if (column.fits(mid, width, height)) {
            best = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return best;
}

TEST(AutoFitSearch, RealVersesGetTheLargestSizeThatFits) {
    struct Case {
        const char* name;
        AutoFitVerseInputs in;
        double width;
        double height;
    };
    const QString longest = kjvText("Esther", "8", "9");
    const QString italics = kjvText("Genesis", "1", "2");
    AutoFitVerseInputs unspaced = liveColumn(kjvText("John", "3", "16"), Qt::AlignLeft);
    // Without a set height the lines take the font's own spacing, so the text height is no longer
    // 1.25 times the size per line.
    unspaced.verseStyle.height.reset();
    AutoFitVerseInputs plainBrackets = liveColumn(italics);
    plainBrackets.showKjvItalics = false;
    const Case cases[] = {
        {"short", liveColumn(kjvText("John", "11", "35")), 1804, 1016},
        {"medium", liveColumn(kjvText("John", "3", "16")), 1804, 1016},
        {"medium, a third of the screen", liveColumn(kjvText("John", "3", "16")), 1804, 338},
        {"the longest", liveColumn(longest), 1804, 1016},
        {"the longest, justified", liveColumn(longest, Qt::AlignJustify), 1804, 1016},
        {"the longest, a third of the screen", liveColumn(longest), 1804, 338},
        {"the longest, narrow", liveColumn(longest, Qt::AlignLeft), 600, 1016},
        {"italic brackets", liveColumn(italics), 1804, 1016},
        {"brackets drawn upright", plainBrackets, 1804, 1016},
        {"italic brackets, justified and narrow", liveColumn(italics, Qt::AlignJustify), 700, 900},
        {"the font's own line height", unspaced, 1804, 500},
        {"small capitals", liveColumn(kjvText("Psalms", "23", "1")), 900, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new column for each case keeps anything remembered from the previous verse out of the
        // result.
        AutoFitVerseColumn column;
        column.setInputs(c.in);
        // The expected size comes from the column's own fits(), so this test compares the search
        // and not the measuring.
        const int expected = everySizeDown(column, c.width, c.height);
        const AutoFitSizes sizes = column.fitSizes(c.width, c.height);
        EXPECT_EQ(sizes.verse, expected);
        EXPECT_DOUBLE_EQ(sizes.reference, column.referenceSizeFor(expected));
        // Halving agrees on all of these: fitting is monotonic here.
        EXPECT_EQ(halving(column, c.width, c.height), expected);
    }
}

TEST(AutoFitSearch, TheLongestVerseTakesAFewLayouts) {
    const QString longest = kjvText("Esther", "8", "9");
    AutoFitVerseColumn column;
    column.setInputs(liveColumn(longest));
    column.resize(1804, 1016);
    struct Laid {
        QString text;
        int pixels;
    };
    std::vector<Laid> laid;
    // Text and pixel size are copied at once, because the layout is passed by reference and may
    // change or be gone after the call.
    column.setLayoutObserver([&laid](const QTextLayout& layout) {
        laid.push_back({layout.text(), layout.font().pixelSize()});
    });
    const AutoFitVerseColumn::Placement& placement = column.placement();
    const auto count = [&laid](const QString& text) {
        return std::count_if(laid.begin(), laid.end(),
                             [&text](const Laid& l) { return l.text == text; });
    };
    // The size found and the next one up, perhaps one step more; the verse
    // as drawn; the reference at those sizes.
    EXPECT_LE(count(longest), 3);
    ASSERT_TRUE(placement.verseLayout);
    EXPECT_EQ(count(placement.verseLayout->text()), 1);
    EXPECT_LE(count(column.inputs().reference), 3);
    // Every layout has to be a measured verse, the drawn verse or the reference. The sum works
    // because the drawn text has its brackets stripped and so differs from the stored verse; with
    // equal texts the drawn layout would be counted twice.
    EXPECT_EQ(long(laid.size()), count(longest) + 1 + count(column.inputs().reference));

    // The kept layout is the verse as drawn, at its size and width.
    const QTextLayout& drawn = *placement.verseLayout;
    EXPECT_EQ(drawn.text(), kjvStripBrackets(longest));
    EXPECT_EQ(drawn.font().pixelSize(), int(placement.sizes.verse));
    ASSERT_GT(drawn.lineCount(), 1);
    // QTextLine::width() is the width the line was given, not the width of its text, so it equals
    // the full column width.
    EXPECT_DOUBLE_EQ(drawn.lineAt(0).width(), 1804);
    EXPECT_DOUBLE_EQ(drawn.lineCount() * 1.25 * placement.sizes.verse,
                     placement.verseRect.height());

    // Asked again at the same size, nothing is laid out.
    laid.clear();
    column.placement();
    EXPECT_TRUE(laid.empty());
}

TEST(AutoFitSearch, AVerseDrawnAsWrittenIsLaidOutOnceAtItsSize) {
    const QString verse = kjvText("John", "3", "16");
    AutoFitVerseColumn column;
    AutoFitVerseInputs in = liveColumn(verse);
    in.verseVerticalAlign = VerticalAlign::top; // a third: below the configured size
    column.setInputs(in);
    column.resize(1804, 1016);
    std::vector<int> sizes;
    column.setLayoutObserver([&](const QTextLayout& layout) {
        if (layout.text() == verse)
            sizes.push_back(layout.font().pixelSize());
    });
    const auto& placement = column.placement();
    // If the configured 120 fitted, nothing would have to shrink and the count below would prove
    // little.
    ASSERT_LT(placement.sizes.verse, 120);
    ASSERT_TRUE(placement.verseLayout);
    EXPECT_EQ(placement.verseLayout->text(), verse);
    // The text measured is also the text drawn, so the layout made while searching at the final
    // size can be the one that is kept. Laying it out again for drawing would make this count 2.
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), int(placement.sizes.verse)), 1);
}

TEST(AutoFitSearch, AnInjectedMeasurerKeepsNoLayout) {
    AutoFitVerseColumn column;
    column.setMeasurer(linearMeasure);
    column.setInputs(inputs(96, 64));
    column.resize(1804, 1016);
    // The injected function returns a height and no QTextLayout, so there is none to keep and the
    // pointer stays empty.
    EXPECT_FALSE(column.placement().verseLayout);
}

} // namespace
