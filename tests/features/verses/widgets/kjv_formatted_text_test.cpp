/*
 * Checks how verse text with bracketed words and an all-capitals LORD or GOD becomes styled runs,
 * highlight ranges, JSON ops and finally pixels. The earlier tests call the free functions on
 * literal strings and compare exact results, with offsets counted in the source text, brackets
 * included. The widget tests draw KjvFormattedText into an image and count, locate or compare
 * pixels, or read its layout counters to see when a layout is reused. Later tests lay the same
 * runs out in a QTextLayout of their own to inspect line breaks. Each widget test loads the app
 * fonts before it measures or draws.
 */
#include "features/verses/widgets/kjv_formatted_text.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <ostream>

namespace qv::verses {

// Googletest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// the type it prints. A failed comparison then shows a run as its quoted text, @offset and the
// flags that are set.
void PrintTo(const KjvRun& r, std::ostream* os) {
    *os << '"' << r.text.toStdString() << "\"@" << r.offset << (r.italic ? " italic" : "")
        << (r.smallCaps ? " smcp" : "") << (r.highlighted ? " hl" : "");
}

// Printed as a half-open interval: the start belongs to the range and the end does not.
void PrintTo(const HighlightRange& r, std::ostream* os) {
    *os << '[' << r.start << ',' << r.end << ')';
}

} // namespace qv::verses

