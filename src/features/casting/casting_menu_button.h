#pragma once

#include <QPointer>
#include <QWidget>

#include <QMenu>

namespace qv::state {
class Container;
}
namespace qv::ui {
class AppIcon;
class QuorvantisTooltip;
} // namespace qv::ui

namespace qv::casting {

struct CastingState;

// The go-live panel's casting switch: green while a display or the browser
// window output is on; a tap opens the casting menu beside it.
class CastingMenuButton : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kIcon = "assets/images/icons/mingcute--monitor-fill.svg";
    static constexpr int kMenuMinWidth = 320;
    static constexpr int kMenuMaxWidth = 380;

    CastingMenuButton(state::Container& container, QWidget* parent = nullptr);

    QString tooltipText() const;
    QColor iconColor() const;
    // Opens the menu (as a tap does); it stays open while its rows are tapped.
    void showMenu();
    QMenu* menu() const { return menu_; }

    static QString tooltipFor(const CastingState& state);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showState(const CastingState& state);

    state::Container& container_;
    ui::AppIcon* icon_;
    ui::QuorvantisTooltip* tooltip_;
    QPointer<QMenu> menu_;
};

} // namespace qv::casting
