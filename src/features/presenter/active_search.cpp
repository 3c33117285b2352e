/*
 * Keeps one search entry per bottom tab in a provider's map and decides whether an entry can be
 * acted on. Both writers change a copy of the map and set that, leaving the stored one unedited.
 */
#include "features/presenter/active_search.h"

namespace qv::presenter {

const state::StateProvider<ActiveSearchMap> activeSearchFocusProvider("activeSearchFocusProvider",
                                                                      {});

void registerActiveSearch(state::Container& container, BottomTab tab, ActiveSearch search) {
    ActiveSearchMap next = container.read(activeSearchFocusProvider);
    next[tab] = std::move(search);
    container.notifier(activeSearchFocusProvider).set(std::move(next));
}

void unregisterActiveSearch(state::Container& container, BottomTab tab, const QWidget* focusNode) {
    const ActiveSearchMap& current = container.read(activeSearchFocusProvider);
    auto it = current.find(tab);
    // Another field may have been registered for this tab since; its entry then stays.
    if (it == current.end() || it->second.focusNode.data() != focusNode)
        return;
    ActiveSearchMap next = current;
    // Erased by key, since the iterator belongs to the old map.
    next.erase(tab);
    container.notifier(activeSearchFocusProvider).set(std::move(next));
}

bool canTakeFocus(const QWidget* widget) {
    return widget && widget->isVisible() && widget->isEnabled() &&
           widget->focusPolicy() != Qt::NoFocus && widget->window()->isVisible();
}

bool canActivate(const ActiveSearch& search) {
    const QWidget* field = search.focusNode;
    if (canTakeFocus(field))
        return true;
    // From here the field itself may be hidden, so its visibility is not tested; a destroyed owner
    // reads as null and fails.
    const QWidget* owner = search.revealedBy;
    return field && owner && owner->isAncestorOf(field) && owner->isVisible() &&
           owner->window()->isVisible() && field->isEnabled() &&
           field->focusPolicy() != Qt::NoFocus;
}

} // namespace qv::presenter
