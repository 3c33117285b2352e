/*
 * Tests the shared widgets and drawing helpers: the scaled canvas, checkerboard, icons, loader,
 * flashing buttons, panel card and scaled text. Geometry is checked first through plain functions
 * where there are some, then by rendering a widget to an image and sampling pixels. Animations run
 * on a FakeTimeSource, made before the widget and moved by hand, so no test waits in real time.
 * Font scale and look are shared state, which tests set and then put back or leave to a scope
 * object.
 */
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/bouncing_dots_loader.h"
#include "core/ui/checkerboard_background.h"
#include "core/ui/flash_icon_action.h"
#include "core/ui/panel_card.h"
#include "core/ui/scaled_text.h"
#include "core/ui/tween.h"
#include "core/ui/vertical_align_icon.h"
#include "core/ui/virtual_canvas.h"
#include "support/fake_time_source.h"
#include "support/look_scope.h"
#include "ui_test_util.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <gtest/gtest.h>
#include <optional>

using namespace qv::ui;

namespace {

TEST(VirtualCanvasTest, ScalesUniformlyAndCentres) {
    // The design area is 1920 x 1080 and the smaller ratio wins: 960 / 1920 is 0.5, 1080 / 1080 is
    // 1. At 0.5 the area is 540 high, and the 540 left over is split into 270 above and 270 below.
    const CanvasPlacement half = VirtualCanvas::placeInBox({960, 1080});
    EXPECT_DOUBLE_EQ(half.scale, 0.5);
    EXPECT_DOUBLE_EQ(half.offset.y(), 270);
    EXPECT_DOUBLE_EQ(half.offset.x(), 0);
    EXPECT_DOUBLE_EQ(VirtualCanvas::placeInBox({3840, 2160}).scale, 2.0);
    // A larger maximum does not enlarge the canvas past its design size. A narrower one keeps the
    // 16:9 shape: 960 wide gives 540 high, however much height is on offer.
    EXPECT_EQ(VirtualCanvas::sizeForMaximum({3840, 2160}), QSizeF(1920, 1080));
    EXPECT_EQ(VirtualCanvas::sizeForMaximum({960, 2000}), QSizeF(960, 540));
}

TEST(VirtualCanvasTest, RendersDesignPixelsWithEmptyBands) {
    VirtualCanvas canvas;
    QRectF content;
    canvas.setPainter([&](QPainter& p, const QRectF& box) {
        content = box;
        // Painting uses design coordinates and fills the whole area, beyond the content box, which
        // is inset by 58 and 32 on each side: 1920 - 116 = 1804 and 1080 - 64 = 1016. On the 960 x
        // 1080 widget the red then covers rows 270 to 809, and the samples below stay clear of the
        // exact edges.
        p.fillRect(QRectF(0, 0, 1920, 1080), Qt::red);
    });
    canvas.resize(960, 1080);
    const QImage img = qv::test::grab(&canvas);
    EXPECT_EQ(content, QRectF(58, 32, 1804, 1016));
    EXPECT_NE(img.pixelColor(480, 269), QColor(Qt::red)); // band above
    EXPECT_EQ(img.pixelColor(480, 271), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(480, 808), QColor(Qt::red));
    EXPECT_NE(img.pixelColor(480, 811), QColor(Qt::red)); // band below
}

TEST(VirtualCanvasTest, LaysOutAChildAtDesignSize) {
    VirtualCanvas canvas;
    auto* child = new QLabel;
    // A plain label does not fill its background by itself; without this the blue would never be
    // painted and the pixel checks would mean nothing.
    child->setAutoFillBackground(true);
    QPalette p = child->palette();
    p.setColor(QPalette::Window, Qt::blue);
    child->setPalette(p);
    canvas.setChild(child);
    canvas.resize(960, 540);
    QApplication::processEvents();
    // The child keeps its design size although the canvas is half as wide: the scale applies when
    // it is shown, not to its layout.
    EXPECT_EQ(child->size(), QSize(1804, 1016));
    const QImage img = qv::test::grab(&canvas);
    EXPECT_EQ(img.pixelColor(480, 270), QColor(Qt::blue));
    EXPECT_NE(img.pixelColor(10, 5), QColor(Qt::blue)); // inside the 58/32 inset, scaled
}

TEST(CheckerboardTest, CellsAndColours) {
    const auto cells = checkerboardCells({30, 20}, 12, CheckerboardBackground::kLightColor,
                                         CheckerboardBackground::kDarkColor);
    // A 30 x 20 box needs 3 columns and 2 rows of 12-pixel cells, listed row by row. Cells at the
    // edge are not trimmed: the last covers 24 to 36 across and 12 to 24 down.
    ASSERT_EQ(cells.size(), 6u);
    EXPECT_EQ(cells[0].color, 0xFFE8E8E8u);
    EXPECT_EQ(cells[1].color, 0xFFC4C4C4u);
    EXPECT_EQ(cells[3].color, 0xFFC4C4C4u);           // row 1, column 0
    EXPECT_EQ(cells[5].rect, QRectF(24, 12, 12, 12)); // reaches past the box

    CheckerboardBackground board(12);
    board.resize(30, 20);
    const QImage img = qv::test::grab(&board);
    EXPECT_EQ(img.pixel(2, 2), 0xFFE8E8E8u);
    EXPECT_EQ(img.pixel(14, 2), 0xFFC4C4C4u);
}

TEST(AppIconTest, AllIconsLoadAndTintingKeepsAlpha) {
    const QStringList icons = allIconAssets();
    // The exact count is pinned, so adding or removing an icon means changing this number as well.
    ASSERT_EQ(icons.size(), 77);
    EXPECT_TRUE(icons.contains("assets/images/icons/qv--list-bullet.svg"));
    EXPECT_TRUE(icons.contains("assets/images/icons/ms--text-increase-rounded.svg"));
    EXPECT_TRUE(icons.contains("assets/images/icons/mingcute--exit-line.svg"));
    EXPECT_TRUE(icons.contains("assets/images/icons/mingcute--check-line.svg"));
    for (const QString& asset : icons) {
        const QImage own = renderIcon(asset, 24).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(own.isNull()) << asset.toStdString();
        const QColor tint(14, 165, 233, 128);
        const QImage tinted = renderIcon(asset, 24, tint).convertToFormat(QImage::Format_ARGB32);
        // Counts opaque pixels so that a blank rendering cannot pass: with alpha 0 throughout, the
        // alpha comparison would hold for it too.
        int painted = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const QColor a = own.pixelColor(x, y), b = tinted.pixelColor(x, y);
                // Source-in: the tint's alpha times the icon's own.
                EXPECT_NEAR(b.alpha(), a.alpha() * 128 / 255.0, 1.5) << asset.toStdString();
                // Colour is compared only where the icon is fully opaque, because at low alpha
                // premultiplied rounding shifts the channels too far for a tolerance of 2.
                if (a.alpha() == 255) {
                    ++painted;
                    EXPECT_NEAR(b.red(), 14, 2);
                    EXPECT_NEAR(b.blue(), 233, 2);
                }
            }
        EXPECT_GT(painted, 0) << asset.toStdString() << " paints nothing opaque";
    }
    EXPECT_TRUE(renderIcon("assets/images/icons/nope.svg", 16).isNull());
}

