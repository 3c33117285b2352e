#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace qv::state {
class Container;
}
namespace qv::ui {
class AppIcon;
class QuorvantisTooltip;
} // namespace qv::ui

namespace qv::casting {

struct NdiState;

// The go-live panel's NDI switch: green while the source is on; its tooltip
// names a fallback source name or the last failure.
class NdiToggleButton : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kIcon = "assets/images/icons/mingcute--radar-2-fill.svg";

    NdiToggleButton(state::Container& container, QWidget* parent = nullptr);

    QString tooltipText() const;
    QColor iconColor() const;
    void tap();

    static QString tooltipFor(const NdiState& state);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showState(const NdiState& state);

    state::Container& container_;
    bool shownActive_ = false;
    ui::AppIcon* icon_;
    ui::QuorvantisTooltip* tooltip_;
};

inline constexpr const char* kNdiFailedTitle = "NDI could not start";

// Starts NDI for a tap on its button or its menu row. A start that fails
// says why and what to do in a notification over the console, where the
// operator looks (clear of the casting menu when it is open); the button's
// tooltip keeps the reason too.
QCoro::Task<> startNdiFromTap(QPointer<QWidget> tapped, state::Container& container);
// "NDI broadcast failed: " and the failure's text.
QString ndiFailureText(const QString& error);

} // namespace qv::casting
