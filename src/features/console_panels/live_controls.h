#pragma once

// The go-live header's own controls: the auto-fire mode toggle and the live
// background selector.

#include "core/ui/ink.h"
#include "features/verses/models/live_state.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

namespace qv::state {
class Container;
}
namespace qv::transcription {
enum class AutoFireMode;
}
namespace qv::ui {
class QuorvantisTooltip;
}

namespace qv::console_panels {

struct AutoFireLook {
    QString label;
    QString tooltip;
    bool green = false;
};
AutoFireLook autoFireLook(transcription::AutoFireMode mode);

// A text button showing the auto-fire mode; a tap goes on to the next mode.
class AutoFireToggle : public QWidget {
    Q_OBJECT
public:
    explicit AutoFireToggle(state::Container& container, QWidget* parent = nullptr);

    QString label() const { return look_.label; }
    QString tooltip() const { return look_.tooltip; }
    QColor labelColor() const;
    void tap();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void show(transcription::AutoFireMode mode);
    QFont labelFont() const;

    state::Container& container_;
    AutoFireLook look_;
    ui::QuorvantisTooltip* tooltip_;
};

struct LiveBgSquare {
    verses::LiveBg bg;
    std::optional<ui::Ink> swatch; // none: no swatch (the broom alone)
    QString icon;                  // empty: none
    QString tooltip;
};
// Clear, white, black, live, in that order.
std::array<LiveBgSquare, 4> liveBgSquares();
// Black on a swatch of luminance 0.5 or more, else white.
QColor swatchIconColor(const QColor& swatch);

// Four squares that choose what the live screen shows behind or instead of
// content. They take no keyboard focus.
class LiveBgSelector : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSquare = 26;

    LiveBgSelector(verses::LiveBg current, std::function<void(verses::LiveBg)> onSelect,
                   QWidget* parent = nullptr);

    void setCurrent(verses::LiveBg current);
    verses::LiveBg current() const { return current_; }
    QWidget* square(verses::LiveBg bg) const;
    void select(verses::LiveBg bg);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class LiveBgSquareWidget;
    verses::LiveBg current_;
    std::function<void(verses::LiveBg)> onSelect_;
    std::array<QWidget*, 4> squares_{};
};

} // namespace qv::console_panels
