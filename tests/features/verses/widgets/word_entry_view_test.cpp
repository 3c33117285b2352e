/*
 * Follows a dictionary entry from its flat list of lines, through pages of two columns, to the
 * widget that shows it as a slide or as a compact card. The stream tests pin which lines an entry
 * yields, and the pagination tests use fake line heights to pin where columns and pages break. The
 * view tests measure with real fonts and check that card and slide agree on page counts, that the
 * pager appears only when it has a use, and that heading colours follow the settings and the look.
 * Page indexes count from 0 throughout.
 */
#include "features/verses/widgets/word_entry_view.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_typography.h"
#include "features/display_settings/display_settings_notifier.h"
#include "platform/state/providers.h"
#include "support/look_check.h"
#include "support/look_scope.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using namespace qv::verses;
using pagination::EntryLine;
using pagination::StreamItem;
using Kind = EntryLine::Kind;

// Writes each item as one string, so that a whole column can be compared at once: "#" marks a
// heading, "~" an italic example, and a plain phrase has no mark.
QStringList describe(const std::vector<StreamItem>& items) {
    QStringList out;
    for (const auto& i : items) {
        const char* mark = i.line.kind == Kind::Heading        ? "#"
                           : i.line.kind == Kind::ItalicPhrase ? "~"
                                                               : "";
        out << QString::fromLatin1(mark) + i.line.text;
    }
    return out;
}

WordDefinition def(const QString& text, QStringList examples = {}) {
    return {text, std::move(examples)};
}

WordMeaning meaning(const QString& pos, QList<WordDefinition> defs, QStringList examples = {},
                    QStringList synonyms = {}, QStringList antonyms = {}) {
    return {pos, std::move(defs), std::move(examples), std::move(synonyms), std::move(antonyms)};
}

// The source is the same for each test entry; the view shows it as the header line, which later
// tests look up by this text.
WordEntry word(QList<WordMeaning> meanings, const QString& w = "run") {
    WordEntry e;
    e.word = w;
    e.source = "Free Dictionary";
    e.meanings = std::move(meanings);
    return e;
}

// Stands in for real text measuring: with one line per item, a column break depends on the number
// of items alone and needs no font.
int oneLine(const EntryLine&) {
    return 1;
}

class WordEntryViewTest : public ::testing::Test {
protected:
    // Runs once before the first view test, since the measured line counts depend on the loaded
    // font. The stream and pagination tests do without it.
    static void SetUpTestSuite() { ASSERT_TRUE(qv::ui::loadAppFonts().contains("Inter")); }
};

// ---------------------------------------------------------------- the slide's lines

struct StreamCase {
    // Becomes part of the test's name, where the test library accepts no spaces or punctuation;
    // the case tables further down use theirs as messages and may have both.
    const char* name;
    WordEntry entry;
    QStringList expected;
};

class WordStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(WordStreamTest, Lines) {
    EXPECT_EQ(describe(wordEntryStream(GetParam().entry)), GetParam().expected);
}

// Seven words make three list lines, or four with the heading. The pagination test below relies on
// that count to split the list over two pages.
const QStringList kSevenSynonyms = {"sprint", "dash", "race", "hurry", "bolt", "scurry", "rush"};

