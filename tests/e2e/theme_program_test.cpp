#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "core/providers/theme_mode_notifier.h"
#include "core/ui/theme_host.h"
#include "features/main/main_shell.h"
#include "features/main/shell_app_bar.h"
#include "features/media/media_library.h"
#include "features/notes_panel/note_column.h"
#include "features/notes_panel/note_list_row.h"
#include "features/notes_panel/notes_list_column.h"
#include "features/notes_panel/notes_panel.h"
#include "features/presenter/bottom_tabs.h"
#include "features/presenter/presenter_page.h"
#include "features/songs/songs_repository.h"
#include "features/studio/page/studio_widgets.h"
#include "features/studio/studio_page.h"
#include "features/verses/verses_controller.h"
#include "platform/router/router.h"
#include "support/fake_service.h"
#include "support/look_check.h"
#include "support/mouse_click.h"
#include "support/fake_service.h"
#include "support/test_util.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

namespace qv::test {
namespace {

// The sun/moon toggle of the signed-in program, tried as an operator tries it:
// each area with its content, the look changed both ways, and every text the
// look check walks measured in what is drawn.
class ThemeProgramTest : public ProgramFixture {
protected:
    QWidget* window() { return program().root()->window(); }

    void pause(int ms) {
        waitUntil([] { return false; }, ms);
    }

    void openSignedIn() {
        startProgram();
        signIn();
        window()->resize(1280, 800);
        window()->show();
        pause(300);
    }

    // A click on the app bar's sun or moon, then the look's change played out.
    void toggleLook() {
        auto* shell = program().root()->findChild<main_shell::MainShell*>();
        ASSERT_NE(shell, nullptr);
        shell->appBar()->themeToggleButton()->click();
        ASSERT_TRUE(waitUntil([] { return !ui::ThemeHost::instance().isAnimating(); }, 30000));
        pause(150);
    }

    bool dark() { return container().read(themeModeNotifierProvider) == ThemeMode::dark; }

    void go(const QString& path) {
        program().root()->router().go(path);
        ASSERT_TRUE(waitUntil([&] { return program().root()->router().path() == path; }, 30000));
        pause(400);
    }

    // Every text in the window stands out from what is drawn behind it.
    void expectReadable(const QString& name) {
        pause(60);
        ASSERT_TRUE(waitForStillLook(window()));
        const QString shot = QStringLiteral("theme_%1_%2").arg(name, dark() ? "dark" : "light");
        const std::vector<LookFinding> findings =
            lookCheck(window(), {.shotName = shot,
                                 // Drawn off screen for the outputs, never seen.
                                 .ignoredPaths = {QStringLiteral("live_output::CaptureSurface")},
                                 .contrastOnly = true});
        EXPECT_TRUE(findings.empty())
            << shot.toStdString() << ": " << findings.size() << " text(s) hard to read:\n"
            << describe(findings).toStdString();
    }

    presenter::PresenterPage* presenterPage() { return shownConsole(*program().root()); }

