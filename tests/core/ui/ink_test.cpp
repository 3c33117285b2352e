/*
 * Checks that colours follow the look on screen without widgets being rebuilt, and that text stays
 * readable on its fill. An Ink holds a dark and a light colour and gives the one for the current
 * look, and labels, icons, style sheets and the split grip are each tested through a change. Most
 * tests start with a LookScope, switch the shared ThemeHost without animation and read the new
 * colour from a palette or from rendered pixels. The readability tests use a contrast ratio worked
 * out here, independently of the code under test.
 */
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/column_split_grip.h"
#include "core/ui/ink.h"
#include "core/ui/scaled_text.h"
#include "core/ui/theme_host.h"
#include "support/drawn_colour.h"
#include "support/look_scope.h"
#include "ui_test_util.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

namespace qv::ui {
namespace {

QColor rgb(QRgb value) {
    return QColor::fromRgba(value);
}

TEST(InkTest, TakesTheColourOfTheLookOnScreenAndAFixedColourStays) {
    // The dark look's colour comes first and the light look's second. An Ink made from one colour
    // gives that colour in both.
    const Ink muted = Ink::rgba(AppColors::slate400, AppColors::slate500);
    const Ink badge(Qt::white);
    {
        test::LookScope look(true);
        EXPECT_EQ(muted.now(), rgb(AppColors::slate400));
        EXPECT_EQ(badge.now(), rgb(AppColors::white));
    }
    {
        test::LookScope look(false);
        EXPECT_EQ(muted.now(), rgb(AppColors::slate500));
        EXPECT_EQ(badge.now(), rgb(AppColors::white));
    }
    const Ink faded = muted.at(50);
    // 50 percent of 255 is 127.5, which rounds to 128.
    EXPECT_EQ(faded.dark().alpha(), 128) << "the alpha is replaced in both looks";
    // QColor::rgb leaves the alpha out, so this compares only the colour channels, which fading
    // must not touch.
    EXPECT_EQ(faded.light().rgb(), rgb(AppColors::slate500).rgb());
    EXPECT_EQ(Ink::of(AppColors::subheaderBg).light(), AppColors::subheaderBg(false));
}

// The WCAG contrast ratio, from 1 for equal colours to 21 for black on white (1.05 / 0.05). The
// lighter colour goes on top, so the order of the arguments does not matter. Alpha is ignored: a
// translucent fill has to be blended over its background before it is passed in.
double ratio(const QColor& a, const QColor& b) {
    const auto channel = [](double v) {
        // Turns an sRGB channel into linear light, as luminance is a weighted sum of linear values
        // only.
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const auto lum = [&](const QColor& c) {
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double x = lum(a), y = lum(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// A colour moved until it reads on a fill keeps its hue: darker on a light
// fill, lighter on a dark one; one that reads already stays as it is.
TEST(InkTest, AColourIsMadeToReadOnItsFillKeepingItsHue) {
    const QColor green = AppColors::confidenceGradientText(1.0, false);
    const QColor pale = blendOver(colorAt(AppColors::emerald600, 15), rgb(AppColors::white));
    // Makes sure the example starts out unreadable. Otherwise readableOn could return it untouched
    // and the checks below would say nothing about the correction.
    ASSERT_LT(ratio(green, pale), 3.0) << "the pair that did not read";
    const QColor darker = readableOn(green, pale);
    EXPECT_GE(ratio(darker, pale), 4.5);
    EXPECT_LT(toHsl(darker).lightness, toHsl(green).lightness);
    // Only the lightness may move. A small drift in hue is allowed, since the result is rounded to
    // colour channels.
    EXPECT_NEAR(toHsl(darker).hue, toHsl(green).hue, 2.0);
    const QColor night = rgb(AppColors::slate800);
    const QColor lighter = readableOn(rgb(AppColors::slate600), night);
    EXPECT_GE(ratio(lighter, night), 4.5);
    EXPECT_GT(toHsl(lighter).lightness, toHsl(rgb(AppColors::slate600)).lightness);
    EXPECT_EQ(readableOn(rgb(AppColors::slate800), rgb(AppColors::white)),
              rgb(AppColors::slate800));
}

// The confidence pills read at 4.5:1 on their own tint, in both looks and at
// every confidence the gradient colours.
TEST(InkTest, ConfidencePillsReadOnTheirTint) {
    for (const double c : {0.0, 0.3, 0.45, 0.62, 0.8, 0.9, 1.0}) {
        for (const bool dark : {true, false}) {
            // The card under the pill. The pill's fill is translucent, so the contrast depends on
            // what lies beneath it.
            const QColor card = rgb(dark ? AppColors::slate800 : AppColors::white);
            const QColor fill = blendOver(confidencePillFill(c).in(dark), card);
            EXPECT_GE(ratio(confidencePillText(c).in(dark), fill), 4.5)
                << c << (dark ? " dark" : " light");
        }
    }
}

// A label keeps its ink through a style sheet's re-polish: a parent that sets
// its sheet anew once a change of look has settled (after the label took its
// new ink) put back the palette the label had at its last polish, the dark
// look's text on the light look's card.
TEST(InkTest, ALabelKeepsItsInkThroughAStyleSheetRepolish) {
    test::LookScope dark(true);
    QWidget parent;
    auto* label = new StyledLabel(
        QStringLiteral("100%"),
        AppTypography::caption({.color = Ink::rgba(AppColors::slate200, AppColors::slate800)}),
        &parent);
    parent.show();
    // Lets the label be shown and polished before the parent gets its sheet, so that setting the
    // sheet is a re-polish and not the first one.
    QApplication::processEvents();
    // The sheet is given as a function, not a string, so that it can be built again with the
    // colours of the new look.
    setLookStyleSheet(&parent, [] {
        return QStringLiteral("QWidget { background: %1; }")
            .arg(lookColor(AppColors::slate900, AppColors::white).name());
    });
    QApplication::processEvents();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), rgb(AppColors::slate200));
    ThemeHost::instance().setDark(false, false);
    // The parent's sheet is renewed after the label has taken its ink. The palette is read only
    // once that later step has run.
    QApplication::processEvents();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), rgb(AppColors::slate800));
    ThemeHost::instance().setDark(true, false);
    QApplication::processEvents();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), rgb(AppColors::slate200));
}

