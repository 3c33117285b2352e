/*
 * Simulates time for timers: starting or stopping one edits a table of due times, and advance()
 * walks that table in due order, moving the clock to each due time before firing.
 */
#include "support/fake_time_source.h"

#include "base/time/steady_clock.h"

#include <QCoreApplication>

namespace qv::test {

FakeTimeSource::FakeTimeSource(qint64 startMs) : now_(startMs) {
    setTimeSource(this);
    setSteadyClock([this] { return now_; });
}

FakeTimeSource::~FakeTimeSource() {
    setSteadyClock({});
    setTimeSource(nullptr);
}

void FakeTimeSource::startTimer(Timer& timer, int ms) {
    due_[&timer] = Entry{now_ + qMax(0, ms), seq_++};
}

void FakeTimeSource::stopTimer(Timer& timer) {
    due_.erase(&timer);
}

qint64 FakeTimeSource::nextDueInMs() const {
    qint64 best = -1;
    for (const auto& [timer, entry] : due_)
        if (best < 0 || entry.due - now_ < best)
            best = entry.due - now_;
    return best;
}

bool FakeTimeSource::hasTimerDueIn(qint64 ms) const {
    for (const auto& [timer, entry] : due_)
        if (entry.due - now_ == ms)
            return true;
    return false;
}

void FakeTimeSource::advance(qint64 ms) {
    const qint64 target = now_ + ms;
    QCoreApplication::processEvents();
    for (;;) {
        Timer* next = nullptr;
        Entry best{0, 0};
        for (const auto& [timer, entry] : due_) {
            if (entry.due > target)
                continue;
            // Equal due times fire in the order the timers were started or last rearmed.
            if (!next || entry.due < best.due || (entry.due == best.due && entry.seq < best.seq)) {
                next = timer;
                best = entry;
            }
        }
        if (!next)
            break;
        // setNowMs() can leave due times in the past; the clock must not run back to them.
        now_ = qMax(now_, best.due);
        // Updated before firing, so the callback can stop or restart its own timer. The 1 ms floor
        // keeps a zero interval from looping here forever.
        if (next->isSingleShot())
            due_.erase(next);
        else
            due_[next] = Entry{best.due + qMax(1, next->interval()), seq_++};
        fire(*next);
        QCoreApplication::processEvents();
    }
    now_ = target;
    QCoreApplication::processEvents();
}

} // namespace qv::test