TEST(VerticalAlignIconTest, LinesBySlot) {
    const auto top = verticalAlignLines(VerticalAlignSlot::top, 16, 16);
    ASSERT_EQ(top.size(), 2u);
    // The two lines are centred across the width, 3.41 from either side of 16, and lie 2.2 apart,
    // at 3.6 and 5.8.
    EXPECT_NEAR(top[0].x1(), 3.41, 1e-9);
    EXPECT_NEAR(top[0].x2(), 12.59, 1e-9);
    EXPECT_DOUBLE_EQ(top[0].y1(), 3.6);
    EXPECT_DOUBLE_EQ(top[1].y1(), 5.8);
    const auto fill = verticalAlignLines(VerticalAlignSlot::fill, 16, 16);
    ASSERT_EQ(fill.size(), 4u);
    EXPECT_NEAR(fill[0].x1(), 2.6, 1e-9);
    EXPECT_NEAR(fill[0].x2(), 13.4, 1e-9);
    // Four lines spread evenly from 3 to 13, so the step is 10 / 3.
    const double ys[] = {3.0, 6.3333333333, 9.6666666667, 13.0};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(fill[size_t(k)].y1(), ys[k], 1e-6);
    const auto middle = verticalAlignLines(VerticalAlignSlot::middle, 18, 18);
    // The pair straddles the centre: 18 / 2 is 9, less half of the 2.2 spacing gives 7.9. For the
    // bottom slot the last line mirrors the top one: 14 - 3.6 = 10.4.
    EXPECT_DOUBLE_EQ(middle[0].y1(), 7.9);
    EXPECT_DOUBLE_EQ(verticalAlignLines(VerticalAlignSlot::bottom, 14, 14)[1].y1(), 10.4);
    EXPECT_EQ(toString(VerticalAlignSlot::fill), QStringLiteral("VerticalAlignSlot.fill"));
}

