/*
 * Drives the whole program from sign-in to the outputs and checks that whatever sits in Preview is
 * what goes live. Both tests write a blue clip, start the program, wait for the console and switch
 * the projector window on, then act on its widgets with clicks and key events. What went live is
 * read from the verses controller, and the outputs themselves are checked too: the projector
 * window and, in the first test, the last NDI frame. Results arrive asynchronously, so an action
 * is followed by a wait on the state it should bring.
 */
#include "ndi_program_fixture.h"

#include "app/quorvantis_app.h"
#include "core/ui/flash_icon_action.h"
#include "fake_ndi_runtime.h"
#include "features/backgrounds/widgets/image_thumbnail_tile.h"
#include "features/backgrounds/widgets/tile_grid.h"
#include "features/casting/casting_notifier.h"
#include "features/casting/ndi_bindings.h"
#include "features/casting/ndi_notifier.h"
#include "features/casting/ndi_sender.h"
#include "features/casting/ndi_video_feeder.h"
#include "features/console_panels/go_live_panel.h"
#include "features/console_panels/preview_panel.h"
#include "features/dictionary/dictionary_cards_column.h"
#include "features/dictionary/dictionary_panel.h"
#include "features/dictionary/dictionary_search.h"
#include "features/dictionary/dictionary_word_card.h"
#include "features/live_output/display_screen.h"
#include "features/main/global_shortcuts.h"
#include "features/media/media_panel.h"
#include "features/media/widgets/library_body.h"
#include "features/media/widgets/media_video_tile.h"
#include "features/presenter/bottom_tabs.h"
#include "features/presenter/bottom_tabs_panel.h"
#include "features/presenter/presenter_page.h"
#include "features/verses/verses_controller.h"
#include "platform/cast_host/cast_video.h"
#include "platform/cast_host/cast_window.h"
#include "support/colour_clip.h"
#include "support/mouse_click.h"
#include "support/test_util.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <dlfcn.h>

namespace qv::test {
namespace {

// The program with a projector window on the second offscreen screen and NDI
// on the project's stand-in runtime, and a blue clip in the media folder.
class PreviewVideoProgramTest : public NdiProgramFixture {
public:
    // A three-second blue clip in the media folder the program reads.
    static QString makeBlueClip() {
        // The documents folder is looked up at each call, so it follows the home folder set in the
        // environment at that moment.
        const QString folder =
            QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                .filePath(QStringLiteral("QuorVantis/Media"));
        // An empty string stands for failure, here and below; mkpath also succeeds when the folder
        // is already there.
        if (!QDir().mkpath(folder))
            return {};
        const QString clip = QDir(folder).filePath(QStringLiteral("Blue.mp4"));
        if (!makeColourClip(clip, QStringLiteral("blue")))
            return {};
        return clip;
    }
    // Wide margins, since encoding and scaling shift a colour a little: (0, 0, 254) passes, while
    // white (255, 255, 255) fails on red and green, and black fails on blue.
    static bool isBlue(QColor c) { return c.blue() > 180 && c.red() < 80 && c.green() < 80; }
};

// A video in Preview goes to the projector window and NDI by the preview's
// send button and by Enter, as by a double click on its tile: the same video,
// played as the live video (not the background), its blue pictures on both.
// The button and Enter left it in Preview, and the outputs kept the verse.
TEST_F(PreviewVideoProgramTest, TheSendButtonAndEnterPutItOnTheProjectorAndNdiAsTheDoubleClick) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "needs the second offscreen screen";
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        << "ffmpeg makes the clip (scripts/install-deps.sh)";
    // Written before startProgram, so the clip is in the folder before the program can read it.
    const QString clip = makeBlueClip();
    ASSERT_FALSE(clip.isEmpty());
    startProgram();
    signIn();
    presenter::PresenterPage* page = shownConsole(*program().root());
    ASSERT_NE(page, nullptr);
    auto* preview = page->findChild<console_panels::PreviewPanel*>();
    ASSERT_NE(preview, nullptr);

