/*
 * Runs timers and delays on a replaceable time source. A Timer binds to the source in force when
 * it is made and registers there; start and stop go through that source, which reports a due timer
 * through TimeSource::fire to Timer::fire and so to the timeout signal. Whichever of the two dies
 * first detaches from the other. The steady clock is replaced separately and does not follow
 * setTimeSource.
 */
#include "base/time/time_source.h"

#include "base/time/steady_clock.h"

#include <QTimer>
#include <chrono>
#include <cmath>
#include <qcoro/qcorosignal.h>

namespace qv {

class SystemTimeSource final : public TimeSource {
public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }

protected:
    void startTimer(Timer& timer, int ms) override {
        // Made and connected on the first start only; connecting on each start would deliver one
        // timeout several times.
        if (!timer.qtimer_) {
            timer.qtimer_ = std::make_unique<QTimer>();
            timer.qtimer_->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer.qtimer_.get(), &QTimer::timeout, &timer,
                             [&timer] { fire(timer); });
        }
        timer.qtimer_->setSingleShot(timer.singleShot_);
        timer.qtimer_->start(ms);
    }
    void stopTimer(Timer& timer) override {
        if (timer.qtimer_)
            timer.qtimer_->stop();
    }
};

namespace {
SystemTimeSource& systemSource() {
    static SystemTimeSource source;
    return source;
}
TimeSource* g_source = nullptr;
} // namespace

TimeSource::~TimeSource() {
    // A QTimer underneath may still run, but Timer::fire ignores it once active_ is false. The
    // null source keeps a later start or the destructor from reaching back here.
    for (Timer* timer : timers_) {
        timer->active_ = false;
        timer->source_ = nullptr;
    }
}

void TimeSource::fire(Timer& timer) {
    timer.fire();
}

TimeSource& timeSource() {
    return g_source ? *g_source : systemSource();
}

void setTimeSource(TimeSource* source) {
    g_source = source;
}

Timer::Timer(QObject* parent) : QObject(parent), source_(&timeSource()) {
    source_->timers_.insert(this);
}

Timer::~Timer() {
    if (!source_)
        return;
    if (active_)
        source_->stopTimer(*this);
    source_->timers_.erase(this);
}

void Timer::start(int ms) {
    interval_ = ms;
    if (!source_)
        return;
    if (active_)
        source_->stopTimer(*this);
    active_ = true;
    source_->startTimer(*this, ms);
}

void Timer::stop() {
    if (!active_)
        return;
    active_ = false;
    source_->stopTimer(*this);
}

void Timer::fire() {
    if (!active_)
        return;
    // Cleared before the signal, so that a slot may start the timer again without having that
    // undone.
    if (singleShot_)
        active_ = false;
    Q_EMIT timeout();
}

void Timer::singleShot(int ms, QObject* context, std::function<void()> fn) {
    auto* timer = new Timer(context);
    timer->setSingleShot(true);
    // The timer is a child of context, so destroying context drops fn. Deletion is queued before
    // fn runs because fn may itself destroy context.
    QObject::connect(timer, &Timer::timeout, timer, [timer, fn = std::move(fn)] {
        timer->deleteLater();
        fn();
    });
    timer->start(ms);
}

int boundedIntervalMs(double ms, int minMs, int maxMs) {
    // Written as a negation because NaN fails every comparison and must end here. Bounding before
    // rounding keeps the result within int.
    if (!(ms >= minMs))
        return minMs;
    if (ms >= maxMs)
        return maxMs;
    return int(std::llround(ms));
}

QCoro::Task<> delay(int ms) {
    Timer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await qCoro(&timer, &Timer::timeout);
}

namespace {

std::function<qint64()>& installedSteadyClock() {
    static std::function<qint64()> clock;
    return clock;
}

} // namespace

qint64 steadyMs() {
    if (const auto& clock = installedSteadyClock())
        return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void setSteadyClock(std::function<qint64()> clock) {
    installedSteadyClock() = std::move(clock);
}

} // namespace qv

#include "moc_time_source.cpp"