TEST(BouncingDotsTest, DotsAtControllerValueZero) {
    EXPECT_DOUBLE_EQ(bouncingDot(0, 0, 8).lift, 0);
    EXPECT_DOUBLE_EQ(bouncingDot(0, 0, 8).alpha, 0.5);
    // Each dot runs 0.2 of a cycle ahead of the one before, and the lift follows half a sine wave:
    // 8 x sin(0.2 pi) = 4.702 and 8 x sin(0.4 pi) = 7.608. The third dot at 0.6 reaches 1.0, which
    // wraps to 0.
    EXPECT_NEAR(bouncingDot(0, 1, 8).lift, 4.702, 1e-3);
    EXPECT_NEAR(bouncingDot(0, 2, 8).lift, 7.608, 1e-3);
    // Wraps: the third dot at 0.6 is back at rest.
    EXPECT_NEAR(bouncingDot(0.6, 2, 8).lift, 0, 1e-9);

    qv::test::FakeTimeSource clock;
    BouncingDotsLoader loader;
    clock.advance(600);
    EXPECT_NEAR(loader.controllerValue(), 0.5, 0.02);
    clock.advance(1200);
    EXPECT_NEAR(loader.controllerValue(), 0.5, 0.02) << "repeats every 1200 ms";
}

TEST(BouncingDotsTest, HighestDotIsDrawnWhole) {
    qv::test::FakeTimeSource clock;
    BouncingDotsLoader loader;
    loader.resize(loader.sizeHint());
    clock.advance(600); // the first dot at the top of its bounce
    QImage image(loader.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without the window background leaves the image transparent wherever no dot is
    // painted, so any alpha above 0 belongs to a dot.
    loader.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Scans the leftmost 20 columns, for the first dot alone; the others sit at other heights now
    // and would stretch the measured span.
    const int dotColumns = int(12 + 2 * 4);
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < dotColumns; ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
    ASSERT_GE(top, 0);
    EXPECT_GE(bottom - top + 1, 12) << "the top of the dot is cut off";
}

TEST(FlashIconActionTest, FlashesGreenAndFadesBack) {
    qv::test::FakeTimeSource clock;
    int taps = 0;
    const QColor rest(100, 116, 139);
    FlashIconAction action({.iconAsset = "assets/images/icons/mingcute--copy-2-fill.svg",
                            .tooltip = "Copy",
                            .onTap = [&] { ++taps; },
                            .color = rest});
    EXPECT_EQ(action.currentColor(), rest);
    // Taps come 160 ms apart, before the fade is over, so each one must start again from full
    // green rather than go on from a half-faded colour.
    for (int i = 0; i < 3; ++i) {
        qv::test::click(&action, QPointF(15, 15));
        EXPECT_EQ(action.currentColor(), QColor::fromRgba(0xFF10B981)) << "restarts at green";
        clock.advance(160);
    }
    EXPECT_EQ(taps, 3);
    EXPECT_EQ(action.flashCount(), 3);
    EXPECT_NE(action.currentColor(), rest);
    // 860 ms after the last tap, the fade has to be complete.
    clock.advance(700);
    EXPECT_EQ(action.currentColor(), rest);

    // With no onTap the action is disabled: its colour drops to 30 % alpha (255 x 0.3 = 76.5,
    // rounded to 77) and a click starts no flash, yet the tooltip stays.
    FlashIconAction disabled({.iconAsset = "assets/images/icons/mingcute--copy-2-fill.svg",
                              .tooltip = "Copy",
                              .color = rest});
    EXPECT_EQ(disabled.currentColor().alpha(), 77); // 30 %
    qv::test::click(&disabled, QPointF(15, 15));
    EXPECT_EQ(disabled.flashCount(), 0);
    ASSERT_NE(disabled.tooltipController(), nullptr);
}

TEST(FlashOnTapIconTest, HaloGoesOut220MsAfterTheFirstTap) {
    qv::test::FakeTimeSource clock;
    int taps = 0;
    // Made on the heap because the test deletes it midway to see what happens to its timers.
    auto* halo = new FlashOnTapIcon({.child = new QLabel("Send"), .onTap = [&] { ++taps; }});
    halo->resize(120, 36);
    qv::test::click(halo, QPointF(60, 18));
    EXPECT_TRUE(halo->isLit());
    clock.advance(100);
    qv::test::click(halo, QPointF(60, 18));
    // Now 220 ms after the first tap but only 120 after the second, so the second tap counted
    // without keeping the halo lit longer.
    clock.advance(120);
    EXPECT_FALSE(halo->isLit()) << "out 220 ms after the first tap";
    EXPECT_EQ(taps, 2);
    clock.advance(300);
    EXPECT_FALSE(halo->isLit());
    EXPECT_EQ(halo->haloColor().alpha(), 0) << "the halo has faded out";

    // Removed within 220 ms of a tap: its timers go with it, so nothing
    // touches it afterwards.
    qv::test::click(halo, QPointF(60, 18));
    EXPECT_TRUE(halo->isLit());
    // Checked before the delete as well, so that the zero afterwards shows timers being removed
    // and not that there were none.
    EXPECT_GT(clock.activeTimers(), 0);
    delete halo;
    EXPECT_EQ(clock.activeTimers(), 0);
    clock.advance(500);
    EXPECT_EQ(taps, 3);
}

TEST(PanelCardTest, FramedTitleElidesAndTrailingStaysWhole) {
    FontScaleFeed feed;
    auto* trailing = new QLabel("Clear all");
    PanelCard card({.title = "A very long panel title that cannot possibly fit in the bar",
                    .trailing = trailing,
                    .child = new QLabel("body"),
                    .headerHeight = 44});
    qv::test::LookScope dark(true);
    card.resize(260, 200);
    card.show();
    QApplication::processEvents();
    EXPECT_EQ(card.titleBar()->height(), 44);
    EXPECT_GE(trailing->width(), trailing->sizeHint().width());
    // The title gets less than its preferred width while the trailing widget keeps its own: when
    // room is short, the title is what gives way.
    EXPECT_LT(card.titleLabel()->width(), card.titleLabel()->sizeHint().width());
    EXPECT_EQ(card.headerFill(),
              lerpColor(QColor::fromRgba(0xFF1E293B), QColor::fromRgba(0xFF0EA5E9), 0.18));
}

TEST(PanelCardTest, EmbeddedHasOnlyTheBandAndBody) {
    PanelCard card({.title = "Songs",
                    .subheader = new QLabel("filter"),
                    .child = new QLabel("body"),
                    .embedded = true});
    card.resize(300, 200);
    card.show();
    QApplication::processEvents();
    // The title is set, yet an embedded card has no title bar at all, so callers must expect null
    // here.
    EXPECT_EQ(card.titleBar(), nullptr);
    ASSERT_NE(card.subheaderBand(), nullptr);
    EXPECT_EQ(card.subheaderBand()->height(), 40);
}

TEST(ScaledTextTest, ReplacesTheTextScaleForItsSubtreeOnly) {
    FontScaleFeed feed;
    auto* inside = new StyledLabel("title", AppTypography::heading(16));
    auto* outside = new StyledLabel("body", AppTypography::body());
    // Declared before scaled, so scaled is destroyed first and leaves its parent. In the other
    // order root would delete an object that lives on the stack.
    QWidget root;
    ScaledText scaled(inside, feed, &root);
    outside->setParent(&root);
    EXPECT_EQ(inside->font().pixelSize(), 16);
    feed.setValue(1.3);
    EXPECT_EQ(inside->font().pixelSize(), 21); // 16 x 1.3 = 20.8
    EXPECT_EQ(outside->font().pixelSize(), 16);
    EXPECT_DOUBLE_EQ(scaled.scale(), 1.3);
}

} // namespace

