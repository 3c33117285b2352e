#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "core/ui/quorvantis_input.h"
#include "features/dictionary/dictionary_cards_column.h"
#include "features/dictionary/dictionary_panel.h"
#include "features/dictionary/dictionary_search_column.h"
#include "features/dictionary/dictionary_word_card.h"
#include "features/presenter/active_search.h"
#include "features/presenter/bottom_tabs.h"
#include "features/presenter/bottom_tabs_panel.h"
#include "features/presenter/presenter_page.h"
#include "features/verse_context/context_panel.h"
#include "features/verse_context/context_search_column.h"
#include "features/verse_context/context_search_input.h"
#include "features/verses/verses_controller.h"
#include "support/test_util.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace qv::test {
namespace {

class ConsoleTabsProgramTest : public ProgramFixture {
protected:
    // The signed-in console, its window active as the operator's would be.
    QWidget* openConsole() {
        startProgram();
        signIn();
        presenter::PresenterPage* page = shownConsole(*program().root());
        EXPECT_NE(page, nullptr);
        if (!page)
            return nullptr;
        QWidget* window = page->window();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        return window;
    }
    const verses::VersesState& vs() { return container().read(verses::versesControllerProvider); }
    // Keys as the operator types them, each to the widget with the focus.
    static void type(QWidget* window, const QString& text) {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(focused(window), &press);
        }
    }
    static void key(QWidget* window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(focused(window), &press);
    }
    static QWidget* focused(QWidget* window) {
        return window->focusWidget() ? window->focusWidget() : window;
    }
    static void click(QWidget* w, QPointF at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
};

// Ctrl+F reaches the verse context tab's search field; "John 3:16" and Enter
// put the verse in preview and live.
TEST_F(ConsoleTabsProgramTest, ContextSearchTypedReferenceAndEnterGoLive) {
    QWidget* window = openConsole();
    ASSERT_TRUE(window);
    auto* panel = window->findChild<verse_context::ContextPanel*>();
    ASSERT_TRUE(panel) << "the first bottom tab";
    ASSERT_EQ(container().read(presenter::bottomTabsProvider), presenter::BottomTab::context);
    QWidget* field = panel->searchColumn()->input()->field();
    ASSERT_TRUE(waitUntil([&] {
        return container()
                   .read(presenter::activeSearchFocusProvider)
                   .count(presenter::BottomTab::context) == 1;
    }));

    key(window, Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(window->focusWidget(), field) << "the search shortcut";
    type(window, QStringLiteral("John 3:16"));
    key(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return vs().liveVerse != nullptr; }, 60000));
    const auto live = vs().liveVerse;
    EXPECT_EQ(live->book, QStringLiteral("John"));
    EXPECT_EQ(live->chapter, 3);
    EXPECT_EQ(live->verse, 16);
    EXPECT_FALSE(live->verseEnd && *live->verseEnd > 16);
    EXPECT_TRUE(live->text.startsWith(QLatin1String("For God so loved the world")));
    ASSERT_TRUE(vs().previewVerse);
    EXPECT_EQ(vs().previewVerse->verse, 16);
    EXPECT_TRUE(static_cast<QLineEdit*>(field)->text().isEmpty()) << "cleared after the commit";
}

// On the dictionary tab a word is looked up in the development service's
// sources, each found one shows its card, and a tap previews the word.
TEST_F(ConsoleTabsProgramTest, DictionaryLookupShowsCardsAndATapPreviews) {
    QWidget* window = openConsole();
    ASSERT_TRUE(window);
    auto* tabs = window->findChild<presenter::BottomTabsPanel*>();
    ASSERT_TRUE(tabs);
    click(tabs->pill(presenter::BottomTab::dictionary),
          QPointF(tabs->pill(presenter::BottomTab::dictionary)->rect().center()));
    ASSERT_EQ(container().read(presenter::bottomTabsProvider), presenter::BottomTab::dictionary);
    auto* panel = window->findChild<dictionary::DictionaryPanel*>();
    ASSERT_TRUE(panel) << "the dictionary tab's place is filled";
    ASSERT_TRUE(panel->isVisible());
    ASSERT_TRUE(waitUntil([&] {
        return container()
                   .read(presenter::activeSearchFocusProvider)
                   .count(presenter::BottomTab::dictionary) == 1;
    }));

    key(window, Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(window->focusWidget(), panel->field());
    type(window, QStringLiteral("Grace"));
    key(window, Qt::Key_Return);
    auto* cards = panel->cardsColumn();
    auto* card = cards->card(dictionary::DictionarySource::merriamWebster);
    ASSERT_TRUE(waitUntil(
        [&] {
            for (dictionary::DictionarySource source : dictionary::kDictionarySources)
                if (!cards->card(source)->isVisible())
                    return false;
            return true;
        },
        20000))
        << "a card from every source";
    EXPECT_EQ(card->entry()->word, QStringLiteral("grace"));

    click(card, QPointF(card->width() / 2.0, card->height() - 4.0));
    ASSERT_TRUE(waitUntil([&] { return vs().previewWord != nullptr; }, 30000));
    EXPECT_EQ(vs().previewWord->word, QStringLiteral("grace"));
    EXPECT_EQ(vs().previewWord->source, QStringLiteral("Merriam Webster Dictionary"));
    EXPECT_FALSE(vs().liveWord) << "a single tap previews only";
    ASSERT_TRUE(waitUntil([&] { return card->actions() && card->actions()->isVisible(); }));
}

} // namespace
} // namespace qv::test
