/*
 * Checks the look layer from the bottom up: colour, breakpoint and type-scale helpers against
 * fixed values, then the two ready-made themes, then the ThemeHost that moves between them over
 * time. The timed tests create a FakeTimeSource before the host, change the mode with setDark and
 * advance the clock by hand, so a chosen moment of the run can be read. Two of them also let the
 * host write to the QApplication. That state is shared with other tests in the process, so they
 * end by switching this off and clearing the style sheet.
 */
#include "core/ui/app_colors.h"
#include "core/ui/app_theme.h"
#include "core/ui/app_typography.h"
#include "core/ui/breakpoints.h"
#include "core/ui/theme_host.h"
#include "core/ui/tween.h"
#include "support/fake_time_source.h"

#include <QApplication>
#include <QFontInfo>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <gtest/gtest.h>

using namespace qv::ui;

namespace {

// QColor::fromRgba keeps the alpha byte, which the plain QColor(QRgb) constructor would drop.
// QColor equality compares alpha too, so the expected colours need it.
QColor rgb(QRgb v) {
    return QColor::fromRgba(v);
}

TEST(AppColorsTest, ConfidenceGradientFollowsItsStops) {
    struct Case {
        double confidence;
        QRgb expected;
    } cases[] = {
        {-0.5, AppColors::red400},    {0.0, AppColors::red400},     {0.3, AppColors::amber300},
        {0.45, 0xFF86C667}, // midpoint of amber300 and emerald500
        {0.6, AppColors::emerald500}, {1.0, AppColors::emerald600}, {7.0, AppColors::emerald600},
    };
    // Scores outside 0 to 1 take the colour of the nearer end, as -0.5 and 7.0 show. Between two
    // stops the channels are mixed: 0.45 lies half way from 0.3 to 0.6.
    for (const Case& c : cases)
        EXPECT_EQ(AppColors::confidenceGradient(c.confidence).rgba(), c.expected) << c.confidence;
    // A missing score is treated as none.
    EXPECT_EQ(AppColors::confidenceGradient(std::nan("")).rgba(), AppColors::red400);
}

TEST(AppColorsTest, ConfidenceTextKeepsHueAndSetsLightness) {
    const Hsl base = toHsl(rgb(AppColors::emerald500));
    for (bool dark : {true, false}) {
        const Hsl text = toHsl(AppColors::confidenceGradientText(0.6, dark));
        // One 8-bit channel step of tolerance, for the rounding when a lightness goes to RGB and
        // back.
        EXPECT_NEAR(text.lightness, dark ? 0.70 : 0.35, 1.0 / 255);
        EXPECT_NEAR(text.hue, base.hue, 1.0);
        EXPECT_NEAR(text.saturation, base.saturation, 0.01);
        EXPECT_EQ(AppColors::confidenceGradientText(0.6, dark).alpha(), 255);
    }
    // Across the whole range, the text lightness is the fixed one.
    for (double v : {0.0, 0.2, 0.45, 0.8, 1.0}) {
        EXPECT_NEAR(toHsl(AppColors::confidenceGradientText(v, true)).lightness, 0.70, 1.0 / 255);
        EXPECT_NEAR(toHsl(AppColors::confidenceGradientText(v, false)).lightness, 0.35, 1.0 / 255);
    }
}

TEST(AppColorsTest, HelpersBlendAsDescribed) {
    // 30 % of the way from the card fill to the accent, per channel.
    EXPECT_EQ(AppColors::subheaderBg(true),
              lerpColor(rgb(AppColors::slate800), rgb(AppColors::sky500), 0.3));
    EXPECT_EQ(AppColors::subheaderBg(false).rgba(), 0xFFD3EEFCu);
    // Alpha is replaced, not multiplied.
    EXPECT_EQ(AppColors::dimmed(colorAt(AppColors::sky500, 50)).alpha(), 89);
    // 18 % of 255 is 45.9, so the alpha is rounded to 46, not cut to 45.
    EXPECT_EQ(colorAt(AppColors::white, 18).alpha(), 46);
    // sky500 at 18 % over slate900: the dark app bar.
    EXPECT_EQ(AppTheme::dark().appBar.background.rgba(), 0xFF0F314Cu);
    EXPECT_EQ(AppTheme::light().appBar.background.rgba(), 0xFFE8F7FEu);
}

TEST(BreakpointsTest, MobileIsStrictlyBelow600) {
    EXPECT_FALSE(Breakpoints::isMobile(600.0));
    EXPECT_TRUE(Breakpoints::isMobile(599.9));
}

TEST(AppTypographyTest, StylesCarryTheirFamiliesAndWeights) {
    EXPECT_EQ(AppTypography::heading(20).fontWeight, 700);
    EXPECT_EQ(AppTypography::heading(18, {.fontWeight = 800}).fontWeight, 800);
    // A style without a colour leaves the choice to its user: colorOr then returns the fallback it
    // is given.
    EXPECT_FALSE(AppTypography::body().color.has_value());
    EXPECT_EQ(AppTypography::body().colorOr(Qt::red), QColor(Qt::red));
    EXPECT_EQ(AppTypography::badge().color, QColor(Qt::white));
    EXPECT_EQ(AppTypography::appName().letterSpacing, -0.5);
    EXPECT_EQ(AppTypography::verseText().height, 1.4);
    EXPECT_EQ(AppTypography::verseReference().family, QStringLiteral("Baloo 2"));
    EXPECT_EQ(AppTheme::dark().tooltip.textStyle.family, QStringLiteral("Inter"));
}

TEST(AppTypographyTest, ShippedFontsResolveWithoutTheNetwork) {
    // Must run before the font checks below, since a QFont naming an unknown family is silently
    // matched to another one.
    const QStringList families = loadAppFonts();
    for (const char* family : {"Inter", "Nunito", "Baloo 2"})
        EXPECT_TRUE(families.contains(QString::fromLatin1(family))) << family;
    // Every weight the type scale uses is a real face, not a synthesised one.
    struct Case {
        TextStyle style;
    } cases[] = {{AppTypography::body()},
                 {AppTypography::label()},
                 {AppTypography::heading(16)},
                 {AppTypography::appName()},
                 {AppTheme::dark().tooltip.textStyle},
                 {AppTypography::badge()}};
    for (const Case& c : cases) {
        // QFontInfo reports the font Qt actually matched, not the one requested, so a substitute
        // family or a missing weight shows up here.
        const QFontInfo info(c.style.font());
        EXPECT_EQ(info.family(), c.style.family);
        EXPECT_EQ(info.weight(), c.style.fontWeight) << c.style.family.toStdString();
    }
}

TEST(AppThemeTest, SchemesHaveTheirRoles) {
    const AppTheme light = AppTheme::light(), dark = AppTheme::dark();
    EXPECT_FALSE(light.isDark());
    EXPECT_TRUE(dark.isDark());
    EXPECT_EQ(light.scheme.primaryContainer, rgb(AppColors::sky300));
    EXPECT_EQ(dark.scheme.onSecondary, rgb(AppColors::slate400));
    EXPECT_EQ(dark.scheme.surface, rgb(AppColors::slate900));
    EXPECT_EQ(light.scheme.outlineVariant, rgb(AppColors::slate300));
    EXPECT_EQ(dark.outlinedButton.foreground, rgb(AppColors::sky300));
    // 70 % of 255 is 178.5, rounded up to 179; the shadow's 128 is likewise half of 255, 127.5,
    // rounded up.
    EXPECT_EQ(light.slider.activeTick.alpha(), 179);
    EXPECT_EQ(dark.tooltip.shadow.alpha(), 128);
    EXPECT_EQ(light.palette().color(QPalette::Window), QColor(Qt::white));
}

TEST(ThemeHostTest, ModeChangeAnimatesColoursOver200Ms) {
    qv::test::FakeTimeSource clock;
    ThemeHost host;
    ASSERT_TRUE(host.isDark());
    int changes = 0;
    QObject::connect(&host, &ThemeHost::themeChanged, [&] { ++changes; });
    host.setDark(false);
    // The mode flips at once, while theme() still returns the old colours until the clock moves.
    EXPECT_FALSE(host.isDark());
    EXPECT_EQ(host.theme().pageBackground, rgb(AppColors::slate900));
    clock.advance(96);
    const QColor mid = host.theme().pageBackground;
    // 96 ms is 48 % of the run, so the red channel should be near the mean of slate900's red and
    // white's 1.0. The tolerance covers the missing 2 %.
    EXPECT_NEAR(mid.redF(), 0.5 * (rgb(AppColors::slate900).redF() + 1.0), 0.03);
    EXPECT_TRUE(host.isAnimating());
    // It ends on the first frame at or after 200 ms.
    clock.advance(104 + Tween::kFrameMs);
    EXPECT_FALSE(host.isAnimating());
    EXPECT_EQ(host.theme().pageBackground, QColor(Qt::white));
    EXPECT_EQ(host.theme().input.fill, rgb(AppColors::slate50));
    // The signal fires repeatedly during the run, not once per mode change. A lower bound avoids
    // tying the test to an exact frame count.
    EXPECT_GT(changes, 5);
    // Without animation the change is immediate.
    host.setDark(true, false);
    EXPECT_EQ(host.theme().pageBackground, rgb(AppColors::slate900));
}

} // namespace