namespace {

TEST(PanelCardTest, FontScaleEnlargesTitleAndSubheaderButNotBodyOrBars) {
    // This is the instance shared by the whole process, so the scale is set to 1.0 first and again
    // at the end. The checks are EXPECTs, which do not leave the test on failure, so the last
    // reset is still reached.
    FontScaleFeed& feed = FontScaleFeed::instance();
    feed.setValue(1.0);
    auto* sub = new StyledLabel("Scripture mode", AppTypography::caption());
    auto* body = new StyledLabel("body", AppTypography::body());
    PanelCard card({.title = "Detections", .subheader = sub, .child = body, .headerHeight = 44});
    card.resize(400, 300);
    card.show();
    QApplication::processEvents();
    const int title = card.titleLabel()->font().pixelSize();
    EXPECT_EQ(title, 16);
    feed.setValue(1.3);
    QApplication::processEvents();
    EXPECT_EQ(card.titleLabel()->font().pixelSize(), 21);
    EXPECT_EQ(sub->font().pixelSize(), 16); // 12 x 1.3 = 15.6
    EXPECT_EQ(body->font().pixelSize(), 16);
    EXPECT_EQ(card.titleBar()->height(), 44);
    EXPECT_EQ(card.subheaderBand()->height(), 40);
    feed.setValue(1.0);
}

} // namespace

