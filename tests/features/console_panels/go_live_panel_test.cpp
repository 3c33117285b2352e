/*
 * Tests the panel that shows the live output together with its controls. Each fixture test builds
 * a GoLivePanel, drives it through its buttons or through the verses, display settings and
 * transcription notifiers, and reads the outcome from the shared state, the screen's inputs, the
 * widgets or rendered pixels. State changes reach the widgets through the event loop, and some
 * clicks are followed by time.advance before their effect is read. Casting widgets come in through
 * panel slots, which stay empty unless a test fills them. The last test needs no panel and checks
 * the live background squares by themselves.
 */
#include "panels_fixture.h"

#include "core/registry/panel_slots.h"
#include "core/ui/app_colors.h"
#include "core/ui/icon_tap_button.h"
#include "features/backgrounds/widgets/bg_image_pill_button.h"
#include "features/console_panels/go_live_panel.h"
#include "features/console_panels/live_controls.h"
#include "features/console_panels/page_pager.h"
#include "features/console_panels/screen_stack.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/live_output/display_screen.h"
#include "features/media/background_picker.h"
#include "features/presenter/console_places.h"
#include "features/settings/settings_dialog.h"
#include "features/transcription/transcription_controller.h"
#include "features/verses/widgets/word_entry_view.h"
#include "support/look_check.h"
#include "support/look_scope.h"

#include <QHBoxLayout>
#include <optional>

namespace qv::console_panels {
namespace {

using backgrounds::BgImagePillButton;
using display_settings::BackgroundMode;
using display_settings::BgFitMode;
using display_settings::DisplaySettings;
using test::clickMiddle;
using test::verseRef;
using test::wordEntry;
using verses::LiveBg;

// Swaps the background picker for a fake, so the image square can be clicked without a real
// dialog. Tests set pickerAnswer to decide what the fake returns and read pickerCalls to see how
// often it ran.
class GoLivePanelTest : public test::PanelsFixture {
protected:
    GoLivePanelTest() {
        // The members below are initialised before this body runs, so pickerOverride is ready. The
        // override is in place before a test can build its panel.
        container.overrideWith(settings::backgroundPickerProvider, pickerOverride);
    }
    // The default argument leaves the casting places unfilled.
    GoLivePanel* makePanel(presenter::ConsolePlaces places = {}) {
        return place(new GoLivePanel(container, std::move(places)));
    }
    DisplaySettings settingsNow() {
        return container.read(display_settings::displaySettingsNotifierProvider);
    }
    // Runs the event loop after the update, so the panel can take in the new settings before the
    // caller goes on.
    void setSettings(DisplaySettings s) {
        container.notifier(display_settings::displaySettingsNotifierProvider).update(s);
        QApplication::processEvents();
    }
    // How many pages an entry takes depends on the font, so the number of meanings cannot be fixed
    // in advance. This tries 1 to 39 meanings and returns the first entry that fills exactly the
    // wanted number of pages in the context widget's font. It returns null if none does, so
    // callers must check the result.
    verses::WordEntryPtr pagedWord(int pages, QWidget* context) {
        for (int meanings = 1; meanings < 40; ++meanings) {
            auto word = wordEntry(QStringLiteral("grace"), meanings);
            if (verses::WordEntryView::canvasPageCount(*word, context->font()) == pages)
                return word;
        }
        return nullptr;
    }
    // The share of pixels of the screen's 16:9 frame that are plain black.
    double blackShare(GoLivePanel* panel) {
        const QImage image = render(*panel, "go-live-probe");
        // Cuts 12 px off each side of the board, so its margin is not counted.
        const QRectF frame = panel->screenStack()->boardRect().adjusted(12, 12, -12, -12);
        // The frame is in the screen stack's coordinates but the image is of the whole panel, so
        // each sample is shifted by this offset.
        const QPoint origin = panel->screenStack()->mapTo(panel, QPoint(0, 0));
        int black = 0, all = 0;
        // Samples every fifth pixel in both directions, which is enough for a share.
        for (int y = int(frame.top()); y < int(frame.bottom()); y += 5)
            for (int x = int(frame.left()); x < int(frame.right()); x += 5) {
                ++all;
                // The mask drops the alpha byte, so a pixel counts when red, green and blue are
                // all zero.
                if ((image.pixel(origin + QPoint(x, y)) & 0xFFFFFF) == 0)
                    ++black;
            }
        // A frame too small to hold a sample gives 0 instead of a division by zero.
        return all ? double(black) / all : 0;
    }

