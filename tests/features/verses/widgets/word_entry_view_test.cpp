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

WordEntry word(QList<WordMeaning> meanings, const QString& w = "run") {
    WordEntry e;
    e.word = w;
    e.source = "Free Dictionary";
    e.meanings = std::move(meanings);
    return e;
}

int oneLine(const EntryLine&) {
    return 1;
}

class WordEntryViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(qv::ui::loadAppFonts().contains("Inter")); }
};

// ---------------------------------------------------------------- the slide's lines

struct StreamCase {
    const char* name;
    WordEntry entry;
    QStringList expected;
};

class WordStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(WordStreamTest, Lines) {
    EXPECT_EQ(describe(wordEntryStream(GetParam().entry)), GetParam().expected);
}

const QStringList kSevenSynonyms = {"sprint", "dash", "race", "hurry", "bolt", "scurry", "rush"};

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
    EXPECT_TRUE(pages[0].right.empty());
    EXPECT_EQ(pages[0].section, "verb");
}

// ---------------------------------------------------------------- the view

WordEntry threeFourTwo() {
    return word({meaning("verb", {def("v1"), def("v2"), def("v3")}),
                 meaning("noun", {def("n1"), def("n2"), def("n3"), def("n4")}, {"noun example"},
                         {"noun synonym"}),
                 meaning("adjective", {def("a1"), def("a2")})});
}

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
        const int slides = WordEntryView::canvasPageCount(e, QApplication::font());
        EXPECT_EQ(WordEntryView::pageCount(e), slides);
        WordEntryView view(nullptr);
        view.setCompact(true);
        view.setEntry(e);
        EXPECT_EQ(view.currentPageCount(), slides);
        const auto pages = paginateWordCanvas(e, [](const EntryLine& line) {
            return pagination::measureVisibleLines(line, QApplication::font());
        });
        ASSERT_EQ(int(pages.size()), slides);
        for (int p = 0; p < slides; ++p) {
            SCOPED_TRACE(p);
            view.setPage(p);
            const QString card = compactTexts(view).join(u'|');
            // Every definition on the slide is on the card's page of the same number.
            for (const auto& column : {pages[p].left, pages[p].right})
                for (const StreamItem& item : column) {
                    if (item.line.kind != Kind::Phrase || !item.line.text.contains(". "))
                        continue;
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
    const WordEntry e = word(meanings);
    WordEntryView view(nullptr);
    view.setEntry(e);
    EXPECT_EQ(WordEntryView::pageCount(e), 2);
    EXPECT_EQ(WordEntryView::pageCount(e, &view), 2);
    EXPECT_EQ(view.currentPageCount(), 2);
    view.setCompact(true);
    EXPECT_EQ(view.currentPageCount(), 2);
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
        const auto area = view.pagerArea();
        EXPECT_EQ(!area.next.isEmpty(), c.pager) << c.name;
        if (c.pager) {
            // 28 px chevrons with 2 px around them.
            EXPECT_DOUBLE_EQ(area.next.width(), c.buttonSize) << c.name;
            EXPECT_FALSE(area.previousEnabled) << c.name;
            EXPECT_TRUE(area.nextEnabled) << c.name;
        }
    }
    // On the slide the chevrons are 56 px.
    QList<WordMeaning> many;
    for (int i = 0; i < 12; ++i)
        many << meaning("pos", {def("first"), def("second")});
    WordEntryView slide(nullptr);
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
    container.notifier(qv::display_settings::displaySettingsNotifierProvider).update(settings);
    EXPECT_EQ(view.referenceColor(), light);
    EXPECT_DOUBLE_EQ(qv::ui::toHsl(view.headingColor()).lightness, 1.0);
    EXPECT_EQ(view.canvasLook().headerColor, light);

    const struct {
        double in;
        double out;
    } cases[] = {{0.2, 0.38}, {0.5, 0.68}, {0.82, 1.0}};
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
    p.end();
    const QColor heading = view.headingColor();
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
    card.setShadows({});
    card.setEntry(word({meaning("verb", {def("to move fast")})}));
    card.resize(320, card.heightForWidth(320));
    WordEntryView screen(&container);
    screen.setEntry(word({meaning("verb", {def("to move fast")})}));

    const auto headerBox = [&card] {
        for (const CompactText& t : card.compactLayout(card.width()).texts)
            if (t.text == "Free Dictionary")
                return t.rect.toAlignedRect();
        return QRect();
    };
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
        EXPECT_GE(qv::test::contrastRatio(card.headingColor(), Qt::white), 4.4);
        EXPECT_EQ(screen.referenceColor(), yellow) << "the live screen keeps its colour";
    }
    qv::test::LookScope dark(true);
    EXPECT_EQ(card.referenceColor(), yellow);
    EXPECT_EQ(card.headingColor(), lightenedHeadingColor(yellow));
    const auto drawn = qv::test::measureDrawnContrast(drawnOn(0xFF1E293B), headerBox());
    EXPECT_GE(drawn.ratio, 4.4) << qPrintable(drawn.text.name());
}

} // namespace
