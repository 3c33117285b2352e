/*
 * Checks a Strong's entry on its way from data to slide: first as a flat stream of typed lines,
 * then packed into two-column pages, then inside the widget that shows one page at a time. The
 * stream tests compare whole tables and the packing test passes in its own line heights, so
 * neither needs a font. The widget tests set an entry, a tag and a page, then read back the canvas
 * model, which holds the header, title, indicator and columns. The last tests paint into images
 * and count lit pixel rows, which ties the page count to what is really drawn.
 */
#include "features/verses/widgets/strongs_entry_view.h"

#include "core/ui/app_typography.h"
#include "support/mouse_click.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using namespace qv::verses;
using pagination::EntryLine;
using pagination::StreamItem;
using Kind = EntryLine::Kind;

// Plain copy of the four fields the stream tests look at, so that a table row can be written as a
// short brace list.
struct Expected {
    Kind kind;
    QString text;
    QString label = {};
    QString section = {};
};

// Keeps order and count, so comparing the result with a table also catches a missing, extra or
// moved line.
std::vector<Expected> asExpected(const std::vector<StreamItem>& items) {
    std::vector<Expected> out;
    for (const auto& i : items)
        out.push_back({i.line.kind, i.line.text, i.line.label, i.section});
    return out;
}

// The vector comparison in the stream test needs this, as the struct has no equality of its own.
// The section takes part, so a line with the right text under the wrong section still fails.
bool operator==(const Expected& a, const Expected& b) {
    return a.kind == b.kind && a.text == b.text && a.label == b.label && a.section == b.section;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Expected. Without it a failed row would be printed as raw bytes. The form is kind, label|text
// @section.
void PrintTo(const Expected& e, std::ostream* os) {
    *os << int(e.kind) << ' ' << e.label.toStdString() << '|' << e.text.toStdString() << " @"
        << e.section.toStdString();
}

const QString kDef = QString::fromUtf8(kStrongsDefinitionSection);
const QString kUsage = QString::fromUtf8(kKjvUsageSection);

// Every field but the id keeps its default. Such an entry still gives two lines, the number and an
// "Original Word" with empty text, which is why the counts below start at 2.
StrongsEntry bare(const QString& id) {
    StrongsEntry e;
    e.id = id;
    return e;
}

// Loads the fonts once for the suite, because page breaks depend on measured text: with another
// font the expected page counts would not hold.
class StrongsEntryViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(qv::ui::loadAppFonts().contains("Inter")); }
};

// ---------------------------------------------------------------- stream

struct StrongsStreamCase {
    // Becomes the suffix of the test name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    StrongsEntry entry;
    std::vector<Expected> expected;
};

class StrongsStreamTest : public ::testing::TestWithParam<StrongsStreamCase> {};

TEST_P(StrongsStreamTest, Lines) {
    EXPECT_EQ(asExpected(strongsEntryStream(GetParam().entry)), GetParam().expected);
}

// Fills every part of the stream at once. The list has a nested list, and the paragraph before it
// has no row in the expected table.
StrongsEntry greekFull() {
    StrongsEntry e = bare("G26");
    e.lemma = QString::fromUtf8("ἀγάπη");
    e.transliteration = "agapē";
    e.pronunciation = "ag-ah'-pay";
    // Set but empty, which must give no line, not a label without a value.
    e.partsOfSpeech = "";
    e.definition = "love, affection, good will";
    e.extendedDefinitionHtml =
        "<p>intro</p><ol><li>one</li><li>two<ol><li>alpha</li><li>beta</li></ol></li></ol>";
    e.kjvUsage = "love, charity";
    e.usageTotalCount = 15;
    return e;
}

// The HTML is not an empty string but holds no text, so testing the string for emptiness would not
// be enough. The heading has to go along with the content.
StrongsEntry tagsOnlyLexicon() {
    StrongsEntry e = bare("H7225");
    e.extendedDefinitionHtml = "<p><br></p>";
    return e;
}

// Three edge cases in one entry: an id with a small g, a lexicon without list markup that comes
// out as a single phrase, and a usage of spaces only, which keeps its heading but gives no phrase.
StrongsEntry blankUsage() {
    StrongsEntry e = bare("g3056");
    e.extendedDefinitionHtml = "plain lexicon text";
    e.kjvUsage = "   ";
    return e;
}

// The id picks the lexicon title: G26 gives the first one, while g3056, which counts as Hebrew,
// gives the second.
const QString kLex = QString::fromUtf8("Thayer's · Greek Lexicon");
const QString kBdb = QString::fromUtf8("BDB · Hebrew Lexicon");