    int pickerCalls = 0;
    // Empty by default, which stands for a cancelled picker.
    std::optional<media::PickedBackground> pickerAnswer;
    state::Provider<settings::BackgroundPicker> pickerOverride{
        "backgroundPickerProvider", [this](state::Ref&) -> settings::BackgroundPicker {
            return
                [this](QWidget*,
                       state::Container&) -> QCoro::Task<std::optional<media::PickedBackground>> {
                    // The answer is read when the picker runs, so a test may change it between two
                    // clicks.
                    ++pickerCalls;
                    co_return pickerAnswer;
                };
        }};
};

// In the console's default layout the panel is about 310 px wide, too narrow
// for all its live controls on one 44 px row: each still shows whole, inside
// the header, and in a wide panel they keep one row.
TEST_F(GoLivePanelTest, LookCheckTheLiveControlsShowWholeInANarrowPanel) {
    for (const int width : {310, 760}) {
        SCOPED_TRACE(width);
        // makePanel() has already placed the panel at the default size; placing it again gives it
        // the width under test.
        GoLivePanel* panel = place(makePanel(), QSize(width, 300));
        EXPECT_TRUE(qv::test::looksRight(panel, QStringLiteral("go_live_panel_%1").arg(width)));
        auto* lead = panel->findChild<QWidget*>("goLiveHeaderLead");
        ASSERT_NE(lead, nullptr);
        QWidget* header = lead->parentWidget();
        // More than 44 px means that the controls have wrapped onto a further row, which must
        // happen at 310 px and not at 760 px.
        EXPECT_EQ(header->height() > 44, width == 310) << header->height();
        // Removed before the next width, so the two panels are never shown together.
        delete panel;
    }
}

TEST_F(GoLivePanelTest, ABlackLiveBackgroundDrawsPlainBlackWithoutPagerUntilLiveAgain) {
    GoLivePanel* panel = makePanel();
    EXPECT_EQ(panel->screen()->inputs().placeholder, QStringLiteral("Nothing live yet"));
    // Several pages are needed here, because the test watches the pager go and come back.
    auto word = pagedWord(4, panel);
    ASSERT_TRUE(word);
    verses().sendWordToLive(word, 1);
    QApplication::processEvents();
    ASSERT_NE(panel->pager(), nullptr);

    panel->liveBgSelector()->select(LiveBg::black);
    QApplication::processEvents();
    EXPECT_EQ(versesState().liveBg, LiveBg::black);
    EXPECT_EQ(panel->pager(), nullptr);
    // The screen gets no word while black is chosen, but the live word is kept: the same entry is
    // back once the live square is clicked.
    EXPECT_EQ(panel->screen()->inputs().word, nullptr);
    EXPECT_EQ(panel->screen()->inputs().backgroundOverride, QColor(Qt::black));
    EXPECT_FALSE(panel->screen()->inputs().showPlaceholder);
    // The two limits, above 0.99 here and below 0.98 once the word is back, do not overlap, so one
    // picture cannot pass both checks.
    EXPECT_GT(blackShare(panel), 0.99);

    clickMiddle(panel->liveBgSelector()->square(LiveBg::live));
    QApplication::processEvents();
    EXPECT_EQ(panel->screen()->inputs().word, word);
    EXPECT_NE(panel->pager(), nullptr);
    EXPECT_LT(blackShare(panel), 0.98);
    render(*panel, "go-live-word");
}

TEST_F(GoLivePanelTest, PagingALiveWordMovesThePreviewToTheSamePage) {
    GoLivePanel* panel = makePanel();
    auto word = pagedWord(4, panel);
    ASSERT_TRUE(word);
    // The preview starts two pages behind the live word. Ending on page 3 shows that it jumps to
    // the live page; moving one page on by itself would give 1.
    verses().sendWordToPreview(word, 0);
    verses().sendWordToLive(word, 2);
    QApplication::processEvents();
    ASSERT_NE(panel->pager(), nullptr);
    // Pages count from 0 in the state and from 1 in the pager, so live page 2 of four reads "3/4".
    EXPECT_EQ(panel->pager()->text(), QStringLiteral("3/4"));
    panel->pager()->nextButton()->tap();
    EXPECT_EQ(versesState().liveWordPage, 3);
    EXPECT_EQ(versesState().previewWordPage, 3);
    EXPECT_EQ(panel->pager()->text(), QStringLiteral("4/4"));
    // Index 3 is the last of four pages, so there is nowhere further to go.
    EXPECT_FALSE(panel->pager()->nextButton()->isTappable());
}

TEST_F(GoLivePanelTest, ClearWithTheTransparentModeShowsTheCheckerboardThroughAnEmptyScreen) {
    GoLivePanel* panel = makePanel();
    stage({.liveVerse = verseRef(16)});
    setSettings(settingsNow().copyWith({.bgMode = BackgroundMode::transparent}));
    EXPECT_TRUE(panel->screenStack()->checkerboard());
    panel->liveBgSelector()->select(LiveBg::clear);
    QApplication::processEvents();
    // Clear takes the verse away but sets no background override, so the transparent mode still
    // shows through.
    EXPECT_TRUE(panel->screenStack()->checkerboard());
    EXPECT_EQ(panel->screen()->inputs().verse, nullptr);
    EXPECT_FALSE(panel->screen()->inputs().backgroundOverride);
    // White covers the background, so the checkerboard must go although the mode is still
    // transparent.
    panel->liveBgSelector()->select(LiveBg::white);
    QApplication::processEvents();
    EXPECT_FALSE(panel->screenStack()->checkerboard());
}

TEST_F(GoLivePanelTest, TheAutoFireToggleCyclesWithItsLabelsAndTooltips) {
    GoLivePanel* panel = makePanel();
    auto& transcription = container.notifier(transcription::transcriptionControllerProvider);
    // Sets the starting mode outright, so the cycle below does not depend on the default.
    transcription.setAutoFireMode(transcription::AutoFireMode::manual);
    QApplication::processEvents();
    AutoFireToggle* toggle = panel->autoFireToggle();
    // The fourth entry repeats the first to prove that the cycle wraps round. Each pass checks
    // before it clicks, so the state after the last click is not compared.
    const std::vector<std::tuple<QString, QString, bool>> expected{
        {"Manual", "Manual \u2014 detections wait for your tap", false},
        {"Hybrid", "Hybrid \u2014 detections go to Preview; press Enter to push Live", true},
        {"Auto", "Auto \u2014 100% verified detections go straight to Live", true},
        {"Manual", "Manual \u2014 detections wait for your tap", false}};
    for (const auto& [label, tooltip, green] : expected) {
        EXPECT_EQ(toggle->label(), label);
        EXPECT_EQ(toggle->tooltip(), tooltip);
        // Compares with the emerald accent as it is in the current look, since accentText() gives
        // a colour that is worked out by now().
        EXPECT_EQ(toggle->labelColor() == ui::accentText(ui::AppColors::emerald500).now(), green)
            << label.toStdString();
        clickMiddle(toggle);
        QApplication::processEvents();
    }
}

TEST_F(GoLivePanelTest, TheTransparentToastShowsOnTheFirstChangeOnly) {
    GoLivePanel* panel = makePanel();
    // Starting from solid makes the first click a real change of mode; the toast belongs to that
    // change.
    setSettings(settingsNow().copyWith({.bgMode = BackgroundMode::solid}));
    QWidget* square = panel->backgroundPill()->square(BgImagePillButton::Square::transparent);
    clickMiddle(square);
    QApplication::processEvents();
    EXPECT_EQ(settingsNow().bgMode, BackgroundMode::transparent);
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_EQ(toasts()[0]->spec().title, GoLivePanel::kTransparentTitle);
    EXPECT_EQ(toasts()[0]->spec().message, GoLivePanel::kTransparentText);
    EXPECT_EQ(toasts()[0]->spec().durationMs, 5000);
    // The mode is already transparent, so this click changes nothing. No time has been advanced
    // since the first toast, so it is still counted and a second one would make two.
    clickMiddle(square);
    QApplication::processEvents();
    EXPECT_EQ(toasts().size(), 1);

    clickMiddle(panel->backgroundPill()->square(BgImagePillButton::Square::colour));
    // The colour square's effect is read after 400 ms, as with the image and fit squares below,
    // while the transparent square above was checked after the event loop alone.
    time.advance(400);
    EXPECT_EQ(settingsNow().bgMode, BackgroundMode::solid);
}

TEST_F(GoLivePanelTest, TheImageSquareWithoutAnImageOpensThePickerAndAppliesOnlyAChoice) {
    GoLivePanel* panel = makePanel();
    setSettings(settingsNow().copyWith({.bgMode = BackgroundMode::solid}));
    // Serves twice: as the expected settings after a cancel, and as the base to which the later
    // choice is applied.
    const DisplaySettings before = settingsNow();
    QWidget* image = panel->backgroundPill()->square(BgImagePillButton::Square::image);
    clickMiddle(image);
    time.advance(400);
    QApplication::processEvents();
    EXPECT_EQ(pickerCalls, 1);
    EXPECT_EQ(settingsNow(), before) << "cancelling changes nothing";

    // From here on the fake picker returns a video instead of a cancel.
    pickerAnswer = media::PickedBackground{.videoPath = QStringLiteral("/videos/loop.mp4")};
    clickMiddle(image);
    time.advance(400);
    QApplication::processEvents();
    EXPECT_EQ(pickerCalls, 2);
    // The expected value comes from applyPickedBackground itself, so this checks that the panel
    // applies the choice to the unchanged settings, not which fields a choice sets.
    EXPECT_EQ(settingsNow(), media::applyPickedBackground(before, *pickerAnswer));
}

TEST_F(GoLivePanelTest, TheFitSquareFlipsFitAndFillInImageMode) {
    GoLivePanel* panel = makePanel();
    // Sets the fit mode together with the image, so the first click must give fit and the second
    // must return to fill.
    setSettings(settingsNow().copyWith({.bgMode = BackgroundMode::image,
                                        .bgImageUrl = QStringLiteral("https://x.test/a.png"),
                                        .bgFitMode = BgFitMode::fill}));
    clickMiddle(panel->backgroundPill()->square(BgImagePillButton::Square::fit));
    time.advance(400);
    EXPECT_EQ(settingsNow().bgFitMode, BgFitMode::fit);
    clickMiddle(panel->backgroundPill()->square(BgImagePillButton::Square::fit));
    time.advance(400);
    EXPECT_EQ(settingsNow().bgFitMode, BgFitMode::fill);
}

// A widget standing in for what the casting feature puts in a place.
QWidget* marker(const QString& name, QWidget* parent) {
    // The parent owns the widget. Its fixed size keeps it from collapsing to nothing when
    // positions are compared.
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->setFixedSize(20, 20);
    return w;
}

TEST_F(GoLivePanelTest, UnfilledCastingPlacesDrawNothingAndFilledOnesTakeTheirPlaces) {
    GoLivePanel* bare = makePanel();
    EXPECT_EQ(bare->ndiToggle(), nullptr);
    EXPECT_EQ(bare->castingMenu(), nullptr);
    EXPECT_EQ(bare->projectorVideo(), nullptr);
    EXPECT_EQ(bare->castingVideoError(), nullptr);
    EXPECT_TRUE(bare->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size() >= 1);
    EXPECT_EQ(bare->findChild<QWidget*>(QStringLiteral("NdiToggle")), nullptr);
    delete bare;

    auto fills = std::make_shared<registry::PanelSlots>();
    // Filled by the slot's function while the panel is built, so it is null until makePanel(fills)
    // has run. Being a QPointer, it also turns null if the widget is deleted.
    QPointer<QWidget> projector;
    fills->setPanel(presenter::places::kNdiToggle,
                    [](state::Container&, QWidget* p) { return marker("ndi", p); });
    fills->setPanel(presenter::places::kCastingMenu,
                    [](state::Container&, QWidget* p) { return marker("casting", p); });
    fills->setPanel(presenter::places::kProjectorVideo,
                    [&projector](state::Container&, QWidget* p) {
                        projector = new QWidget(p);
                        projector->setObjectName("projector");
                        // Starts hidden, so the panel must keep the screen stack in front at
                        // first.
                        projector->hide();
                        return projector.data();
                    });
    fills->setPanel(presenter::places::kCastingVideoError,
                    [](state::Container&, QWidget* p) { return marker("error", p); });
    GoLivePanel* panel = makePanel(fills);
    ASSERT_NE(panel->ndiToggle(), nullptr);
    ASSERT_NE(panel->castingMenu(), nullptr);
    EXPECT_TRUE(panel->ndiToggle()->isVisible());
    // Both positions are mapped to the panel, since x() alone counts from each widget's own
    // parent. The order from left to right must be NDI toggle, casting menu, auto-fire toggle.
    EXPECT_LT(panel->ndiToggle()->mapTo(panel, QPoint()).x(),
              panel->castingMenu()->mapTo(panel, QPoint()).x());
    EXPECT_LT(panel->castingMenu()->mapTo(panel, QPoint()).x(),
              panel->autoFireToggle()->mapTo(panel, QPoint()).x());
    ASSERT_NE(panel->castingVideoError(), nullptr);
    EXPECT_EQ(panel->body()->front(), panel->screenStack());

    // Showing the projector widget is all the test does; the panel has to notice by itself and
    // swap the front of its body. Hiding it below must swap back.
    projector->show();
    QApplication::processEvents();
    EXPECT_EQ(panel->body()->front(), projector.data());
    EXPECT_FALSE(panel->screenStack()->isVisible());
    // The projector must fill the whole body, without a margin.
    EXPECT_EQ(projector->geometry(), panel->body()->rect());
    projector->hide();
    QApplication::processEvents();
    EXPECT_EQ(panel->body()->front(), panel->screenStack());
    EXPECT_TRUE(panel->screenStack()->isVisible());
}

TEST(LiveControlsTest, SwatchIconsFollowTheSwatchLuminance) {
    EXPECT_EQ(swatchIconColor(Qt::white), QColor(Qt::black));
    EXPECT_EQ(swatchIconColor(Qt::black), QColor(Qt::white));
    // A dark colour that is not pure black must also get a white icon, so the choice goes by
    // brightness and not by an exact match.
    EXPECT_EQ(swatchIconColor(QColor::fromRgba(0xFF0F172A)), QColor(Qt::white));
    // Held in an optional so the look can be changed midway: emplace() ends the first scope before
    // it starts the second.
    std::optional<qv::test::LookScope> look(std::in_place, true);
    // Fetched once, before the look changes, so the last check proves that a swatch works out its
    // colour at each now() call.
    const auto squares = liveBgSquares();
    const std::vector<std::pair<LiveBg, QString>> order{
        {LiveBg::clear, "Hide text \u2014 keep background only"},
        {LiveBg::white, "White screen"},
        {LiveBg::black, "Black screen"},
        {LiveBg::live, "Show live content"}};
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(squares[i].bg, order[i].first);
        EXPECT_EQ(squares[i].tooltip, order[i].second);
    }
    // Clear keeps the background that is already there, so it has no colour of its own to show.
    EXPECT_FALSE(squares[0].swatch);
    EXPECT_EQ(squares[3].swatch->now(), QColor::fromRgba(0xFF0F172A));
    look.emplace(false);
    EXPECT_EQ(squares[3].swatch->now(), QColor(Qt::white)) << "the live square follows the look";
}

} // namespace
} // namespace qv::console_panels
