/*
 * Stretches one child over its whole area and, when asked, paints a rounded checkerboard on
 * itself. Qt paints a parent before its children, so the board shows only where the child leaves
 * pixels uncovered.
 */
#include "features/console_panels/screen_stack.h"

#include "core/ui/checkerboard_background.h"
#include "features/live_output/display_screen_painter.h"

#include <QPainter>
#include <QPainterPath>

namespace qv::console_panels {

// Reparenting hands the child to the stack, which deletes it with itself.
ScreenStack::ScreenStack(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
    child_->setParent(this);
    child_->setGeometry(rect());
}

void ScreenStack::setCheckerboard(bool on) {
    if (on == checkerboard_)
        return;
    checkerboard_ = on;
    update();
}

QRectF ScreenStack::boardRect() const {
    return live_output::screenFrame(QRectF(rect()), true);
}

void ScreenStack::resizeEvent(QResizeEvent*) {
    child_->setGeometry(rect());
}

void ScreenStack::paintEvent(QPaintEvent*) {
    if (!checkerboard_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF board = boardRect();
    QPainterPath clip;
    clip.addRoundedRect(board, live_output::kFrameRadius, live_output::kFrameRadius);
    p.setClipPath(clip);
    // The cells are computed from the board's size alone, so each is moved by the frame's corner;
    // the clip rounds off the outer ones.
    for (const ui::CheckerCell& cell :
         ui::checkerboardCells(board.size(), kCheckerCell, ui::CheckerboardBackground::kLightColor,
                               ui::CheckerboardBackground::kDarkColor))
        p.fillRect(cell.rect.translated(board.topLeft()), QColor::fromRgba(cell.color));
}

} // namespace qv::console_panels

#include "moc_screen_stack.cpp"
