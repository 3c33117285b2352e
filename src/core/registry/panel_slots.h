#pragma once

#include <QString>
#include <functional>
#include <map>

class QWidget;

namespace qv::state {
class Container;
}

// Named places in one feature's page that other features fill with their
// panels. The page asks for a place by its name and draws a
// placeholder for a place nobody filled, so a page can stand before the panels
// it holds, and a panel's feature need not be known to the page's feature.
namespace qv::registry {

// Builds one panel for the page's container (its colours follow the look by
// themselves).
using PanelBuilder = std::function<QWidget*(state::Container& container, QWidget* parent)>;

class PanelSlots {
public:
    // StateError when the place is filled twice.
    void setPanel(const QString& name, PanelBuilder builder);

    // Null for a place nobody filled.
    const PanelBuilder* panel(const QString& name) const;

private:
    std::map<QString, PanelBuilder> panels_;
};

} // namespace qv::registry
