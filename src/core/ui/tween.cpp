/*
 * Turns elapsed clock time into a progress between 0 and 1, which value() bends through the curve
 * for listeners. The public run methods set the direction and hand over to start(), which records
 * where and when the run began. From then on tick() derives each frame from that record, so a late
 * frame lands where it should.
 */
#include "core/ui/tween.h"

#include "base/time/time_source.h"

#include <algorithm>
#include <cmath>

namespace qv::ui {

Tween::Tween(QObject* parent) : QObject(parent), timer_(new Timer(this)) {
    timer_->setInterval(kFrameMs);
    connect(timer_, &Timer::timeout, this, &Tween::tick);
}

Tween::~Tween() = default;

double Tween::value() const {
    return curve_.valueForProgress(progress_);
}

bool Tween::isRunning() const {
    return timer_->isActive();
}

void Tween::forward(int ms, QEasingCurve curve) {
    reversing_ = false;
    start(1.0, ms, curve);
}

void Tween::reverse(int ms, QEasingCurve curve) {
    reversing_ = true;
    start(0.0, ms, curve);
}

void Tween::repeat(int ms) {
    repeating_ = true;
    reversing_ = false;
    progress_ = 0;
    start(1.0, ms, QEasingCurve::Linear);
}

void Tween::stop() {
    repeating_ = false;
    timer_->stop();
}

void Tween::setProgress(double progress) {
    progress_ = std::clamp(progress, 0.0, 1.0);
    emit valueChanged(value());
}

void Tween::start(double target, int ms, QEasingCurve curve) {
    curve_ = curve;
    target_ = target;
    // The pace is that of a full run, so a part run is shorter: from 0.5, forward(200) reaches 1
    // after 100 ms.
    startProgress_ = progress_;
    startMs_ = nowMs();
    // At least 1, as tick() divides by it.
    fullMs_ = std::max(1, ms);
    if (progress_ == target_ && !repeating_) {
        timer_->stop();
        emit valueChanged(value());
        emit finished();
        return;
    }
    timer_->start();
    emit valueChanged(value());
}

void Tween::tick() {
    const double elapsed = double(nowMs() - startMs_) / fullMs_;
    if (repeating_) {
        // Only the fraction counts: 1250 ms into a 1000 ms cycle gives 0.25.
        progress_ = elapsed - std::floor(elapsed);
        emit valueChanged(value());
        return;
    }
    const double dir = target_ > startProgress_ ? 1.0 : -1.0;
    progress_ = std::clamp(startProgress_ + dir * elapsed, 0.0, 1.0);
    const bool done = dir > 0 ? progress_ >= target_ : progress_ <= target_;
    if (done) {
        progress_ = target_;
        // Stopped before the signals go out, so listeners already see isRunning() as false.
        timer_->stop();
    }
    emit valueChanged(value());
    if (done)
        emit finished();
}

} // namespace qv::ui

#include "moc_tween.cpp"
