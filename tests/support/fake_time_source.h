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

    qint64 nowMs() const override { return now_; }
    void setNowMs(qint64 ms) { now_ = ms; }

    // Moves time forward by ms, firing every timer that falls due on the way.
    void advance(qint64 ms);
    // Number of active timers (to check that something was scheduled or cancelled).
    int activeTimers() const { return int(due_.size()); }
    // Milliseconds until the next timer fires, or -1.
    qint64 nextDueInMs() const;

protected:
    void startTimer(Timer& timer, int ms) override;
    void stopTimer(Timer& timer) override;

private:
    struct Entry {
        qint64 due;
        quint64 seq;
    };
    qint64 now_;
    quint64 seq_ = 0;
    std::map<Timer*, Entry> due_;
};

} // namespace qv::test