    void showTab(presenter::BottomTab tab) {
        container().notifier(presenter::bottomTabsProvider).setActive(tab);
        pause(300);
    }
};

// Start dark with a verse live and in the deck: the panels' titles, the
// passage, the session controls and the verse numbers read in the light look
// and again in the dark one, and the console is the same one throughout.
TEST_F(ThemeProgramTest, ThePresenterConsoleAndItsPanelsReadInBothLooks) {
    openSignedIn();
    presenter::PresenterPage* page = presenterPage();
    ASSERT_NE(page, nullptr);
    auto& verses = container().notifier(verses::versesControllerProvider);
    run(verses.presentRef(QStringLiteral("John"), 3, 16), 120000);
    verses.sendToPreview(17);
    verses.addRefToDeck(container().read(verses::versesControllerProvider).liveVerse);
    pause(400);
    const QPointer<QWidget> console = page->console();
    ASSERT_TRUE(dark());
    expectReadable(QStringLiteral("presenter"));

    toggleLook();
    ASSERT_FALSE(dark());
    expectReadable(QStringLiteral("presenter"));
    EXPECT_EQ(page->console(), console.data()) << "the console is not made anew";

    toggleLook();
    ASSERT_TRUE(dark());
    expectReadable(QStringLiteral("presenter"));
    EXPECT_EQ(page->console(), console.data());
}

// The songs tab opened for the first time after the toggle, its library and
// search results shown, reads in the light look; then in the dark one.
TEST_F(ThemeProgramTest, TheSongsTabFirstOpenedAfterTheToggleReadsInBothLooks) {
    openSignedIn();
    ASSERT_NE(presenterPage(), nullptr);
    const auto songs = container().read(songs::songsRepositoryProvider);
    for (const QString& title :
         {QStringLiteral("Great Is Thy Faithfulness"), QStringLiteral("Thy Word")}) {
        songs::Song song;
        song.title = title;
        song.author = QStringLiteral("Thomas Chisholm");
        song.importedAt = QDateTime::currentDateTimeUtc();
        run(songs->insertSong(song, {songs::SongSection{QStringLiteral("Verse 1"), 0,
                                                        QStringLiteral("Thy word is a lamp")}}));
    }
    toggleLook();
    ASSERT_FALSE(dark());
    showTab(presenter::BottomTab::songs);
    auto* field = window()->findChild<QLineEdit*>(QStringLiteral("SongsSearchInput"));
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("thy"));
    emit field->textEdited(field->text());
    pause(800);
    expectReadable(QStringLiteral("songs"));

    toggleLook();
    ASSERT_TRUE(dark());
    expectReadable(QStringLiteral("songs"));
    EXPECT_EQ(field->text(), QStringLiteral("thy")) << "the typed search stays";
}

// A note open in the notes tab: its title, the list's titles and the toolbar
// read in both looks, and the note stays open.
TEST_F(ThemeProgramTest, TheNotesTabWithANoteOpenReadsInBothLooks) {
    openSignedIn();
    ASSERT_NE(presenterPage(), nullptr);
    showTab(presenter::BottomTab::notes);
    auto* panel = window()->findChild<notes_panel::NotesPanel*>();
    ASSERT_NE(panel, nullptr);
    notes_panel::NoteListRow* prayer = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (QWidget* w : panel->listColumn()->rows()) {
                auto* row = static_cast<notes_panel::NoteListRow*>(w);
                if (row->titleText() == QLatin1String("Prayer list"))
                    prayer = row;
            }
            return prayer != nullptr;
        },
        20000));
    clickMiddle(prayer);
    ASSERT_TRUE(waitUntil([&] { return panel->noteColumn()->shownPage() == QLatin1String("note"); },
                          20000));
    pause(300);
    expectReadable(QStringLiteral("notes"));

    toggleLook();
    expectReadable(QStringLiteral("notes"));
    toggleLook();
    expectReadable(QStringLiteral("notes"));
    EXPECT_EQ(panel->noteColumn()->titleText(), QStringLiteral("Prayer list"));
}

// The media tab opened for the first time after the toggle: the albums, the
// system set's note and the library read in the light look, then the dark.
TEST_F(ThemeProgramTest, TheMediaTabFirstOpenedAfterTheToggleReadsInBothLooks) {
    openSignedIn();
    ASSERT_NE(presenterPage(), nullptr);
    toggleLook();
    ASSERT_FALSE(dark());
    showTab(presenter::BottomTab::media);
    ASSERT_TRUE(waitUntil(
        [&] {
            for (auto* label : window()->findChildren<QLabel*>(QStringLiteral("collectionName")))
                if (label->isVisible())
                    return true;
            return false;
        },
        20000));
    pause(400);
    expectReadable(QStringLiteral("media"));
    toggleLook();
    ASSERT_TRUE(dark());
    expectReadable(QStringLiteral("media"));
}

