#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "features/presenter/console_canvas.h"
#include "features/presenter/presenter_page.h"
#include "features/transcription_panels/detections_panel.h"
#include "features/transcription_panels/live_transcript_panel.h"
#include "features/verses/verses_controller.h"
#include "support/test_util.h"

#include <QApplication>
#include <QKeyEvent>

namespace qv::test {
namespace {

using PresenterConsoleProgramTest = ProgramFixture;

// After sign-in the program shows the console; a previewed verse goes live
// with the Enter key, typed where the focus is, as the operator does.
TEST_F(PresenterConsoleProgramTest, ShowsTheConsoleAfterSignInAndEnterPutsThePreviewLive) {
    startProgram();
    signIn();
    presenter::PresenterPage* page = shownConsole(*program().root());
    ASSERT_NE(page, nullptr);
    EXPECT_GE(page->console()->canvas()->width(), 1280);
    // The first column holds the transcription feature's own panels.
    EXPECT_NE(page->findChild<transcription_panels::LiveTranscriptPanel*>(), nullptr);
    EXPECT_NE(page->findChild<transcription_panels::DetectionsPanel*>(), nullptr);

    auto& verses = container().notifier(verses::versesControllerProvider);
    run(verses.loadChapter(QStringLiteral("John"), 3), 120000);
    verses.sendToPreview(16);
    ASSERT_TRUE(container().read(verses::versesControllerProvider).previewVerse);
    ASSERT_FALSE(container().read(verses::versesControllerProvider).liveVerse);

    QWidget* window = page->window();
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(waitUntil(
        [&] { return container().read(verses::versesControllerProvider).liveVerse != nullptr; }));
    const auto live = container().read(verses::versesControllerProvider).liveVerse;
    EXPECT_EQ(live->book, QStringLiteral("John"));
    EXPECT_EQ(live->chapter, 3);
    EXPECT_EQ(live->verse, 16);
    EXPECT_TRUE(live->text.startsWith(QLatin1String("For God so loved the world")));

    // The arrow goes on to the next verse from the live one.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(window->focusWidget() ? window->focusWidget() : window, &down);
    ASSERT_TRUE(waitUntil(
        [&] { return container().read(verses::versesControllerProvider).liveVerse->verse == 17; }));
}

} // namespace
} // namespace qv::test