    // The projector and NDI on.
    auto& casting = container().notifier(casting::castingProvider);
    // The list of displays fills in after the start; index 0 below is valid only once this wait
    // has succeeded.
    ASSERT_TRUE(waitUntil(
        [&] { return container().read(casting::castingProvider).displays.size() == 1; }, 20000));
    run(casting.toggleDisplay(container().read(casting::castingProvider).displays[0]));
    cast_host::CastWindow* window =
        castWindow(container().read(casting::castingProvider).displays[0].id);
    ASSERT_NE(window, nullptr);
    run(casting.toggleNdi());
    ASSERT_TRUE(container().read(casting::ndiNotifierProvider).isActive);
    auto& ndi = container().notifier(casting::ndiNotifierProvider);

    // The clip's tile in the media tab (the grid builds its tiles anew, when
    // a poster comes in for one).
    container().notifier(presenter::bottomTabsProvider).setActive(presenter::BottomTab::media);
    // Null while the panel is absent, hidden or without a body, so it can be polled right after
    // the tab switch. It takes the first visible video tile without looking at its name; the check
    // for "/Blue.mp4" below would show up a different clip.
    const auto clipTile = [&]() -> media::MediaVideoTile* {
        auto* panel = page->findChild<media::MediaPanel*>();
        if (!panel || !panel->isVisible() || !panel->body())
            return nullptr;
        for (QWidget* w : panel->body()->grid()->tiles())
            if (auto* t = qobject_cast<media::MediaVideoTile*>(w); t && t->isVisible())
                return t;
        return nullptr;
    };
    // Waiting for the poster lets the rebuild it causes happen before a tile is clicked.
    ASSERT_TRUE(waitUntil([&] { return clipTile() && clipTile()->hasPoster(); }, 30000))
        << "the clip in the media folder shows no tile with its poster";

    auto& verses = container().notifier(verses::versesControllerProvider);
    // On a fresh profile the built-in text first has to go into the Bible database, so this load
    // gets a far longer limit than the waits around it. The chapter has to be there before
    // sendToLive(16) picks a verse.
    run(verses.loadChapter(QStringLiteral("John"), 3), 120000);
    // Reads the container at each call, so the polled conditions below see the current state and
    // not one kept from before.
    const auto state = [&]() -> const verses::VersesState& {
        return container().read(verses::versesControllerProvider);
    };
    // A video in the window is not enough: it must be the live one, not the background, and have a
    // decoded picture before the pixels are worth looking at.
    const auto projectorShowsIt = [&] {
        cast_host::CastVideo* video = window->video();
        if (!video || video->background() || video->picture().isNull())
            return false;
        // The centre is taken from the grabbed image's own size, so the screen's scale does not
        // matter: a 1920 by 1080 image is read at (960, 540).
        const QImage shown = window->grab().toImage();
        return isBlue(shown.pixelColor(shown.width() / 2, shown.height() / 2));
    };
    // Tests the sender's state and the frame that left it. The first three bytes of the pixel are
    // taken as red, green and blue, so 0, 0, 254 counts as blue.
    const auto ndiSendsIt = [&] {
        cast_host::CastVideo* video = ndi.feeder() ? ndi.feeder()->video() : nullptr;
        const auto& p = ndiRuntime().lastFrame.firstPixel;
        return video && !video->background() && isBlue(QColor(p[0], p[1], p[2]));
    };
    // A single click only fills Preview. False means no tile was there or previewVideo stayed
    // empty for 30 seconds.
    const auto tapTile = [&] {
        media::MediaVideoTile* tile = clipTile();
        if (!tile)
            return false;
        clickMiddle(tile);
        return waitUntil([&] { return state().previewVideo.has_value(); }, 30000);
    };

