#pragma once

#include "base/time/time_source.h"

#include <map>

namespace qv::test {

// A time source that stands still until a test advances it. Installed for its
// lifetime; timers created meanwhile fire in due order as time advances, and
// queued events run between firings.
class FakeTimeSource final : public TimeSource {
public:
    explicit FakeTimeSource(qint64 startMs = 1'700'000'000'000);
    ~FakeTimeSource() override;

    qint64 nowMs() const override { return now_ + wallShift_; }
    // The steady clock (steadyMs(), installed for the source's lifetime) is
    // the one the timers run on.
    qint64 steadyMs() const { return now_; }
    // Sets the time on both clocks (and the timers' clock).
    void setNowMs(qint64 ms) { now_ = ms - wallShift_; }
    // A change of the wall clock (the user's, or a time service's): the steady
    // clock and the timers do not see it.
    void shiftWallClock(qint64 deltaMs) { wallShift_ += deltaMs; }

    // Moves time forward by ms, firing every timer that falls due on the way.
    void advance(qint64 ms);
    // Number of active timers (to check that something was scheduled or cancelled).
    int activeTimers() const { return int(due_.size()); }
    // Milliseconds until the next timer fires, or -1.
    qint64 nextDueInMs() const;
    // A timer fires exactly ms from now (a wait that was just armed).
    bool hasTimerDueIn(qint64 ms) const;

protected:
    void startTimer(Timer& timer, int ms) override;
    void stopTimer(Timer& timer) override;

private:
    struct Entry {
        qint64 due;
        quint64 seq;
    };
    qint64 now_;
    qint64 wallShift_ = 0;
    quint64 seq_ = 0;
    std::map<Timer*, Entry> due_;
};

} // namespace qv::test
