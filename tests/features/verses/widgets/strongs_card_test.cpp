/*
 * Drives the card that shows the entry of the selected Strong's word, against a fake HTTP service,
 * a fake clock and an in-memory clipboard. The fixture puts its own client and clipboard into a
 * provider container; select() sets the word, settle() waits until the lookup has left the loading
 * state, and clicks then go to the entry view, its pager or the action buttons. Results are read
 * from the card, its wrapper or the shared verses state. The card keeps a page of its own, while a
 * previewed entry has its page in that state, and many tests turn on which of the two is shown.
 * Pages, fades and taps can be checked only after settle().
 */
#include "features/verses/widgets/strongs_card.h"

#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/ui/app_typography.h"
#include "core/ui/theme_host.h"
#include "core/ui/tween.h"
#include "features/verses/providers/strongs_provider.h"
#include "features/verses/verses_controller.h"
#include "features/verses/widgets/strongs_entry_view.h"
#include "features/verses/widgets/verse_action_buttons.h"
#include "support/dev_scripture_data.h"
#include "support/drawn_text_recorder.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/look_check.h"
#include "support/look_scope.h"
#include "support/memory_clipboard.h"
#include "support/mouse_click.h"
#include "support/test_util.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <gtest/gtest.h>

namespace {

using qv::Json;
using qv::test::clickAt;
using qv::test::doubleClickAt;
using qv::test::FakeResponse;
using qv::test::FakeService;
using namespace qv::verses;
using Body = StrongsCard::Body;

// With phraseLines of 0 the definition is the single word "word". Otherwise it is three short
// words to a line, each ending in a comma: 45 lines give w000, to w134, which is enough text to
// need several pages.
Json entryJson(const QString& id, int phraseLines = 0) {
    QStringList pieces;
    for (int i = 0; i < 3 * phraseLines; ++i)
        pieces << QStringLiteral("w%1,").arg(i, 3, 10, QChar(u'0'));
    return Json{{"id", id.toStdString()},
                {"lemma", "logos"},
                {"definition", phraseLines ? pieces.join(u' ').toStdString() : "word"}};
}

// Members are destroyed in reverse order, so the container goes first, then the providers it was
// given, then the client and the service. A card is a local of its test and is gone before any of
// them.
class StrongsCardTest : public ::testing::Test {
protected:
    // The client takes its address from the service, so the service has to be declared before it.
    // The overrides are set here, before a test can build a card that reads the providers.
    StrongsCardTest() : client(std::make_shared<qv::ApiClient>(service.baseUrl())) {
        container.overrideWith(qv::apiClientProvider, testClient);
        container.overrideWith(qv::clipboardProvider, testClipboard);
        EXPECT_TRUE(qv::ui::loadAppFonts().contains("Inter"));
        // Three pages of the slide: 2 label lines and 45 one-line phrases.
        service.on("GET", "/api/v1/strongs/G3056", FakeResponse::json(entryJson("G3056", 45)));
        service.on("GET", "/api/v1/strongs/H7225", FakeResponse::json(entryJson("H7225")));
        // The two failures are kept apart on purpose: a 404 means there is no such entry and a 500
        // means the lookup failed, and the card has a different body for each.
        service.on("GET", "/api/v1/strongs/H9999", FakeResponse::status(404));
        service.on("GET", "/api/v1/strongs/H500", FakeResponse::status(500));
    }

    // Puts a new tag object into the provider at each call, even for the same id. Verse and word
    // stay unset unless given, and the clipboard text treats unset values differently from given
    // ones.
    void select(const QString& id, std::optional<QString> verseRef = {},
                std::optional<QString> word = {}) {
        container.notifier(selectedStrongsTagProvider)
            .set(std::make_shared<const SelectedStrongsTag>(
                SelectedStrongsTag{id, std::move(verseRef), std::move(word)}));
    }

    // Waits for the lookup to settle; a server error's retry runs on the
    // fake clock.
    bool settle(StrongsCard& card) {
        // The fake clock moves 50 ms at each poll while the card is loading and stops once it is
        // not, so no time runs on after the lookup. The result is false if the card never leaves
        // the loading body.
        const bool settled = qv::test::waitUntil([&] {
            if (card.body() == Body::loading)
                time.advance(50);
            return card.body() != Body::loading;
        });
        // Lets the new body's layout run, as the next frame would.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return settled;
    }

