#pragma once

#include "core/ui/ink.h"

// The studio's shared pieces: palette, tab bar, day selector, empty and error
// states, generate button, disclaimer, skeleton card and the content cards'
// copy button.

#include "core/ui/app_typography.h"
#include "core/ui/scaled_text.h"
#include "features/studio/data/studio_panel.h"

#include <QFrame>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qv {
class Timer;
}
namespace qv::state {
class Container;
}

namespace qv::studio {

// The studio's colours in each look.
struct StudioPalette {
    static ui::Ink text();
    static ui::Ink muted();
    static ui::Ink accent();
    static ui::Ink cardBg();
    static ui::Ink border();
    // The fill behind white text (selected tabs, generate buttons, badges).
    static QColor sky();
    static QColor success();
    static QColor error();
};

// Texts in the program's shared typography: the body family unless a
// heading, always plain text, wrapping.
ui::StyledLabel* studioText(const QString& text, const ui::TextStyle& style,
                            QWidget* parent = nullptr);
ui::StyledLabel* studioText(const QString& text, const ui::Ink& color, double size = 14,
                            int weight = 400, QWidget* parent = nullptr);
ui::StyledLabel* studioHeading(const QString& text, const ui::Ink& color, double size,
                               QWidget* parent = nullptr);
// A small rounded chip in a tint of the accent colour (counts).
ui::StyledLabel* studioPill(const QString& text);
// A section label: small extra-bold capitals in the accent colour.
ui::StyledLabel* sectionLabel(const QString& text);
QPushButton* studioOutlinedButton(const QString& label);
// The family, size and weight of a text style for a style sheet (buttons).
QString studioFontCss(const ui::TextStyle& style);

class StudioTabBar : public QWidget {
    Q_OBJECT
public:
    StudioTabBar(StudioPanel active, QSet<StudioPanel> completed,
                 std::function<void(StudioPanel)> onSelect, QWidget* parent = nullptr);
    QList<QPushButton*> tabs() const { return tabs_; }

private:
    QList<QPushButton*> tabs_;
};

class StudioDaySelector : public QWidget {
    Q_OBJECT
public:
    StudioDaySelector(int value, std::function<void(int)> onChanged, QWidget* parent = nullptr);
    QToolButton* minus() const { return minus_; }
    QToolButton* plus() const { return plus_; }
    QLabel* valueLabel() const { return value_; }

private:
    QToolButton* minus_;
    QToolButton* plus_;
    QLabel* value_;
};

QPushButton* studioGenerateButton(const QString& label, bool large,
                                  std::function<void()> onPressed);
QWidget* studioEmptyState(const QString& title, const QString& message, QWidget* action = nullptr);
QWidget* studioErrorState(const QString& error, std::function<void()> onRetry);
QWidget* studioDisclaimer(const QString& text);

// A placeholder card whose bars pulse between 0.4 and 0.8 opacity, 1100 ms
// each way; only the bars repaint on a tick.
class StudioSkeletonCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kPulseMs = 1100;
    explicit StudioSkeletonCard(int lines, QWidget* parent = nullptr);
    int lines() const { return lines_; }
    // 0..1, climbing then falling.
    double pulse() const;
    double barOpacity() const { return 0.4 + 0.4 * pulse(); }
    // Width of the last bar: 40 % of the window, never wider than the card.
    int lastBarWidth() const;
    QWidget* bars() const { return bars_; }

private:
    int lines_;
    QWidget* bars_;
    qint64 startedMs_;
};

// A studio content card: rounded box and a copy button at its top right.
class StudioCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kCopiedMs = 1400;
    StudioCard(state::Container& container, QString tooltip, std::function<QString()> copyText,
               QWidget* parent = nullptr);
    QVBoxLayout* body() const { return body_; }
    QToolButton* copyButton() const { return copy_; }
    bool copied() const { return copied_; }
    void copy();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setCopied(bool copied);

    state::Container& container_;
    QString tooltip_;
    std::function<QString()> copyText_;
    QVBoxLayout* body_;
    QToolButton* copy_;
    bool copied_ = false;
};

} // namespace qv::studio