// Nested list items are lettered and indented by three spaces, as in "   a. alpha", while outer
// ones are numbered. A heading row carries its own title as its section too. An empty lemma keeps
// its row, unlike an empty transliteration or pronunciation.
INSTANTIATE_TEST_SUITE_P(
    Table, StrongsStreamTest,
    ::testing::Values(
        StrongsStreamCase{"OnlyAnId",
                          bare("H1"),
                          {{Kind::LabelValue, "H1", "Hebrew Strong's Number", kDef},
                           {Kind::LabelValue, "", "Original Word", kDef}}},
        StrongsStreamCase{"GreekWithLexiconAndUsage",
                          greekFull(),
                          {{Kind::LabelValue, "G26", "Greek Strong's Number", kDef},
                           {Kind::LabelValue, QString::fromUtf8("ἀγάπη"), "Original Word", kDef},
                           {Kind::LabelValue, "agapē", "Transliteration", kDef},
                           {Kind::LabelValue, "ag-ah'-pay", "Phonetic Spelling", kDef},
                           // An empty parts of speech is left out.
                           {Kind::Phrase, "love, affection, good will", {}, kDef},
                           {Kind::Heading, kLex, {}, kLex},
                           {Kind::Phrase, "1. one", {}, kLex},
                           {Kind::Phrase, "2. two", {}, kLex},
                           {Kind::Phrase, "   a. alpha", {}, kLex},
                           {Kind::Phrase, "   b. beta", {}, kLex},
                           {Kind::Heading, kUsage, {}, kUsage},
                           {Kind::Phrase, "love, charity", {}, kUsage},
                           {Kind::LabelValue, "15", "Total Occurrences", kUsage}}},
        StrongsStreamCase{"LexiconOfTagsOnlyIsLeftOut",
                          tagsOnlyLexicon(),
                          {{Kind::LabelValue, "H7225", "Hebrew Strong's Number", kDef},
                           {Kind::LabelValue, "", "Original Word", kDef}}},
        StrongsStreamCase{"LowerCaseGIsHebrewAndBlankUsageIsAHeadingAlone",
                          blankUsage(),
                          {{Kind::LabelValue, "g3056", "Hebrew Strong's Number", kDef},
                           {Kind::LabelValue, "", "Original Word", kDef},
                           {Kind::Heading, kBdb, {}, kBdb},
                           {Kind::Phrase, "plain lexicon text", {}, kBdb},
                           {Kind::Heading, kUsage, {}, kUsage}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- packing

// The slide reads in order: once the right column has begun, the item of one
// line that would still fit the left one follows in the right column.
TEST(StrongsPagination, ItemsOfNineTwoAndOneLinesShareOnePageInReadingOrder) {
    StrongsEntry e = bare("H2");
    e.transliteration = "one";
    // Fixed heights replace text measurement. A column holds ten lines, so 9 + 2 = 11 sends the
    // second item to the right. The third would bring the left to exactly ten, yet it goes right
    // as well, where 2 + 1 = 3 lines are used.
    const auto heights = [](const EntryLine& line) {
        if (line.label == "Hebrew Strong's Number")
            return 9;
        if (line.label == "Original Word")
            return 2;
        return 1;
    };
    const auto pages = paginateStrongsEntry(e, heights);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].left.size(), 1u);
    EXPECT_EQ(pages[0].left[0].line.label, "Hebrew Strong's Number");
    ASSERT_EQ(pages[0].right.size(), 2u);
    EXPECT_EQ(pages[0].right[0].line.label, "Original Word");
    EXPECT_EQ(pages[0].right[1].line.label, "Transliteration");
}

// ---------------------------------------------------------------- the view

// Short definition lines, one measured line each: 2 label lines + n phrases.
StrongsEntry entryWithPhraseLines(int n) {
    StrongsEntry e = bare("G3056");
    e.lemma = "logos";
    QStringList pieces;
    // Three pieces make one phrase, so n = 45 gives the 135 words w000 to w134. Padding to three
    // digits keeps all words equally long up to n = 333, so no phrase grows into a second line.
    for (int i = 0; i < 3 * n; ++i)
        pieces << QStringLiteral("w%1,").arg(i, 3, 10, QChar(u'0'));
    e.definition = pieces.join(u' ');
    return e;
}

TEST_F(StrongsEntryViewTest, OnlyAnIdIsOnePageWithThePlainIndicator) {
    StrongsEntryView view;
    view.setEntry(bare("H1"));
    view.setTag(SelectedStrongsTag{"H1", {}, {}});
    int asked = -1;
    view.setOnPageChanged([&](int p) { asked = p; });
    const EntryCanvasModel m = view.canvasModel();
    EXPECT_EQ(m.header, kDef);
    EXPECT_EQ(m.indicator(), "Page 1 / 1");
    EXPECT_FALSE(m.pager) << "one page shows no chevrons";
    ASSERT_EQ(m.left.size(), 2u);
    EXPECT_EQ(m.left[0].line.label, "Hebrew Strong's Number");
    EXPECT_EQ(m.left[1].line.label, "Original Word");
    EXPECT_TRUE(m.right.empty());
    // The static count takes the entry and a widget, and has to agree with the page count the view
    // itself shows.
    EXPECT_EQ(StrongsEntryView::pageCount(bare("H1"), &view), 1);
}

TEST_F(StrongsEntryViewTest, RequestedPageIsClamped) {
    StrongsEntryView view;
    view.setEntry(entryWithPhraseLines(45)); // 47 one-line items: 20 + 20 + 7
    // The table below rests on three pages, so a different count stops the test here.
    ASSERT_EQ(StrongsEntryView::pageCount(view.entry(), &view), 3);
    // Pages count from zero but the indicator from one: a request for 7 shows page 2, written
    // "Page 3 / 3", and -3 shows page 0, written "Page 1 / 3".
    const struct {
        int requested;
        int shown;
    } cases[] = {{7, 2}, {-3, 0}, {1, 1}, {2, 2}};
    for (const auto& c : cases) {
        view.setPage(c.requested);
        const EntryCanvasModel m = view.canvasModel();
        EXPECT_EQ(m.page, c.shown) << c.requested;
        EXPECT_EQ(m.indicator(), QStringLiteral("Page %1 / 3").arg(c.shown + 1)) << c.requested;
    }
}

TEST_F(StrongsEntryViewTest, TitleIsTheLemmaOrTheVerseWithItsWord) {
    StrongsEntryView view;
    StrongsEntry e = bare("G26");
    e.lemma = "agape";
    view.setEntry(e);
    // Reads the model anew on each call, so it sees the latest tag, and writes each run as
    // [weight|text] to check weight, text and order in one comparison.
    auto title = [&] {
        QString out;
        for (const auto& run : view.canvasModel().title)
            out += QStringLiteral("[%1|%2]").arg(run.weight).arg(run.text);
        return out;
    };
    // Without a verse reference the lemma is the title, and the English word "love" is not used.
    view.setTag({"G26", {}, {"love"}});
    EXPECT_EQ(title(), "[700|agape]");
    view.setTag({"G26", {"John 3:16"}, {"loved"}});
    EXPECT_EQ(title(), "[700|John 3:16][400|: \"loved\"]");
    // An empty word drops the whole second run, so no colon with empty quotes is left behind the
    // reference.
    view.setTag({"G26", {"John 3:16"}, {""}});
    EXPECT_EQ(title(), "[700|John 3:16]");
}

TEST_F(StrongsEntryViewTest, PageStartingWithKjvUsageShowsItInTheHeaderOnly) {
    // 2 label lines + 18 definition lines fill the first page exactly.
    StrongsEntry e = entryWithPhraseLines(18);
    e.kjvUsage = "word, saying";
    StrongsEntryView view;
    view.setEntry(e);
    view.setPage(1);
    const EntryCanvasModel m = view.canvasModel();
    ASSERT_EQ(m.pageCount, 2);
    EXPECT_EQ(m.header, kUsage);
    // The usage heading would be the first item of this page. As the header already shows it, the
    // column starts with the phrase after it.
    ASSERT_FALSE(m.left.empty());
    EXPECT_EQ(m.left[0].line.kind, Kind::Phrase);
    EXPECT_EQ(m.left[0].line.text, "word, saying");
}

// A parent that records the clicks its child leaves to it.
class ClickRecorder : public QWidget {
public:
    int presses = 0;

protected:
    // Qt passes a press on to the parent only when the child ignores it, so the count tells which
    // clicks the view did not take.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST_F(StrongsEntryViewTest, PagerCallsBackAndLeavesOtherClicksToTheParent) {
    ClickRecorder parent;
    parent.resize(960, 540);
    auto* view = new StrongsEntryView(&parent);
    // Half the 1920 x 1080 slide. The pager rectangles are clicked as returned, so they must be in
    // widget coordinates, not slide coordinates.
    view->setGeometry(0, 0, 960, 540);
    view->setEntry(entryWithPhraseLines(45));
    std::vector<int> asked;
    view->setOnPageChanged([&](int p) { asked.push_back(p); });
    parent.show();

    // The callback gets the wanted page, counted from zero. In the last row 9 is clamped to 2
    // first, so "previous" asks for 1 and not for 8.
    struct Case {
        int page;
        PagerButton button;
        std::vector<int> expected;
    } cases[] = {
        {0, PagerButton::previous, {}}, // disabled on the first page
        {0, PagerButton::next, {1}},
        {2, PagerButton::next, {}}, // disabled on the last page
        {2, PagerButton::previous, {1}},
        {9, PagerButton::previous, {1}}, // the shown (clamped) page counts
    };
    for (const Case& c : cases) {
        // Cleared before setPage, so a callback fired by setPage itself would show up as an extra
        // entry.
        asked.clear();
        view->setPage(c.page);
        const auto area = view->pagerArea();
        ASSERT_FALSE(area.previous.isEmpty());
        const QRectF target = c.button == PagerButton::previous ? area.previous : area.next;
        qv::test::clickAt(view, target.center().toPoint());
        EXPECT_EQ(asked, c.expected) << c.page;
    }
    // Two of the five clicks hit a disabled button, and these must not fall through to the parent
    // either.
    EXPECT_EQ(parent.presses, 0);
    qv::test::clickAt(view, QPoint(300, 400));
    EXPECT_EQ(parent.presses, 1) << "a click on the body belongs to the card";
}

// ---------------------------------------------------------------- drawing

QImage drawPage(StrongsEntryView& view, int page) {
    // Paints at full slide size, without the widget's scaling, on black so that light text can be
    // told from the background.
    view.setPage(page);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    view.paintCanvas(p);
    return image;
}

// Counts rows with at least one lit pixel, not the pixels. The area must lie inside the image, as
// nothing clips it, and the image needs 32 bits per pixel for the cast.
int inkRows(const QImage& image, const QRect& area) {
    int rows = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            // The limit skips faint edge pixels but keeps the muted colour, whose red part is 0x94
            // = 148.
            if (qRed(line[x]) > 60) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

TEST_F(StrongsEntryViewTest, PageCountEqualsThePagesDrawnWithInter) {
    StrongsEntry e = greekFull();
    QString longDefinition;
    for (int i = 0; i < 30; ++i)
        longDefinition += QStringLiteral("a word spoken by a living voice, a saying; ");
    e.definition = longDefinition;
    QString lexicon = "<ol>";
    for (int i = 0; i < 12; ++i)
        lexicon += "<li>the sayings of God, a decree, a mandate or order, the moral precepts "
                   "given by God<ol><li>of speech</li><li>of doctrine</li></ol></li>";
    e.extendedDefinitionHtml = lexicon + "</ol>";

    StrongsEntryView view;
    view.setEntry(e);
    view.setTag({"G26", {"John 1:1"}, {"Word"}});
    view.setTextColor(Qt::white);
    view.setMutedColor(QColor(0xFF94A3B8));
    const int count = StrongsEntryView::pageCount(e, &view);
    ASSERT_GE(count, 3);

    const EntryCanvasGeometry g = entryCanvasGeometry(view.canvasModel(), view.font());
    int drawn = 0;
    QImage previous;
    // Runs two requests past the count. If the count were too low, a further page would differ
    // from the one before and raise the number drawn above it. The first image always counts, as
    // it is compared with a null image.
    for (int page = 0; page < count + 2; ++page) {
        const QImage image = drawPage(view, page);
        if (image == previous)
            continue; // a request past the end shows the last page again
        previous = image;
        ++drawn;
        EXPECT_GT(inkRows(image, g.leftColumn.toAlignedRect()), 40) << page;
        // Ten measured lines fit the body: nothing reaches its last rows.
        for (const QRectF& column : {g.leftColumn, g.rightColumn}) {
            // The bottom of a QRect is inclusive, so starting at bottom - 3 with a height of 4
            // covers exactly the last four rows.
            const QRect c = column.toAlignedRect();
            EXPECT_EQ(inkRows(image, QRect(c.left(), c.bottom() - 3, c.width(), 4)), 0) << page;
        }
    }
    EXPECT_EQ(drawn, count);
}

TEST_F(StrongsEntryViewTest, WidgetScalesTheSlideFromTheTopLeft) {
    StrongsEntryView view;
    view.setEntry(greekFull());
    view.setTag({"G26", {}, {}});
    view.resize(960, 700);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    // Only children are drawn, without the window background, so the black fill stays and any lit
    // pixel comes from the slide.
    view.render(&image, {}, {}, QWidget::DrawChildren);
    // Half size: the slide ends at 540 px, the rest stays empty.
    EXPECT_GT(inkRows(image, QRect(0, 0, 960, 540)), 20);
    // 960 / 1920 = 0.5 makes the slide 540 rows high. The check starts at row 541 and covers 159
    // rows to the end at 699, leaving out the edge row 540.
    EXPECT_EQ(inkRows(image, QRect(0, 541, 960, 159)), 0);
}

} // namespace
