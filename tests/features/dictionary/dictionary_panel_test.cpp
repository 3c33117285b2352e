/*
 * Drives the dictionary panel as an operator would and checks its source list, cards and field,
 * and the word it stages in Preview and Live. Tests about display write lookup results straight
 * into the search state with script(), while tests about lookups type a word and let fake services
 * answer over the event loop. Both ways end in the same search state, from which the status marks
 * and cards are drawn. Taps and paging on a card go on to the verses controller, whose state the
 * tests read back. Mouse and key events are sent directly to the widgets, and settle() lets their
 * effects arrive.
 */
#include "core/ui/column_split_grip.h"
#include "core/ui/quorvantis_input.h"
#include "features/dictionary/dictionary_cards_column.h"
#include "features/dictionary/dictionary_panel.h"
#include "features/dictionary/dictionary_search.h"
#include "features/dictionary/dictionary_search_column.h"
#include "features/dictionary/dictionary_source_look.h"
#include "features/dictionary/dictionary_split.h"
#include "features/dictionary/dictionary_word_card.h"
#include "features/dictionary/public_dictionary_client.h"
#include "features/presenter/active_search.h"
#include "features/transcription_panels/panel_fixture.h"
#include "features/verses/verses_controller.h"
#include "features/verses/widgets/verse_action_buttons.h"
#include "features/verses/widgets/word_entry_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace qv::dictionary {
namespace {

using Kind = StatusMark::Kind;

// A word of many definitions, so the compact view pages it.
// Three slides' worth of definitions.
verses::WordEntry longEntry(const QString& word, DictionarySource source) {
    // The 45 definitions sit in a single meaning, so the page breaks fall inside one list. The
    // source is set to the display label after parsing, and the tests later read that label back
    // from the previewed and live word.
    Json definitions = Json::array();
    for (int i = 1; i <= 45; ++i)
        definitions.push_back({{"definition", toStd(QStringLiteral("sense %1").arg(i))}});
    verses::WordEntry e = verses::WordEntry::fromJson(
        {{"word", toStd(word)},
         {"meanings", Json::array({{{"partOfSpeech", "noun"}, {"definitions", definitions}}})}});
    e.source = dictionarySourceLabel(source);
    return e;
}

// The definition carries HTML tags on purpose: a label that interpreted them would lose the tags
// from the text, and the lookup test searches the drawn text for them.
Json serviceEntry(const std::string& word) {
    return {
        {"entry",
         {{"word", word},
          {"meanings",
           Json::array({{{"partOfSpeech", "noun"},
                         {"definitions", Json::array({{{"definition", "<b>favour</b>"}}})}}})}}}};
}

// A service answer of 45 definitions: several pages on a card and a slide.
Json longServiceEntry(const std::string& word) {
    Json definitions = Json::array();
    for (int i = 1; i <= 45; ++i)
        definitions.push_back({{"definition", "sense " + std::to_string(i) + " of " + word}});
    return {
        {"entry",
         {{"word", word},
          {"meanings", Json::array({{{"partOfSpeech", "verb"}, {"definitions", definitions}}})}}}};
}

class DictionaryPanelTest : public qv::test::PanelFixture {
protected:
    DictionaryPanelTest() {
        container.overrideWith(publicDictionaryClientProvider, webOverride);
        // The same handler serves the three service sources and echoes the requested word, so a
        // card can be matched to the lookup that filled it.
        for (const char* path : {"/api/v1/define-mw", "/api/v1/define", "/api/v1/define-webster"})
            service.on("POST", path, [](const qv::test::RecordedRequest& r) {
                return qv::test::FakeResponse::json(
                    serviceEntry(r.json()["word"].get<std::string>()));
            });
        // The public dictionary has no answer for whatever word is asked, so in a real lookup that
        // source ends in error while the other three load.
        web.on("GET", "/api/v2/entries/en/*", qv::test::FakeResponse::status(404));
    }
    // The panel goes before the base fixture's window and container, both of which it was built
    // with. After a test has deleted it the pointer is null, and deleting null does nothing.
    ~DictionaryPanelTest() override { delete panel; }