// The table fixes three rules that are easy to break. A number is the definition's place in its
// meaning, so a blank first definition leaves the next one as "2.". A meaning without lines gets
// no heading, yet its synonyms still join the pool. The pooled lists come after all meanings and
// hold a repeated word once, so "dash, race" and "race, sprint" give "dash, race, sprint".
INSTANTIATE_TEST_SUITE_P(
    Table, WordStreamTest,
    ::testing::Values(
        StreamCase{"TwoDefinitionsWithExamples",
                   word({meaning("verb", {def("to move fast", {"he runs"}),
                                          def("to flee", {"they ran"})})}),
                   {"#verb", "1. to move fast", "~\"he runs\"", "2. to flee", "~\"they ran\""}},
        StreamCase{"EmptyDefinitionKeepsItsNumber",
                   word({meaning("noun", {def("  "), def("a trip")}, {"a short run"})}),
                   {"#noun", "2. a trip", "~\"a short run\""}},
        StreamCase{"MeaningWithoutLinesIsNoSection",
                   word({meaning("adj", {}, {}, {"quick"}), meaning("verb", {def("go")})}),
                   {"#verb", "1. go", "#Synonyms", "quick"}},
        StreamCase{"SynonymsPooledOnceInFirstSeenOrder",
                   word({meaning("verb", {def("a")}, {}, {"dash", "race"}, {"walk"}),
                         meaning("noun", {def("b")}, {}, {"race", "sprint"}, {"walk", "stop"})}),
                   {"#verb", "1. a", "#noun", "1. b", "#Synonyms", "dash, race, sprint",
                    "#Antonyms", "walk, stop"}},
        StreamCase{"SevenShortSynonymsGiveLinesOfThreeThreeOne",
                   word({meaning("verb", {}, {}, kSevenSynonyms)}),
                   {"#Synonyms", "sprint, dash, race", "hurry, bolt, scurry", "rush"}},
        StreamCase{"ALongDefinitionAndItsExampleAreOneItemEach",
                   word({meaning("verb", {def("to go at a pace faster than a walk: never having "
                                              "both feet on the ground at once",
                                              {"she ran, without stopping, all the way down "
                                               "to the river and back again"})})}),
                   {"#verb",
                    "1. to go at a pace faster than a walk: never having both feet on the "
                    "ground at once",
                    "~\"she ran, without stopping, all the way down to the river and back "
                    "again\""}},
        StreamCase{"NoMeaningsNoLines", word({}), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WordCanvasPagination, OneMeaningFillsTheLeftColumnHeadingFirst) {
    const WordEntry e =
        word({meaning("verb", {def("to move fast", {"he runs"}), def("to flee", {"they ran"})})});
    const auto pages = paginateWordCanvas(e, oneLine);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(describe(pages[0].left), (QStringList{"#verb", "1. to move fast", "~\"he runs\"",
                                                    "2. to flee", "~\"they ran\""}));
    // Five lines fit in the left column, and the right one stays empty: lines are not balanced
    // between the two.
    EXPECT_TRUE(pages[0].right.empty());
    EXPECT_EQ(pages[0].section, "verb");
}

// Counts from 1 so that the text agrees with the printed number, as in "20. n20", and a wrong
// break is easy to read in a failure.
QList<WordDefinition> numbered(const QString& stem, int count) {
    QList<WordDefinition> out;
    for (int i = 1; i <= count; ++i)
        out << def(stem + QString::number(i));
    return out;
}

// A part of speech never ends a column on its own: it goes on with its first
// definition (the heading landed on the last line, its definitions in the
// next column).
TEST(WordCanvasPagination, AHeadingKeepsWithItsFirstDefinition) {
    // A column holds ten lines. The verb takes nine, its heading and eight definitions, so the
    // adjective heading would fit on the tenth but its first definition would not, and both move
    // to the right column.
    const WordEntry e =
        word({meaning("verb", numbered("v", 8)), meaning("adjective", {def("a1"), def("a2")})});
    const auto pages = paginateWordCanvas(e, oneLine);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(describe(pages[0].left).size(), 9)
        << describe(pages[0].left).join(" | ").toStdString();
    EXPECT_EQ(describe(pages[0].left).last(), "8. v8");
    EXPECT_EQ(describe(pages[0].right), (QStringList{"#adjective", "1. a1", "2. a2"}));

    // A definition of two lines is kept whole beside its heading: with one
    // line left, the heading moves on.
    const auto twoLines = [](const EntryLine& line) {
        return line.text.startsWith(QStringLiteral("1. a")) ? 2 : 1;
    };
    // The verb takes eight lines here and leaves two. The heading and its two-line definition need
    // three, so they move on together.
    const WordEntry tight =
        word({meaning("verb", numbered("v", 7)), meaning("adjective", {def("a1")})});
    const auto moved = paginateWordCanvas(tight, twoLines);
    EXPECT_EQ(describe(moved[0].left).last(), "7. v7");
    EXPECT_EQ(describe(moved[0].right), (QStringList{"#adjective", "1. a1"}));
}

// A page that begins inside a section names it again: the definitions of a
// long meaning and the pooled synonyms, whose list ran on from the page
// before without a heading, among the last part of speech's lines.
TEST(WordCanvasPagination, APageThatContinuesASectionRepeatsItsHeading) {
    // Twenty lines fit on a page, so the heading and n1 to n19 fill the first. The second starts
    // with the heading again and goes on at 20, without restarting the numbers.
    const WordEntry longMeaning = word({meaning("noun", numbered("n", 25))});
    const auto pages = paginateWordCanvas(longMeaning, oneLine);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(describe(pages[0].left).first(), "#noun");
    EXPECT_EQ(describe(pages[1].left), (QStringList{"#noun", "20. n20", "21. n21", "22. n22",
                                                    "23. n23", "24. n24", "25. n25"}));
    EXPECT_EQ(pages[1].section, "noun");

    const WordEntry withSynonyms = word({meaning("noun", numbered("n", 17), {}, kSevenSynonyms)});
    const auto synonymPages = paginateWordCanvas(withSynonyms, oneLine);
    ASSERT_EQ(synonymPages.size(), 2u);
    // The left column takes the noun heading and n1 to n9, the right one n10 to n17. The synonyms
    // therefore begin at index 8 of the right column, and one of their three lines still fits
    // there.
    EXPECT_EQ(describe(synonymPages[0].right).mid(8),
              (QStringList{"#Synonyms", "sprint, dash, race"}));
    EXPECT_EQ(describe(synonymPages[1].left),
              (QStringList{"#Synonyms", "hurry, bolt, scurry", "rush"}));
    EXPECT_TRUE(synonymPages[1].right.empty());
    // The repeated heading is the section's own: the card pages follow it.
    EXPECT_EQ(synonymPages[1].left.front().origin, synonymPages[0].right[8].origin);
}

// ---------------------------------------------------------------- the view

WordEntry threeFourTwo() {
    return word({meaning("verb", {def("v1"), def("v2"), def("v3")}),
                 meaning("noun", {def("n1"), def("n2"), def("n3"), def("n4")}, {"noun example"},
                         {"noun synonym"}),
                 meaning("adjective", {def("a1"), def("a2")})});
}

// Lists the texts of the page the view is on, in layout order, at a fixed width of 360 px; the
// widget needs no size of its own for this.
QStringList compactTexts(const WordEntryView& view) {
    QStringList out;
    for (const CompactText& t : view.compactLayout(360).texts)
        out << t.text;
    return out;
}

TEST_F(WordEntryViewTest, TheCompactCardHasTheSlidesPagesAndTheirDefinitions) {
    // The card, the preview, the live screen and the arrow keys count the same
    // pages: slide p of the screens is page p of the card.
    QList<WordMeaning> many;
    for (int i = 0; i < 12; ++i)
        many << meaning(QStringLiteral("pos%1").arg(i), {def(QStringLiteral("first%1").arg(i)),
                                                         def(QStringLiteral("second%1").arg(i))});
    for (const WordEntry& e : {threeFourTwo(), word(many)}) {
        // The expected count comes from the slide's paginator, measured with the application font.
        // The card's own count has to agree whether it is asked of the class or of a view.
        const int slides = WordEntryView::canvasPageCount(e, QApplication::font());
        EXPECT_EQ(WordEntryView::pageCount(e), slides);
        WordEntryView view(nullptr);
        view.setCompact(true);
        view.setEntry(e);
        EXPECT_EQ(view.currentPageCount(), slides);
        // Paginates once more with the same measure to get at the lines themselves, since the view
        // gives out only counts and laid-out texts.
        const auto pages = paginateWordCanvas(e, [](const EntryLine& line) {
            return pagination::measureVisibleLines(line, QApplication::font());
        });
        // Both the slide count and the page vector are indexed by p below, so a mismatch has to
        // stop the test here.
        ASSERT_EQ(int(pages.size()), slides);
        for (int p = 0; p < slides; ++p) {
            SCOPED_TRACE(p);
            view.setPage(p);
            // The separator keeps neighbouring texts apart, so a definition cannot be found by
            // accident across the end of one and the start of the next.
            const QString card = compactTexts(view).join(u'|');
            // Every definition on the slide is on the card's page of the same number.
            for (const auto& column : {pages[p].left, pages[p].right})
                for (const StreamItem& item : column) {
                    // Keeps the numbered definitions: headings and examples are of another kind,
                    // and a list line has no ". " in it.
                    if (item.line.kind != Kind::Phrase || !item.line.text.contains(". "))
                        continue;
                    // Takes everything after the first ". ", so "1. v1" is looked up as "v1" and
                    // the check does not depend on how the card writes the number.
                    const QString definition = item.line.text.section(QStringLiteral(". "), 1);
                    EXPECT_TRUE(card.contains(definition)) << definition.toStdString();
                }
        }
    }
    // Twelve meanings of two definitions: two slides, so two card pages.
    EXPECT_EQ(WordEntryView::pageCount(word(many)), 2);
}

TEST_F(WordEntryViewTest, TheCardShowsTheMeaningsExamplesAndThePooledLists) {
    QStringList many;
    for (int i = 0; i < 12; ++i)
        many << QStringLiteral("s%1").arg(i);
    WordEntryView view(nullptr);
    view.setCompact(true);
    // The interjection has no definitions, but its example is a line of its own, so it still gets
    // a heading. Compare the stream case in which a meaning with synonyms alone gets none.
    view.setEntry(word({meaning("verb", {def("d1"), def("d2"), def("d3"), def("d4"), def("d5")}),
                        meaning("interjection", {}, {"run!"}, many, {"stay"})}));
    ASSERT_EQ(view.currentPageCount(), 1);
    const QStringList texts = compactTexts(view);
    for (const char* shown :
         {"verb", "d5", "interjection", "\"run!\"", "Synonyms", "Antonyms", "stay"})
        EXPECT_TRUE(texts.contains(shown)) << shown;
    // The synonyms as the slide packs them, all twelve.
    EXPECT_TRUE(texts.contains("s0, s1, s2, s3, s4, s5, s6, s7, s8, s9, s10, s11"));
}

TEST_F(WordEntryViewTest, NoMeaningsIsOneEmptyPageInEitherLayout) {
    WordEntryView view(nullptr);
    WordEntry e = word({}, "selah");
    e.phonetic = "/ˈsiːlə/";
    view.setEntry(e);
    // Page 4 does not exist. The view falls back to page 0, and an entry without meanings still
    // counts as one page, so no caller has to handle a count of zero.
    view.setPage(4);
    EXPECT_EQ(WordEntryView::pageCount(e), 1);
    EXPECT_EQ(WordEntryView::pageCount(e, &view), 1);
    const EntryCanvasModel m = view.canvasModel();
    EXPECT_EQ(m.page, 0);
    EXPECT_TRUE(m.left.empty());
    EXPECT_TRUE(m.right.empty());
    EXPECT_EQ(m.header, "Free Dictionary");
    ASSERT_EQ(m.title.size(), 2u);
    EXPECT_EQ(m.title[0].text, "selah");
    // On the slide the phonetic is a second run of the title, set off by three leading spaces; the
    // card below lists it as a text of its own without them.
    EXPECT_EQ(m.title[1].text, QStringLiteral("   /ˈsiːlə/"));
    EXPECT_EQ(m.title[1].weight, 400);
    view.setCompact(true);
    EXPECT_EQ(compactTexts(view),
              (QStringList{"Page 1 / 1", "Free Dictionary", "selah", QStringLiteral("/ˈsiːlə/")}));
}

TEST_F(WordEntryViewTest, PageCountsAreTheSlidesInEitherLayout) {
    // Twelve meanings of two definitions: the slide packs 36 one-line items
    // (12 headings + 24 lines) into two pages, and the card has the same two.
    QList<WordMeaning> meanings;
    for (int i = 0; i < 12; ++i)
        meanings << meaning(QStringLiteral("pos%1").arg(i), {def("first"), def("second")});
    // A meaning takes three lines, so three meanings fill nine of a column's ten, and a fourth
    // heading may not stand alone on the tenth. That makes six meanings a page and two pages for
    // twelve.
    const WordEntry e = word(meanings);
    WordEntryView view(nullptr);
    view.setEntry(e);
    EXPECT_EQ(WordEntryView::pageCount(e), 2);
    EXPECT_EQ(WordEntryView::pageCount(e, &view), 2);
    EXPECT_EQ(view.currentPageCount(), 2);
    view.setCompact(true);
    EXPECT_EQ(view.currentPageCount(), 2);
    // A page past the end is held at the last one, index 1 of two.
    view.setPage(9);
    EXPECT_EQ(view.shownPage(), 1);
}

TEST_F(WordEntryViewTest, PagerOnlyWithACallbackAndTwoPages) {
    struct Case {
        const char* name;
        bool compact;
        bool callback;
        WordEntry entry;
        bool pager;
        // Compared only in the rows that expect a pager; the zeros elsewhere are not read.
        double buttonSize;
    };
    const WordEntry onePage = word({meaning("verb", {def("a")})});
    // Pages are the slides: twelve meanings of two definitions fill two.
    QList<WordMeaning> twelve;
    for (int i = 0; i < 12; ++i)
        twelve << meaning("pos", {def("first"), def("second")});
    const WordEntry twoPages = word(twelve);
    const Case cases[] = {
        {"compact, two pages", true, true, twoPages, true, 32},
        {"compact, no callback", true, false, twoPages, false, 0},
        {"compact, one page", true, true, onePage, false, 0},
    };
    for (const Case& c : cases) {
        WordEntryView view(nullptr);
        view.resize(360, 400);
        view.setCompact(c.compact);
        view.setEntry(c.entry);
        if (c.callback)
            view.setOnPageChanged([](int) {});
        // An empty next rectangle is the sign that there is no pager: it needs both a second page
        // and a callback to report the change to.
        const auto area = view.pagerArea();
        EXPECT_EQ(!area.next.isEmpty(), c.pager) << c.name;
        if (c.pager) {
            // 28 px chevrons with 2 px around them.
            EXPECT_DOUBLE_EQ(area.next.width(), c.buttonSize) << c.name;
            // The view starts on the first page, so there is nothing to go back to.
            EXPECT_FALSE(area.previousEnabled) << c.name;
            EXPECT_TRUE(area.nextEnabled) << c.name;
        }
    }
    // On the slide the chevrons are 56 px.
    QList<WordMeaning> many;
    for (int i = 0; i < 12; ++i)
        many << meaning("pos", {def("first"), def("second")});
    WordEntryView slide(nullptr);
    // The view is left in its slide layout, where the pager is described by the canvas model
    // instead of the pager area.
    slide.setEntry(word(many));
    slide.setOnPageChanged([](int) {});
    EXPECT_TRUE(slide.canvasModel().pager);
    EXPECT_EQ(slide.canvasModel().chevronSize, 56);
}

TEST_F(WordEntryViewTest, HeadingsAreTheReferenceColourLightened) {
    qv::state::Container container;
    WordEntryView view(&container);
    EXPECT_EQ(view.referenceColor(), QColor::fromRgba(0xFFFFD007));

    QColor light;
    light.setHslF(0.6, 0.5, 0.9);
    // Settings hold colours as ARGB.
    light = QColor::fromRgba(light.rgba());
    auto settings = container.read(qv::display_settings::displaySettingsNotifierProvider);
    settings.reference.color = light.rgba();
    // The view is given nothing here: it has to pick up the new colour from the container it was
    // built with.
    container.notifier(qv::display_settings::displaySettingsNotifierProvider).update(settings);
    EXPECT_EQ(view.referenceColor(), light);
    // The heading is the reference colour with 0.18 added to its lightness, capped at 1. Here 0.9
    // would give 1.08 and ends at 1.0.
    EXPECT_DOUBLE_EQ(qv::ui::toHsl(view.headingColor()).lightness, 1.0);
    EXPECT_EQ(view.canvasLook().headerColor, light);

    const struct {
        double in;
        double out;
    } cases[] = {{0.2, 0.38}, {0.5, 0.68}, {0.82, 1.0}};
    // The rows cover a dark colour, a middle one and the edge of the cap: 0.2 gives 0.38, 0.5
    // gives 0.68 and 0.82 just reaches 1.0. The tolerance allows for rounding in the colour
    // conversions.
    for (const auto& c : cases) {
        QColor color;
        color.setHslF(0.3, 0.6, c.in);
        EXPECT_NEAR(qv::ui::toHsl(lightenedHeadingColor(color)).lightness, c.out, 0.01) << c.in;
    }
}

TEST_F(WordEntryViewTest, SlideDrawsHeadingsInTheHeadingColour) {
    WordEntryView view(nullptr);
    view.setEntry(word({meaning("verb", {def("to move fast")})}));
    view.setTextColor(Qt::white);
    view.setMutedColor(Qt::gray);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    view.paintCanvas(p);
    // Painting has to be finished before the pixels are read.
    p.end();
    const QColor heading = view.headingColor();
    // Uses the model and font of the view itself, so the column scanned is the one the heading was
    // painted in.
    const EntryCanvasGeometry g = entryCanvasGeometry(view.canvasModel(), view.font());
    int headingPixels = 0;
    const QRect column = g.leftColumn.toAlignedRect();
    for (int y = column.top(); y <= column.bottom(); ++y)
        for (int x = column.left(); x < column.left() + 300; ++x)
            if (image.pixelColor(x, y) == heading)
                ++headingPixels;
    EXPECT_GT(headingPixels, 50) << "the part of speech is drawn as a heading";
}

TEST_F(WordEntryViewTest, OnAPanelTheHeaderReadsInTheLightLookAndStaysTheScreensColourInTheDark) {
    qv::state::Container container;
    WordEntryView card(&container);
    card.setOnPanel(true);
    card.setCompact(true);
    card.setTextColor(qv::ui::Ink::rgba(qv::ui::AppColors::slate50, qv::ui::AppColors::slate900));
    card.setMutedColor(qv::ui::Ink::rgba(qv::ui::AppColors::slate400, qv::ui::AppColors::slate500));
    // Without shadows, no further colour mixes into the header box whose contrast is measured.
    card.setShadows({});
    card.setEntry(word({meaning("verb", {def("to move fast")})}));
    // The width has to be set together with the height the card asks for at that width, or the
    // render could cut off part of the layout.
    card.resize(320, card.heightForWidth(320));
    WordEntryView screen(&container);
    screen.setEntry(word({meaning("verb", {def("to move fast")})}));

    // Finds the header by its text in the current layout. If it is missing the rectangle is empty,
    // which the assertion below catches before anything is measured.
    const auto headerBox = [&card] {
        for (const CompactText& t : card.compactLayout(card.width()).texts)
            if (t.text == "Free Dictionary")
                return t.rect.toAlignedRect();
        return QRect();
    };
    // Paints the panel colour first and then the card without its window background, so the text
    // is measured against the fill it would stand on.
    const auto drawnOn = [&card](QRgb fill) {
        QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(fill);
        card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QColor yellow = QColor::fromRgba(0xFFFFD007);
    {
        qv::test::LookScope light(false);
        ASSERT_FALSE(headerBox().isEmpty());
        const auto drawn = qv::test::measureDrawnContrast(drawnOn(0xFFFFFFFF), headerBox());
        EXPECT_GE(drawn.ratio, 4.4) << qPrintable(drawn.text.name());
        // The plain yellow reaches only about 1.5 to 1 on white by the usual WCAG formula, so in
        // the light look a card on a panel needs a darker heading colour.
        EXPECT_GE(qv::test::contrastRatio(card.headingColor(), Qt::white), 4.4);
        EXPECT_EQ(screen.referenceColor(), yellow) << "the live screen keeps its colour";
    }
    qv::test::LookScope dark(true);
    EXPECT_EQ(card.referenceColor(), yellow);
    // In the dark look the panel changes nothing: the card uses the same yellow as the screen and
    // lightens it for headings in the ordinary way.
    EXPECT_EQ(card.headingColor(), lightenedHeadingColor(yellow));
    const auto drawn = qv::test::measureDrawnContrast(drawnOn(0xFF1E293B), headerBox());
    EXPECT_GE(drawn.ratio, 4.4) << qPrintable(drawn.text.name());
}

} // namespace