namespace {

TEST(ThemeHostTest, ApplicationPaletteFollowsEveryFrameStyleSheetAtTheEnd) {
    qv::test::FakeTimeSource clock;
    ThemeHost host;
    host.setApplyToApplication(true);
    // Switching this on applies the current theme immediately, without waiting for a mode change
    // or a clock step.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), rgb(AppColors::slate900));
    const QString darkSheet = qApp->styleSheet();
    EXPECT_TRUE(darkSheet.contains("qvButton"));
    host.setDark(false);
    clock.advance(96);
    const QColor mid = QApplication::palette().color(QPalette::Window);
    EXPECT_NE(mid, rgb(AppColors::slate900));
    EXPECT_NE(mid, QColor(Qt::white));
    // Mid-run the palette has already moved, but the sheet is still the dark one. Setting an
    // application style sheet makes Qt restyle its widgets, so it is replaced only at the end.
    EXPECT_EQ(qApp->styleSheet(), darkSheet);
    // Brings the total to 296 ms, well past the 200 ms run.
    clock.advance(200);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(qApp->styleSheet(), AppTheme::light().styleSheet());
    // qApp outlives this test, so a sheet left behind would style the widgets of later ones.
    host.setApplyToApplication(false);
    qApp->setStyleSheet(QString());
}

} // namespace