    void open(int width = 1000) {
        // Built here and not in the constructor, so a test can first prepare the sign-in or search
        // state that the panel finds when it starts.
        panel = new DictionaryPanel(container, &window);
        window.resize(width, 600);
        panel->setGeometry(0, 0, width, 600);
        window.show();
        settle();
    }
    DictionarySearch& search() { return container.notifier(dictionarySearchProvider); }
    void script(std::map<DictionarySource, DictionaryLookupState> results,
                const QString& query = QStringLiteral("grace")) {
        // Replaces the whole search state, so results from an earlier call do not linger. No
        // lookup is started and no request is sent.
        search().setState({query, std::move(results)});
        settle();
    }
    QLineEdit* field() { return static_cast<QLineEdit*>(panel->field()); }
    DictionaryCardsColumn* cards() { return panel->cardsColumn(); }
    // Row 0 sums up the sources and the rows after it stand for one source apiece: row 2 is the AI
    // source and row 3 the public dictionary.
    StatusMark* mark(size_t row) { return panel->searchColumn()->rows()[row]->mark(); }
    // Asks about visibility relative to the panel, so the answer does not depend on whether the
    // window itself is on screen.
    bool shown(QWidget* w) { return w->isVisibleTo(panel); }
    int saves() { return container.read(qv::displaySettingsWriterProvider).scheduled; }
    const verses::VersesState& vs() { return container.read(verses::versesControllerProvider); }
    void drag(QWidget* grip, double dx) {
        // The local point is the same in all the events and dx is added to the global position
        // alone, as when the grip stays under the pointer while it moves.
        const QPointF local(4, 10);
        const QPointF global = grip->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(grip, &press);
        // A zero distance sends no move event at all, which makes it a plain press and release.
        if (dx != 0) {
            QMouseEvent move(QEvent::MouseMove, local, global + QPointF(dx, 0), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(grip, &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, local, global + QPointF(dx, 0),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grip, &release);
        settle();
    }
    void type(const QString& text) {
        for (QChar c : text) {
            // The key code is 0 and the character travels as the event's text, which is what a
            // line edit inserts. The event goes straight to the field, so typing works without
            // focus.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field(), &press);
        }
    }
    // The pager's next button of a card's word view.
    static void nextPage(verses::WordEntryView* view) {
        // The area is asked for on each call, since the pager can shift when the page changes. The
        // press and release land in the middle of the next button.
        const QPointF at = view->pagerArea().next.center();
        QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &release);
    }
    static void click(QWidget* w) {
        // Centred across the width but just 4 px below the top edge.
        const QPointF at(w->width() / 2.0, 4);
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
    // The console's Ctrl+F on this tab: the registered entry's action.
    void searchShortcut() {
        const auto& searches = container.read(presenter::activeSearchFocusProvider);
        auto it = searches.find(presenter::BottomTab::dictionary);
        // A failed assertion here leaves this helper only; the calling test goes on.
        ASSERT_NE(it, searches.end());
        ASSERT_EQ(it->second.focusNode, panel->field());
        ASSERT_TRUE(presenter::canTakeFocus(it->second.focusNode));
        it->second.onFocus();
        settle();
    }

    qv::test::FakeService web;
    state::Provider<std::shared_ptr<PublicDictionaryClient>> webOverride{
        "testWeb",
        [this](state::Ref&) { return std::make_shared<PublicDictionaryClient>(web.baseUrl()); }};
    DictionaryPanel* panel = nullptr;
};

TEST_F(DictionaryPanelTest, AStoredSplitOf09LaysOutAtHalfAndTheGripStoresOnceWithinRange) {
    Json user = qv::test::userJson("8");
    user["display_settings"]["dictionary"] = {{"split", 0.9}};
    // Signed in before open(), so the first layout already reads the stored split.
    auth().setState(AuthState::signedIn(User::fromJson(user)));
    // 1008 px less the 8 px grip leaves 1000 to share, so a split reads directly as pixels: 0.5 is
    // 500 and 0.18 is 180. The stored 0.9 is held to the upper limit of 0.5.
    open(1008);
    EXPECT_EQ(panel->searchColumn()->width(), 500) << "0.5 of the 1000 px beside the grip";
    EXPECT_EQ(panel->grip()->x(), 500);
    EXPECT_EQ(panel->cardsColumn()->width(), 500);

    const int before = saves();
    drag(panel->grip(), 0);
    EXPECT_EQ(saves(), before) << "released without moving: nothing saved";

    // Both drags overshoot on purpose. From 500 a move of +900 would end at 1400 px and is held at
    // 0.5, the value already in force, so it schedules no save. The move of -900 would end below
    // zero and is held at 0.18.
    drag(panel->grip(), 900);
    EXPECT_DOUBLE_EQ(container.read(dictionarySplitProvider), 0.5);
    drag(panel->grip(), -900);
    EXPECT_DOUBLE_EQ(container.read(dictionarySplitProvider), 0.18);
    EXPECT_EQ(saves(), before + 1) << "0.5 was already stored; 0.18 saved once";
    EXPECT_EQ(panel->searchColumn()->width(), 180);
    // The split followed during a drag is dropped on release, and the stored value takes over
    // again.
    EXPECT_FALSE(panel->liveSplit());
}

TEST(DictionaryPanelWidth, SearchColumnBounds) {
    // The grip's 8 px come off first: 1000 at 0.3 is 300, within both bounds.
    EXPECT_DOUBLE_EQ(DictionaryPanel::searchWidth(1008, 0.3), 300);
    // 400 px at 0.5 gives 200 to the search column and leaves the cards exactly their 200.
    EXPECT_DOUBLE_EQ(DictionaryPanel::searchWidth(408, 0.5), 200) << "cards keep 200";
    // 500 px at 0.18 would be 90, so the lower bound of 120 applies.
    EXPECT_DOUBLE_EQ(DictionaryPanel::searchWidth(508, 0.18), 120) << "search keeps 120";
    // 192 px cannot hold both minimums: keeping 200 for the cards would leave the search column
    // -8. The search minimum wins and the result is 120.
    EXPECT_DOUBLE_EQ(DictionaryPanel::searchWidth(200, 0.3), 120) << "crossed bounds";
}

TEST_F(DictionaryPanelTest, StatusesFollowEachSourceAndTheFilterOnlyChoosesCards) {
    open();
    EXPECT_TRUE(shown(cards()->placeholder()));
    EXPECT_EQ(cards()->placeholder()->text(), DictionaryCardsColumn::kEmptyText);
    for (size_t row = 0; row < 5; ++row)
        EXPECT_EQ(mark(row)->kind(), Kind::idle);
    EXPECT_TRUE(panel->searchColumn()->rows()[0]->selected());

    // Three failed and one still loading.
    const auto failed = DictionaryLookupState::error(kNetworkError);
    script({{DictionarySource::merriamWebster, failed},
            {DictionarySource::aiSearch, DictionaryLookupState::error(kNoResult)},
            {DictionarySource::dictionary, DictionaryLookupState::loading()},
            {DictionarySource::webster1828, failed}});
    // One source still loading is enough to keep the summary row loading, although the other three
    // have failed.
    EXPECT_EQ(mark(0)->kind(), Kind::loading);
    EXPECT_EQ(mark(1)->kind(), Kind::error);
    EXPECT_EQ(mark(3)->kind(), Kind::loading);
    EXPECT_FALSE(shown(cards()->placeholder()));
    EXPECT_TRUE(shown(cards()->skeleton(DictionarySource::dictionary)));
    EXPECT_FALSE(shown(cards()->skeleton(DictionarySource::merriamWebster)));
    // The message for no results has to wait while a source may still answer.
    EXPECT_FALSE(shown(cards()->noResults()));

    // All four failed.
    script({{DictionarySource::merriamWebster, failed},
            {DictionarySource::aiSearch, failed},
            {DictionarySource::dictionary, failed},
            {DictionarySource::webster1828, failed}});
    for (size_t row = 1; row < 5; ++row)
        EXPECT_EQ(mark(row)->kind(), Kind::error);
    // With nothing loaded and nothing pending the summary row goes back to idle; the error marks
    // stay on the source rows.
    EXPECT_EQ(mark(0)->kind(), Kind::idle) << "a transparent dot";
    EXPECT_TRUE(shown(cards()->noResults()));
    EXPECT_EQ(cards()->noResults()->text(), DictionaryCardsColumn::kNoResultsText);
    for (DictionarySource source : kDictionarySources) {
        EXPECT_FALSE(shown(cards()->card(source)));
        EXPECT_FALSE(shown(cards()->skeleton(source)));
    }

    // Two loaded: the count; the filter on one source shows only its card.
    const auto loaded =
        DictionaryLookupState::loaded(longEntry("grace", DictionarySource::aiSearch));
    const auto fromWeb =
        DictionaryLookupState::loaded(longEntry("grace", DictionarySource::dictionary));
    script({{DictionarySource::merriamWebster, failed},
            {DictionarySource::aiSearch, loaded},
            {DictionarySource::dictionary, fromWeb},
            {DictionarySource::webster1828, DictionaryLookupState::loading()}});
    // Two sources have loaded, yet the pending one still takes precedence over the count. The
    // count of 2 appears once that last source has ended, here by failing.
    EXPECT_EQ(mark(0)->kind(), Kind::loading);
    script({{DictionarySource::merriamWebster, failed},
            {DictionarySource::aiSearch, loaded},
            {DictionarySource::dictionary, fromWeb},
            {DictionarySource::webster1828, failed}});
    EXPECT_EQ(mark(0)->kind(), Kind::count);
    EXPECT_EQ(mark(0)->count(), 2);
    EXPECT_EQ(mark(2)->kind(), Kind::loaded);
    EXPECT_TRUE(shown(cards()->card(DictionarySource::aiSearch)));
    EXPECT_TRUE(shown(cards()->card(DictionarySource::dictionary)));

    // Row 3 belongs to the public dictionary, so its card stays and the AI card is hidden. The
    // results themselves are untouched, which is why the marks and the count do not change.
    click(panel->searchColumn()->rows()[3]);
    settle();
    EXPECT_EQ(container.read(dictionarySourceFilterProvider), DictionarySource::dictionary);
    EXPECT_TRUE(panel->searchColumn()->rows()[3]->selected());
    EXPECT_FALSE(panel->searchColumn()->rows()[0]->selected());
    EXPECT_FALSE(shown(cards()->card(DictionarySource::aiSearch)));
    EXPECT_TRUE(shown(cards()->card(DictionarySource::dictionary)));
    EXPECT_EQ(mark(2)->kind(), Kind::loaded) << "the list keeps every status";
    EXPECT_EQ(mark(0)->count(), 2);

    click(panel->searchColumn()->rows()[0]);
    settle();
    // The summary row clears the filter to an empty optional, and the hidden card comes back
    // without a new lookup.
    EXPECT_FALSE(container.read(dictionarySourceFilterProvider));
    EXPECT_TRUE(shown(cards()->card(DictionarySource::aiSearch)));
}

TEST_F(DictionaryPanelTest, TheArrowLooksTheWordUpInEverySourceAndShowsItsCards) {
    open();
    field()->setFocus();
    type(QStringLiteral("Grace"));
    settle();
    // The pattern covers the three service paths that the constructor sets up.
    EXPECT_EQ(service.requests("POST", "/api/v1/define*").size(), 0)
        << "typing alone starts nothing";
    click(panel->searchColumn()->lookupButton());
    // The query is in lower case although "Grace" was typed, and it is set at the click, before a
    // reply has come.
    EXPECT_EQ(container.read(dictionarySearchProvider).query, "grace");
    // The four sources end in their own time, so the wait covers the three cards and the error
    // mark of the fourth. Checking the count earlier could catch a lookup halfway.
    ASSERT_TRUE(qv::test::waitUntil([&] {
        settle();
        return shown(cards()->card(DictionarySource::webster1828)) &&
               shown(cards()->card(DictionarySource::merriamWebster)) &&
               shown(cards()->card(DictionarySource::aiSearch)) && mark(3)->kind() == Kind::error;
    }));
    EXPECT_EQ(mark(0)->count(), 3);
    EXPECT_FALSE(shown(cards()->card(DictionarySource::dictionary))) << "404: an amber dot only";
    EXPECT_FALSE(shown(cards()->noResults()));
    // Outside text is drawn as it stands.
    bool literal = false;
    // Reads the texts that the card lays out for a width of 400, so the check is on what is drawn
    // and not on the stored entry.
    for (const auto& t :
         cards()->card(DictionarySource::aiSearch)->view()->compactLayout(400).texts)
        literal = literal || t.text.contains("<b>favour</b>");
    EXPECT_TRUE(literal);
}

TEST_F(DictionaryPanelTest,
       TapPreviewsDoubleTapPresentsTheShownPageAndThePreviewedCardPagesThePreview) {
    open();
    const auto entry = longEntry("grace", DictionarySource::aiSearch);
    // Three pages are needed because the other card is paged forward twice below, to index 2.
    ASSERT_GE(verses::WordEntryView::pageCount(entry), 3);
    // The card counts the pages the screens draw.
    EXPECT_EQ(verses::WordEntryView::pageCount(entry),
              verses::WordEntryView::canvasPageCount(entry, QApplication::font()));
    script({{DictionarySource::aiSearch, DictionaryLookupState::loaded(entry)},
            {DictionarySource::dictionary,
             DictionaryLookupState::loaded(longEntry("grace", DictionarySource::dictionary))}});
    WordCard* ai = cards()->card(DictionarySource::aiSearch);
    WordCard* other = cards()->card(DictionarySource::dictionary);
    ASSERT_TRUE(shown(ai));
    // The action buttons may not exist yet or may be hidden; both are fine before the card is in
    // Preview.
    EXPECT_FALSE(ai->actions() && shown(ai->actions()));

    ai->handleTap();
    // Stops 50 ms short of the double-click interval; the 70 ms that follow end 20 ms past it,
    // when the tap is settled as a single one.
    settle(QApplication::doubleClickInterval() - 50);
    EXPECT_FALSE(vs().previewWord) << "a single tap waits for a possible second";
    settle(70);
    ASSERT_TRUE(vs().previewWord);
    EXPECT_EQ(vs().previewWord->source, "AI Dictionary");
    EXPECT_EQ(vs().previewWordPage, 0);
    EXPECT_TRUE(ai->inPreview());
    // Both cards hold the word "grace", so the word alone cannot decide which is in Preview; the
    // source has to match as well.
    EXPECT_FALSE(other->inPreview());
    ASSERT_TRUE(ai->actions());
    EXPECT_TRUE(shown(ai->actions()));
    EXPECT_TRUE(ai->actions()->findChild<verses::PresentButton*>());
    EXPECT_TRUE(ai->actions()->findChild<verses::DeckButton*>());
    auto* copy = ai->actions()->findChild<verses::CopyButton*>();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->clipboardText(), entry.asPlainText());

    // Paging the previewed card pages the preview; the other card pages itself.
    ASSERT_TRUE(ai->view()->hasPageCallback());
    nextPage(ai->view());
    settle();
    EXPECT_EQ(vs().previewWordPage, 1);
    EXPECT_EQ(ai->page(), 1);
    EXPECT_EQ(ai->view()->requestedPage(), 1);
    // This card is not in Preview, so its two clicks change its local page, from 0 to 2, and leave
    // the staged word alone.
    nextPage(other->view());
    nextPage(other->view());
    settle();
    EXPECT_EQ(other->localPage(), 2);
    EXPECT_EQ(other->view()->requestedPage(), 2);
    EXPECT_EQ(vs().previewWordPage, 1) << "the preview stays";

    // Double tap on the second page presents that page.
    EXPECT_FALSE(vs().liveWord);
    // With no settle() between them the two taps fall within the double-click interval. The card
    // stands on index 1 at this point, and that page goes live, not the first.
    ai->handleTap();
    ai->handleTap();
    settle();
    ASSERT_TRUE(vs().liveWord);
    EXPECT_EQ(vs().liveWord->source, "AI Dictionary");
    EXPECT_EQ(vs().liveWordPage, 1);
    EXPECT_EQ(vs().previewWordPage, 1);
    // The card's page count is the one the go-live pager and keys use.
    EXPECT_EQ(ai->view()->currentPageCount(),
              verses::WordEntryView::canvasPageCount(*vs().liveWord, QApplication::font()));
}

TEST_F(DictionaryPanelTest, TheSearchShortcutEmptiesFieldAndCardsHidesTheHintAndFocuses) {
    // The results are in the state before the panel exists, as when the operator returns to the
    // tab. The panel then fills its field from the query it finds.
    script({{DictionarySource::aiSearch,
             DictionaryLookupState::loaded(longEntry("grace", DictionarySource::aiSearch))}});
    open();
    EXPECT_EQ(field()->text(), "grace") << "a restored query fills the empty field";
    EXPECT_TRUE(panel->queryRestored());
    EXPECT_EQ(field()->placeholderText(), DictionarySearchColumn::kHint);

    searchShortcut();
    EXPECT_TRUE(field()->text().isEmpty());
    // The shortcut empties the search state along with the field; otherwise the old cards would
    // stay beside an empty field.
    EXPECT_TRUE(container.read(dictionarySearchProvider).isEmpty());
    EXPECT_TRUE(shown(cards()->placeholder()));
    EXPECT_TRUE(panel->hintHidden());
    EXPECT_TRUE(field()->placeholderText().isEmpty());
    EXPECT_TRUE(field()->hasFocus());

    // The hint returns on a non-empty edit, or on leaving the field.
    type(QStringLiteral("g"));
    // The hint text is set again at the first character, though the line edit does not draw it
    // until the field is empty.
    EXPECT_FALSE(panel->hintHidden());
    EXPECT_EQ(field()->placeholderText(), DictionarySearchColumn::kHint);
    // Hides the hint a second time to try the other way back: losing focus while the field is
    // still empty.
    searchShortcut();
    EXPECT_TRUE(panel->hintHidden());
    field()->clearFocus();
    settle();
    EXPECT_FALSE(panel->hintHidden());

    // A word looked up elsewhere later (a spoken define) shows in the field.
    search().startLookup(QStringLiteral("mercy"));
    settle();
    EXPECT_EQ(field()->text(), "mercy") << "the field names the word the cards show";

    // The pointer is set to null as the panel is deleted, or the fixture's destructor would delete
    // it a second time.
    delete std::exchange(panel, nullptr);
    EXPECT_FALSE(container.read(presenter::activeSearchFocusProvider)
                     .count(presenter::BottomTab::dictionary))
        << "removed with the panel";
}

TEST_F(DictionaryPanelTest, EveryWordLookedUpElsewhereShowsInTheField) {
    open();
    // The search state was empty when the panel opened, so there was no query to restore.
    EXPECT_FALSE(panel->queryRestored());
    search().startLookup(QStringLiteral("Abide in me"));
    settle();
    // A lookup takes the first word of a phrase in lower case, so "Abide in me" becomes "abide",
    // and the field shows that form.
    EXPECT_EQ(field()->text(), "abide");
    search().startLookup(QStringLiteral("vine"));
    settle();
    EXPECT_EQ(field()->text(), "vine") << "a second word replaces the first";
    // An emptied field must still follow the next lookup, even though its text no longer matches
    // the previous query.
    field()->clear();
    search().startLookup(QStringLiteral("branch"));
    settle();
    EXPECT_EQ(field()->text(), "branch");

    // The field's own lookup keeps what the operator typed.
    field()->clear();
    type(QStringLiteral("Fruit of the Spirit"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field(), &enter);
    settle();
    // The query is cut down to "fruit" while the field keeps the full phrase. Copying the query
    // back after the field's own lookup would overwrite what was typed.
    EXPECT_EQ(container.read(dictionarySearchProvider).query, "fruit");
    EXPECT_EQ(field()->text(), "Fruit of the Spirit");
}

// Typed again, a word starts at its first page, as the word said again does,
// however the operator submits it: Enter, the arrow button, or after another
// word. Card, Preview and Live stayed on the page they were left on (a word
// that has results is not fetched again, and its card showed the preview's
// page).
TEST_F(DictionaryPanelTest, AWordTypedAgainStartsAtItsFirstPageOnTheCardsInPreviewAndLive) {
    // Replaces the constructor's answers of one definition with answers of 45, since a word of one
    // page has no later page to return from.
    for (const char* path : {"/api/v1/define-mw", "/api/v1/define", "/api/v1/define-webster"})
        service.on("POST", path, [](const qv::test::RecordedRequest& r) {
            return qv::test::FakeResponse::json(
                longServiceEntry(r.json()["word"].get<std::string>()));
        });
    open();
    field()->setFocus();
    WordCard* mw = cards()->card(DictionarySource::merriamWebster);
    WordCard* webster = cards()->card(DictionarySource::webster1828);
    auto submit = [&](const QString& word, bool arrow) {
        // Selecting the old text makes the first typed character replace it; without this the new
        // word would be added to the previous one.
        field()->selectAll();
        type(word);
        if (arrow) {
            click(panel->searchColumn()->lookupButton());
        } else {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(field(), &enter);
        }
        settle();
    };
    auto cardsOf = [&](const QString& word) {
        return qv::test::waitUntil([&] {
            // Compares the word as well as visibility, because a card still showing the previous
            // word would otherwise end the wait too early. Both cards have to arrive, as their
            // replies come separately.
            settle();
            return shown(mw) && mw->entry()->word == word && shown(webster) &&
                   webster->entry()->word == word;
        });
    };
    submit(QStringLiteral("set"), false);
    ASSERT_TRUE(cardsOf(QStringLiteral("set")));
    const int pages = verses::WordEntryView::pageCount(*mw->entry());
    ASSERT_GE(pages, 3);
    // Equal page counts let the loop below use one last index for both cards.
    ASSERT_EQ(verses::WordEntryView::pageCount(*webster->entry()), pages);
    // Live by a double tap.
    mw->handleTap();
    mw->handleTap();
    settle();
    ASSERT_TRUE(vs().liveWord && vs().previewWord);
    // Kept as a pointer so that later checks can tell the same entry from a new one with equal
    // text.
    const verses::WordEntryPtr set = vs().liveWord;
    auto& staging = container.notifier(verses::versesControllerProvider);

    struct Road {
        const char* name;
        const char* wordBefore;
        bool arrow;
    };
    // A null word means that "set" is submitted again straight away; the third case looks up "dog"
    // in between, so the cards change and come back.
    for (const Road& road : {Road{"Enter", nullptr, false}, Road{"the arrow button", nullptr, true},
                             Road{"another word first", "dog", false}}) {
        SCOPED_TRACE(road.name);
        // On the last page: live and preview as the go-live pager moves
        // them, the other card by its own pager.
        staging.setLiveWordPage(pages - 1);
        staging.setPreviewWordPage(pages - 1);
        // The card starts from index 0, both at first and after a pass that ended well, so pages -
        // 1 clicks reach the last page.
        for (int i = 0; i < pages - 1; ++i)
            nextPage(webster->view());
        settle();
        // Both cards must really be on the last page, or the zeros expected below would prove
        // nothing.
        ASSERT_EQ(mw->page(), pages - 1);
        ASSERT_EQ(webster->page(), pages - 1);
        if (road.wordBefore) {
            submit(QString::fromLatin1(road.wordBefore), false);
            ASSERT_TRUE(cardsOf(QString::fromLatin1(road.wordBefore)));
        }
        submit(QStringLiteral("set"), road.arrow);
        ASSERT_TRUE(cardsOf(QStringLiteral("set")));
        // Four places must agree on the first page: Preview, Live, the previewed card and the card
        // with its own pager. The cards are checked by page() and by the page their view was asked
        // for, since one could change without the other.
        EXPECT_EQ(vs().previewWordPage, 0);
        EXPECT_EQ(vs().liveWordPage, 0);
        EXPECT_EQ(mw->page(), 0);
        EXPECT_EQ(mw->view()->requestedPage(), 0);
        EXPECT_EQ(webster->page(), 0);
        EXPECT_EQ(webster->view()->requestedPage(), 0);
        EXPECT_EQ(vs().liveWord, set) << "the word live stays, at its first page";
        EXPECT_EQ(vs().previewWord, set);
    }

    // Another word typed leaves the staged word's pages alone.
    staging.setLiveWordPage(2);
    submit(QStringLiteral("dog"), false);
    ASSERT_TRUE(cardsOf(QStringLiteral("dog")));
    EXPECT_EQ(vs().liveWordPage, 2);
}

TEST_F(DictionaryPanelTest, DrawsTheSourceListAndTheCards) {
    // The console's dark bottom area behind the tab.
    QPalette dark = window.palette();
    dark.setColor(QPalette::Window, QColor::fromRgba(0xFF1E293B));
    window.setPalette(dark);
    window.setAutoFillBackground(true);
    open(1100);
    const auto ai = longEntry("grace", DictionarySource::aiSearch);
    // Mixes the three states of a source, so the picture holds a skeleton, two cards and an error
    // mark at once.
    script({{DictionarySource::merriamWebster, DictionaryLookupState::loading()},
            {DictionarySource::aiSearch, DictionaryLookupState::loaded(ai)},
            {DictionarySource::dictionary, DictionaryLookupState::error(kNoResult)},
            {DictionarySource::webster1828,
             DictionaryLookupState::loaded(longEntry("grace", DictionarySource::webster1828))}});
    // Stages the card's own entry, so that card is drawn in its previewed look, with its action
    // buttons.
    container.notifier(verses::versesControllerProvider)
        .sendWordToPreview(cards()->card(DictionarySource::aiSearch)->entry(), 0);
    settle(400);
    const QImage shot = panel->grab().toImage();
    // The picture is saved when this variable names a path, for looking at by hand; the test's
    // result does not depend on it.
    if (const QByteArray path = qgetenv("QV_DICTIONARY_SHOT"); !path.isEmpty())
        shot.save(QString::fromLocal8Bit(path));
    // Both columns draw something of their own, not only their background.
    for (QWidget* column :
         {static_cast<QWidget*>(panel->searchColumn()), static_cast<QWidget*>(cards())}) {
        const QImage part = column->grab().toImage();
        // Samples each third pixel in both directions and collects the distinct colours. A column
        // that drew just its background would give one or two, so more than four means that text
        // or marks were drawn.
        QSet<QRgb> colours;
        for (int y = 0; y < part.height(); y += 3)
            for (int x = 0; x < part.width(); x += 3)
                colours.insert(part.pixel(x, y));
        EXPECT_GT(colours.size(), 4) << column->objectName().toStdString();
    }
    WordCard* card = cards()->card(DictionarySource::aiSearch);
    EXPECT_TRUE(card->inPreview());
    // A word view squeezed to almost no height would still pass the colour check, so its height is
    // checked separately.
    EXPECT_GT(card->view()->height(), 100) << "the compact word view has its height";
}

} // namespace
} // namespace qv::dictionary
