#pragma once

// Small pieces the songs panel's columns share: colours, the 40 px sub-header
// band, icon buttons, tappable rows and 1 px dividers.

#include <QColor>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <functional>

#include "core/ui/ink.h"

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace qv::songs_panel {

// A column's body: a loading page, a message page and a scrolled list, in
// that order.
struct ColumnBody {
    QStackedWidget* stack;
    QLabel* message;
    QScrollArea* scroll;
};
ColumnBody columnBody(const QString& messageName, QWidget* parent);

ui::Ink panelCardColor();
ui::Ink panelTextColor();
ui::Ink panelMutedColor();
QColor amberColor();
QColor greenColor();

// A 40 px band in the sub-header colour holding one child.
class Subheader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;
    explicit Subheader(QWidget* child, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A small square icon button that never takes the keyboard focus.
QToolButton* iconButton(const QString& iconAsset, const QString& tooltip, const ui::Ink& color,
                        std::function<void()> onClick, QWidget* parent = nullptr);

// A row that reports taps and double taps and draws its highlight: a tint, or
// a tint with an outline when outlined.
class TapArea : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<void()> onTap{};
        std::function<void()> onDoubleTap{};
        bool highlighted = false;
        bool outlined = false;
        int radius = 6;
    };
    explicit TapArea(Options options, QWidget* parent = nullptr);

    bool highlighted() const { return options_.highlighted; }
    void setHighlighted(bool highlighted);
    void tap();
    void doubleTap();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    Options options_;
    bool afterDoubleClick_ = false;
};

class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qv::songs_panel
