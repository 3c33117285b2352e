/*
 * Runs the whole program against the development service and follows a library image from a click
 * to the pixels of the captured output. Each test first waits for a near-black frame, so colours
 * seen later can only come from the image it chose. One test goes through the console's media tab,
 * the other through the settings dialog, the picker and Save. State is compared right after the
 * action, while pixels are polled, because frames arrive on their own time through a subscription.
 */
#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "core/ui/modal_layer.h"
#include "features/backgrounds/background_library.h"
#include "features/backgrounds/widgets/bg_image_pill_button.h"
#include "features/backgrounds/widgets/image_thumbnail_tile.h"
#include "features/backgrounds/widgets/tile_grid.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/live_output/render_capture_service.h"
#include "features/live_output/render_capture_service_provider.h"
#include "features/main/main_shell.h"
#include "features/main/shell_app_bar.h"
#include "features/media/background_picker.h"
#include "features/media/media_panel.h"
#include "features/media/widgets/library_body.h"
#include "features/presenter/bottom_tabs.h"
#include "features/presenter/bottom_tabs_panel.h"
#include "features/presenter/presenter_page.h"
#include "features/settings/display_section.h"
#include "features/settings/settings_dialog.h"
#include "features/verses/verses_controller.h"
#include "support/mouse_click.h"
#include "support/test_util.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

namespace qv::test {
namespace {

using MediaProgramTest = ProgramFixture;
using backgrounds::ImageThumbnailTile;

// Sends one event to the middle of the widget. A release reports no buttons held, as Qt does once
// the button is up, while other types report the left one.
void sendMouse(QWidget* w, QEvent::Type type) {
    const QPointF at = QRectF(w->rect()).center();
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// The mean colour of a block of a captured frame, its corners given as
// fractions of the frame.
QColor meanColour(const live_output::CaptureFrame& f, QRectF part) {
    // For a 1920 x 1080 frame, kTopLeft gives x 192, y 108, 288 wide and 162 high. QRect's right
    // and bottom are inclusive (479 and 269), hence the <= in the loops. Every eighth pixel is
    // read each way, here 36 x 21 = 756 samples. The block must cover at least one pixel, as the
    // sums are divided by the count.
    const QRect block(int(part.left() * f.width), int(part.top() * f.height),
                      int(part.width() * f.width), int(part.height() * f.height));
    const auto* bytes = reinterpret_cast<const uchar*>(f.rgba.constData());
    qint64 sum[3] = {0, 0, 0};
    qint64 count = 0;
    for (int y = block.top(); y <= block.bottom(); y += 8)
        for (int x = block.left(); x <= block.right(); x += 8) {
            // Rows follow each other without padding, four bytes a pixel; the fourth byte is left
            // out of the mean. The index is widened to 64 bits before multiplying.
            const uchar* px = bytes + (qint64(y) * f.width + x) * 4;
            for (int c = 0; c < 3; ++c)
                sum[c] += px[c];
            ++count;
        }
    return QColor(int(sum[0] / count), int(sum[1] / count), int(sum[2] / count));
}

// The outer tenth of the frame is left out on each side, so edges don't weigh on the mean.
const QRectF kWhole(0.1, 0.1, 0.8, 0.8);
const QRectF kTopLeft(0.1, 0.1, 0.15, 0.15);
const QRectF kBottomRight(0.75, 0.75, 0.15, 0.15);

// Keeps the grid's order and skips tiles of other kinds, so the tests can pick an image by its
// position.
std::vector<ImageThumbnailTile*> imageTiles(backgrounds::TileGrid* grid) {
    std::vector<ImageThumbnailTile*> out;
    for (QWidget* w : grid->tiles())
        if (auto* t = qobject_cast<ImageThumbnailTile*>(w))
            out.push_back(t);
    return out;
}

// The exact count matters: all_of is true for an empty list, and the tests index into the tiles
// once this holds.
bool allThumbnails(const std::vector<ImageThumbnailTile*>& tiles, std::size_t count) {
    return tiles.size() == count &&
           std::all_of(tiles.begin(), tiles.end(), [](auto* t) { return t->hasThumbnail(); });
}

// Keeps a copy of the newest frame only. The callback holds this object's address, so the
// subscription is cancelled before the members go.
class FrameLog {
public:
    explicit FrameLog(state::Container& container)
        : service_(container.read(live_output::renderCaptureServiceProvider)),
          subscription_(
              service_->subscribe([this](const live_output::CaptureFrame& f) { last_ = f; })) {}
    ~FrameLog() { subscription_.cancel(); }
    const std::optional<live_output::CaptureFrame>& last() const { return last_; }

private:
    std::optional<live_output::CaptureFrame> last_;
    // Declared before the subscription because members are initialised in this order and the
    // subscription is made through the service.
    std::shared_ptr<live_output::RenderCaptureService> service_;
    live_output::RenderCaptureSubscription subscription_;
};

// The console's media tab holds the background library against the
// development service; a double tap on an image sends it live, and the
// captured frames take its colours (Dawn: blue at the top left, amber at the
// bottom right).
TEST_F(MediaProgramTest, TheMediaTabSendsALibraryImageLive) {
    startProgram();
    signIn();
    presenter::BottomTabsPanel* tabs = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            tabs = program().root()->findChild<presenter::BottomTabsPanel*>();
            return tabs && tabs->isVisible();
        },
        20000));
    FrameLog frames(container());
    ASSERT_TRUE(waitUntil([&] { return frames.last().has_value(); }, 20000));
    EXPECT_LT(meanColour(*frames.last(), kWhole).lightness(), 20);