    enum class Road { doubleClick, sendButton, enter };
    // Each pass starts from a live verse and ends in the same checks, so the three roads are held
    // to one result.
    for (const Road road : {Road::doubleClick, Road::sendButton, Road::enter}) {
        SCOPED_TRACE(road == Road::doubleClick  ? "a double click on the tile"
                     : road == Road::sendButton ? "the preview's send button"
                                                : "Enter");
        // A verse live: no video on the outputs.
        verses.sendToLive(16);
        // Both outputs must have let go of the video, and the last NDI frame must no longer be
        // blue. Otherwise the blue left by the pass before could satisfy the checks at the end of
        // this one.
        ASSERT_TRUE(waitUntil(
            [&] {
                return !window->video() && ndi.feeder() && !ndi.feeder()->video() &&
                       !isBlue(QColor(ndiRuntime().lastFrame.firstPixel[0],
                                      ndiRuntime().lastFrame.firstPixel[1],
                                      ndiRuntime().lastFrame.firstPixel[2]));
            },
            30000));
        switch (road) {
        case Road::doubleClick:
            // No tap comes first here: the double click alone has to take the clip live. The tile
            // is looked up again, as an earlier pointer may be to one the grid has replaced.
            ASSERT_NE(clipTile(), nullptr);
            doubleClickMiddle(clipTile());
            break;
        case Road::sendButton:
            ASSERT_TRUE(tapTile());
            // Compared before the click, so a button that offers something else fails here and not
            // later as "nothing went live".
            ASSERT_EQ(preview->sendTooltip(), QStringLiteral("Send Preview to Live"));
            clickMiddle(preview->sendButton());
            break;
        case Road::enter: {
            ASSERT_TRUE(tapTile());
            // Typed where the window's focus is, and no field has it.
            QWidget* window = page->window();
            // In this case `window` is the console's top-level window and hides the projector
            // window of the same name. With no focused widget the key goes to the window itself.
            QWidget* target = window->focusWidget() ? window->focusWidget() : window;
            ASSERT_FALSE(main_shell::GlobalShortcuts::insideTextInput(target));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // sendEvent delivers before it returns, so an event on the stack is enough.
            QApplication::sendEvent(target, &enter);
            break;
        }
        }
        // Has to be an ASSERT: the next check dereferences the optional.
        ASSERT_TRUE(waitUntil([&] { return state().liveVideo.has_value(); }, 30000))
            << "nothing went live";
        // The folder part changes with each temporary profile, so only the end of the path is
        // compared.
        EXPECT_TRUE(state().liveVideo->endsWith(QLatin1String("/Blue.mp4")));
        EXPECT_FALSE(state().liveVerse);
        EXPECT_TRUE(waitUntil(projectorShowsIt, 30000)) << "the projector does not play it";
        EXPECT_TRUE(waitUntil(ndiSendsIt, 30000)) << "NDI does not send it";
    }
    // Pictures are saved only when QV_SHOT_DIR is set and its folder can be made. They show the
    // last pass, whose video is still live because stopAll comes after.
    if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR");
        !dir.isEmpty() && QDir().mkpath(dir)) {
        window->grab().save(dir + QStringLiteral("/cast_window_preview_video.png"));
        page->window()->grab().save(dir + QStringLiteral("/console_preview_video.png"));
    }
    run(casting.stopAll());
}

