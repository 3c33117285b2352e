#pragma once

#include "core/ui/ink.h"

// Small pieces shared by the verse context tab's columns.

#include <QColor>
#include <QMargins>
#include <QWidget>
#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace qv {
class Timer;
}

namespace qv::verse_context {

inline constexpr int kHeaderHeight = 40;

// A fixed 40 px band holding the given widgets left to right (a null entry is
// a stretch).
QWidget* headerBand(std::initializer_list<QWidget*> children, QWidget* parent = nullptr,
                    int sidePadding = 8);
// A header band whose first child (the title) is read whole: where the row
// cannot hold it beside the others at their sizes, they wrap under it and the
// band grows past its 40 px.
QWidget* wrappingHeaderBand(std::initializer_list<QWidget*> children, QWidget* parent = nullptr);

// A frameless area scrolling a column of rows up and down only; `rows` gets the
// column's layout.
QScrollArea* scrollingRows(QVBoxLayout*& rows, const QMargins& margins, int spacing);

// A row that takes taps. With a double tap handler, a single tap waits for the
// double-tap interval, so a double tap never runs the single tap first. A
// marked row is tinted in the accent colour with an accent border.
class TapRow : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<void()> onTap{};
        std::function<void()> onDoubleTap{};
        // 0: the platform's double-click interval.
        int doubleTapMs = 0;
        int radius = 8;
        // A mark drawn as a border of this colour and width only (no tint).
        std::optional<QColor> markBorderOnly{};
        double markBorderWidth = 1;
    };
    explicit TapRow(Options options, QWidget* parent = nullptr);

    void setMarked(bool marked);
    void setTapHandler(std::function<void()> onTap) { options_.onTap = std::move(onTap); }
    // The keyboard modifiers held at the last tap's release.
    Qt::KeyboardModifiers tapModifiers() const { return tapModifiers_; }
    bool marked() const { return marked_; }
    // What a press and release inside the row does (tests call it too).
    void handleTap();

    static ui::Ink markFill();
    static QColor markBorder();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Options options_;
    Timer* pending_;
    bool marked_ = false;
    bool pressed_ = false;
    Qt::KeyboardModifiers tapModifiers_;
};

// An 18 px icon that is one tap target, with a tooltip.
class IconTap : public QWidget {
    Q_OBJECT
public:
    IconTap(const QString& iconAsset, const QString& tooltip, std::function<void()> onTap,
            ui::Ink color, int size = 18, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onTap_;
    bool pressed_ = false;
};

// Small widgets side by side, going on to a new line where the width ends, so
// a narrow column shows them all instead of cutting the last ones off.
class WrapRow : public QWidget {
    Q_OBJECT
public:
    explicit WrapRow(int spacing, QWidget* parent = nullptr);
    void addWidget(QWidget* child);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Places the children for a width (or only measures); the height used.
    int place(int width, bool apply) const;

    int spacing_;
    QList<QWidget*> children_;
};

// The muted text colour of the tab.
ui::Ink mutedText();
ui::Ink strongText();

} // namespace qv::verse_context
