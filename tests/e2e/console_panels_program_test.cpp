/*
 * Drives the running console through its panels and checks that one verse gets from the deck to
 * the live screen. The verse enters the deck through the verses controller, a tap on its row fills
 * the preview screen, and a click on the send button fills the go-live screen. Each stage starts
 * from what the one before left, so the order of steps is fixed and every stage is waited for. The
 * last check counts pixels.
 */
#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "core/ui/flash_icon_action.h"
#include "features/console_panels/deck_panel.h"
#include "features/console_panels/deck_row.h"
#include "features/console_panels/go_live_panel.h"
#include "features/console_panels/preview_panel.h"
#include "features/live_output/display_screen.h"
#include "features/presenter/presenter_page.h"
#include "features/verses/verses_controller.h"
#include "support/mouse_click.h"
#include "support/test_util.h"

namespace qv::test {
namespace {

using ConsolePanelsProgramTest = ProgramFixture;

// Pixels of the screen's frame brighter than the dark default background:
// the verse's text.
int brightPixels(QWidget* screen) {
    // Steps of 2 in both directions sample one pixel in four, so the result is a count of samples
    // and only compares with another count from this function.
    const QImage image = screen->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qGray(image.pixel(x, y)) > 200)
                ++count;
    return count;
}

// The operator previews John 3:16 from the deck, sends it with the preview
// panel's button, and the go-live panel draws it.
TEST_F(ConsolePanelsProgramTest, AVersePreviewedAndSentShowsOnTheGoLivePanel) {
    startProgram();
    signIn();
    presenter::PresenterPage* page = shownConsole(*program().root());
    ASSERT_NE(page, nullptr);
    auto* deck = page->findChild<console_panels::DeckPanel*>();
    auto* preview = page->findChild<console_panels::PreviewPanel*>();
    auto* goLive = page->findChild<console_panels::GoLivePanel*>();
    ASSERT_NE(deck, nullptr);
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(goLive, nullptr);
    EXPECT_TRUE(goLive->isVisible());
    const int before = brightPixels(goLive->screen());

    auto& verses = container().notifier(verses::versesControllerProvider);
    run(verses.loadChapter(QStringLiteral("John"), 3), 120000);
    verses.addToDeck(16);
    // rows()[0] is read next, so the wait is asserted: an empty deck ends the test here.
    ASSERT_TRUE(waitUntil([&] { return deck->list() && deck->list()->rows().size() == 1; }));
    console_panels::DeckRow* row = deck->list()->rows()[0];
    EXPECT_EQ(row->titleText(), QStringLiteral("John 3:16 (KJV)"));
    row->tap();
    ASSERT_TRUE(waitUntil([&] { return preview->screen()->inputs().verse != nullptr; }, 20000));
    EXPECT_EQ(preview->screen()->inputs().verse->verse, 16);
    EXPECT_TRUE(row->model().inPreview);
    EXPECT_EQ(preview->sendTooltip(), QStringLiteral("Send Preview to Live"));

    clickMiddle(preview->sendButton());
    ASSERT_TRUE(waitUntil([&] { return goLive->screen()->inputs().verse != nullptr; }, 20000));
    const auto live = goLive->screen()->inputs().verse;
    EXPECT_EQ(live->displayRef(), QStringLiteral("John 3:16 (KJV)"));
    EXPECT_TRUE(live->text.startsWith(QLatin1String("For God so loved the world")));
    // The margin of 200 samples stands for about 800 bright pixels, more than the empty screen
    // already counted in before.
    EXPECT_TRUE(waitUntil([&] { return brightPixels(goLive->screen()) > before + 200; }, 20000));
}

} // namespace
} // namespace qv::test
