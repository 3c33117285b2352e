/*
 * Checks what the preview panel draws, what its send button puts live and how the button looks
 * meanwhile. The tests stage content through the verses controller or another provider, process
 * events, then compare the panel's screen inputs, pager and tooltip with the state in the
 * container. A click on the send button is followed from the preview fields to the live fields of
 * the same state. Flash timing runs on the fixture's clock, which moves when a test advances it,
 * so the limits can be checked to the millisecond.
 */
#include "panels_fixture.h"

#include "core/ui/flash_icon_action.h"
#include "core/ui/icon_tap_button.h"
#include "features/console_panels/page_pager.h"
#include "features/console_panels/preview_panel.h"
#include "features/console_panels/screen_stack.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/live_output/display_screen.h"
#include "features/notes/note_display_providers.h"
#include "features/verses/widgets/word_entry_view.h"

namespace qv::console_panels {
namespace {

using test::clickMiddle;
using test::verseRef;
using test::wordEntry;

class PreviewPanelTest : public test::PanelsFixture {
protected:
    PreviewPanel* makePanel() { return place(new PreviewPanel(container)); }
    // A word whose slide has exactly the given number of pages.
    verses::WordEntryPtr pagedWord(int pages, PreviewPanel* panel) {
        // Tries 1 to 39 meanings and takes the first word that paginates to the wanted count. The
        // count is measured with the panel's own font, since page breaks depend on it. If the
        // counts skip the wanted number the result is null, so callers must assert on it.
        for (int meanings = 1; meanings < 40; ++meanings) {
            auto word = wordEntry(QStringLiteral("grace"), meanings);
            if (verses::WordEntryView::canvasPageCount(*word, panel->font()) == pages)
                return word;
        }
        return nullptr;
    }
};

TEST_F(PreviewPanelTest, NothingStagedShowsThePlaceholderAndADimSendThatTakesNoTaps) {
    PreviewPanel* panel = makePanel();
    EXPECT_FALSE(panel->hasContent());
    EXPECT_EQ(panel->pager(), nullptr);
    EXPECT_EQ(panel->sendTooltip(), QStringLiteral("Nothing in Preview"));
    EXPECT_NEAR(panel->sendOpacity(), 0.4, 0.01);
    EXPECT_EQ(panel->screen()->inputs().placeholder,
              QStringLiteral("Select a verse, word, or song to preview"));
    EXPECT_TRUE(panel->screen()->inputs().showPlaceholder);
    clickMiddle(panel->sendButton());
    // 100 ms is inside the 220 ms flash, so a flash started by this click would still be lit when
    // checked.
    time.advance(100);
    EXPECT_FALSE(panel->sendButton()->isLit());
    EXPECT_FALSE(versesState().liveVerse);
    EXPECT_FALSE(versesState().liveWord);
    render(*panel, "preview-empty");
}

TEST_F(PreviewPanelTest, AWordOnAPagePastItsLastShowsTheLastPageAndSendsIt) {
    PreviewPanel* panel = makePanel();
    auto word = pagedWord(3, panel);
    ASSERT_TRUE(word) << "no word of exactly three slide pages";
    // Pages count from 0, so 5 is far past the end of a three-page word, whose last index is 2.
    // The pager shows that index as "3 / 3".
    verses().sendWordToPreview(word, 5);
    QApplication::processEvents();
    ASSERT_NE(panel->pager(), nullptr);
    EXPECT_EQ(panel->pager()->text(), QStringLiteral("3 / 3"));
    EXPECT_TRUE(panel->pager()->previousButton()->isTappable());
    EXPECT_FALSE(panel->pager()->nextButton()->isTappable());
    EXPECT_EQ(panel->screen()->inputs().wordPage, 2);
    EXPECT_EQ(panel->sendTooltip(), QStringLiteral("Send Preview to Live"));
    EXPECT_NEAR(panel->sendOpacity(), 0.85, 0.01);

    clickMiddle(panel->sendButton());
    EXPECT_EQ(versesState().liveWord, word);
    // What goes live is the page on show, 2, and not the 5 that was asked for.
    EXPECT_EQ(versesState().liveWordPage, 2);

    // Stepping back starts from the shown page: 2 becomes 1. Counting down from the requested 5
    // would give 4, which is still past the end, and the pager would seem stuck on the last page.
    panel->pager()->previousButton()->tap();
    EXPECT_EQ(versesState().previewWordPage, 1);
    EXPECT_EQ(panel->pager()->text(), QStringLiteral("2 / 3"));
    render(*panel, "preview-word-pager");
}

TEST_F(PreviewPanelTest, TheSendButtonFlashesGreenFor220Ms) {
    PreviewPanel* panel = makePanel();
    verses().sendWordToPreview(wordEntry(QStringLiteral("grace")));
    QApplication::processEvents();
    ui::FlashOnTapIcon* send = panel->sendButton();
    clickMiddle(send);
    EXPECT_TRUE(send->isLit());
    // 219 ms and then 1 ms more pin the end of the flash to exactly 220 ms: still lit just before,
    // dark at the limit.
    time.advance(219);
    EXPECT_TRUE(send->isLit());
    time.advance(1);
    EXPECT_FALSE(send->isLit());
    EXPECT_EQ(panel->sendButton(), send) << "the button stays while there is content";
}

TEST_F(PreviewPanelTest, ANoteAloneIsDrawnButCannotBeSent) {
    PreviewPanel* panel = makePanel();
    // The note goes into a provider of its own and not into the verses state. The screen picks it
    // up, while hasContent() and the send button do not count it.
    container.notifier(notes::previewNoteTextProvider)
        .set(notes::NoteDisplay{.plainText = QStringLiteral("Welcome")});
    QApplication::processEvents();
    ASSERT_TRUE(panel->screen()->inputs().note);
    EXPECT_FALSE(panel->hasContent());
    EXPECT_EQ(panel->sendTooltip(), QStringLiteral("Nothing in Preview"));
}

// The button reads "Send Preview to Live" over a video: it sends it, as the
// video tile's double click does.
TEST_F(PreviewPanelTest, AVideoInPreviewGoesLiveByTheSendButton) {
    PreviewPanel* panel = makePanel();
    // Starts from a live verse on a cleared background, so that the test can see both change: the
    // verse has to go and the background has to return to live.
    stage({.liveVerse = verseRef(16), .liveBg = verses::LiveBg::clear});
    // The file need not exist, because the checks compare the path and do not look at a decoded
    // picture.
    const QString clip = QStringLiteral("/nowhere/clip.mp4");
    verses().sendVideoToPreview(clip);
    QApplication::processEvents();
    EXPECT_TRUE(panel->hasContent());
    EXPECT_EQ(panel->sendTooltip(), QStringLiteral("Send Preview to Live"));
    clickMiddle(panel->sendButton());
    EXPECT_TRUE(panel->sendButton()->isLit());
    EXPECT_EQ(versesState().liveVideo, clip);
    EXPECT_FALSE(versesState().liveVerse) << "the video replaces what was live";
    EXPECT_EQ(versesState().liveBg, verses::LiveBg::live) << "a cleared screen shows it";
    // Sending copies the video to live and leaves it in Preview.
    EXPECT_EQ(versesState().previewVideo, clip);
}

// A word or Strong's entry previewed after a video or a library image takes
// its place: Preview draws it, and the send button puts it live and nothing
// else. Preview went on showing the video (or the image) while the button
// sent the word.
TEST_F(PreviewPanelTest, AWordOrStrongsEntryAfterAVideoOrImageIsWhatShowsAndWhatGoesLive) {
    PreviewPanel* panel = makePanel();
    const QString clip = QStringLiteral("/nowhere/clip.mp4");
    const QString picture = QStringLiteral("https://img.example/dawn.png");
    const verses::StrongsEntry entry{.id = QStringLiteral("G26")};
    const verses::SelectedStrongsTag tag{QStringLiteral("G26"), QStringLiteral("John 3:16"),
                                         QStringLiteral("loved")};
    // Runs the four pairs of earlier content (video or image) and later content (word or Strong's
    // entry); the trace names the failing pair.
    for (const bool video : {true, false})
        for (const bool strongs : {false, true}) {
            SCOPED_TRACE(std::string(video ? "video" : "image") + " then " +
                         (strongs ? "Strong's entry" : "word"));
            // Both sides are emptied first, or what the previous pair left live could satisfy the
            // checks at the end of this one.
            verses().clearPreview();
            verses().clearLive();
            if (video)
                verses().sendVideoToPreview(clip);
            else
                verses().sendLibraryImageToPreview(picture);
            QApplication::processEvents();
            // Proves that the video or image really was on show, so its absence further down means
            // the later entry replaced it.
            ASSERT_EQ(panel->videoCard() != nullptr, video);
            ASSERT_EQ(panel->screen()->inputs().libraryImage.has_value(), !video);

            auto word = wordEntry(QStringLiteral("grace"));
            if (strongs)
                verses().sendStrongsToPreview(entry, tag, 0);
            else
                verses().sendWordToPreview(word);
            QApplication::processEvents();
            EXPECT_EQ(panel->videoCard(), nullptr) << "Preview still plays the video";
            EXPECT_TRUE(panel->screenStack()->isVisible());
            EXPECT_FALSE(panel->screen()->inputs().libraryImage) << "the image covers it";
            if (strongs)
                ASSERT_TRUE(panel->screen()->inputs().strongs);
            else
                EXPECT_EQ(panel->screen()->inputs().word, word);
            EXPECT_EQ(panel->sendTooltip(), QStringLiteral("Send Preview to Live"));

            clickMiddle(panel->sendButton());
            if (strongs) {
                ASSERT_TRUE(versesState().liveStrongs);
                EXPECT_EQ(versesState().liveStrongs->entry.id, QStringLiteral("G26"));
            } else {
                EXPECT_EQ(versesState().liveWord, word);
            }
            // Checked after the word or entry is known to be live: the same click must not bring
            // along the video or image that was previewed before it.
            EXPECT_FALSE(versesState().liveVideo);
            EXPECT_FALSE(versesState().liveLibraryImage);
        }
}

TEST_F(PreviewPanelTest, TheTransparentModeShowsTheCheckerboardUnderTheScreen) {
    PreviewPanel* panel = makePanel();
    // The default mode has no checkerboard, so the true value below comes from the settings
    // change.
    EXPECT_FALSE(panel->screenStack()->checkerboard());
    auto& settings = container.notifier(display_settings::displaySettingsNotifierProvider);
    settings.update(container.read(display_settings::displaySettingsNotifierProvider)
                        .copyWith({.bgMode = display_settings::BackgroundMode::transparent}));
    QApplication::processEvents();
    EXPECT_TRUE(panel->screenStack()->checkerboard());
    const QImage image = render(*panel, "preview-transparent");
    const QRectF board = panel->screenStack()->boardRect();
    // The image covers the whole panel, so the board's centre is converted from the stack's
    // coordinates to the panel's before a pixel is picked.
    const QPoint inBoard = panel->screenStack()->mapTo(panel, board.center().toPoint());
    const QRgb pixel = image.pixel(inBoard + QPoint(0, 30));
    // qGray gives a brightness from 0 to 255. Above 180 the pixel is a light cell showing through,
    // where an opaque dark screen would give a low value.
    EXPECT_TRUE(qGray(pixel) > 180) << "a light or mid-grey cell, got " << std::hex << pixel;
}

} // namespace
} // namespace qv::console_panels
