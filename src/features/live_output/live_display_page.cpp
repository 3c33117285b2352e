/*
 * Paints a black page with a centred waiting line and, while showHint_ is true, a rounded hint
 * near the bottom edge. The timer started in the constructor or a mouse press, whichever comes
 * first, clears the flag and asks for a repaint; nothing sets it again. hintRect measures with the
 * font paintEvent draws with, so the pill fits its text.
 */
#include "features/live_output/live_display_page.h"

#include "base/async/spawn.h"
#include "base/time/time_source.h"
#include "core/services/wakelock/wakelock_manager.h"
#include "core/ui/app_typography.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace qv::live_output {

namespace {

QFont waitingFont() {
    return ui::AppTypography::body({.fontSize = 20.0}).font();
}

QFont hintFont() {
    return ui::AppTypography::body({.fontSize = 14.0}).font();
}

} // namespace

// Drawn in the window's own pixels: the texts keep their sizes on any screen
// rather than shrinking with a design canvas scaled to the window.
LiveDisplayPage::LiveDisplayPage(QWidget* parent)
    : QWidget(parent), hintTimer_(std::make_unique<Timer>()) {
    setObjectName(QStringLiteral("liveDisplayPage"));
    setCursor(Qt::BlankCursor);
    // Qt no longer clears the background first, so paintEvent has to fill the whole rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    spawn(WakelockManager::acquire());
    hintTimer_->setSingleShot(true);
    // A press does not stop the timer; its timeout then clears a flag that is already false.
    connect(hintTimer_.get(), &Timer::timeout, this, [this] {
        showHint_ = false;
        update();
    });
    hintTimer_->start(kHintMs);
}

LiveDisplayPage::~LiveDisplayPage() {
    // Pairs with the acquire in the constructor.
    spawn(WakelockManager::release());
}

void LiveDisplayPage::_goFullscreen() {
    // Only the hint goes; the window's size and mode are the operator's.
    showHint_ = false;
    update();
}

void LiveDisplayPage::mousePressEvent(QMouseEvent* event) {
    _goFullscreen();
    event->accept();
}

QRectF LiveDisplayPage::hintRect() const {
    if (!showHint_)
        return {};
    const QFontMetricsF metrics(hintFont());
    // The text gets 20 pixels at each side and 10 above and below. A text of 200 by 20 makes a
    // pill of 240 by 40, which on a 1000 by 600 page starts at (380, 528).
    const QSizeF pill(metrics.horizontalAdvance(QString::fromUtf8(kHint)) + 40,
                      metrics.height() + 20);
    return QRectF(width() / 2.0 - pill.width() / 2, height() - 32 - pill.height(), pill.width(),
                  pill.height());
}

void LiveDisplayPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::black);
    p.setFont(waitingFont());
    p.setPen(QColor(255, 255, 255, 102));
    p.drawText(QRectF(rect()), Qt::AlignCenter, QString::fromUtf8(kWaiting));
    if (!showHint_)
        return;
    const QRectF at = hintRect();
    QPainterPath shape;
    shape.addRoundedRect(at, 8, 8);
    p.fillPath(shape, QColor(0, 0, 0, 179));
    p.setFont(hintFont());
    p.setPen(QColor(255, 255, 255, 204));
    p.drawText(at, Qt::AlignCenter, QString::fromUtf8(kHint));
}

} // namespace qv::live_output

#include "moc_live_display_page.cpp"
