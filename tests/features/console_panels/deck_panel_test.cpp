/*
 * Tests the deck of collected verses, words and Strong's entries on two levels. The first test
 * calls deckRowModel directly with a deck item and a verses state, and compares the texts and the
 * preview mark it returns. The fixture tests show a real DeckPanel, change the deck or the preview
 * through the shared verses state, and read the rows back from the panel. Widgets catch up with
 * the state through the event loop, so processEvents often stands between a change and its check.
 * Colour fades and scrolling are stepped with time.advance.
 */
#include "panels_fixture.h"

#include "core/ui/flash_icon_action.h"
#include "core/ui/icon_tap_button.h"
#include "features/console_panels/deck_panel.h"
#include "features/console_panels/deck_row.h"
#include "features/console_panels/deck_row_model.h"
#include "features/verses/providers/last_passage_store.h"

#include <QScrollArea>
#include <QScrollBar>

namespace qv::console_panels {
namespace {

using test::verseRef;
using test::wordEntry;
using verses::VersesState;

// The Strong's cases share this entry, so they can differ only in their tag.
verses::StrongsEntry strongsEntry() {
    verses::StrongsEntry e;
    e.id = QStringLiteral("G26");
    e.lemma = QStringLiteral("agape");
    e.definition = QStringLiteral("love, goodwill");
    return e;
}

// The id matches strongsEntry(). Passing nullopt for both arguments gives a tag with neither
// passage nor word.
verses::SelectedStrongsTag tag(std::optional<QString> ref, std::optional<QString> english) {
    return {QStringLiteral("G26"), std::move(ref), std::move(english)};
}

TEST(DeckRowModelTest, RowsShowTheirItemAndMarkOnlyWhatIsInPreview) {
    VersesState single;
    single.previewVerse = verseRef(16);
    VersesState range;
    range.previewVerse = verseRef(16, 17);
    VersesState graceInPreview;
    graceInPreview.previewWord = wordEntry(QStringLiteral("Grace"));
    VersesState strongsInPreview;
    strongsInPreview.previewStrongs =
        std::make_shared<const verses::StagedStrongs>(verses::StagedStrongs{
            strongsEntry(), tag(QStringLiteral("John 3:16"), QStringLiteral("love"))});

    const verses::DeckVerse john316(verseRef(16));
    const verses::DeckVerse john316to17(verseRef(16, 17));
    // Names 16 as its last verse too, while the preview it is compared with names none; the two
    // must still match.
    const verses::DeckVerse sameVerseAsRange(verseRef(16, 16));
    // Lower case here but capitalised in graceInPreview, so the match can rest neither on the
    // exact spelling nor on both sides sharing one entry object.
    const verses::DeckWord grace(wordEntry(QStringLiteral("grace")));
    const verses::DeckStrongs tagged(strongsEntry(),
                                     tag(QStringLiteral("John 3:16"), QStringLiteral("love")), 0);
    // Same entry as the previewed one but without passage and word, which shows that an equal
    // entry is not enough for the mark.
    const verses::DeckStrongs untagged(strongsEntry(), tag(std::nullopt, std::nullopt), 0);
    // Holds references, so each item and state must be a named local that outlives the table; a
    // temporary written into a case would dangle.
    struct Case {
        const char* name;
        const verses::DeckItem& item;
        const VersesState& state;
        bool inPreview;
    };
    const std::vector<Case> cases{
        {"John 3:16 with John 3:16 previewed", john316, single, true},
        {"John 3:16-17 with John 3:16 previewed", john316to17, single, false},
        {"John 3:16-17 with John 3:16-17 previewed", john316to17, range, true},
        {"John 3:16 with John 3:16-17 previewed", john316, range, false},
        {"a last verse equal to the first counts as none", sameVerseAsRange, single, true},
        {"grace with Grace previewed", grace, graceInPreview, true},
        {"grace with a verse previewed", grace, single, false},
        {"the same entry, tag and word", tagged, strongsInPreview, true},
        {"the same entry with another tag", untagged, strongsInPreview, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(deckRowModel(c.item, c.state).inPreview, c.inPreview) << c.name;

    const DeckRowModel verse = deckRowModel(john316, single);
    EXPECT_EQ(verse.title, QStringLiteral("John 3:16 (KJV)"));
    ASSERT_TRUE(verse.copyRecord);
    EXPECT_EQ(
        verse.copyRecord->clipboardText,
        QStringLiteral("John 3:16 (KJV) \u2014 For God so loved the world, that he gave his "
                       "only begotten Son, that whosoever believeth in him should not perish, "
                       "but have everlasting life."));
    EXPECT_EQ(verse.copyRecord->reference, QStringLiteral("John 3:16 (KJV)"));
    // The record's verse text keeps its square brackets, while the clipboard text above has
    // "everlasting" without them.
    EXPECT_TRUE(verse.copyRecord->verseText.contains(QStringLiteral("[everlasting]")));

    const DeckRowModel word = deckRowModel(grace, single);
    EXPECT_EQ(word.title, QStringLiteral("grace"));
    EXPECT_TRUE(word.subtitle.startsWith(QStringLiteral("Definition 1.1 of grace")));
    // Without a copy record there is nothing to store as the copied verse, which fits the panel
    // test below where copying a word leaves that verse alone.
    EXPECT_FALSE(word.copyRecord);

    EXPECT_EQ(deckRowModel(tagged, single).title, QStringLiteral("G26 \u00B7 agape"));
    // Passage and word from the tag make the subtitle; the untagged item falls back to the
    // definition.
    EXPECT_EQ(deckRowModel(tagged, single).subtitle, QStringLiteral("John 3:16 \u00B7 love"));
    EXPECT_EQ(deckRowModel(untagged, single).subtitle, QStringLiteral("love, goodwill"));
    EXPECT_EQ(deckRowModel(untagged, single).copyText, QStringLiteral("G26 agape\nlove, goodwill"));
}

class DeckPanelTest : public test::PanelsFixture {
protected:
    DeckPanel* makePanel(QSize size = {420, 480}) { return place(new DeckPanel(container), size); }
    // Asks the panel afresh on each call, because rows can change with the deck. An empty deck has
    // no list, and then the result is empty too.
    QList<DeckRow*> rows(DeckPanel* panel) {
        return panel->list() ? panel->list()->rows() : QList<DeckRow*>();
    }
    // Needs a deck with items: list() is null for an empty one and is not checked here.
    QScrollBar* bar(DeckPanel* panel) { return panel->list()->scrollArea()->verticalScrollBar(); }
};

TEST_F(DeckPanelTest, AnEmptyDeckShowsThePlaceholderUntilAnItemComes) {
    DeckPanel* panel = makePanel();
    EXPECT_EQ(panel->list(), nullptr);
    EXPECT_TRUE(panel->placeholder()->isVisible());
    EXPECT_FALSE(panel->clearAction()->isEnabledAction());
    render(*panel, "deck-empty");

    verses().addRefToDeck(verseRef(16));
    QApplication::processEvents();
    ASSERT_NE(panel->list(), nullptr);
    EXPECT_TRUE(panel->list()->isVisible());
    EXPECT_TRUE(panel->clearAction()->isEnabledAction());
    ASSERT_EQ(rows(panel).size(), 1);
    EXPECT_EQ(rows(panel)[0]->numberText(), QStringLiteral("1"));

    // Kept across the clear so that the check below can prove the panel still uses this very
    // button; a new one would not carry on the flash.
    ui::FlashIconAction* clear = panel->clearAction();
    test::clickMiddle(clear);
    QApplication::processEvents();
    EXPECT_TRUE(versesState().deck.isEmpty());
    EXPECT_EQ(panel->list(), nullptr);
    // The same button flashes on while it turns disabled, then rests dimmed.
    ASSERT_EQ(panel->clearAction(), clear);
    EXPECT_FALSE(clear->isEnabledAction());
    EXPECT_EQ(clear->currentColor(), QColor::fromRgba(0xFF10B981));
    // At 350 ms the colour must not have reached its resting alpha yet. The next step brings the
    // total to 750 ms, when it rests at 77 of 255, about 30%.
    time.advance(350);
    EXPECT_NE(clear->currentColor().alpha(), 77);
    time.advance(400);
    EXPECT_EQ(clear->currentColor().alpha(), 77);
}

TEST_F(DeckPanelTest, OnlyThePreviewedRowOffersSendAndCopyAndEveryRowRemove) {
    DeckPanel* panel = makePanel();
    verses().addRefToDeck(verseRef(16));
    verses().addRefToDeck(verseRef(16, 17));
    verses().addWordToDeck(wordEntry(QStringLiteral("grace")));
    stage({.previewVerse = verseRef(16)});
    // Staged verse 16 matches the first row alone: the 16-17 range and the word must both stay
    // unmarked.
    const auto list = rows(panel);
    ASSERT_EQ(list.size(), 3);
    EXPECT_TRUE(list[0]->model().inPreview);
    EXPECT_TRUE(list[0]->sendToLiveButton()->isVisible());
    EXPECT_TRUE(list[0]->copyButton()->isVisible());
    for (DeckRow* row : list.mid(1)) {
        EXPECT_FALSE(row->sendToLiveButton()->isVisible());
        EXPECT_FALSE(row->copyButton()->isVisible());
    }
    for (DeckRow* row : list)
        EXPECT_TRUE(row->removeButton()->isVisible());
    // The mark's colours glide over 200 ms.
    EXPECT_EQ(list[0]->fillColor(), list[1]->fillColor());
    // One 16 ms frame more than the fade lasts, so the final colour has been set.
    time.advance(DeckRow::kColorMs + 16);
    EXPECT_NE(list[0]->fillColor(), list[1]->fillColor());
    render(*panel, "deck-rows");

    // Taking out the middle row moves the word from index 2 to 1. The local list still holds the
    // old row pointers, so the check calls rows() again.
    list[1]->removeButton()->tap();
    QApplication::processEvents();
    ASSERT_EQ(versesState().deck.size(), 2);
    EXPECT_EQ(rows(panel)[1]->titleText(), QStringLiteral("grace"));
}

TEST_F(DeckPanelTest, CopyingAVerseRecordsItAndCopyingAWordLeavesTheRecordAlone) {
    DeckPanel* panel = makePanel();
    verses().addRefToDeck(verseRef(16));
    verses().addWordToDeck(wordEntry(QStringLiteral("grace")));
    stage({.previewVerse = verseRef(16)});
    rows(panel)[0]->copyButton()->tap();
    ASSERT_EQ(clipboard->history.size(), 1);
    EXPECT_FALSE(clipboard->history[0].contains(QLatin1Char('[')));
    EXPECT_TRUE(clipboard->history[0].endsWith(QStringLiteral("have everlasting life.")));
    const auto copied = container.read(verses::copiedVerseProvider);
    ASSERT_TRUE(copied);
    // The stored record and the clipboard must carry the same text, brackets removed.
    EXPECT_EQ(copied->clipboardText, clipboard->history[0]);
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_EQ(toasts()[0]->spec().message, QStringLiteral("Copied to clipboard"));
    EXPECT_EQ(toasts()[0]->spec().durationMs, 2000);

    // Copy is offered on the previewed row, so the word has to be tapped into the preview first.
    rows(panel)[1]->tap();
    QApplication::processEvents();
    ASSERT_TRUE(rows(panel)[1]->model().inPreview);
    rows(panel)[1]->copyButton()->tap();
    ASSERT_EQ(clipboard->history.size(), 2);
    EXPECT_TRUE(clipboard->history[1].contains(QStringLiteral("grace")));
    EXPECT_EQ(container.read(verses::copiedVerseProvider)->clipboardText, copied->clipboardText);
}

TEST_F(DeckPanelTest, TapPreviewsAndDoubleTapPutsLive) {
    DeckPanel* panel = makePanel();
    auto word = wordEntry(QStringLiteral("grace"));
    verses().addWordToDeck(word);
    QApplication::processEvents();
    rows(panel)[0]->tap();
    // Read without processEvents: the tap must change the state at once, and the live word must
    // stay empty until the double tap.
    EXPECT_EQ(versesState().previewWord, word);
    EXPECT_FALSE(versesState().liveWord);
    rows(panel)[0]->doubleTap();
    EXPECT_EQ(versesState().liveWord, word);
}

TEST_F(DeckPanelTest, TheListScrollsToTheEndOnlyWhenItGrows) {
    // Twelve rows overflow the 300 px panel. The maximum() check confirms it, as a value of 0
    // would prove nothing in a list that cannot scroll.
    for (int i = 1; i <= 12; ++i)
        verses().addRefToDeck(verseRef(i));
    DeckPanel* panel = makePanel({420, 300});
    QApplication::processEvents();
    EXPECT_EQ(bar(panel)->value(), 0) << "a long deck does not scroll when first shown";
    EXPECT_GT(bar(panel)->maximum(), 0);

    verses().addRefToDeck(verseRef(13));
    // The second pass gives work queued during the first a turn before the glide is checked.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(panel->list()->isGliding());
    // The glide's frames come every 16 ms.
    time.advance(DeckList::kScrollMs + 16);
    QApplication::processEvents();
    EXPECT_EQ(bar(panel)->value(), bar(panel)->maximum());

    // Back to the top first: at the end of the list, an unwanted scroll to the end would not show.
    bar(panel)->setValue(0);
    verses().removeFromDeck(3);
    QApplication::processEvents();
    QApplication::processEvents();
    // Lets a full glide time pass, so a scroll started by mistake would have moved the bar by now.
    time.advance(DeckList::kScrollMs + 16);
    EXPECT_FALSE(panel->list()->isGliding());
    EXPECT_EQ(bar(panel)->value(), 0) << "removing never scrolls";
}

} // namespace
} // namespace qv::console_panels
