/*
 * Shows a black page with one centred notice and holds a wakelock from constructor to destructor.
 * The canvas fills the page and draws through the painter set here, while the page paints its own
 * background black beneath it.
 */
#include "features/presenter/live_display_page.h"

#include "base/async/spawn.h"
#include "core/services/wakelock/wakelock_manager.h"
#include "core/ui/app_typography.h"
#include "core/ui/virtual_canvas.h"

#include <QPainter>
#include <QVBoxLayout>

namespace qv::presenter {

LiveDisplayPage::LiveDisplayPage(QWidget* parent)
    : QWidget(parent), canvas_(new ui::VirtualCanvas(this)) {
    setObjectName(QStringLiteral("liveDisplayPage"));
    // Started without waiting for it. The release in the destructor is its counterpart, so the two
    // must stay paired.
    spawn(WakelockManager::acquire());
    canvas_->setPainter([](QPainter& p, const QRectF& content) {
        // Design pixels: the size holds on any screen, as on the projector.
        ui::TextStyle style = ui::AppTypography::body({.color = QColor(Qt::white)});
        p.setFont(style.withSize(48).font());
        p.setPen(Qt::white);
        p.drawText(content, Qt::AlignCenter | Qt::TextWordWrap, QString::fromUtf8(kNotice));
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(canvas_);
}

LiveDisplayPage::~LiveDisplayPage() {
    spawn(WakelockManager::release());
}

void LiveDisplayPage::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::black);
}

} // namespace qv::presenter
