#pragma once

#include "core/ui/flash_icon_action.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace qv::state {
class Container;
}
namespace qv::ui {
class Tween;
}

class QScrollArea;
class QVBoxLayout;
class QStackedLayout;

namespace qv::console_panels {

class DeckRow;

// The deck's rows in order, the previewed one marked; scrolls to the end
// only when the deck grows.
class DeckList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScrollMs = 220;

    explicit DeckList(state::Container& container, QWidget* parent = nullptr);

    const QList<DeckRow*>& rows() const { return rows_; }
    QScrollArea* scrollArea() const { return scroll_; }
    bool isGliding() const;

private:
    void refresh();
    void copy(int index);
    void scrollToEnd();

    state::Container& container_;
    QScrollArea* scroll_;
    QVBoxLayout* column_;
    QList<DeckRow*> rows_;
    // The count at the last drawing; starts at the deck's length so a long
    // deck does not scroll when first shown.
    int seenCount_ = -1;
    ui::Tween* glide_;
    int glideFrom_ = 0;
};

// The console's first top column: the operator's queue of prepared items.
class DeckPanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString kEmptyText =
        QStringLiteral("Add verses or words via the +Deck button on any card.");
    static inline const QString kBroomIcon =
        QStringLiteral("assets/images/icons/mingcute--broom-line.svg");

    explicit DeckPanel(state::Container& container, QWidget* parent = nullptr);

    ui::FlashIconAction* clearAction() const { return clear_; }
    // Null while the deck is empty.
    DeckList* list() const { return list_; }
    QWidget* placeholder() const { return placeholder_; }

private:
    void refresh(bool empty);

    state::Container& container_;
    QWidget* trailing_;
    QPointer<ui::FlashIconAction> clear_;
    QStackedLayout* body_;
    QWidget* placeholder_;
    QPointer<DeckList> list_;
    std::optional<bool> builtEmpty_;
};

} // namespace qv::console_panels
