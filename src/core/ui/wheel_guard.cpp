/*
 * Keeps an unfocused slider from reacting to the wheel, through an event filter that the slider
 * owns as its child and that is deleted with it.
 */
#include "core/ui/wheel_guard.h"

#include <QAbstractSlider>
#include <QEvent>

namespace qv::ui {

namespace {

class WheelGuard : public QObject {
public:
    explicit WheelGuard(QAbstractSlider* slider) : QObject(slider), slider_(slider) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == slider_ && event->type() == QEvent::Wheel && !slider_->hasFocus()) {
            // Ignored, the event goes on to the parents: the page scrolls.
            event->ignore();
            // Keeps the event from the slider's own handler, which would change the value.
            return true;
        }
        return false;
    }

private:
    QAbstractSlider* slider_;
};

} // namespace

void scrollPastUnlessFocused(QAbstractSlider* slider) {
    slider->setFocusPolicy(Qt::StrongFocus);
    slider->installEventFilter(new WheelGuard(slider));
}

} // namespace qv::ui