namespace {

using namespace qv::verses;

// The offset is where the run begins in the source string, not in the drawn text. The two drift
// apart after a bracket, because a bracket takes a place in the source but none in a run.
KjvRun plain(const char* t, int off) {
    return {QString::fromUtf8(t), off, false, false, false};
}
KjvRun ital(const char* t, int off) {
    return {QString::fromUtf8(t), off, true, false, false};
}
// The text is passed in lower case because that is how a small-capitals run carries it: the ORD of
// LORD arrives as "ord". The capital L before it is a run of its own without the flag.
KjvRun smcp(const char* t, int off, bool italic = false) {
    return {QString::fromUtf8(t), off, italic, true, false};
}
KjvRun hl(const char* t, int off) {
    return {QString::fromUtf8(t), off, false, false, true};
}

// One row of the table below. The name becomes the suffix of the generated test's name, so it has
// to be unique and made of letters, digits and underscores.
struct RunCase {
    const char* name;
    QString text;
    bool italics;
    QStringList highlight;
    std::vector<KjvRun> expected;
};

class KjvRunsTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(KjvRunsTest, BuildsRuns) {
    const auto& c = GetParam();
    EXPECT_EQ(kjvBuildRuns(c.text, c.italics, c.highlight), c.expected);
}

// Each expected offset can be counted in the source text. In "In the beginning [was] the Word" the
// first run fills 0 to 16, the bracket stands at 17, "was" starts at 18, the closing bracket is at
// 21 and the rest starts at 22. A style change starts a new run, and so does a bracket even with
// italics off, as "In [was] it" shows with three plain runs. A highlight takes in the spaces
// between matched words, but a small-capitals run stays without it and splits the highlight around
// itself.
INSTANTIATE_TEST_SUITE_P(
    Table, KjvRunsTest,
    ::testing::Values(
        RunCase{"PlainIsOneRun",
                "For God so loved the world",
                true,
                {},
                {plain("For God so loved the world", 0)}},
        RunCase{"EmptyTextNoRun", "", true, {}, {}},
        RunCase{"PossessiveSmallCaps",
                "the LORD'S house",
                true,
                {},
                {plain("the ", 0), plain("L", 4), smcp("ord's", 5), plain(" house", 10)}},
        RunCase{"GodPossessive", "GOD'S", true, {}, {plain("G", 0), smcp("od's", 1)}},
        RunCase{"MixedCaseStaysPlain",
                "Lord and lord and Lords",
                true,
                {},
                {plain("Lord and lord and Lords", 0)}},
        RunCase{
            "NotInsideLongerWord", "LORDS GODLY xLORD", true, {}, {plain("LORDS GODLY xLORD", 0)}},
        RunCase{"EmptyBracketsLiteral", "a [] b [word", true, {}, {plain("a [] b [word", 0)}},
        RunCase{"SuppliedWordsItalic",
                "In the beginning [was] the Word",
                true,
                {},
                {plain("In the beginning ", 0), ital("was", 18), plain(" the Word", 22)}},
        RunCase{"SuppliedWordsPlainWhenOff",
                "In [was] it",
                false,
                {},
                {plain("In ", 0), plain("was", 4), plain(" it", 8)}},
        RunCase{"BracketedLordItalicSmallCaps",
                "[the LORD]",
                true,
                {},
                {ital("the ", 1), ital("L", 5), smcp("ord", 6, true)}},
        RunCase{"PhraseHighlight",
                "For God so loved the world",
                true,
                {"so", "loved"},
                {plain("For God ", 0), hl("so loved", 8), plain(" the world", 16)}},
        RunCase{"ShortSingleWordNoHighlight",
                "For God so loved the world",
                true,
                {"so"},
                {plain("For God so loved the world", 0)}},
        RunCase{"SingleLongWordHighlight",
                "For God so loved the world",
                true,
                {"world"},
                {plain("For God so loved the ", 0), hl("world", 21)}},
        RunCase{"HighlightNeverOnSmallCaps",
                "the LORD is my shepherd",
                true,
                {"lord", "is", "my"},
                {plain("the ", 0), plain("L", 4), smcp("ord", 5), hl(" is my", 8),
                 plain(" shepherd", 14)}},
        RunCase{"HighlightInsideItalic",
                "he [was] glad",
                true,
                {"was", "glad"},
                {plain("he ", 0), {QStringLiteral("was"), 4, true, false, true}, hl(" glad", 8)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KjvHighlightRanges, PhraseIsOneRangeAndApostropheIsDropped) {
    const QString text = QStringLiteral("For God so loved the world");
    // "so" starts at 8 and "loved" fills 11 to 15, so the phrase with the space between its words
    // is the single range 8 to 16, the end being exclusive.
    EXPECT_EQ(kjvHighlightRanges(text, {"so", "loved"}), (std::vector<HighlightRange>{{8, 16}}));
    // One short word on its own marks nothing, though the same word counts as part of the phrase
    // above. Without this rule a search holding a small common word would light up all over a
    // verse.
    EXPECT_TRUE(kjvHighlightRanges(text, {"so"}).empty());
    EXPECT_TRUE(kjvHighlightRanges(text, {}).empty());
    // "LORD'S" normalises to "lords"; two consecutive matching words make one range.
    EXPECT_EQ(kjvHighlightRanges(QStringLiteral("in the LORD'S house"), {"lords", "house"}),
              (std::vector<HighlightRange>{{7, 19}}));
    // Search words start anywhere in the query; the longest run wins.
    EXPECT_EQ(kjvHighlightRanges(text, {"x", "god", "so", "loved", "the"}),
              (std::vector<HighlightRange>{{4, 20}}));
}

// A bracket pair is removed when it encloses something. The empty pair and the bracket that is
// never closed are ordinary characters and stay in the text.
TEST(KjvStripBrackets, RemovesOnlyMatchedBrackets) {
    const QString text =
        QStringLiteral("And God said, Let there be light: and there [was] light [indeed] [] [x");
    const QString stripped = kjvStripBrackets(text);
    EXPECT_EQ(stripped,
              QStringLiteral("And God said, Let there be light: and there was light indeed [] [x"));
    // Two pairs are removed, around "was" and "indeed", which makes four characters and shows that
    // nothing else was trimmed.
    EXPECT_EQ(text.size() - stripped.size(), 4);
}

// The dump is compared as a string, so the order of keys counts: "insert" has to come before
// "attributes". A JSON object that sorts its keys would print them the other way round and fail.
TEST(KjvVerseToOps, ThreeOpsWithItalicAttributeOnlyWhenAsked) {
    const QString text = QStringLiteral("In the beginning [was] the Word");
    EXPECT_EQ(kjvVerseToOps(text, true).dump(),
              R"([{"insert":"In the beginning "},{"insert":"was","attributes":{"italic":true}},)"
              R"({"insert":" the Word"}])");
    // With italics off the attribute goes but the split stays: the bracketed word is still an op
    // of its own, so the text arrives in the same three pieces.
    EXPECT_EQ(kjvVerseToOps(text, false).dump(),
              R"([{"insert":"In the beginning "},{"insert":"was"},{"insert":" the Word"}])");
    // A null string gives an empty array, which dumps as "[]" and not as "null".
    EXPECT_EQ(kjvVerseToOps(QString(), true).dump(), "[]");
    // Adjacent bracketed runs are not merged and nothing is appended.
    EXPECT_EQ(kjvVerseToOps(QStringLiteral("[a][b]"), true).size(), 2u);
}

// The widget has to take its height for 600 pixels before the image is made from its size.
// DrawChildren leaves out the window background, so the black fill shows wherever the verse paints
// nothing.
QImage render(KjvFormattedText& w) {
    w.resize(600, w.heightForWidth(600));
    QImage img(w.size(), QImage::Format_ARGB32);
    img.fill(Qt::black);
    w.render(&img, {}, {}, QWidget::DrawChildren);
    return img;
}

// The alpha of each pixel is forced to opaque before comparing, so the colour passed in must be
// opaque too or no pixel can match.
int countColor(const QImage& img, QRgb rgb) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += (img.pixel(x, y) | 0xFF000000) == rgb;
    return n;
}

TEST(KjvFormattedTextWidget, PaintsHighlightAndTreatsMarkupAsText) {
    qv::ui::loadAppFonts();
    KjvFormattedText w;
    w.setTextStyle(qv::ui::AppTypography::verseText({QColor(Qt::white)}));
    w.setText(QStringLiteral("<b>For</b> God so loved the world"));
    // The tags are still in the run, character for character, so the string was taken as plain
    // text and not parsed as rich text.
    EXPECT_EQ(w.runs().front().text, QStringLiteral("<b>For</b> God so loved the world"));
    const QImage none = render(w);
    // Counting zero before any words are marked shows that the colour comes from the highlight and
    // not from the text or its edges.
    EXPECT_EQ(countColor(none, qv::verses::kHighlightBackground), 0);
    w.setHighlightWords({"so", "loved"});
    const QImage lit = render(w);
    EXPECT_GT(countColor(lit, qv::verses::kHighlightBackground), 100);
}

TEST(KjvFormattedTextWidget, ItalicsAndSmallCapsChangeTheDrawing) {
    qv::ui::loadAppFonts();
    KjvFormattedText w;
    w.setTextStyle(qv::ui::AppTypography::verseText({QColor(Qt::white)}));
    // The brackets make LORD both italic and small capitals. Turning italics off leaves the small
    // capitals, so the two images differ by the slant.
    w.setText(QStringLiteral("The [LORD] is my shepherd"));
    const QImage italic = render(w);
    w.setShowKjvItalics(false);
    const QImage upright = render(w);
    EXPECT_TRUE(italic != upright);

    // Small capitals: a capital L plus smaller capitals is narrower than all
    // capitals and wider than the mixed-case word.
    const QFont font = qv::ui::AppTypography::verseText().font();
    // The line is given far more room than the word needs, so it cannot wrap and its natural width
    // is the width of the whole word.
    auto widthOf = [&](const std::vector<KjvRun>& runs) {
        QTextLayout layout;
        kjvPrepareLayout(layout, runs, font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(10000);
        layout.endLayout();
        return line.naturalTextWidth();
    };
    const double smallCaps = widthOf(kjvBuildRuns(QStringLiteral("LORD"), true));
    // The run is built by hand because kjvBuildRuns would turn LORD into small capitals, and this
    // width has to be that of four full capitals.
    const double caps = widthOf({plain("LORD", 0)});
    const double mixed = widthOf({plain("Lord", 0)});
    EXPECT_LT(smallCaps, caps);
    EXPECT_GT(smallCaps, mixed);
}

} // namespace

namespace {

// Top ink row left and right of a split point, for text drawn white on black.
struct InkTops {
    // Stays -1 while no ink has been found on that side, which the caller asserts against before
    // it uses the rows.
    int left = -1;
    int right = -1;
    int capHeight = 0;
};

// Draws the text large and looks for the highest bright row on each side of a split 35 percent
// into the inked width. With ink from x = 10 to x = 210 the split is 10 + 200 * 35 / 100 = 80. If
// nothing is drawn, both tops stay -1.
InkTops inkTops(const QString& text) {
    KjvFormattedText w;
    auto style = qv::ui::AppTypography::verseText({QColor(Qt::white)});
    style.family = QStringLiteral("Inter");
    style.fontSize = 96;
    w.setTextStyle(style);
    w.setText(text);
    w.resize(1000, w.heightForWidth(1000));
    QImage img(w.size(), QImage::Format_RGB32);
    img.fill(Qt::black);
    w.render(&img, {}, {}, QWidget::DrawChildren);
    // Half brightness is the limit, so the faint pixels of smoothed edges do not count as the top
    // of a letter.
    auto lit = [&](int x, int y) { return qGray(img.pixel(x, y)) > 128; };
    int minX = img.width(), maxX = -1, maxY = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (lit(x, y)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
    // The capital L takes roughly the first quarter of the word.
    const int split = minX + (maxX - minX) * 35 / 100;
    InkTops tops;
    // Rows are read from the top down, so the first lit row met on a side is its top. The scan
    // ends once both sides have one.
    for (int y = 0; y < img.height() && (tops.left < 0 || tops.right < 0); ++y)
        for (int x = minX; x <= maxX; ++x)
            if (lit(x, y)) {
                int& top = x < split ? tops.left : tops.right;
                if (top < 0)
                    top = y;
            }
    // The lowest ink is the foot of the letters, as neither word tested has a descender, so this
    // is the height of the L in pixels.
    tops.capHeight = maxY - tops.left;
    return tops;
}

TEST(KjvFormattedTextWidget, SmallCapitalsAreDrawnAsSmallerCapitals) {
    qv::ui::loadAppFonts();
    struct Case {
        const char* name;
        QString text;
        bool lowered; // the letters after L stand clearly lower than the L
    };
    const Case cases[] = {
        {"LORD in small capitals", QStringLiteral("LORD"), true},
        {"mixed-case Lord keeps its ascender", QStringLiteral("Lord"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InkTops tops = inkTops(c.text);
        ASSERT_GE(tops.left, 0);
        ASSERT_GE(tops.right, 0);
        const int drop = tops.right - tops.left;
        // The limits scale with the letter: for a capital 70 pixels high the drop must exceed 14
        // in small capitals and stay under 4 in mixed case. The drop may be negative there, since
        // the d can rise above the L.
        if (c.lowered)
            EXPECT_GT(drop, tops.capHeight / 5);
        else
            EXPECT_LT(drop, tops.capHeight / 20 + 1);
    }
}

// A list of verses is laid out by asking every verse its height for the same
// few widths again and again; each answer is laid out once, and any change of
// what is drawn lays it out anew.
TEST(KjvFormattedTextWidget, AHeightIsLaidOutOncePerWidthUntilTheVerseChanges) {
    qv::ui::loadAppFonts();
    KjvFormattedText w;
    w.setText(QStringLiteral("In the beginning God created the heaven and the earth."));
    const int wide = w.heightForWidth(600);
    const int narrow = w.heightForWidth(120);
    EXPECT_GT(narrow, wide);
    // The two widths are asked in turn, so remembering just the latest one would lay the verse out
    // on every call. The count of 2 below needs both heights kept together.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(w.heightForWidth(600), wide);
        EXPECT_EQ(w.heightForWidth(120), narrow);
    }
    EXPECT_EQ(w.heightLayouts(), 2);

    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    auto* inList = new KjvFormattedText;
    // The widget in the column starts with no heights of its own, so its counter covers what the
    // box layout asks of it. Adding it to the layout gives it to the column, which deletes it.
    inList->setText(w.text());
    layout->addWidget(inList);
    column.resize(400, 600);
    column.show();
    layout->activate();
    const int afterLayout = inList->heightLayouts();
    EXPECT_LE(afterLayout, 3);
    // Just the height of the column changes, so the verse is asked for the same widths as before
    // and the counter must stand still.
    column.resize(400, 700);
    layout->activate();
    EXPECT_EQ(inList->heightLayouts(), afterLayout);

    struct Change {
        const char* name;
        std::function<void(KjvFormattedText&)> apply;
    };
    const Change changes[] = {
        {"a longer text", [](KjvFormattedText& v) { v.setText(v.text() + v.text()); }},
        {"a larger font", [](KjvFormattedText& v) { v.setTextStyle(v.textStyle().withSize(40)); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        // The height is asked before the counter is read, so a layout needed for this call is not
        // mistaken for one caused by the change. The changes add up on one widget: the larger font
        // is applied to the doubled text.
        const int before = w.heightForWidth(120);
        const int layouts = w.heightLayouts();
        c.apply(w);
        EXPECT_GT(w.heightForWidth(120), before);
        EXPECT_EQ(w.heightLayouts(), layouts + 1);
    }
}

// A list repaints its verses whenever a row above them moves: a repaint at
// the same width draws the lines already laid out, and only a new width or
// a change of what is drawn lays the verse out again.
TEST(KjvFormattedTextWidget, ARepaintAtTheSameWidthDrawsWithoutLayingOutAgain) {
    qv::ui::loadAppFonts();
    KjvFormattedText w;
    w.setText(QStringLiteral("For God so loved the world, that he gave his only begotten Son."));
    w.resize(300, 400);
    // grab() paints at once into a pixmap, without waiting for the event loop, so the counter can
    // be read on the next line.
    const QImage first = w.grab().toImage();
    EXPECT_EQ(w.paintLayouts(), 1);
    const QImage again = w.grab().toImage();
    EXPECT_EQ(w.paintLayouts(), 1);
    EXPECT_EQ(again, first);

    struct Change {
        const char* name;
        std::function<void(KjvFormattedText&)> apply;
    };
    const Change changes[] = {
        {"a new width", [](KjvFormattedText& v) { v.resize(160, 400); }},
        {"a new text", [](KjvFormattedText& v) { v.setText(v.text() + QStringLiteral(" Amen.")); }},
        {"a new style", [](KjvFormattedText& v) { v.setTextStyle(v.textStyle().withSize(30)); }},
        {"new words marked",
         [](KjvFormattedText& v) { v.setHighlightWords({QStringLiteral("loved")}); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        // This grab also brings the kept layout up to date, so the counter read next is a settled
        // starting point for the change.
        const QImage before = w.grab().toImage();
        const int layouts = w.paintLayouts();
        c.apply(w);
        const QImage after = w.grab().toImage();
        EXPECT_EQ(w.paintLayouts(), layouts + 1);
        EXPECT_NE(after, before);
        // A second paint after the change must reuse the new layout; otherwise a change could
        // leave the widget laying out on every repaint.
        w.grab();
        EXPECT_EQ(w.paintLayouts(), layouts + 1);
    }
}

} // namespace

namespace {

// A staged range holds a line per verse: each verse starts a line of its
// own, however wide the column.
TEST(KjvFormattedTextWidget, EachVerseOfARangeStartsALine) {
    qv::ui::loadAppFonts();
    const QFont font = qv::ui::AppTypography::verseText({QColor(Qt::white)}).font();
    const QString range = QStringLiteral("5 Trust in the [LORD] with all thine heart\n"
                                         "6 In all thy ways acknowledge him");
    QTextLayout layout;
    kjvPrepareLayout(layout, kjvBuildRuns(range, true), font);
    // At this width neither verse can wrap, so a second line can come from the newline alone.
    kjvLayoutLines(layout, 100000, Qt::AlignLeft);
    ASSERT_EQ(layout.lineCount(), 2);
    // Line positions count in the layout's own text, where the brackets around LORD are gone, so
    // they must not be used to cut the source string.
    const QString text = layout.text();
    const QTextLine second = layout.lineAt(1);
    EXPECT_TRUE(text.mid(second.textStart(), second.textLength()).startsWith(u"6 In all"))
        << text.mid(second.textStart(), second.textLength()).toStdString();
}

// In a column narrower than a word (the reading column in Strong's mode) the
// word is split where it must, and its first part ends in a hyphen drawn
// past the letters; the words that fit wrap whole.
TEST(KjvFormattedTextWidget, AWordWiderThanTheColumnIsSplitWithAHyphen) {
    qv::ui::loadAppFonts();
    KjvFormattedText w;
    const qv::ui::TextStyle style = qv::ui::AppTypography::verseText({QColor(Qt::white)});
    w.setTextStyle(style);
    w.setText(QStringLiteral("his only begotten Son"));
    const QFontMetricsF metrics(style.font());
    // Twelve pixels less than "begotten" needs: that word cannot fit on a line, while each of the
    // other three is short enough to stay whole.
    const int width = int(metrics.horizontalAdvance(QStringLiteral("begotten"))) - 12;
    w.resize(width, w.heightForWidth(width));
    QImage img(w.size(), QImage::Format_ARGB32);
    img.fill(Qt::black);
    w.render(&img, {}, {}, QWidget::DrawChildren);

    // The lines as the widget lays them out.
    QTextLayout layout;
    // The same runs, font, width and line height as the widget uses, so line positions found here
    // can be looked up in its image.
    kjvPrepareLayout(layout, w.runs(), style.font());
    kjvLayoutLines(layout, width, Qt::AlignLeft, style.height.value_or(0));
    const QString text = layout.text();
    int split = -1;
    for (int i = 0; i + 1 < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const int end = line.textStart() + line.textLength();
        // A letter on both sides of the break means it falls inside a word; a wrap between words
        // has a space there. Leaving out the last line keeps the index at the end inside the text.
        if (text.at(end - 1).isLetter() && text.at(end).isLetter()) {
            EXPECT_EQ(split, -1) << "only the one word wider than the column is split";
            split = i;
        }
    }
    ASSERT_NE(split, -1);
    const QTextLine line = layout.lineAt(split);
    EXPECT_TRUE(text.mid(line.textStart(), line.textLength()).startsWith("begot"));
    // Ink on that line reaches past its letters by most of a hyphen.
    int rightmost = -1;
    for (int y = int(line.y()); y < int(line.y() + line.height()) && y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) > 100)
                rightmost = std::max(rightmost, x);
    const double letters = line.cursorToX(line.textStart() + line.textLength());
    // Half the hyphen's advance is asked for, not all of it, because the glyph has blank space at
    // its sides and its ink ends short of the full advance.
    EXPECT_GE(rightmost, letters + metrics.horizontalAdvance(QLatin1Char('-')) / 2)
        << "letters end at " << letters << ", ink at " << rightmost;
    EXPECT_LT(rightmost, width) << "the hyphen's room is kept on the line";
}

} // namespace
