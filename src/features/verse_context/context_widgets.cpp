#include "features/verse_context/context_widgets.h"

#include "base/time/time_source.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace qv::verse_context {

QWidget* headerBand(std::initializer_list<QWidget*> children, QWidget* parent) {
    auto* band = new QWidget(parent);
    band->setFixedHeight(kHeaderHeight);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
    for (QWidget* child : children) {
        if (child)
            row->addWidget(child);
        else
            row->addStretch(1);
    }
    return band;
}

QColor mutedText(bool isDark) {
    return QColor::fromRgba(isDark ? ui::AppColors::slate400 : ui::AppColors::slate500);
}

QColor strongText(bool isDark) {
    return QColor::fromRgba(isDark ? ui::AppColors::slate200 : ui::AppColors::slate800);
}

TapRow::TapRow(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), pending_(new Timer(this)) {
    pending_->setSingleShot(true);
    connect(pending_, &Timer::timeout, this, [this] {
        if (options_.onTap)
            options_.onTap();
    });
    setCursor(Qt::PointingHandCursor);
}

QColor TapRow::markFill(bool isDark) {
    QColor c = QColor::fromRgba(ui::AppColors::sky500);
    c.setAlphaF(isDark ? 0.2f : 0.12f);
    return c;
}

QColor TapRow::markBorder() {
    return QColor::fromRgba(ui::AppColors::sky500);
}

void TapRow::setMarked(bool marked) {
    if (std::exchange(marked_, marked) != marked)
        update();
}

void TapRow::handleTap() {
    if (!options_.onDoubleTap) {
        if (options_.onTap)
            options_.onTap();
        return;
    }
    if (pending_->isActive()) {
        pending_->stop();
        options_.onDoubleTap();
        return;
    }
    pending_->start(options_.doubleTapMs > 0 ? options_.doubleTapMs
                                             : QApplication::doubleClickInterval());
}

void TapRow::paintEvent(QPaintEvent*) {
    if (!marked_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = options_.markBorderWidth;
    p.setPen(QPen(options_.markBorderOnly.value_or(markBorder()), w));
    p.setBrush(options_.markBorderOnly ? QBrush(Qt::NoBrush) : QBrush(markFill(options_.isDark)));
    p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), options_.radius,
                      options_.radius);
}

void TapRow::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void TapRow::mouseReleaseEvent(QMouseEvent* event) {
    const bool tap = std::exchange(pressed_, false) && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
    event->accept();
    tapModifiers_ = event->modifiers();
    if (tap)
        handleTap();
}

IconTap::IconTap(const QString& iconAsset, const QString& tooltip, std::function<void()> onTap,
                 QColor color, int size, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->addWidget(new ui::AppIcon(iconAsset, size, color, this));
    setToolTip(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(size + 4, size + 4);
}

void IconTap::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void IconTap::mouseReleaseEvent(QMouseEvent* event) {
    const bool tap = std::exchange(pressed_, false) && rect().contains(event->position().toPoint());
    event->accept();
    if (tap && onTap_)
        onTap_();
}

} // namespace qv::verse_context