// A video (or a library image) in Preview, then a tap on a dictionary card:
// the word takes its place in Preview, and the send button and Enter put the
// word live, never the video, which the projector does not play. Preview went
// on playing the video while both sent the word.
TEST_F(PreviewVideoProgramTest, AWordTappedAfterAVideoOrImageIsWhatPreviewShowsAndWhatGoesLive) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "needs the second offscreen screen";
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        << "ffmpeg makes the clip (scripts/install-deps.sh)";
    ASSERT_FALSE(makeBlueClip().isEmpty());
    startProgram();
    signIn();
    presenter::PresenterPage* page = shownConsole(*program().root());
    ASSERT_NE(page, nullptr);
    auto* preview = page->findChild<console_panels::PreviewPanel*>();
    ASSERT_NE(preview, nullptr);
    auto& casting = container().notifier(casting::castingProvider);
    ASSERT_TRUE(waitUntil(
        [&] { return container().read(casting::castingProvider).displays.size() == 1; }, 20000));
    run(casting.toggleDisplay(container().read(casting::castingProvider).displays[0]));
    cast_host::CastWindow* window =
        castWindow(container().read(casting::castingProvider).displays[0].id);
    ASSERT_NE(window, nullptr);
    const auto state = [&]() -> const verses::VersesState& {
        return container().read(verses::versesControllerProvider);
    };
    auto& tabs = container().notifier(presenter::bottomTabsProvider);

    // The word's card, looked up once.
    tabs.setActive(presenter::BottomTab::dictionary);
    auto* dictionaryPanel = page->findChild<dictionary::DictionaryPanel*>();
    ASSERT_NE(dictionaryPanel, nullptr);
    // Only starts the lookup; the answer is awaited on the card below.
    ASSERT_TRUE(container().notifier(dictionary::dictionarySearchProvider).startLookup("grace"));
    dictionary::WordCard* card =
        dictionaryPanel->cardsColumn()->card(dictionary::DictionarySource::merriamWebster);
    // The entry must have arrived as well, because a later tap sends that word to Preview.
    ASSERT_TRUE(waitUntil([&] { return card->isVisible() && card->entry(); }, 30000));

    // Finds the first visible tile of the wanted kind by its widget class: a MediaVideoTile for
    // true, an ImageThumbnailTile for false. Null while the media tab is not showing.
    const auto mediaTile = [&](bool video) -> QWidget* {
        auto* panel = page->findChild<media::MediaPanel*>();
        if (!panel || !panel->isVisible() || !panel->body())
            return nullptr;
        for (QWidget* w : panel->body()->grid()->tiles()) {
            const bool isVideo = qobject_cast<media::MediaVideoTile*>(w) != nullptr;
            const bool isImage = qobject_cast<backgrounds::ImageThumbnailTile*>(w) != nullptr;
            if (w->isVisible() && (video ? isVideo : isImage))
                return w;
        }
        return nullptr;
    };
    // Two kinds of media by two roads make four passes, the two with a video first.
    enum class Road { sendButton, enter };
    for (const bool video : {true, false})
        for (const Road road : {Road::sendButton, Road::enter}) {
            SCOPED_TRACE(std::string(video ? "a video" : "an image") + " in Preview, then " +
                         (road == Road::sendButton ? "the send button" : "Enter"));
            // Every pass taps the same card, so a word still live from the pass before could meet
            // the liveWord check at once.
            container().notifier(verses::versesControllerProvider).clearLive();
            tabs.setActive(presenter::BottomTab::media);
            ASSERT_TRUE(waitUntil([&] { return mediaTile(video) != nullptr; }, 30000));
            clickMiddle(mediaTile(video));
            ASSERT_TRUE(waitUntil(
                [&] {
                    return video ? state().previewVideo.has_value()
                                 : state().previewLibraryImage.has_value();
                },
                30000));
            // The state changes apart from the panel. Without this wait, the later check that
            // videoCard() is null could pass before the panel had ever shown the video.
            if (video)
                ASSERT_TRUE(waitUntil([&] { return preview->videoCard() != nullptr; }, 30000));

            tabs.setActive(presenter::BottomTab::dictionary);
            ASSERT_TRUE(waitUntil([&] { return card->isVisible(); }, 30000));
            // Clicks half way across and 4 pixels above the bottom edge: a card 300 wide and 200
            // high is hit at (150, 196).
            clickAt(card, QPointF(card->width() / 2.0, card->height() - 4.0));
            ASSERT_TRUE(waitUntil([&] { return state().previewWord != nullptr; }, 30000));
            // The state holding the word is not enough; the panel must have dropped the video, and
            // the screen must have the word with no image over it.
            EXPECT_EQ(preview->videoCard(), nullptr) << "Preview still plays the video";
            EXPECT_FALSE(preview->screen()->inputs().libraryImage) << "the image covers the word";
            EXPECT_EQ(preview->screen()->inputs().word, state().previewWord);
            // Kept before the send, so the word that goes live is compared with the one Preview
            // held at this point.
            const verses::WordEntryPtr word = state().previewWord;

            if (road == Road::sendButton) {
                clickMiddle(preview->sendButton());
            } else {
                QWidget* top = page->window();
                QWidget* target = top->focusWidget() ? top->focusWidget() : top;
                // A text field could use Enter for itself, so the pass stops here if one has the
                // focus.
                ASSERT_FALSE(main_shell::GlobalShortcuts::insideTextInput(target));
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(target, &enter);
            }
            ASSERT_TRUE(waitUntil([&] { return state().liveWord == word; }, 30000))
                << "the word did not go live";
            EXPECT_FALSE(state().liveVideo);
            EXPECT_FALSE(state().liveLibraryImage);
            // Stricter than the first test's check: no video may be in the window, not even as the
            // background.
            EXPECT_EQ(window->video(), nullptr) << "the projector plays the video";
        }
    run(casting.stopAll());
}

} // namespace
} // namespace qv::test
