#pragma once

#include <QDateTime>
#include <QObject>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <unordered_set>

#include <qcoro/qcorotask.h>

class QTimer;

namespace qv {

class Timer;

// Where the time comes from. Production uses the system clock and real timers;
// tests install a fake that advances on demand, so rules of seconds or hours
// run in milliseconds with their real constants.
class TimeSource {
public:
    // Timers made on this source outlive it silently: a task that outlives a
    // test (an upload finishing after its fixture) must not reach a clock that
    // is gone. Such a timer is stopped and never fires again.
    virtual ~TimeSource();
    // Milliseconds since the Unix epoch.
    virtual qint64 nowMs() const = 0;

protected:
    friend class Timer;
    virtual void startTimer(Timer& timer, int ms) = 0;
    virtual void stopTimer(Timer& timer) = 0;
    // Delivers a timer's timeout (sources call this when it falls due).
    static void fire(Timer& timer);

private:
    // Every timer alive that was made on this source (UI thread only).
    std::unordered_set<Timer*> timers_;
};

// The time source in force; the system one unless a test replaced it.
TimeSource& timeSource();
// Installs a source (nullptr restores the system one). Timers keep the source
// they were created with.
void setTimeSource(TimeSource* source);

inline qint64 nowMs() {
    return timeSource().nowMs();
}
inline QDateTime now() {
    return QDateTime::fromMSecsSinceEpoch(nowMs());
}

// A timer that runs on the time source it was created with. Mirrors the parts of
// QTimer the application uses.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);
    ~Timer() override;

    void setSingleShot(bool singleShot) { singleShot_ = singleShot; }
    bool isSingleShot() const { return singleShot_; }
    void setInterval(int ms) { interval_ = ms; }
    int interval() const { return interval_; }
    bool isActive() const { return active_; }

    void start(int ms);
    void start() { start(interval_); }
    void stop();

    // Calls fn once after ms, unless context is destroyed first.
    static void singleShot(int ms, QObject* context, std::function<void()> fn);

Q_SIGNALS:
    void timeout();

private:
    friend class TimeSource;
    friend class SystemTimeSource;
    void fire();

    // Null once the source is gone.
    TimeSource* source_;
    std::unique_ptr<QTimer> qtimer_;
    int interval_ = 0;
    bool singleShot_ = false;
    bool active_ = false;
};

// An interval computed from outside numbers, rounded and clamped to
// [minMs, maxMs] (NaN gives minMs), so that no wrapped, zero or negative value
// reaches a timer: Qt refuses negatives and a periodic zero is a busy loop.
int boundedIntervalMs(double ms, int minMs, int maxMs);

// Completes after ms on the current time source.
QCoro::Task<> delay(int ms);

} // namespace qv
