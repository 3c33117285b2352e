#pragma once

#include <QEasingCurve>
#include <QObject>

namespace qv {
class Timer;
}

namespace qv::ui {

// A 0..1 animation value driven by the program's time source, so that every
// animation of the look can be stepped exactly by tests. Frames come from a
// 16 ms timer; the value itself is computed from the clock, never counted.
class Tween : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 16;

    explicit Tween(QObject* parent = nullptr);
    ~Tween() override;

    // Raw progress (before the curve), 0..1.
    double progress() const { return progress_; }
    // Progress after the curve of the current run.
    double value() const;
    bool isRunning() const;
    bool isReversing() const { return reversing_; }

    // Runs towards 1 over ms (from the current progress, at the full-run speed).
    void forward(int ms, QEasingCurve curve = QEasingCurve::Linear);
    // Runs towards 0 over ms (likewise from the current progress).
    void reverse(int ms, QEasingCurve curve = QEasingCurve::Linear);
    // Runs from 0 to 1 over ms, again and again, until stopped.
    void repeat(int ms);
    void stop();
    void setProgress(double progress);

signals:
    void valueChanged(double value);
    void finished();

private:
    void start(double target, int ms, QEasingCurve curve);
    void tick();

    Timer* timer_;
    QEasingCurve curve_;
    double progress_ = 0;
    double startProgress_ = 0;
    double target_ = 1;
    qint64 startMs_ = 0;
    int fullMs_ = 0;
    bool reversing_ = false;
    bool repeating_ = false;
};

} // namespace qv::ui
