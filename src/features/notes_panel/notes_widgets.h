#pragma once

// Small pieces of the notes panel: the 40 px header band, icon buttons, the
// collapsed list rail.

#include <QColor>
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
    Subheader(bool dark, QWidget* child, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool dark_;
};

// A small square icon button with a tooltip.
QToolButton* iconButton(const char* iconAsset, const QString& tooltip, const QColor& color,
                        std::function<void()> onClick, QWidget* parent);

// What stands in for the list while it is collapsed: a band with an expand
// chevron, then the word "Notes" read from bottom to top; a click anywhere
// expands.
class CollapsedListRail : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 40;
    CollapsedListRail(bool dark, std::function<void()> onExpand, QWidget* parent = nullptr);

    QToolButton* expandButton() const { return expand_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool dark_;
    std::function<void()> onExpand_;
    QToolButton* expand_;
};

// The card background the panel sits on.
QColor notesCardColor(bool dark);
// Text colours of the panel.
QColor notesTextColor(bool dark);
QColor notesMutedColor(bool dark);

} // namespace qv::notes_panel
