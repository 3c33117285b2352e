/*
 * Shows content designed at a fixed size in a widget of any size by scaling it evenly and centring
 * it. A child widget lives on a hidden surface of the design size, and paintEvent() renders that
 * surface through the same transform that the painter callback draws in. The callback comes first,
 * so the child lies on top of it.
 */
#include "core/ui/virtual_canvas.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace qv::ui {

CanvasPlacement VirtualCanvas::placeInBox(QSizeF box) {
    CanvasPlacement p;
    p.scale = std::min(box.width() / kDesignWidth, box.height() / kDesignHeight);
    p.size = QSizeF(kDesignWidth * p.scale, kDesignHeight * p.scale);
    p.offset =
        QPointF((box.width() - p.size.width()) / 2.0, (box.height() - p.size.height()) / 2.0);
    return p;
}

QSizeF VirtualCanvas::sizeForMaximum(QSizeF maximum) {
    const double scale =
        std::min({1.0, maximum.width() / kDesignWidth, maximum.height() / kDesignHeight});
    return QSizeF(kDesignWidth * scale, kDesignHeight * scale);
}

VirtualCanvas::VirtualCanvas(QWidget* parent) : QWidget(parent) {
    // The design surface never shows itself; it is only a layout host whose
    // pixels the canvas paints scaled.
    surface_ = new QWidget;
    surface_->setAttribute(Qt::WA_DontShowOnScreen);
    surface_->setFixedSize(int(kDesignWidth), int(kDesignHeight));
    auto* layout = new QVBoxLayout(surface_);
    // The same inset bounds the rectangle given to the painter callback, so both kinds of content
    // line up.
    layout->setContentsMargins(kInset.toMargins());
    layout->setSpacing(0);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The surface has no parent, so it is deleted here. With the surface as context, the
    // connection goes away if the surface is deleted first, which prevents a second delete.
    connect(this, &QObject::destroyed, surface_, [s = surface_] { delete s; });
}

void VirtualCanvas::setChild(QWidget* child) {
    if (child_)
        child_->removeEventFilter(this);
    child_ = child;
    if (child) {
        surface_->layout()->addWidget(child);
        surface_->show();
        child->installEventFilter(this);
    }
    update();
}

void VirtualCanvas::setPainter(Painter painter) {
    painter_ = std::move(painter);
    update();
}

int VirtualCanvas::heightForWidth(int width) const {
    return int(width * kDesignHeight / kDesignWidth);
}

QSize VirtualCanvas::sizeHint() const {
    return QSize(int(kDesignWidth), int(kDesignHeight));
}

bool VirtualCanvas::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint ||
        event->type() == QEvent::LayoutRequest)
        update();
    return QWidget::eventFilter(watched, event);
}

void VirtualCanvas::paintEvent(QPaintEvent*) {
    const CanvasPlacement pl = placement();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Translate before scale: the offset is in widget pixels and must not be scaled itself.
    p.translate(pl.offset);
    p.scale(pl.scale, pl.scale);
    // Nothing is clipped by the canvas itself.
    if (painter_)
        painter_(p, QRectF(0, 0, kDesignWidth, kDesignHeight).marginsRemoved(kInset));
    // DrawChildren alone leaves out the surface's own background, which would cover what the
    // callback painted.
    if (child_)
        surface_->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
}

} // namespace qv::ui

#include "moc_virtual_canvas.cpp"