    // A point on the entry's body, away from the pager.
    static QPoint onBody(StrongsCardWrapper* wrapper) {
        // A quarter across and three quarters down: in a view of 600 by 400 that is the point
        // (150, 300). The height check catches a view that has not been laid out, where the click
        // would land somewhere meaningless.
        QWidget* view = wrapper->view();
        EXPECT_GT(view->height(), 100) << "the card is laid out";
        return QPoint(view->width() / 4, view->height() * 3 / 4);
    }

    std::unique_ptr<StrongsCard> shownCard(int width = 640) {
        auto card = std::make_unique<StrongsCard>(container);
        card->resize(width, 600);
        card->show();
        return card;
    }

    // Reads the container again at each call, so an assertion sees the state left by the action
    // just before it.
    const VersesState& verses() { return container.read(versesControllerProvider); }

    qv::test::FakeTimeSource time;
    FakeService service;
    std::shared_ptr<qv::ApiClient> client;
    // Captures the fixture by pointer and gives the container the client built above, so lookups
    // go to the fake service.
    qv::state::Provider<std::shared_ptr<qv::ApiClient>> testClient{
        "apiClientProvider", [this](qv::state::Ref&) { return client; }};
    // Held by the fixture as well as by the provider, so a test can read the history of what was
    // copied.
    std::shared_ptr<qv::test::MemoryClipboard> clipboard =
        std::make_shared<qv::test::MemoryClipboard>();
    qv::state::Provider<std::shared_ptr<qv::Clipboard>> testClipboard{
        "clipboardProvider", [this](qv::state::Ref&) { return clipboard; }};
    // Declared last so that it is destroyed first, while the providers and objects it refers to
    // still exist.
    qv::state::Container container;
};

TEST_F(StrongsCardTest, BodiesFollowTheSelectedWordAndTheLookup) {
    auto card = shownCard();
    EXPECT_EQ(card->body(), Body::placeholder);
    EXPECT_EQ(card->message(), StrongsCard::kPlaceholder);

    // The message is compared as a prefix, so text after it is allowed. An empty one means the
    // card must have no message at all; every string starts with an empty prefix, so that case
    // needs its own check.
    struct Case {
        const char* id;
        Body body;
        QString message;
    } cases[] = {
        {"H9999", Body::notFound, "No Strong's entry for H9999."},
        {"H500", Body::error, "Could not load entry.\nApiException(500)"},
        {"H7225", Body::entry, ""},
    };
    // The good entry comes last, which leaves a wrapper on the card for the checks after the loop.
    // The body must be loading straight after select(), before any event has run.
    for (const Case& c : cases) {
        select(c.id, "Genesis 1:1", "beginning");
        EXPECT_EQ(card->body(), Body::loading) << c.id;
        ASSERT_TRUE(settle(*card)) << c.id;
        EXPECT_EQ(card->body(), c.body) << c.id;
        if (c.message.isEmpty())
            EXPECT_TRUE(card->message().isEmpty()) << c.id;
        else
            EXPECT_TRUE(card->message().startsWith(c.message))
                << c.id << ": " << card->message().toStdString();
    }
    ASSERT_NE(card->wrapper(), nullptr);
    EXPECT_EQ(card->wrapper()->view()->entry().id, "H7225");
    // A failed lookup stays failed for its id: no new request.
    const auto before = service.requests("GET", "/api/v1/strongs/H500").size();
    // The error shows at once, without a loading body in between, and the count of requests stays
    // what it was.
    select("H500");
    EXPECT_EQ(card->body(), Body::error);
    EXPECT_EQ(service.requests("GET", "/api/v1/strongs/H500").size(), before);
}

TEST_F(StrongsCardTest, OnlyANewStrongsIdResetsTheCardsPage) {
    auto card = shownCard();
    select("G3056", "John 1:1", "Word");
    ASSERT_TRUE(settle(*card));
    StrongsCardWrapper* wrapper = card->wrapper();
    ASSERT_NE(wrapper, nullptr);
    ASSERT_EQ(StrongsEntryView::pageCount(wrapper->view()->entry(), wrapper), 3);

    // The view's pager moves the card's own page.
    const auto area = wrapper->view()->pagerArea();
    // The pager's place is read once and used for both clicks, as it does not move between pages.
    // Two clicks take the card from page 0 to page 2, the last of three.
    clickAt(wrapper->view(), area.next.center().toPoint());
    clickAt(card->wrapper()->view(), area.next.center().toPoint());
    EXPECT_EQ(card->ownPage(), 2);
    EXPECT_EQ(card->wrapper()->shownPage(), 2);
    // Turning pages is not a tap on the card: it stays unselected and its buttons stay hidden.
    EXPECT_FALSE(card->wrapper()->isSelected());
    EXPECT_TRUE(card->wrapper()->actionRow()->isHidden());

    select("G3056", "John 1:14", "Word"); // the same word in another verse
    EXPECT_EQ(card->ownPage(), 2);
    select("H7225", "Genesis 1:1", "beginning");
    // The page returns to 0 as soon as the id changes, before the new entry has arrived. Keeping 2
    // would point past the end of a one-page entry.
    EXPECT_EQ(card->ownPage(), 0);
    ASSERT_TRUE(settle(*card));
    select("G3056", "John 1:1", "Word");
    // Coming back to the first word starts at page 0 again, so the earlier page 2 is not
    // remembered for the id. The wrapper is used here without settle(), as the entry was fetched
    // before.
    EXPECT_EQ(card->ownPage(), 0);
    EXPECT_EQ(card->wrapper()->shownPage(), 0);
}

TEST_F(StrongsCardTest, TapStagesTheShownPageAndThePreviewPagesTheCard) {
    auto card = shownCard();
    select("G3056", "John 1:1", "Word");
    ASSERT_TRUE(settle(*card));
    const auto area = card->wrapper()->view()->pagerArea();
    // The card is moved to its last page first, so the preview can be seen to take the shown page
    // and not simply start at 0.
    clickAt(card->wrapper()->view(), area.next.center().toPoint());
    clickAt(card->wrapper()->view(), area.next.center().toPoint());
    ASSERT_EQ(card->wrapper()->shownPage(), 2);

    // A tap on the body waits for the double-tap interval, then previews.
    StrongsCardWrapper* wrapper = card->wrapper();
    clickAt(wrapper->view(), onBody(wrapper));
    // Nothing may happen yet, because a second click could still turn this one into a double tap.
    EXPECT_EQ(verses().previewStrongs, nullptr);
    time.advance(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    ASSERT_NE(verses().previewStrongs, nullptr);
    EXPECT_EQ(verses().previewStrongs->entry.id, "G3056");
    EXPECT_EQ(verses().previewStrongs->tag.verseRef, "John 1:1");
    EXPECT_EQ(verses().previewStrongsPage, 2);
    EXPECT_EQ(verses().liveStrongs, nullptr);

    wrapper = card->wrapper();
    EXPECT_TRUE(wrapper->isSelected());
    EXPECT_EQ(wrapper->shownPage(), 2);
    EXPECT_FALSE(wrapper->actionRow()->isHidden());

    // While selected the pager moves the preview, not the card's own page.
    clickAt(wrapper->view(), wrapper->view()->pagerArea().previous.center().toPoint());
    // From here on the two pages differ: the preview goes back to 1 while the card's own page
    // stays at 2, ready for when the card is no longer selected.
    EXPECT_EQ(verses().previewStrongsPage, 1);
    EXPECT_EQ(wrapper->shownPage(), 1);
    EXPECT_EQ(card->ownPage(), 2);

    // Another entry in preview unselects the card; it shows its own page.
    container.notifier(versesControllerProvider)
        .sendStrongsToPreview(StrongsEntry::fromJson(entryJson("H7225")),
                              SelectedStrongsTag{"H7225", {}, {}}, 0);
    EXPECT_FALSE(wrapper->isSelected());
    // The page is the card's own 2 again, neither the 1 it showed while selected nor the 0 of the
    // other entry's preview.
    EXPECT_EQ(wrapper->shownPage(), 2);
    EXPECT_TRUE(wrapper->actionRow()->isHidden());
}

TEST_F(StrongsCardTest, DoubleTapPresentsAndIsNotAlsoATap) {
    auto card = shownCard();
    select("H7225", "Genesis 1:1", "beginning");
    ASSERT_TRUE(settle(*card));
    // Set if the state ever holds a preview with nothing live, even for a moment. The end state
    // alone would not show a first click that previewed before the second one presented.
    bool previewOnly = false;
    auto sub = container.listen(versesControllerProvider, [&](const VersesState& s) {
        if (s.previewStrongs && !s.liveStrongs)
            previewOnly = true;
    });
    doubleClickAt(card->wrapper()->view(), onBody(card->wrapper()));
    // Goes well beyond the usual double-click interval, so a single tap still waiting from the
    // first click would fire now and be noticed.
    time.advance(1000);
    ASSERT_NE(verses().liveStrongs, nullptr);
    EXPECT_EQ(verses().liveStrongs->entry.id, "H7225");
    // Compares the pointers, not the ids: preview and live have to share one object. A later tap
    // would put a new one in the preview and break this.
    EXPECT_EQ(verses().previewStrongs, verses().liveStrongs);
    EXPECT_FALSE(previewOnly) << "the first click of a double tap must not preview alone";
}

TEST_F(StrongsCardTest, OnePageEntryShowsThePlainIndicator) {
    auto card = shownCard();
    select("H7225");
    ASSERT_TRUE(settle(*card));
    const EntryCanvasModel m = card->wrapper()->view()->canvasModel();
    EXPECT_FALSE(m.pager);
    EXPECT_EQ(m.indicator(), "Page 1 / 1");
    // With a single page there is nothing to turn, so the view is given no callback at all, as
    // well as no pager to click.
    EXPECT_FALSE(card->wrapper()->view()->hasPageCallback());
}

TEST_F(StrongsCardTest, SelectionFadesOver200Ms) {
    auto card = shownCard();
    select("H7225");
    ASSERT_TRUE(settle(*card));
    StrongsCardWrapper* wrapper = card->wrapper();
    const StrongsCardColors colors = StrongsCardColors::forLook();
    // The colours below are taken with dark(), so the comparisons hold under the dark theme and
    // nowhere else.
    ASSERT_TRUE(qv::ui::activeThemeIsDark());
    EXPECT_EQ(wrapper->currentFill(), colors.fill.dark());
    container.notifier(versesControllerProvider)
        .sendStrongsToPreview(wrapper->view()->entry(), SelectedStrongsTag{"H7225", {}, {}}, 0);
    // No time has passed on the fake clock, so the fade has started but still shows its first
    // colour. A change without a fade would fail here.
    EXPECT_EQ(wrapper->currentFill(), colors.fill.dark());
    time.advance(100);
    // Halfway through, the fill must be neither the start nor the end colour, which shows that it
    // is really blended.
    EXPECT_NE(wrapper->currentFill(), colors.fill.dark());
    EXPECT_NE(wrapper->currentFill(), colors.selectedFill.dark());
    // The last frame of the fade lands within one 16 ms frame after 200 ms.
    time.advance(100 + qv::ui::Tween::kFrameMs);
    EXPECT_EQ(wrapper->currentFill(), colors.selectedFill.dark());
    EXPECT_EQ(wrapper->currentBorder(), colors.selectedBorder.dark());
}

TEST_F(StrongsCardTest, SelectedCardsButtonsPresentCollectAndCopy) {
    auto card = shownCard();
    select("G3056", "John 1:1", "Word");
    ASSERT_TRUE(settle(*card));
    const StrongsEntry entry = card->wrapper()->view()->entry();
    // The preview is opened at page 1 while the card's own page is still 0, so the checks below
    // can tell which page the buttons pass on.
    container.notifier(versesControllerProvider)
        .sendStrongsToPreview(entry, SelectedStrongsTag{"G3056", {"John 1:1"}, {"Word"}}, 1);
    QCoreApplication::sendPostedEvents();
    QWidget* row = card->wrapper()->actionRow();
    ASSERT_FALSE(row->isHidden());
    auto* present = row->findChild<PresentButton*>();
    auto* deck = row->findChild<DeckButton*>();
    auto* copy = row->findChild<CopyButton*>();
    ASSERT_TRUE(present && deck && copy);
    // Present, deck, copy from left to right.
    QCoreApplication::processEvents();
    EXPECT_LT(present->x(), deck->x());
    EXPECT_LT(deck->x(), copy->x());

    const QPoint centre(VerseActionButton::kSize / 2, VerseActionButton::kSize / 2);
    clickAt(deck, centre);
    ASSERT_EQ(verses().deck.size(), 1);
    const auto* collected = dynamic_cast<const DeckStrongs*>(verses().deck[0].get());
    ASSERT_NE(collected, nullptr);
    EXPECT_EQ(collected->entry.id, "G3056");
    // Page 1 is the previewed page; a button using the card's own page would have collected 0.
    EXPECT_EQ(collected->page, 1);

    clickAt(copy, centre);
    ASSERT_EQ(clipboard->history.size(), 1);
    EXPECT_EQ(
        clipboard->history[0],
        StrongsCard::clipboardText(entry, SelectedStrongsTag{"G3056", {"John 1:1"}, {"Word"}}));

    clickAt(present, centre);
    ASSERT_NE(verses().liveStrongs, nullptr);
    EXPECT_EQ(verses().liveStrongs->entry.id, "G3056");
    EXPECT_EQ(verses().liveStrongsPage, 1);
    // Lets any tap that the button clicks might have started run out its waiting time before the
    // last check.
    time.advance(1000);
    // A button's click is not also a tap on the card, which would preview anew.
    EXPECT_EQ(verses().previewStrongs, verses().liveStrongs);
}

// In the Strong's column of a 1280-pixel console (a card about 230 px wide)
// the entry reads at console size, in both looks: its labels and lines at
// 12 px and more, none under 3:1 (the slide scaled into the card drew them
// at 5 to 8 px, its labels at 2.2:1), on the card's own fill and on the
// tint it takes while its entry waits in preview.
TEST_F(StrongsCardTest, TheCardReadsAtConsoleSize) {
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Made before the card in each round, so it is destroyed after it and the card lives its
        // whole life in one look.
        qv::test::LookScope look(dark);
        auto card = shownCard(230);
        select("G3056", "John 1:1", "Word");
        ASSERT_TRUE(settle(*card));
        StrongsEntryView* view = card->wrapper()->view();
        // Every text drawn on the card stands in a line box of a 12 px face
        // or larger.
        std::vector<qv::test::DrawnText> texts;
        qv::test::renderNotingTexts(card.get(), texts);
        // Keeps the loop below from passing on an empty list when nothing was drawn.
        ASSERT_GT(texts.size(), 3u);
        for (const qv::test::DrawnText& t : texts)
            EXPECT_GE(t.whole.height(), 14) << t.text.toStdString();
        EXPECT_TRUE(
            qv::test::looksRight(card.get(), dark ? QStringLiteral("strongs_card_230_dark")
                                                  : QStringLiteral("strongs_card_230_light")));
        container.notifier(versesControllerProvider)
            .sendStrongsToPreview(view->entry(), SelectedStrongsTag{"G3056", "John 1:1", "Word"},
                                  0);
        // Runs the fade to its end, so the picture shows the final tint and not a colour in
        // between.
        time.advance(200 + qv::ui::Tween::kFrameMs);
        QCoreApplication::processEvents();
        ASSERT_TRUE(card->wrapper()->isSelected());
        EXPECT_TRUE(qv::test::looksRight(
            card.get(), dark ? QStringLiteral("strongs_card_230_previewed_dark")
                             : QStringLiteral("strongs_card_230_previewed_light")));
        // Both rounds use the same container and the same word. Without this the second card would
        // start out selected and its first picture would have the wrong tint.
        container.notifier(versesControllerProvider).clearPreview();
    }
}

// Needs no card or container, as the text is made from the entry and the tag alone. The first line
// appears when the tag has a verse, and a verse without a word still gets its empty quotes.
TEST(StrongsCardCopy, ClipboardText) {
    StrongsEntry full;
    full.id = "G26";
    full.lemma = "agape";
    full.transliteration = "agapē";
    // Set but empty, which must count the same as missing: the expected text has no gap or
    // brackets for it.
    full.pronunciation = "";
    full.partsOfSpeech = "Noun, Feminine";
    full.definition = "love";
    StrongsEntry bare;
    bare.id = "H1";
    bare.lemma = "ab";
    bare.definition = "father";
    // Without a definition the text would end in the blank lines that normally lead to one; they
    // are trimmed, leaving just "H2  ab".
    StrongsEntry empty;
    empty.id = "H2";
    empty.lemma = "ab";
    struct Case {
        const char* name;
        StrongsEntry entry;
        SelectedStrongsTag tag;
        QString expected;
    } cases[] = {
        {"everything",
         full,
         {"G26", {"John 3:16"}, {"loved"}},
         "John 3:16  \"loved\"\nG26  agape  (agapē)\n\nNoun, Feminine\n\nlove"},
        {"verse without word",
         full,
         {"G26", {"John 3:16"}, {}},
         "John 3:16  \"\"\nG26  agape  (agapē)\n\nNoun, Feminine\n\nlove"},
        {"no verse, no optional fields", bare, {"H1", {}, {}}, "H1  ab\n\nfather"},
        {"trailing blank lines trimmed", empty, {"H2", {}, {}}, "H2  ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrongsCard::clipboardText(c.entry, c.tag), c.expected) << c.name;
}

// The development service's entry for "loved" runs over several slides.
// Read page by page, the left column and then the right one, its lines come
// in the order the entry gives them: no later line goes back to a column
// before one already begun.
TEST_F(StrongsCardTest, AnEntryOfSeveralSlidesReadsBackInTheEntrysOrder) {
    qv::test::serveDevScripture(service, [](const qv::test::RecordedRequest&) { return true; });
    auto card = shownCard();
    select("G25", "John 3:16", "loved");
    ASSERT_TRUE(settle(*card));
    ASSERT_EQ(card->body(), Body::entry);
    const StrongsEntry entry = card->wrapper()->view()->entry();
    ASSERT_EQ(entry.id, "G25");

    // A separate view, never shown, is used to step through the pages, so the card's page and
    // state are left alone.
    StrongsEntryView view;
    view.setEntry(entry);
    const int count = StrongsEntryView::pageCount(entry, &view);
    // With three pages or more the reading order is tested from column to column and from one page
    // to the next.
    ASSERT_GE(count, 3) << "several slides";
    QStringList read;
    int pieces = 0;
    int lastOrigin = -1;
    for (int p = 0; p < count; ++p) {
        view.setPage(p);
        const EntryCanvasModel model = view.canvasModel();
        ASSERT_EQ(model.page, p);
        // The left column is read to its end before the right one, the order in which a reader
        // takes them.
        for (const auto* column : {&model.left, &model.right})
            for (const pagination::StreamItem& item : *column) {
                // Section headings stand in the header too; the lines are
                // what is read.
                if (item.line.kind == pagination::EntryLine::Kind::Heading)
                    continue;
                // Pieces of one line share their origin, so a piece following another with the
                // same origin is joined to it. A negative origin is never joined. Headings are
                // passed over before this point and leave lastOrigin as it was, so a heading
                // between two pieces does not part them.
                if (item.origin >= 0 && item.origin == lastOrigin) {
                    read.last() += u' ' + item.line.text;
                    ++pieces;
                } else {
                    read << item.line.label + u'|' + item.line.text;
                }
                lastOrigin = item.origin;
            }
    }
    // Built from the unpaged stream with the same label and text format, so the two lists can
    // differ only by what paging did to the lines.
    QStringList expected;
    for (const pagination::StreamItem& item : strongsEntryStream(entry))
        if (item.line.kind != pagination::EntryLine::Kind::Heading)
            expected << item.line.label + u'|' + item.line.text;
    EXPECT_EQ(pieces, 0) << "no line of this entry is taller than a column";
    // Joining the lines makes order, gaps and repeats all count, and a plain std::string prints
    // readably when the comparison fails.
    EXPECT_EQ(read.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

} // namespace