// The studio opened after the toggle, a transcript ticked and its summary
// generated: the names, the disclaimer and the cards read in both looks.
TEST_F(ThemeProgramTest, TheStudioReadsInBothLooks) {
    openSignedIn();
    toggleLook();
    ASSERT_FALSE(dark());
    go(QStringLiteral("/studio"));
    auto* page = program().root()->findChild<studio::StudioPage*>();
    ASSERT_NE(page, nullptr);
    QWidget* row = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (auto* r : page->findChildren<QWidget*>(QStringLiteral("transcriptRow")))
                if (r->isVisible())
                    row = r;
            return row != nullptr;
        },
        20000));
    clickAt(row, QPointF(20, 10));
    generateStudioSummary(*page);
    if (HasFatalFailure())
        return;
    pause(300);
    expectReadable(QStringLiteral("studio"));
    toggleLook();
    ASSERT_TRUE(dark());
    expectReadable(QStringLiteral("studio"));
    toggleLook();
    expectReadable(QStringLiteral("studio"));
}

// The administration pages follow the toggle, and so does the console the
// operator comes back to from them.
TEST_F(ThemeProgramTest, TheAdminPagesAndTheConsoleComeBackToReadInBothLooks) {
    openSignedIn();
    go(QStringLiteral("/admin/people"));
    pause(600);
    expectReadable(QStringLiteral("admin_people"));
    toggleLook();
    ASSERT_FALSE(dark());
    expectReadable(QStringLiteral("admin_people"));
    go(QStringLiteral("/admin/events"));
    pause(800);
    expectReadable(QStringLiteral("admin_events"));
    go(QStringLiteral("/presenter"));
    expectReadable(QStringLiteral("presenter_after_admin"));
    go(QStringLiteral("/admin/events"));
    toggleLook();
    ASSERT_TRUE(dark());
    expectReadable(QStringLiteral("admin_events"));
    go(QStringLiteral("/presenter"));
    expectReadable(QStringLiteral("presenter_after_admin"));
}

// The look goes to the service only after the preference writer's pause; a
// program closed within it still comes back in the look chosen, and sends it.
TEST_F(ThemeProgramTest, ALookToggledJustBeforeQuittingIsTheLookOfTheNextStart) {
    openSignedIn();
    ASSERT_TRUE(dark());
    // The media library's first load ends before the program is closed: its
    // answer must not come to a library that is gone.
    ASSERT_TRUE(waitUntil(
        [&] { return !container().read(media::mediaLibraryProvider).isLoading(); }, 20000));
    const auto themesSent = [&] {
        QStringList out;
        for (const auto& r : dev.service().requests("PUT", "/api/v1/user/display-settings"))
            out << QString::fromStdString(r.json().value("theme", std::string()));
        return out;
    };
    auto* shell = program().root()->findChild<main_shell::MainShell*>();
    ASSERT_NE(shell, nullptr);
    // Closed in the turn of the event loop that took the click: the writer's
    // pause cannot have ended there, however slowly a busy machine ran it.
    shell->appBar()->themeToggleButton()->click();
    ASSERT_FALSE(dark());
    ASSERT_TRUE(themesSent().isEmpty()) << "closed before the look went to the service";
    restartProgram();

    EXPECT_EQ(container().read(themeModeNotifierProvider), ThemeMode::light);
    EXPECT_FALSE(ui::ThemeHost::instance().isDark());
    window()->resize(1280, 800);
    window()->show();
    ASSERT_TRUE(waitUntil([] { return !ui::ThemeHost::instance().isAnimating(); }, 30000));
    pause(200);
    EXPECT_EQ(window()->palette().color(QPalette::Window), ui::AppTheme::light().pageBackground)
        << "the page is drawn in the light look";
    // The look chosen goes to the service at this start.
    EXPECT_TRUE(waitUntil([&] { return themesSent().contains(QStringLiteral("light")); }, 30000))
        << themesSent().join(QLatin1Char(',')).toStdString();
    // Once the service holds it, a later start takes it from the account.
    ASSERT_TRUE(waitUntil(
        [&] { return !container().read(media::mediaLibraryProvider).isLoading(); }, 20000));
    pause(300);
    restartProgram();
    EXPECT_EQ(container().read(themeModeNotifierProvider), ThemeMode::light);
}

} // namespace
} // namespace qv::test
