/*
 * Drives the settings dialog through the running program, from the click that opens it to the
 * verse drawn afterwards. The test puts a verse on air, picks another size preset and saves, then
 * checks the outcome in the service's stored settings, in the program's own settings state and in
 * the layout of the capture painter. A render subscription stays open meanwhile, and its frame
 * count tells a capture made after the save from an earlier one.
 */
#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "core/ui/app_notification.h"
#include "core/ui/modal_layer.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/live_output/capture_surface.h"
#include "features/live_output/render_capture_service_provider.h"
#include "features/main/main_shell.h"
#include "features/main/shell_app_bar.h"
#include "features/settings/display_section.h"
#include "features/settings/settings_dialog.h"
#include "features/verses/verses_controller.h"
#include "features/verses/widgets/auto_fit_verse_column.h"
#include "support/fake_service.h"
#include "support/test_util.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

namespace qv::test {
namespace {

using SettingsProgramTest = ProgramFixture;

// Sends the press and the release straight to the widget at its centre, whatever may lie over it
// on screen. The release names no held buttons, because Qt reports the state after the button has
// gone up.
void tapWidget(QWidget* w) {
    const QPointF p = QRectF(w->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// The shell's settings button opens the dialog; a new verse size saved there
// reaches the service in one bundle and the live screen's renderer draws the
// verse on air at that size.
TEST_F(SettingsProgramTest, SavesANewVerseSizeChosenInTheSettingsDialog) {
    startProgram();
    signIn();
    QWidget* window = program().root()->window();
    auto* shell = program().root()->findChild<main_shell::MainShell*>();
    ASSERT_NE(shell, nullptr);
    ASSERT_NE(shell->captureSurface(), nullptr);
    // A verse on air, captured as the cast windows and NDI would have it.
    int frames = 0;
    auto subscription = container()
                            .read(live_output::renderCaptureServiceProvider)
                            ->subscribe([&](const live_output::CaptureFrame&) { ++frames; });
    run(container().notifier(verses::versesControllerProvider).presentRef("John", 3, 16), 120000);
    // Held by reference, so that the checks after the save read the layout of the later captures.
    const auto& drawn = shell->captureSurface()->painter().verseColumn();
    ASSERT_TRUE(waitUntil([&] { return drawn.inputs().verseText.contains("loved"); }, 20000));
    // The size drawn, which fitting may have made smaller than the size set.
    const double fittedBefore = drawn.placement().sizes.verse;
    shell->appBar()->settingsButton()->click();
    settings::SettingsModal* dialog = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (dialog = settings::openSettingsModal(window)) != nullptr; }));
    EXPECT_EQ(dialog->section(), 0);
    EXPECT_FALSE(dialog->saveButton()->isEnabled());

    auto* picker = dialog->displayPanel()->rows()->findChild<settings::SizePicker*>();
    ASSERT_NE(picker, nullptr);
    const double before =
        container().read(display_settings::displaySettingsNotifierProvider).verse.size;
    // The target has to differ from the preset in force, or there would be no change to save: XL
    // leads to S at 80, anything else to XL at 140.
    const QString target =
        picker->presetName() == "XL" ? QStringLiteral("S") : QStringLiteral("XL");
    const double chosen = target == "XL" ? 140 : 80;
    ASSERT_NE(before, chosen);
    picker->toggle();
    ASSERT_NE(picker->menu(), nullptr);
    QWidget* entry = nullptr;
    for (QWidget* w : picker->menu()->findChildren<QWidget*>())
        if (w->accessibleName() == target)
            entry = w;
    ASSERT_NE(entry, nullptr);
    tapWidget(entry);
    EXPECT_TRUE(dialog->saveButton()->isEnabled());

    const auto puts = [&] {
        return dev.service().requests("PUT", "/api/v1/user/display-settings").size();
    };
    // Counted just before the click, so that exactly one more request proves the single bundle.
    const qsizetype putsBefore = puts();
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return settings::openSettingsModal(window) == nullptr; }, 30000));
    EXPECT_EQ(puts(), putsBefore + 1);
    const Json stored = dev.user()["display_settings"]["verses"];
    EXPECT_EQ(display_settings::DisplaySettings::fromJson(stored).verse.size, chosen);
    EXPECT_EQ(container().read(display_settings::displaySettingsNotifierProvider).verse.size,
              chosen);
    bool saved = false;
    for (auto* toast : window->findChildren<ui::ToastCard*>())
        saved |= toast->spec().message == "Settings saved";
    EXPECT_TRUE(saved);

    // The next capture draws the verse with the new size: at it, or at the
    // largest size below it at which John 3:16 still fits the screen.
    const int framesBefore = frames;
    // A new frame alone could still carry the old style, so the painter's input size must have
    // changed as well.
    ASSERT_TRUE(waitUntil(
        [&] { return frames > framesBefore && drawn.inputs().verseStyle.fontSize == chosen; },
        20000));
    const double fitted = drawn.placement().sizes.verse;
    EXPECT_LE(fitted, chosen);
    EXPECT_GE(fitted, 36);
    if (chosen > before)
        EXPECT_GT(fitted, fittedBefore);
    else
        EXPECT_LT(fitted, fittedBefore);
    const QSizeF area = drawn.placement().area.size();
    EXPECT_TRUE(drawn.fits(fitted, area.width(), area.height()));
    // Fitting goes in whole steps: a verse set to 140 but drawn at 96 must not fit at 97.
    if (fitted < chosen)
        EXPECT_FALSE(drawn.fits(fitted + 1, area.width(), area.height()));
    // The callback counts into a local variable, so it has to end before that goes out of scope.
    subscription.cancel();
}

} // namespace
} // namespace qv::test