namespace {

// Under the program's look: a field's placeholder takes the look's
// placeholder colour (not one Qt derives from a sheet's text colour), both as
// it starts and after the look changes; every scroll bar is the thin one,
// without arrow buttons, in the light look as in the dark.
TEST(ThemeHostTest, PlaceholdersAndScrollBarsComeFromTheLook) {
    qv::test::FakeTimeSource clock;
    ThemeHost host;
    // Set without animation before the host is applied, so the field is created under the finished
    // light look.
    host.setDark(false, false);
    host.setApplyToApplication(true);
    QWidget window;
    auto* field = new QLineEdit(&window);
    field->setPlaceholderText(QStringLiteral("Collection name"));
    field->setGeometry(0, 0, 200, 36);
    auto* area = new QScrollArea(&window);
    // At 2000 px inside a 200 px area, the content forces a vertical scroll bar. setWidget hands
    // its ownership to the area.
    auto* tall = new QWidget;
    tall->setMinimumSize(100, 2000);
    area->setWidget(tall);
    area->setGeometry(0, 40, 200, 200);
    window.resize(220, 260);
    window.show();
    // Lets the show, layout and styling events run before palette and sizes are read.
    QApplication::processEvents();
    // Reads the palette afresh on each call, so the same check serves before and after the change
    // of look.
    const auto placeholder = [&] { return field->palette().color(QPalette::PlaceholderText); };
    EXPECT_EQ(placeholder(), rgb(AppColors::slate600)) << placeholder().name().toStdString();
    EXPECT_LE(area->verticalScrollBar()->width(), 10);
    QStyleOptionSlider bar;
    // Copies the bar's rectangle, state and palette into the option, from which the style works
    // out the sub-control's place.
    bar.initFrom(area->verticalScrollBar());
    EXPECT_TRUE(area->verticalScrollBar()
                    ->style()
                    ->subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarAddLine,
                                     area->verticalScrollBar())
                    .isEmpty())
        << "no arrow buttons";
    host.setDark(true);
    // Runs past the 200 ms animation, so the final style sheet is in place as well as the palette.
    clock.advance(400);
    QApplication::processEvents();
    EXPECT_EQ(placeholder(), rgb(AppColors::slate400)) << placeholder().name().toStdString();
    EXPECT_LE(area->verticalScrollBar()->width(), 10);
    host.setApplyToApplication(false);
    qApp->setStyleSheet(QString());
}

} // namespace
