/*
 * Keeps one builder per place name; a pointer from panel() stays good while further places are
 * filled, since a map does not move its entries.
 */
#include "core/registry/panel_slots.h"

#include "base/errors.h"

namespace qv::registry {

void PanelSlots::setPanel(const QString& name, PanelBuilder builder) {
    if (!panels_.emplace(name, std::move(builder)).second)
        throw StateError("the panel place \"" + name.toStdString() + "\" was filled twice");
}

const PanelBuilder* PanelSlots::panel(const QString& name) const {
    auto it = panels_.find(name);
    return it == panels_.end() ? nullptr : &it->second;
}

} // namespace qv::registry
