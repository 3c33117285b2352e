/*
 * Runs the signed-in console and works its bottom tabs as an operator would, with key and mouse
 * events sent straight to the widgets. Input goes in through the fixture's helpers, and results
 * are read back from the providers in the container and from the widgets on screen. The program
 * answers in its own time, so a test waits for a state before it checks details of it. The tests
 * cover a typed verse reference, failed Bible imports, chapters that are not there, and a
 * dictionary lookup.
 */
#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "core/providers/theme_mode_notifier.h"
#include "core/ui/quorvantis_input.h"
#include "core/ui/theme_host.h"
#include "core/ui/wrapped_text.h"
#include "features/bibles/ewb_import_notifier.h"
#include "features/bibles/selected_bible_version_notifier.h"
#include "features/dictionary/dictionary_cards_column.h"
#include "features/dictionary/dictionary_panel.h"
#include "features/dictionary/dictionary_search_column.h"
#include "features/dictionary/dictionary_word_card.h"
#include "features/presenter/active_search.h"
#include "features/presenter/bottom_tabs.h"
#include "features/presenter/bottom_tabs_panel.h"
#include "features/presenter/presenter_page.h"
#include "features/verse_context/bible_versions_column.h"
#include "features/verse_context/context_panel.h"
#include "features/verse_context/context_search_column.h"
#include "features/verse_context/context_search_input.h"
#include "features/verses/verses_controller.h"
#include "support/ewb_writer.h"
#include "support/look_check.h"
#include "support/mouse_click.h"
#include "support/test_util.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace qv::test {
namespace {

// Shared helpers for the tests below. openConsole() comes first, because the key helpers need its
// window to find the widget with the focus.
class ConsoleTabsProgramTest : public ProgramFixture {
protected:
    // The signed-in console, its window active as the operator's would be.
    QWidget* openConsole() {
        startProgram();
        signIn();
        presenter::PresenterPage* page = shownConsole(*program().root());
        // The ASSERT macros of GoogleTest need a function that returns void, so a missing page is
        // recorded with EXPECT and reported as nullptr. Callers assert the window before they use
        // it.
        EXPECT_NE(page, nullptr);
        if (!page)
            return nullptr;
        QWidget* window = page->window();
        // Focus and shortcuts depend on an active window, so the window is made active before any
        // key is sent.
        window->activateWindow();
        QApplication::setActiveWindow(window);
        return window;
    }
    const verses::VersesState& vs() { return container().read(verses::versesControllerProvider); }
    // Keys as the operator types them, each to the widget with the focus.
    static void type(QWidget* window, const QString& text) {
        // The focused widget is looked up again for each character, so typing follows the focus if
        // it moves on the way. "John 3:16" becomes nine presses, the space included. No key
        // releases are sent.
        for (QChar c : text) {
            // The key code is 0 and the character travels as the event's text, which is what a
            // line edit inserts. Code that looks at key codes sees nothing here; key() is for
            // that.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(focused(window), &press);
        }
    }
    static void key(QWidget* window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(focused(window), &press);
    }
    static QWidget* focused(QWidget* window) {
        // With no focus widget the event goes to the window itself, so sendEvent never gets a null
        // receiver as long as the window is not null.
        return window->focusWidget() ? window->focusWidget() : window;
    }
    static void click(QWidget* w, QPointF at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        // In Qt the buttons argument is the state after the event: the left button is held during
        // the press, and none is held once it is released.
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
    // The shortcut needs the tab's search field to have registered itself with this provider.
    // Pressing Ctrl+F earlier could find nothing to focus.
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
    // No end verse passes, and so does an end of 16. A range such as 16 to 17 fails.
    EXPECT_FALSE(live->verseEnd && *live->verseEnd > 16);
    EXPECT_TRUE(live->text.startsWith(QLatin1String("For God so loved the world")));
    ASSERT_TRUE(vs().previewVerse);
    EXPECT_EQ(vs().previewVerse->verse, 16);
    EXPECT_TRUE(static_cast<QLineEdit*>(field)->text().isEmpty()) << "cleared after the commit";
}

// Two Bible files of EasyWorship's folder cannot be read (copies cut short):
// after a tap on "Sync Bibles" each reason reads whole beside the button, at
// 1280 x 800 and 1920 x 1080, in both looks, as drawn.
TEST_F(ConsoleTabsProgramTest, EveryReasonOfAFailedBibleSyncReadsWhole) {
    // EasyWorship's own Bible folder under this profile (its Windows place).
    const QByteArray savedProfile = qgetenv("USERPROFILE");
    // Set before openConsole() starts the program, so that start-up and sync both see this folder.
    // The variable belongs to the whole process, hence the saved value put back at the end.
    qputenv("USERPROFILE", homePath().toUtf8());
    const QString folder =
        homePath(QStringLiteral("AppData/Roaming/Softouch/Easyworship/Plugins/Bibles"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Files named as a church names them.
    for (const auto& [name, percent] :
         {std::pair{"Amplified Bible Classic", 30}, std::pair{"New American Standard 1995", 60}}) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(name) + ".ewb");
        writeEwbFile(path, generatedFullBible(QString::fromLatin1(name).left(4),
                                              QStringLiteral("A Bible cut short")));
        QFile file(path);
        // ReadWrite keeps the bytes already written; WriteOnly alone would empty the file before
        // it is cut.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Keeps the front part of a complete file: of 1,000,000 bytes, 300,000 remain at 30
        // percent and 600,000 at 60. Multiplying before dividing avoids a whole-number division
        // that would give 0.
        ASSERT_TRUE(file.resize(file.size() * percent / 100));
    }
    QWidget* window = openConsole();
    ASSERT_TRUE(window);
    auto* column = window->findChild<verse_context::BibleVersionsColumn*>();
    ASSERT_TRUE(column);
    auto* button = column->findChild<QWidget*>(QStringLiteral("ewbSyncButton"));
    ASSERT_TRUE(button);
    clickMiddle(button);
    ASSERT_TRUE(waitUntil(
        [&] {
            // Both conditions are needed: finishedAt tells that a run has ended, and isBusy that
            // none is going on now.
            const auto& s = container().read(bibles::ewbImportProvider);
            return s.finishedAt && !s.isBusy();
        },
        120000));
    ASSERT_EQ(container().read(bibles::ewbImportProvider).phase, bibles::EwbImportPhase::fail);
    const QStringList reasons{
        QStringLiteral("Amplified Bible Classic.ewb could not be read: the file is damaged or "
                       "cut short"),
        QStringLiteral("New American Standard 1995.ewb could not be read: the file is damaged "
                       "or cut short")};

    struct Look {
        QSize size;
        bool dark;
    };
    // The four entries are every pairing of the two sizes and two themes. The same window is
    // reused, so each look is also reached by a change from the one before.
    for (const Look& at : {Look{QSize(1280, 800), true}, Look{QSize(1920, 1080), false},
                           Look{QSize(1280, 800), false}, Look{QSize(1920, 1080), true}}) {
        const QString name = QStringLiteral("bible_sync_reasons_%1x%2_%3")
                                 .arg(at.size.width())
                                 .arg(at.size.height())
                                 .arg(at.dark ? "dark" : "light");
        SCOPED_TRACE(name.toStdString());
        container()
            .notifier(themeModeNotifierProvider)
            .set(at.dark ? ThemeMode::dark : ThemeMode::light);
        window->resize(at.size);
        waitUntil([&] { return !ui::ThemeHost::instance().isAnimating(); }, 30000);
        // The condition is never true, so this is a plain pause of 400 ms before the check for a
        // still picture.
        waitUntil([] { return false; }, 400);
        ASSERT_TRUE(waitForStillLook(window));
        // What the status shows, as drawn line by line (a word split at the
        // column's edge joined again).
        QString shown;
        // Several widgets may carry this object name, so their texts are joined, with a space
        // after each one.
        for (auto* part : column->findChildren<ui::WrappedText*>(QStringLiteral("ewbSyncStatus"))) {
            EXPECT_FALSE(part->isCapped()) << part->linesAt(part->width()).join('|').toStdString();
            // "dam-" followed by "aged" becomes "damaged". A hyphen of the text's own would be
            // lost too if it ended a line; the expected reasons contain none, and a new one with a
            // hyphen might not match.
            for (const QString& line : part->linesAt(part->width()))
                shown += line.endsWith(QLatin1Char('-')) ? line.chopped(1) : line;
            shown += QLatin1Char(' ');
        }
        shown = shown.simplified();
        for (const QString& reason : reasons)
            EXPECT_TRUE(shown.contains(reason))
                << "not read whole: " << reason.toStdString() << " in " << shown.toStdString();
        LookCheckOptions options;
        options.shotName = name;
        options.inView = {QStringLiteral("ewbSyncStatus"), QStringLiteral("ewbSyncButton")};
        const auto findings = lookCheck(column, options);
        EXPECT_TRUE(findings.empty()) << describe(findings).toStdString();
    }
    qputenv("USERPROFILE", savedProfile);
}

// A typed chapter the book does not have ("Ephesians 7" in KJV), or that the
// chosen version lacks ("Ephesians 6" in the development service's WEB),
// puts nothing new into Preview while it is typed, and the reading column
// says so before Enter.
TEST_F(ConsoleTabsProgramTest, ATypedChapterThatIsNotThereSaysSoAndPreviewsNothing) {
    QWidget* window = openConsole();
    ASSERT_TRUE(window);
    auto* panel = window->findChild<verse_context::ContextPanel*>();
    ASSERT_TRUE(panel);
    auto* field = static_cast<QLineEdit*>(panel->searchColumn()->input()->field());
    ASSERT_TRUE(waitUntil([&] {
        return container()
                   .read(presenter::activeSearchFocusProvider)
                   .count(presenter::BottomTab::context) == 1;
    }));
    // A hidden label counts as no message, whatever text it still holds, so waiting for a
    // non-empty result means waiting for words the operator can see.
    const auto shownMessage = [&] {
        auto* label = panel->findChild<QLabel*>(QStringLiteral("contextVerseListMessage"));
        return label && label->isVisible() ? label->text() : QString();
    };
    // Every passage that goes into Preview from here on.
    QStringList previewed;
    container().listenWhile(window, verses::versesControllerProvider,
                            [&](const verses::VersesState& before, const verses::VersesState& now) {
                                // The pointers are compared, so a verse loaded anew is recorded
                                // even when its reference is the same. Clearing Preview records
                                // nothing.
                                if (now.previewVerse && now.previewVerse != before.previewVerse)
                                    previewed << now.previewVerse->displayRef();
                            });

    struct Case {
        const char* version;
        const char* typed;
        const char* message;
    };
    // The first chapter is beyond the end of the book, the second exists in the book but not in
    // the chosen version, and each has its own message.
    const Case cases[] = {
        {"KJV", "Ephesians 7", "Ephesians has no chapter 7 \u2014 try a different number."},
        {"WEB", "Ephesians 6", "Ephesians 6 is not in WEB \u2014 choose another version."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        container()
            .notifier(bibles::selectedBibleVersionProvider)
            .set(QString::fromLatin1(c.version));
        // John 3:16 waits in Preview.
        key(window, Qt::Key_F, Qt::ControlModifier);
        ASSERT_EQ(window->focusWidget(), field);
        // Selecting everything first makes the typing replace what is there. In the second round
        // the field still holds "Ephesians 7" from the first.
        key(window, Qt::Key_A, Qt::ControlModifier);
        type(window, QStringLiteral("John 3:16"));
        ASSERT_TRUE(waitUntil(
            [&] {
                // The version is part of the condition because John 3:16 in KJV is still in
                // Preview when the WEB round begins; without it that old verse would end the wait
                // at once.
                return vs().previewVerse && vs().previewVerse->book == QLatin1String("John") &&
                       vs().previewVerse->verse == 16 &&
                       vs().previewVerse->version == QLatin1String(c.version);
            },
            30000));
        // John 3:16 was itself recorded on its way into Preview, so the list is emptied before the
        // typing under test.
        previewed.clear();

        key(window, Qt::Key_A, Qt::ControlModifier);
        type(window, QString::fromLatin1(c.typed));
        ASSERT_TRUE(waitUntil([&] { return !shownMessage().isEmpty(); }, 30000))
            << "nothing said before Enter";
        // The expected text holds a dash outside Latin-1, so it is read as UTF-8, unlike the
        // version and the typed words.
        EXPECT_EQ(shownMessage(), QString::fromUtf8(c.message));
        // Half a second more lets a late preview arrive and be recorded before the list is
        // checked.
        waitUntil([] { return false; }, 500);
        EXPECT_TRUE(previewed.isEmpty()) << previewed.join(", ").toStdString();
        ASSERT_TRUE(vs().previewVerse);
        EXPECT_EQ(vs().previewVerse->book, QStringLiteral("John"));
        EXPECT_EQ(vs().previewVerse->verse, 16);
        EXPECT_EQ(field->text(), QString::fromLatin1(c.typed)) << "the words stay to be mended";
        // The reading column's heading names no verse of a chapter that is not
        // there ("Ephesians 7:16 (KJV)" kept the verse of John 3:16).
        auto* heading = panel->findChild<QLabel*>(QStringLiteral("contextReaderTitle"));
        ASSERT_TRUE(heading);
        EXPECT_FALSE(heading->text().contains(QLatin1Char(':'))) << heading->text().toStdString();
    }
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
    // Read without a wait, so the tab has to change while the click is being handled.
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
    // The card is fetched before any result is in, and the loop below calls isVisible() on each
    // source's card unchecked. The column must therefore have a card for every source from the
    // start, and visibility is what marks a found word.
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
    // "Grace" was typed, but the entry carries the word in lower case.
    EXPECT_EQ(card->entry()->word, QStringLiteral("grace"));

    // Half way across and 4 pixels above the bottom edge: on a card of 300 by 120 that is the
    // point (150, 116).
    click(card, QPointF(card->width() / 2.0, card->height() - 4.0));
    ASSERT_TRUE(waitUntil([&] { return vs().previewWord != nullptr; }, 30000));
    EXPECT_EQ(vs().previewWord->word, QStringLiteral("grace"));
    EXPECT_EQ(vs().previewWord->source, QStringLiteral("Merriam Webster Dictionary"));
    EXPECT_FALSE(vs().liveWord) << "a single tap previews only";
    ASSERT_TRUE(waitUntil([&] { return card->actions() && card->actions()->isVisible(); }));
}

} // namespace
} // namespace qv::test
