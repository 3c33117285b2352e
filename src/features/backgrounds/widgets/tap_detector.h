#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace qv {
class Timer;
}

namespace qv::backgrounds {

// Taps, double taps and long presses on a widget (owned by it). With a
// double-tap action and delayTap, a tap waits the double-click interval so a
// double tap never runs the tap's action first.
class TapDetector : public QObject {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;

    struct Actions {
        std::function<void()> onTap{};
        std::function<void()> onDoubleTap{};
        std::function<void()> onLongPress{};
        bool delayTap = false;
    };

    static TapDetector* attach(QWidget* target, Actions actions);
    void setActions(Actions actions) { actions_ = std::move(actions); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TapDetector(QWidget* target, Actions actions);
    void fire(const std::function<void()>& action);

    QWidget* target_;
    Actions actions_;
    Timer* tapTimer_;
    Timer* longTimer_;
    bool longFired_ = false;
};

} // namespace qv::backgrounds
