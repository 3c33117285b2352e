#pragma once

// Small pieces of the notes panel: the 40 px header band, icon buttons, the
// collapsed list rail.

#include <QColor>

#include "core/ui/ink.h"
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <functional>

namespace qv::notes_panel {

// The panel's accent: the selected row's bar and tint, the toolbar's active icons.
QColor notesAccent();

// A 40 px band in the console's sub-header colour holding one child, left
// aligned and centred vertically.
class Subheader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;
    explicit Subheader(QWidget* child, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
};

// A small square icon button with a tooltip.
QToolButton* iconButton(const char* iconAsset, const QString& tooltip, const ui::Ink& color,
                        std::function<void()> onClick, QWidget* parent);

// What stands in for the list while it is collapsed: a band with an expand
// chevron, then the word "Notes" read from bottom to top; a click anywhere
// expands.
class CollapsedListRail : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 40;
    CollapsedListRail(std::function<void()> onExpand, QWidget* parent = nullptr);

    QToolButton* expandButton() const { return expand_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onExpand_;
    QToolButton* expand_;
};

// The card background the panel sits on.
ui::Ink notesCardColor();
// Text colours of the panel.
ui::Ink notesTextColor();
ui::Ink notesMutedColor();

} // namespace qv::notes_panel
