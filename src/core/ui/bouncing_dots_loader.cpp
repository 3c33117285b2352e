/*
 * Draws three dots that rise and fade in turn, driven by one endlessly repeating Tween. Each new
 * tween value only asks for a repaint; paintEvent() then works out every dot from the current
 * progress, so no state is kept per dot. A theme change also just repaints, as the colour is read
 * while painting.
 */
#include "core/ui/bouncing_dots_loader.h"

#include "core/ui/theme_host.h"
#include "core/ui/tween.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv::ui {

namespace {
constexpr double kMargin = 4;
constexpr double kBoxHeight = 24;
} // namespace

// A widget cannot paint outside itself, so the box grows by what the highest
// dot rises above it, on both sides to keep the resting row centred.
static double overflow(double dotSize, double bounceHeight) {
    // With a 12 px dot there are (24 - 12) / 2 = 6 px above the resting row, so a bounce of 8
    // overflows by 2. A smaller bounce gives 0, never a shrinking box.
    return std::max(0.0, bounceHeight - (kBoxHeight - dotSize) / 2.0);
}

DotFrame bouncingDot(double v, int index, double bounceHeight) {
    const double shifted = v + 0.2 * index;
    const double phase = shifted - std::floor(shifted);
    const double s = std::sin(phase * std::numbers::pi);
    return {bounceHeight * s, 0.5 + 0.5 * s};
}

BouncingDotsLoader::BouncingDotsLoader(double dotSize, double bounceHeight, QWidget* parent)
    : QWidget(parent), dotSize_(dotSize), bounceHeight_(bounceHeight),
      controller_(new Tween(this)) {
    connect(controller_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&ThemeHost::instance(), &ThemeHost::themeChanged, this, qOverload<>(&QWidget::update));
    controller_->repeat(kPeriodMs);
}

double BouncingDotsLoader::controllerValue() const {
    return controller_->progress();
}

// The defaults give 3 * (12 + 8) = 60 by 24 + 2 * 2 = 28.
QSize BouncingDotsLoader::sizeHint() const {
    return QSize(int(std::ceil(3 * (dotSize_ + 2 * kMargin))),
                 int(std::ceil(kBoxHeight + 2 * overflow(dotSize_, bounceHeight_))));
}

void BouncingDotsLoader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor base = activeTheme().scheme.primary;
    const double rowWidth = 3 * (dotSize_ + 2 * kMargin);
    const double x0 = (width() - rowWidth) / 2.0;
    // At the hinted height of 28 a 12 px dot rests at 8, so a full lift of 8 just touches the top
    // edge.
    const double restY = (height() - dotSize_) / 2.0;
    for (int i = 0; i < 3; ++i) {
        const DotFrame f = bouncingDot(controller_->progress(), i, bounceHeight_);
        QColor c = base;
        c.setAlphaF(f.alpha);
        p.setBrush(c);
        const double x = x0 + i * (dotSize_ + 2 * kMargin) + kMargin;
        p.drawEllipse(QRectF(x, restY - f.lift, dotSize_, dotSize_));
    }
}

} // namespace qv::ui

#include "moc_bouncing_dots_loader.cpp"
