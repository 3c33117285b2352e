/*
 * Settles places from the front, so with each widget listed once, turning A, B, C into C, A, B
 * moves only C and returns 1.
 */
#include "core/ui/layout_order.h"

#include <QBoxLayout>
#include <QWidget>

namespace qv::ui {

int placeInOrder(QBoxLayout& layout, const std::vector<QWidget*>& widgets) {
    int placed = 0;
    for (int i = 0; i < int(widgets.size()); ++i) {
        QWidget* widget = widgets[size_t(i)];
        if (const QLayoutItem* item = layout.itemAt(i); item && item->widget() == widget)
            continue;
        if (layout.indexOf(widget) >= 0)
            layout.removeWidget(widget);
        layout.insertWidget(i, widget);
        ++placed;
    }
    return placed;
}

} // namespace qv::ui