    // The release alone switches the tab, at once: the panel and the provider are both compared
    // without waiting.
    sendMouse(tabs->pill(presenter::BottomTab::media), QEvent::MouseButtonRelease);
    ASSERT_EQ(tabs->shownTab(), presenter::BottomTab::media);
    EXPECT_EQ(container().read(presenter::bottomTabsProvider), presenter::BottomTab::media);
    QWidget* place = tabs->panel(presenter::BottomTab::media);
    // The tab's widget may be the media panel itself or a wrapper around it.
    auto* panel = qobject_cast<media::MediaPanel*>(place);
    if (!panel)
        panel = place->findChild<media::MediaPanel*>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    ASSERT_TRUE(waitUntil(
        [&] { return panel->body() && allThumbnails(imageTiles(panel->body()->grid()), 3); },
        20000));
    auto* dawn = imageTiles(panel->body()->grid())[0];
    ASSERT_EQ(dawn->image().name(), QStringLiteral("Dawn"));

    doubleClickMiddle(dawn);
    const auto& verses = container().read(verses::versesControllerProvider);
    // One double tap sets preview and live together.
    EXPECT_EQ(verses.previewLibraryImage, dawn->image().url);
    EXPECT_EQ(verses.liveLibraryImage, dawn->image().url);
    ASSERT_TRUE(waitUntil(
        [&] {
            const QColor topLeft = meanColour(*frames.last(), kTopLeft);
            const QColor bottomRight = meanColour(*frames.last(), kBottomRight);
            // The margins ask for a clear hue, not an exact colour: a top left of red 50, blue 90
            // passes, red 50, blue 75 does not.
            return topLeft.blue() > topLeft.red() + 30 &&
                   bottomRight.red() > bottomRight.blue() + 80;
        },
        20000));
}

// The settings dialog's background pill opens the picker; an image picked
// there and saved becomes the live background, which the captured frames
// show (Meadow: greens).
TEST_F(MediaProgramTest, AnImagePickedInThePickerBecomesTheLiveBackground) {
    startProgram();
    signIn();
    FrameLog frames(container());
    ASSERT_TRUE(waitUntil([&] { return frames.last().has_value(); }, 20000));
    EXPECT_LT(meanColour(*frames.last(), kWhole).lightness(), 20);

    QWidget* window = program().root()->window();
    auto* shell = program().root()->findChild<main_shell::MainShell*>();
    ASSERT_NE(shell, nullptr);
    shell->appBar()->settingsButton()->click();
    settings::SettingsModal* dialog = nullptr;
    // Gives the open dialog, or null when there is none; the same call later tells that saving has
    // closed it.
    ASSERT_TRUE(
        waitUntil([&] { return (dialog = settings::openSettingsModal(window)) != nullptr; }));
    auto* pill = dialog->displayPanel()->findChild<backgrounds::BgImagePillButton*>();
    ASSERT_NE(pill, nullptr);
    // No image chosen yet: the image square opens the library.
    clickMiddle(pill->square(backgrounds::BgImagePillButton::Square::image));
    media::BackgroundPickerDialog* picker = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            picker = window->findChild<media::BackgroundPickerDialog*>();
            return picker && picker->isVisible();
        },
        20000));
    ASSERT_TRUE(waitUntil([&] { return allThumbnails(imageTiles(picker->grid()), 3); }, 20000));
    auto* meadow = imageTiles(picker->grid())[2];
    ASSERT_EQ(meadow->image().name(), QStringLiteral("Meadow"));
    // Copied out, since the tile goes away with the picker while the address is still compared
    // below.
    const std::optional<QString> meadowUrl = meadow->image().url;
    ASSERT_TRUE(meadowUrl);
    clickMiddle(meadow);
    ASSERT_TRUE(picker->useButton()->isEnabled());
    picker->useButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !window->findChild<media::BackgroundPickerDialog*>(); }));
    // Save being enabled shows that the pick has reached the dialog's form.
    ASSERT_TRUE(dialog->saveButton()->isEnabled());
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return settings::openSettingsModal(window) == nullptr; }, 30000));

    const auto& saved = container().read(display_settings::displaySettingsNotifierProvider);
    EXPECT_EQ(saved.bgMode, display_settings::BackgroundMode::image);
    EXPECT_EQ(saved.bgImageUrl, meadowUrl);
    EXPECT_EQ(saved.bgFitMode, display_settings::BgFitMode::fill);
    // Read from the service's own record of the user, so the choice is known to be stored and not
    // just held in the program.
    const auto stored =
        display_settings::DisplaySettings::fromJson(dev.user()["display_settings"]["verses"]);
    EXPECT_EQ(stored.bgImageUrl, meadowUrl);
    ASSERT_TRUE(waitUntil(
        [&] {
            const QColor c = meanColour(*frames.last(), kWhole);
            // Green must lead both other channels: (60, 120, 50) passes, while a grey of any
            // brightness fails.
            return c.green() > 80 && c.green() > c.red() + 20 && c.green() > c.blue() + 40;
        },
        20000));
}

} // namespace
} // namespace qv::test
