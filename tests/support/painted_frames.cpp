/*
 * Filters a window's paint events, delivering each one itself so that the pixels can be grabbed as
 * soon as the painting returns.
 */
#include "support/painted_frames.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>
#include <QScreen>
#include <chrono>

namespace qv::test {

qint64 steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

PaintedFrames::PaintedFrames(QWidget* window, Handler handler)
    : window_(window), handler_(std::move(handler)) {
    window->installEventFilter(this);
}

PaintedFrames::~PaintedFrames() {
    // The guarded pointer is null when the window was destroyed first.
    if (window_)
        window_->removeEventFilter(this);
}

bool PaintedFrames::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::Paint || painting_)
        return false;
    // The paint itself first (this filter lets the nested delivery through),
    // then what it left behind.
    painting_ = true;
    QCoreApplication::sendEvent(watched, event);
    painting_ = false;
    // Taken before the grab, so reading the pixels back does not count as paint time.
    const qint64 at = steadyNs();
    if (QScreen* screen = window_->screen())
        handler_(at, screen->grabWindow(window_->winId()).toImage());
    // The nested delivery has already painted; returning false would paint a second time.
    return true;
}

} // namespace qv::test