TEST(InkTest, AnAnimatedChangeStartsFromTheColoursOnScreen) {
    test::LookScope dark(true);
    ThemeHost& host = ThemeHost::instance();
    const Ink ink(Qt::white, Qt::black);
    host.setDark(false); // animated
    EXPECT_FALSE(host.isDark()) << "the brightness is the one being moved to";
    // An animated change has two states at once: isDark gives the target at once, while darkness
    // and the inks still stand at the start. Code that picks colours from isDark would be ahead of
    // the screen here.
    EXPECT_GT(host.darkness(), 0.0) << "the colours have not moved yet";
    EXPECT_NE(ink.now(), QColor(Qt::black));
    // A change without animation ends the one under way, so the ink is exactly white and not a
    // blend.
    host.setDark(true, false);
    EXPECT_EQ(ink.now(), QColor(Qt::white));
    EXPECT_TRUE(host.isSettled());
}

// The icon as it draws itself, without any background.
QColor drawnIconInk(QWidget* icon) {
    QImage img(icon->size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    icon->render(&img, {}, {}, QWidget::DrawChildren);
    // iconInk expects an icon, so the rendered widget is wrapped in one. With a transparent
    // background, only the drawn shape can supply the colour.
    return test::iconInk(QIcon(QPixmap::fromImage(img)));
}

TEST(InkTest, LabelsAndIconsFollowTheLookInPlace) {
    test::LookScope dark(true);
    QWidget root;
    auto* column = new QVBoxLayout(&root);
    auto* muted = new StyledLabel(
        "muted",
        AppTypography::body({.color = Ink::rgba(AppColors::slate400, AppColors::slate500)}));
    auto* badge = new StyledLabel("3", AppTypography::body({.color = Ink(Qt::white)}));
    auto* icon = new AppIcon("assets/images/icons/mingcute--search-2-fill.svg", 16,
                             Ink::rgba(AppColors::slate200, AppColors::slate800));
    column->addWidget(muted);
    column->addWidget(badge);
    column->addWidget(icon);
    root.resize(120, 120);
    // A QPointer turns null when its object is deleted, so comparing it at the end shows that the
    // label lived through both changes.
    QPointer<StyledLabel> same = muted;

    ThemeHost::instance().setDark(false, false);
    // Read straight after the change with no events run in between: labels and icons must have
    // their new colour by the time setDark returns.
    EXPECT_EQ(muted->shownColor(), rgb(AppColors::slate500));
    EXPECT_EQ(badge->shownColor(), rgb(AppColors::white));
    EXPECT_EQ(drawnIconInk(icon), rgb(AppColors::slate800));
    ThemeHost::instance().setDark(true, false);
    EXPECT_EQ(muted->shownColor(), rgb(AppColors::slate400));
    EXPECT_EQ(drawnIconInk(icon), rgb(AppColors::slate200));
    EXPECT_EQ(same.data(), muted) << "nothing is made anew";
}

TEST(InkTest, AGripFollowsTheThemeInPlace) {
    test::LookScope dark(true);
    // No mouse event is sent in this test, so the options can stay without callbacks.
    auto grip = std::make_unique<ColumnSplitGrip>(ColumnSplitGrip::Options{});
    grip->resize(8, 200);
    QPointer<ColumnSplitGrip> same = grip.get();
    const auto idle = [&] {
        QImage img(grip->size(), QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        grip->render(&img, {}, {}, QWidget::DrawChildren);
        // The middle of the 8 by 200 grip, where the idle bar is drawn. The colour is sampled
        // afresh on each call.
        return img.pixelColor(4, 100);
    };
    EXPECT_EQ(idle(), rgb(AppColors::slate700));
    ThemeHost::instance().setDark(false, false);
    EXPECT_EQ(idle(), rgb(AppColors::slate200));
    ThemeHost::instance().setDark(true, false);
    EXPECT_EQ(idle(), rgb(AppColors::slate700));
    EXPECT_EQ(same.data(), grip.get());
}

TEST(InkTest, StyleSheetsAndInkIconsFollowAndALaterRuleIsTheOneKept) {
    test::LookScope dark(true);
    QLabel label(QStringLiteral("muted"));
    // The rule runs again at each change of look, so it must work out its colours inside the
    // function and not capture them beforehand.
    setLookStyleSheet(&label, [] {
        return QStringLiteral("color: %1;")
            .arg(lookColor(AppColors::slate400, AppColors::slate500).name());
    });
    QToolButton muted;
    QToolButton state;
    const QString asset = QStringLiteral("assets/images/icons/mingcute--search-2-fill.svg");
    setInkIcon(&muted, asset, Ink::rgba(AppColors::slate400, AppColors::slate500));
    setInkIcon(&state, asset, Ink::rgba(AppColors::slate400, AppColors::slate500));
    // A state's colour replaces the first ink: that one is kept at a change.
    setInkIcon(&state, asset, Ink(rgb(AppColors::emerald500)));
    // The label is never shown, and a style sheet reaches the palette only when the widget is
    // polished, so this is asked for before each reading.
    label.ensurePolished();
    EXPECT_EQ(label.palette().color(QPalette::WindowText), rgb(AppColors::slate400));

    ThemeHost::instance().setDark(false, false);
    label.ensurePolished();
    EXPECT_EQ(label.palette().color(QPalette::WindowText), rgb(AppColors::slate500));
    EXPECT_EQ(test::iconInk(muted.icon()), rgb(AppColors::slate500));
    // If the first ink were still registered beside the second, this change of look would bring
    // back slate500.
    EXPECT_EQ(test::iconInk(state.icon()), rgb(AppColors::emerald500));
    ThemeHost::instance().setDark(true, false);
    EXPECT_EQ(test::iconInk(muted.icon()), rgb(AppColors::slate400));

    // A second rule replaces the first.
    setLookStyleSheet(&label, [] { return QStringLiteral("color: #123456;"); });
    // The new sheet is the same in both looks. A change of look is what would reveal the old rule,
    // by turning the label slate500.
    ThemeHost::instance().setDark(false, false);
    label.ensurePolished();
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));
}

} // namespace
} // namespace qv::ui
