/*
 * Checks how colours follow a change between dark and light, from the single colour up to whole
 * widgets. themePartner maps one colour, swapThemePairs applies such a swap to the labels and
 * icons under a root, and the last tests let a grip, a style sheet and tinted icons react to
 * ThemeHost by themselves. That host is one object shared by the whole program, so each test using
 * it sets dark first and only then builds its widgets.
 */
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/column_split_grip.h"
#include "core/ui/scaled_text.h"
#include "core/ui/theme_follow.h"
#include "core/ui/theme_host.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace qv::ui {
namespace {

// Goes through fromRgba because the QColor constructor that takes a QRgb ignores its alpha.
QColor pairColor(QRgb value) {
    return QColor::fromRgba(value);
}

TEST(ThemePartnerTest, ATextPairColourTakesItsPartnerAndOthersStay) {
    // nowDark is the brightness being changed to: slate400, the muted text of the dark theme,
    // becomes slate500 when it is false.
    struct Case {
        QRgb from;
        bool nowDark;
        QRgb to;
    };
    const Case cases[] = {
        {AppColors::slate400, false, AppColors::slate500}, // muted text
        {AppColors::slate500, true, AppColors::slate400},
        {AppColors::slate200, false, AppColors::slate800}, // strong text
        {AppColors::slate800, true, AppColors::slate200},
        {AppColors::white, false, AppColors::white}, // text on a fixed fill
        {AppColors::sky500, false, AppColors::sky500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(themePartner(pairColor(c.from), c.nowDark), pairColor(c.to))
            << std::hex << c.from;
    QColor faded = pairColor(AppColors::slate400);
    faded.setAlphaF(0.5f);
    const QColor swapped = themePartner(faded, false);
    // rgb() leaves the alpha out, so the colour and the alpha are compared apart. The alpha is
    // checked against the faded colour's own value, which spares the test a rounding of 0.5.
    EXPECT_EQ(swapped.rgb(), pairColor(AppColors::slate500).rgb());
    EXPECT_EQ(swapped.alpha(), faded.alpha()) << "the alpha stays";
}

TEST(SwapThemePairsTest, LabelsAndIconsSwapOncePerBrightness) {
    QWidget root;
    auto* column = new QVBoxLayout(&root);
    auto* muted =
        new StyledLabel("muted", AppTypography::body({.color = pairColor(AppColors::slate400)}));
    auto* badge = new StyledLabel("3", AppTypography::body({.color = pairColor(AppColors::white)}));
    auto* icon = new AppIcon("assets/images/icons/mingcute--search-2-fill.svg", 16,
                             pairColor(AppColors::slate200));
    // The layout already belongs to root, so adding a widget makes it a child of root. That puts
    // it in the tree to be swapped, and root deletes it at the end.
    column->addWidget(muted);
    column->addWidget(badge);
    column->addWidget(icon);

    swapThemePairs(&root, false);
    EXPECT_EQ(muted->style().color, pairColor(AppColors::slate500));
    EXPECT_EQ(badge->style().color, pairColor(AppColors::white));
    EXPECT_EQ(icon->color(), pairColor(AppColors::slate800));
    // A second restyle for the same brightness changes nothing.
    swapThemePairs(&root, false);
    EXPECT_EQ(muted->style().color, pairColor(AppColors::slate500));
    // The way back must restore the first colours, slate500 to slate400 and slate800 to slate200,
    // so a pair has to work in both directions.
    swapThemePairs(&root, true);
    EXPECT_EQ(muted->style().color, pairColor(AppColors::slate400));
    EXPECT_EQ(icon->color(), pairColor(AppColors::slate200));
}

TEST(FollowBrightnessTest, AGripFollowsTheThemeInPlace) {
    ThemeHost& host = ThemeHost::instance();
    // The program-wide host keeps whatever brightness an earlier test left.
    host.setDark(true, false);
    // The grip starts with the brightness the host has, so the next setDark is a real change for
    // both.
    auto grip = std::make_unique<ColumnSplitGrip>(ColumnSplitGrip::Options{.isDark = true});
    QPointer<ColumnSplitGrip> same = grip.get();
    host.setDark(false, false);
    EXPECT_FALSE(grip->isDark());
    host.setDark(true, false);
    EXPECT_TRUE(grip->isDark());
    // The QPointer turns null if the grip is deleted, so this shows that the same widget took the
    // new brightness and was not rebuilt.
    EXPECT_EQ(same.data(), grip.get());
}

// The colour of a button's icon as drawn: its most opaque pixel.
QColor followIconInk(const QAbstractButton& button) {
    const QImage image = button.icon().pixmap(QSize(16, 16), 2.0).toImage();
    // Edge pixels of the drawn icon may be partly transparent, so the strongest one stands for the
    // tint. An image with nothing drawn comes out as opaque black, which matches none of the
    // expected tints.
    QColor ink(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > ink.alpha())
                ink = image.pixelColor(x, y);
    // Made opaque so that it can equal the palette colours even if the strongest pixel was not
    // quite solid.
    ink.setAlpha(255);
    return ink;
}

TEST(FollowBrightnessTest, StyleSheetsAndTintedIconsFollowAndALaterTintIsTheOneSwapped) {
    ThemeHost& host = ThemeHost::instance();
    // The program-wide host keeps whatever brightness an earlier test left.
    host.setDark(true, false);
    QLabel label(QStringLiteral("muted"));
    followStyleSheet(&label, true, [](bool dark) {
        return QStringLiteral("color: %1;")
            .arg(pairColor(dark ? AppColors::slate400 : AppColors::slate500).name());
    });
    QToolButton muted;
    QToolButton state;
    const QString asset = QStringLiteral("assets/images/icons/mingcute--search-2-fill.svg");
    setTintedIcon(&muted, asset, 16, pairColor(AppColors::slate400));
    setTintedIcon(&state, asset, 16, pairColor(AppColors::slate400));
    // A state's colour replaces the first tint: that one is kept at a change.
    setTintedIcon(&state, asset, 16, pairColor(AppColors::emerald500));
    // The label is never shown, so it has to be polished by hand before its palette carries the
    // style sheet's colour. The same is needed after the change below.
    label.ensurePolished();
    EXPECT_EQ(label.palette().color(QPalette::WindowText), pairColor(AppColors::slate400));

    host.setDark(false, false);
    label.ensurePolished();
    EXPECT_EQ(label.palette().color(QPalette::WindowText), pairColor(AppColors::slate500));
    EXPECT_EQ(followIconInk(muted), pairColor(AppColors::slate500));
    // Had the first tint still counted, this button would now be slate500 like the other one.
    EXPECT_EQ(followIconInk(state), pairColor(AppColors::emerald500));
    host.setDark(true, false);
    EXPECT_EQ(followIconInk(muted), pairColor(AppColors::slate400));
}

} // namespace
} // namespace qv::ui