namespace {

TEST(PlaceholderTextTest, PlainCentredMutedBody14) {
    // Held in an optional so that the dark look can be ended by hand before the light one begins,
    // while the label made under it lives on.
    std::optional<qv::test::LookScope> look(std::in_place, true);
    // The tags must show as typed: placeholder text is never read as rich text.
    std::unique_ptr<QLabel> dark(placeholderText("<b>No detections</b>"));
    EXPECT_EQ(dark->textFormat(), Qt::PlainText);
    EXPECT_EQ(dark->text(), QStringLiteral("<b>No detections</b>"));
    EXPECT_EQ(dark->alignment(), Qt::AlignCenter);
    EXPECT_EQ(dark->font().pixelSize(), 14);
    EXPECT_EQ(dark->font().family(), QStringLiteral("Nunito"));
    EXPECT_EQ(dark->palette().color(QPalette::WindowText), QColor::fromRgba(0xFF94A3B8));
    look.reset();
    qv::test::LookScope lightLook(false);
    std::unique_ptr<QLabel> light(placeholderText("Nothing yet"));
    EXPECT_EQ(light->palette().color(QPalette::WindowText), QColor::fromRgba(0xFF475569));
    EXPECT_EQ(dark->palette().color(QPalette::WindowText), QColor::fromRgba(0xFF475569))
        << "a text made in one look follows the other";
    EXPECT_EQ(light->contentsMargins(), QMargins(16, 16, 16, 16));
}

} // namespace
