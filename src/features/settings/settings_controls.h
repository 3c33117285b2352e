#pragma once

// Small controls the settings sections share: the labelled control row and
// the square and framed buttons of the Display section.

#include "core/ui/ink.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <initializer_list>

class QPainter;

namespace qv::settings {

// Attaches the hover tooltip; the same text names the control for
// accessibility (and for tests).
void setTip(QWidget* widget, const QString& text);

// A label 90 wide (size 13, weight 600, muted) and the controls in one line
// that scrolls sideways when too wide.
QWidget* controlRow(const QString& label, std::initializer_list<QWidget*> controls,
                    QWidget* parent = nullptr);
QWidget* controlRow(const QString& label, QWidget* controls, QWidget* parent = nullptr);
// A line of widgets with the given gaps (gaps[i] before widget i + 1).
QWidget* hRow(std::initializer_list<QWidget*> widgets, std::initializer_list<int> gaps,
              QWidget* parent = nullptr);

// 32 by 32, corners 8, 1-pixel border; active: the accent on 18 % accent.
class SquareButton : public QAbstractButton {
    Q_OBJECT
public:
    using Glyph = std::function<void(QPainter&, const QRectF& box, const QColor& color)>;

    SquareButton(Glyph glyph, const QString& tooltip, bool active, QWidget* parent = nullptr);
    static SquareButton* letter(const QString& text, int weight, bool italic, bool underline,
                                const QString& tooltip, bool active);
    static SquareButton* icon(const QString& asset, int size, const QString& tooltip, bool active);

    bool isActive() const { return active_; }
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph glyph_;
    bool active_;
};

// 32 high, corners 8, a 1-pixel border, holding its children in a row.
class FramedButton : public QAbstractButton {
    Q_OBJECT
public:
    FramedButton(QWidget* parent = nullptr);
    void addChild(QWidget* child, int gapBefore = 0);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
};

// A horizontal line of 1 pixel.
QWidget* divider(const ui::Ink& color, QWidget* parent = nullptr);

} // namespace qv::settings

namespace qv::settings {

// The frame of a popup menu or small picker: corners 12, a 1-pixel border,
// the menu colour of the theme; content without inner margin.
QWidget* popupCard(QWidget* content);

// An on/off switch.
class SwitchButton : public QAbstractButton {
    Q_OBJECT
public:
    SwitchButton(bool on, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {40, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qv::settings
