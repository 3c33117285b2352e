#pragma once

// The search fields the bottom tabs offer to Ctrl+F (or Meta+F): one entry per
// tab, registered by the tab's panel after its first frame and removed when
// it goes, only when the entry is still its own.

#include "features/presenter/bottom_tabs.h"
#include "platform/state/providers.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>

namespace qv::presenter {

struct ActiveSearch {
    ActiveSearch() = default;
    ActiveSearch(QWidget* focusNode, std::function<void()> onFocus, QWidget* revealedBy = nullptr)
        : focusNode(focusNode), onFocus(std::move(onFocus)), revealedBy(revealedBy) {}

    QPointer<QWidget> focusNode;
    // Shows and focuses the field, as its owner defines it.
    std::function<void()> onFocus;
    // Set when the field's owner keeps it hidden in place (a collapsed
    // column) and onFocus reveals it: the entry applies while this widget,
    // an ancestor of the field, can be seen.
    QPointer<QWidget> revealedBy;

    // One field is one entry, whatever its callback.
    bool operator==(const ActiveSearch& other) const { return focusNode == other.focusNode; }
};

using ActiveSearchMap = std::map<BottomTab, ActiveSearch>;

// Treated as immutable: writers store a changed copy.
extern const state::StateProvider<ActiveSearchMap> activeSearchFocusProvider;

// Puts the tab's entry in (after the field's first frame).
void registerActiveSearch(state::Container& container, BottomTab tab, ActiveSearch search);
// Removes the tab's entry when its focus node is still `focusNode`.
void unregisterActiveSearch(state::Container& container, BottomTab tab, const QWidget* focusNode);

// True when the field can take the focus now: shown, enabled, focusable.
bool canTakeFocus(const QWidget* widget);
// True when the entry's action can focus its field: the field can take the
// focus now, or once its owner, which can be seen, reveals it.
bool canActivate(const ActiveSearch& search);

} // namespace qv::presenter
