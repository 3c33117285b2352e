/*
 * Drives the passage search column through key events and reads the outcome from the shared verses
 * state and the column's own widgets. The fixture supplies the container, the window, scripted
 * phrase answers and failures, delays and request counters. A test sets these up first, then
 * types, then lets time pass with settle or waitFor before it checks. Typed text takes one of two
 * paths, a reference to a chapter and its preview or other words to a phrase search, and Enter
 * carries the result on to live. Other tests run the opposite way, from a detection or preview
 * back to the field's text and placeholder.
 */
#include "core/ui/quorvantis_input.h"
#include "features/references/bible_book_maps.h"
#include "features/verse_context/context_fixture.h"
#include "features/verse_context/context_search_column.h"
#include "features/verse_context/context_search_input.h"
#include "features/verses/providers/passage_search_provider.h"

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace qv::verse_context {
namespace {

class ContextSearchTest : public test::ContextFixture {
protected:
    // The window is shown and settled before a test body runs, because a label in an unshown
    // window never counts as visible and the check for the error text relies on that.
    ContextSearchTest() {
        column = new ContextSearchColumn(
            container, [] {}, [this] { ++activations; }, &window);
        column->resize(320, 500);
        window.show();
        settle();
    }
    QLineEdit* field() { return static_cast<QLineEdit*>(column->input()->field()); }
    // Typing as the operator does: each character through the key events.
    void type(const QString& text) {
        // The key code is 0 since a line edit inserts the text an event carries, so only the
        // character matters here.
        for (QChar c : text)
            key(field(), 0, Qt::NoModifier, QString(c));
    }
    void enter() { key(field(), Qt::Key_Return); }
    // A wait that times out fails the test but returns only from this helper, so the test body
    // runs on and its later checks may fail as well.
    void waitFor(const std::function<bool()>& done) {
        ASSERT_TRUE(test::waitUntil([&] {
            settle();
            return done();
        }));
    }
    // Verse 0 stands for no preview, so a test can compare plain numbers without first looking
    // into the optional.
    int preview() { return vs().previewVerse ? vs().previewVerse->verse : 0; }
    // A single verse has no verseEnd and ends where it starts: verse 7 gives 7, the range 16-18
    // gives 18.
    int previewEnd() {
        return vs().previewVerse ? vs().previewVerse->verseEnd.value_or(preview()) : 0;
    }
    int live() { return vs().liveVerse ? vs().liveVerse->verse : 0; }
    int liveEnd() { return vs().liveVerse ? vs().liveVerse->verseEnd.value_or(live()) : 0; }

    ContextSearchColumn* column;
    int activations = 0;
};

// No settle stands between the typing and the checks, so the preview must be there as soon as the
// last key has been handled.
TEST_F(ContextSearchTest, AReferenceInTheLoadedChapterPreviewsAtOnce) {
    load("John", 3);
    type("John 3:16");
    EXPECT_EQ(preview(), 16);
    EXPECT_EQ(vs().selectedVerse, 16);
}

TEST_F(ContextSearchTest, AnotherChapterLoadsAfterTheSlotAndAStaleLoadPreviewsNothing) {
    load("John", 1);
    const int loads = chapterLoads;
    type("John 4:5");
    // 100 ms stays short of the 120 ms slot; the further 30 ms below bring it to 130 and past it.
    settle(100);
    EXPECT_EQ(chapterLoads, loads) << "not before 120 ms";
    settle(30);
    waitFor([&] { return preview() == 5 && vs().loadedChapter == 4; });

    // A slow load of John 6, overtaken by a typed reference in the loaded chapter.
    chapterDelayMs = 300;
    field()->clear();
    type("John 6:2");
    // By 130 ms the load of John 6 has started, and its 300 ms delay keeps it under way while John
    // 4:9 is typed.
    settle(130);
    field()->clear();
    type("John 4:9");
    EXPECT_EQ(preview(), 9);
    // The late chapter does become the loaded one. Only its preview is dropped, because a newer
    // reference has been typed since.
    waitFor([&] { return vs().loadedChapter == 6; });
    settle();
    EXPECT_EQ(preview(), 9) << "the earlier load finished last and previews nothing";
}

TEST_F(ContextSearchTest, PhrasesSearchAfter200MsFromThreeCharacters) {
    type("lo");
    settle(400);
    EXPECT_EQ(phraseSearches["lo"], 0);
    type("ve");
    // The 200 ms count from the last character: 150 is too early, and 60 more make 210.
    settle(150);
    EXPECT_EQ(phraseSearches["love"], 0);
    settle(60);
    ASSERT_TRUE(test::waitUntil([&] { return phraseSearches["love"] == 1; }));
}

TEST_F(ContextSearchTest, EnterOnARangeCutsItToThreeVersesInPreviewAndLive) {
    type("John 3:16-30");
    // Enter comes with no chapter loaded and no pause after typing, so the commit has to see to
    // the load itself before verse 16 can go live.
    enter();
    waitFor([&] { return live() == 16; });
    EXPECT_EQ(preview(), 16);
    EXPECT_EQ(previewEnd(), 18);
    EXPECT_EQ(liveEnd(), 18);
    EXPECT_TRUE(field()->text().isEmpty()) << "cleared after the commit";
}

TEST_F(ContextSearchTest, EnterOnAnEmptyFieldSendsThePreviewLive) {
    enter();
    settle();
    EXPECT_EQ(live(), 0) << "nothing previewed: nothing happens";
    load("John", 3);
    // The preview is set through the notifier and not by typing, so the field is still empty when
    // Enter is pressed.
    verses().sendToPreview(7);
    enter();
    waitFor([&] { return live() == 7; });
}

TEST_F(ContextSearchTest, TabAcceptsTheBookCompletion) {
    type("Joh");
    // The ghost text holds only what is missing, "n" after "Joh". Tab adds it together with a
    // space, ready for a chapter number.
    EXPECT_EQ(column->input()->controller()->ghostText(), "n");
    key(field(), Qt::Key_Tab);
    EXPECT_EQ(field()->text(), "John ");
    settle(130);
    // A book name alone leads to its first chapter and first verse.
    waitFor([&] { return vs().loadedBook == "John" && preview() == 1; });
    EXPECT_EQ(vs().loadedChapter, 1);
}

TEST_F(ContextSearchTest, APhraseWithOneMatchGoesLiveAndTwoOnlyList) {
    phraseAnswers["so loved"] = Json::array({match(16, 17)});
    phraseAnswers["god"] = Json::array({match(16, 16), match(17, 17)});
    type("so loved");
    enter();
    waitFor([&] { return live() == 16; });
    EXPECT_EQ(liveEnd(), 17);
    // The single match was sent live, so no list of results is left behind.
    EXPECT_FALSE(container.read(verses::passageSearchProvider).hasResults());

    type("god");
    enter();
    waitFor([&] { return container.read(verses::passageSearchProvider).hasResults(); });
    EXPECT_EQ(field()->text(), "god");
    auto* header = column->findChild<QLabel*>("contextResultsHeader");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->text(), "2 matches for \"god\"");
    EXPECT_EQ(live(), 16) << "unchanged";
}

TEST_F(ContextSearchTest, AFailedAsYouTypeSearchShowsTheErrorInsteadOfTheSpinner) {
    phraseFailures.insert("love");
    type("love");
    // The labels are searched afresh on each call, and one that exists but is hidden does not
    // count as shown.
    auto shows = [&](const QString& text) {
        for (QLabel* label : column->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    };
    settle(250);
    waitFor([&] { return phraseSearches["love"] == 1; });
    // This is a wait of its own because a counted request only shows that the search was sent, not
    // that its failure has reached the column.
    waitFor([&] { return shows(verses::kPassageLookupError); });
    EXPECT_FALSE(container.read(verses::passageSearchProvider).loading);
    EXPECT_FALSE(shows(ContextSearchColumn::kHint));
}

TEST_F(ContextSearchTest, ADetectionWritesTheFieldAndAClearDoesNotWipeTyping) {
    container.notifier(verses::passageSearchProvider).setFromDetection("John", 3, "For God", 16);
    settle();
    EXPECT_EQ(field()->text(), "John 3:16");
    load("John", 3);
    field()->clear();
    type("John 3:17");
    EXPECT_FALSE(container.read(verses::passageSearchProvider).hasResults());
    EXPECT_EQ(field()->text(), "John 3:17");
}

TEST_F(ContextSearchTest, PlaceholderFollowsTheVersesState) {
    EXPECT_EQ(field()->placeholderText(), "Search a passage or phrase");
    load("John", 3);
    verses().sendRangeToPreview(3, 5);
    settle();
    // The expected text uses the same short book form as the placeholder, so the test does not
    // depend on how a book is shortened.
    const QString jn = references::compactBook("John");
    EXPECT_EQ(field()->placeholderText(), jn + " 3:3-5");
    verses().sendToPreview(7);
    settle();
    EXPECT_EQ(field()->placeholderText(), jn + " 3:7");
}

// A detection put in the preview while the reading column shows another
// chapter: the hint names the previewed passage whole, never the open
// chapter's book with the previewed verse's number.
TEST_F(ContextSearchTest, PlaceholderNamesThePreviewedPassageWhateverChapterIsOpen) {
    // A chapter the fixture's service holds: one it lacks has no verse to select.
    load("John", 4);
    const auto detected = [](int verse, std::optional<int> verseEnd) {
        return std::make_shared<const verses::VerseRef>(
            verses::VerseRef{"Romans", 8, verse, verseEnd, "text", "KJV"});
    };
    qv::test::run(verses().stageDetectionRef(detected(39, std::nullopt), false));
    settle();
    EXPECT_EQ(field()->placeholderText(), references::compactBook("Romans") + " 8:39");
    qv::test::run(verses().stageDetectionRef(detected(6, 7), false));
    settle();
    EXPECT_EQ(field()->placeholderText(), references::compactBook("Romans") + " 8:6-7");
    verses().clearPreview();
    verses().scrollToVerse(4);
    settle();
    EXPECT_EQ(field()->placeholderText(), references::compactBook("John") + " 4:4")
        << "nothing previewed: the open chapter and its selected verse";
}

TEST(ContextSearchTexts, HeaderAndHighlightWords) {
    EXPECT_EQ(resultsHeaderText(1, "love"), "1 match for \"love\"");
    EXPECT_EQ(resultsHeaderText(2, "love"), "2 matches for \"love\"");
    // Words are lower-cased, an apostrophe inside a word is dropped without splitting it, and the
    // double space gives no empty word. A reference gives no words at all.
    EXPECT_EQ(highlightWordsFor("God's  LOVE, now!"), QStringList({"gods", "love", "now"}));
    EXPECT_TRUE(highlightWordsFor("John 3:16").isEmpty());
}

} // namespace
} // namespace qv::verse_context
