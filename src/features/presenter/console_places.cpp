/*
 * Builds the widget for a named console place and falls back to a titled placeholder card, so
 * callers get a widget whether or not the place is filled.
 */
#include "features/presenter/console_places.h"

#include "core/ui/panel_card.h"

#include <QLabel>

namespace qv::presenter {

namespace {

QWidget* placeholderPanel(const QString& place, QWidget* parent) {
    auto* card = new ui::PanelCard(
        {.title = place,
         .child = ui::placeholderText(QStringLiteral("%1 is not in this version yet.").arg(place)),
         .headerHeight = 44},
        parent);
    card->setObjectName(place);
    card->setProperty("placeholder", true);
    return card;
}

} // namespace

QWidget* buildConsolePanel(const ConsolePlaces& places, const QString& place,
                           state::Container& container, QWidget* parent) {
    // A missing slot table, an unfilled place and a builder that returns null all fall through to
    // the placeholder.
    if (places)
        if (const registry::PanelBuilder* builder = places->panel(place))
            if (QWidget* panel = (*builder)(container, parent))
                return panel;
    return placeholderPanel(place, parent);
}

} // namespace qv::presenter
