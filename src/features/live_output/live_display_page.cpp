#include "features/live_output/live_display_page.h"

#include "base/async/spawn.h"
#include "base/time/time_source.h"
#include "core/services/wakelock/wakelock_manager.h"
#include "core/ui/app_typography.h"
#include "core/ui/virtual_canvas.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qv::live_output {

LiveDisplayPage::LiveDisplayPage(QWidget* parent)
    : QWidget(parent), canvas_(new ui::VirtualCanvas(this)), hintTimer_(std::make_unique<Timer>()) {
    setObjectName(QStringLiteral("liveDisplayPage"));
    setCursor(Qt::BlankCursor);
    spawn(WakelockManager::acquire());
    canvas_->setAttribute(Qt::WA_TransparentForMouseEvents);
    canvas_->setPainter([this](QPainter& p, const QRectF&) { paintCanvas(p); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(canvas_);
    hintTimer_->setSingleShot(true);
    connect(hintTimer_.get(), &Timer::timeout, this, [this] {
        showHint_ = false;
        canvas_->update();
    });
    hintTimer_->start(kHintMs);
}

LiveDisplayPage::~LiveDisplayPage() {
    spawn(WakelockManager::release());
}

void LiveDisplayPage::_goFullscreen() {
    // Only the hint goes; the window's size and mode are the operator's.
    showHint_ = false;
    canvas_->update();
}

void LiveDisplayPage::mousePressEvent(QMouseEvent* event) {
    _goFullscreen();
    event->accept();
}

void LiveDisplayPage::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::black);
}

void LiveDisplayPage::paintCanvas(QPainter& p) {
    // Design pixels of the 1920 by 1080 canvas.
    const QRectF page(0, 0, ui::VirtualCanvas::kDesignWidth, ui::VirtualCanvas::kDesignHeight);
    p.setFont(ui::AppTypography::body({.fontSize = 20.0}).font());
    p.setPen(QColor(255, 255, 255, 102));
    p.drawText(page, Qt::AlignCenter, QString::fromUtf8(kWaiting));
    if (!showHint_)
        return;
    const QFont font = ui::AppTypography::body({.fontSize = 14.0}).font();
    const QFontMetricsF metrics(font);
    const QString hint = QString::fromUtf8(kHint);
    const QSizeF pill(metrics.horizontalAdvance(hint) + 40, metrics.height() + 20);
    const QRectF at(page.center().x() - pill.width() / 2, page.bottom() - 32 - pill.height(),
                    pill.width(), pill.height());
    QPainterPath shape;
    shape.addRoundedRect(at, 8, 8);
    p.fillPath(shape, QColor(0, 0, 0, 179));
    p.setFont(font);
    p.setPen(QColor(255, 255, 255, 204));
    p.drawText(at, Qt::AlignCenter, hint);
}

} // namespace qv::live_output
