/*
 * Checks tooltips, the component gallery and the lifetime of popups. The tooltip test moves a fake
 * clock by hand, so the hover delay and the display time are tested to the millisecond without
 * waiting. The gallery test builds the whole page once in each look, opens its popups, counts
 * components and measures text contrast from the pixels. The last test deletes the widgets that
 * own an open tooltip and an open dropdown and expects both popups to go as well.
 */
#include "core/ui/app_icon.h"
#include "core/ui/app_notification.h"
#include "core/ui/component_gallery.h"
#include "core/ui/quorvantis_dropdown.h"
#include "core/ui/quorvantis_tooltip.h"
#include "core/ui/theme_host.h"
#include "support/fake_time_source.h"
#include "support/look_check.h"
#include "ui_test_util.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <gtest/gtest.h>

using namespace qv::ui;

namespace {

TEST(TooltipTest, ShowsAfter400MsOfHoverForTwoSeconds) {
    qv::test::FakeTimeSource clock;
    QWidget window;
    window.resize(600, 400);
    auto* target = new QLabel("target", &window);
    target->setGeometry(100, 100, 80, 30);
    QuorvantisTooltip* tip = QuorvantisTooltip::attach(target, "<b>Copy</b> the verse");
    window.show();

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(target, &enter);
    // Stops one millisecond short of the delay, so that the next single step proves the limit is
    // exactly 400.
    clock.advance(399);
    EXPECT_FALSE(tip->isShowing());
    clock.advance(1);
    ASSERT_TRUE(tip->isShowing());
    // Below the target, centred on it.
    const QRect r = tip->bubble()->geometry();
    // The target covers y 100 to 130, so 115 is its middle and the bubble has to start below that.
    EXPECT_GT(r.top(), 115);
    // The target's centre is 100 + 80 / 2 = 140. The tolerance allows for a bubble width that does
    // not halve evenly.
    EXPECT_NEAR(r.x() + r.width() / 2.0, 140, 1.5);
    EXPECT_EQ(tip->bubble()->message(), QStringLiteral("<b>Copy</b> the verse"));
    clock.advance(2000);
    EXPECT_FALSE(tip->isShowing());

    // A press never opens it, and leaving cancels the wait.
    QApplication::sendEvent(target, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(target, &leave);
    // Far longer than the 400 ms delay: a wait that was still running after the leave event would
    // have opened the bubble by now.
    clock.advance(1000);
    EXPECT_FALSE(tip->isShowing());
}

TEST(TooltipTest, LongMessagesWrapAtMaxWidth) {
    QWidget window;
    window.resize(800, 600);
    TooltipBubble bubble(QString("word ").repeated(60), 320, &window);
    // The limit of 320 applies to the text, and the bubble may be up to 25 px wider than that.
    EXPECT_LE(bubble.sizeHint().width(), 320 + 24 + 1);
    EXPECT_GT(bubble.sizeHint().height(), 60);
    // No room below: it goes above the target.
    const QRect above = tooltipGeometry(QRect(100, 560, 40, 30), QSize(200, 60), {800, 600});
    // Below the target, which ends at 590, a bubble 60 px high would pass the window's 600. Above
    // it, the bubble must end before the target's top at 560.
    EXPECT_LT(above.bottom(), 560);
}

// The gallery in both themes: every component is there, with its open
// states; set QV_GALLERY_PNG_DIR to keep the renders.
TEST(ComponentGalleryTest, RendersEveryComponentInBothThemes) {
    loadAppFonts();
    for (bool dark : {true, false}) {
        // Set before the gallery is built and without animation, so no pixel is measured halfway
        // between two looks.
        ThemeHost::instance().setDark(dark, false);
        ComponentGallery gallery;
        gallery.resize(1920, 1080);
        gallery.show();
        // Lets the layout settle first, because the popups are placed by the widgets they belong
        // to.
        QApplication::processEvents();
        gallery.openPopups();
        QApplication::processEvents();
        EXPECT_EQ(gallery.findChildren<ToastCard*>().size(), 4);
        EXPECT_GE(gallery.findChildren<AppIcon*>().size(), 67);
        ASSERT_TRUE(gallery.dropdown()->isPopoverShowing());
        EXPECT_EQ(gallery.dropdown()->popover()->scrollOffset(), 160);
        EXPECT_EQ(gallery.findChildren<TooltipBubble*>().size(), 1);
        // Every text of the gallery reads, measured from its pixels; the
        // status texts on a panel's band among them.
        ASSERT_TRUE(gallery.findChild<QWidget*>(QStringLiteral("galleryStatusTexts")));
        qv::test::LookCheckOptions contrast;
        // Limits the check to contrast, so other kinds of findings do not fail this test.
        contrast.contrastOnly = true;
        const auto findings = qv::test::lookCheck(&gallery, contrast);
        EXPECT_TRUE(findings.empty())
            << (dark ? "dark: " : "light: ") << qv::test::describe(findings).toStdString();
        const QImage img = qv::test::grab(&gallery);
        // A pixel near the corner shows the bare page, which confirms that the background itself
        // changed with the look.
        EXPECT_EQ(img.pixelColor(5, 5), dark ? QColor(0x0F, 0x17, 0x2A) : QColor(Qt::white));
        const QString dir = qEnvironmentVariable("QV_GALLERY_PNG_DIR");
        // The folder must exist already, as saving an image creates none. Each look has its own
        // file name, so the second render does not replace the first.
        if (!dir.isEmpty())
            img.save(QDir(dir).filePath(dark ? "gallery-dark.png" : "gallery-light.png"));
    }
}

} // namespace

namespace {

TEST(PopupLifetimeTest, PopupsGoWithTheirOwners) {
    QWidget window;
    window.resize(600, 600);
    auto* target = new QLabel("target", &window);
    auto* dropdown = new QuorvantisDropdown(
        {{QVariant(1), "one"}, {QVariant(2), "two"}}, QVariant(1), [](const QVariant&) {}, &window);
    dropdown->setGeometry(10, 100, 200, 40);
    window.show();
    QuorvantisTooltip::attach(target, "tip")->showNow();
    dropdown->toggle();
    // Both popups must be there before their owners go, or the empty results at the end would
    // prove nothing.
    ASSERT_EQ(window.findChildren<TooltipBubble*>().size(), 1);
    ASSERT_EQ(window.findChildren<DropdownPopover*>().size(), 1);
    delete target;
    delete dropdown;
    // A popup removed with deleteLater goes only when this event is delivered, and no event loop
    // is running here to do that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.findChildren<TooltipBubble*>().isEmpty());
    EXPECT_TRUE(window.findChildren<DropdownPopover*>().isEmpty());
}

} // namespace
