#pragma once

#include "features/presenter/console_places.h"

#include <QWidget>
#include <array>

class QStackedWidget;

namespace qv::ui {
class Tween;
}

namespace qv::presenter {

enum class BottomTab;

// One pill of the bottom tab row.
class BottomTabPill : public QWidget {
    Q_OBJECT
public:
    explicit BottomTabPill(BottomTab tab, QWidget* parent = nullptr);

    BottomTab tab() const { return tab_; }
    bool isActive() const { return active_; }
    // Without animate the fill jumps (the first placement).
    void setActive(bool active, bool animate = true);
    QSize sizeHint() const override;

signals:
    void tapped(BottomTab tab);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    BottomTab tab_;
    bool active_ = false;
    ui::Tween* fill_;
};

// The console's lower area: a row of five pills over the active tab's panel.
// All five panels are built once and kept, so each keeps its state while
// another is shown. The shown tab follows bottomTabsProvider, whoever sets it.
class BottomTabsPanel : public QWidget {
    Q_OBJECT
public:
    BottomTabsPanel(state::Container& container, const ConsolePlaces& places,
                    QWidget* parent = nullptr);

    BottomTab shownTab() const;
    QWidget* panel(BottomTab tab) const;
    BottomTabPill* pill(BottomTab tab) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showTab(BottomTab tab);
    void onPillTapped(BottomTab tab);

    state::Container& container_;
    QStackedWidget* stack_;
    std::array<BottomTabPill*, 5> pills_{};
};

} // namespace qv::presenter
