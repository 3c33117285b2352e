#pragma once

#include "core/ui/ink.h"

// The reading column of the verse context tab (title, vertical placement,
// Strong's switch, the verse list) and the Strong's column beside it.

#include <QColor>
#include <QWidget>
#include <functional>

class QLabel;

namespace qv::state {
class Container;
}
namespace qv::verses {
struct VersesState;
}

namespace qv::verse_context {

class ContextVerseList;

// "Genesis 1:3 (KJV)", or "Context" with nothing loaded.
QString contextReaderTitle(const verses::VersesState& s);

// A small on/off switch. It shows what its owner tells it: a click asks for
// the other value and the owner's answer moves it.
class MiniSwitch : public QWidget {
    Q_OBJECT
public:
    MiniSwitch(bool on, std::function<void(bool)> onChanged, QWidget* parent = nullptr);
    bool isOn() const { return on_; }
    void setOn(bool on);
    QSize sizeHint() const override { return {30, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool on_;
    std::function<void(bool)> onChanged_;
};

class StrongsModeToggle : public QWidget {
    Q_OBJECT
public:
    StrongsModeToggle(state::Container& container, ui::Ink textColor, QWidget* parent = nullptr);
    MiniSwitch* toggle() const { return switch_; }

private:
    MiniSwitch* switch_;
};

// Top / regular / lower third of the projected verse.
class VerseAlignPill : public QWidget {
    Q_OBJECT
public:
    VerseAlignPill(state::Container& container, QWidget* parent = nullptr);
    // The segment (0, 1, 2) that carries the green border.
    int currentSegment() const;
    void tapSegment(int segment);

private:
    void refresh();
    state::Container& container_;
    QList<QWidget*> segments_;
};

class ContextReaderColumn : public QWidget {
    Q_OBJECT
public:
    static inline const QString kHint = QStringLiteral(
        "Pick a passage from the left, or tap a Detections card to see its verse here.");

    ContextReaderColumn(state::Container& container, QWidget* parent = nullptr);
    QString title() const;
    ContextVerseList* verseList() const { return list_; }

private:
    void refresh();
    state::Container& container_;
    QLabel* title_;
    QWidget* toggle_;
    QWidget* hint_;
    ContextVerseList* list_;
};

class StrongsColumn : public QWidget {
    Q_OBJECT
public:
    StrongsColumn(state::Container& container, QWidget* parent = nullptr);
};

} // namespace qv::verse_context
