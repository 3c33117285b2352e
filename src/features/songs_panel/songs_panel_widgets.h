#pragma once

// Small pieces the songs panel's columns share: colours, the 40 px sub-header
// band, icon buttons, tappable rows and 1 px dividers.

#include <QColor>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <functional>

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
ColumnBody columnBody(bool dark, const QString& messageName, QWidget* parent);

QColor panelCardColor(bool dark);
QColor panelTextColor(bool dark);
QColor panelMutedColor(bool dark);
QColor amberColor();
QColor greenColor();

// A 40 px band in the sub-header colour holding one child.
class Subheader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;
    Subheader(bool dark, QWidget* child, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool dark_;
};

// A small square icon button that never takes the keyboard focus.
QToolButton* iconButton(const QString& iconAsset, const QString& tooltip, const QColor& color,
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
        bool dark = true;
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
    explicit Divider(bool dark, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool dark_;
};

} // namespace qv::songs_panel
