#pragma once

// What one deck row shows and does, by the kind of its item.

#include "features/verses/models/live_state.h"
#include "features/verses/providers/last_passage_store.h"

#include <QString>
#include <optional>

namespace qv::state {
class Container;
}

namespace qv::console_panels {

struct DeckRowModel {
    QString title;
    QString subtitle;
    bool inPreview = false;
    // Put on the clipboard when there is no copy record.
    QString copyText;
    // Verse items only.
    std::optional<verses::CopiedVerse> copyRecord;
};

DeckRowModel deckRowModel(const verses::DeckItem& item, const verses::VersesState& s);

// A tap: the item into preview; a double tap: the item live.
void previewDeckItem(state::Container& container, const verses::DeckItem& item);
void presentDeckItem(state::Container& container, const verses::DeckItem& item);

} // namespace qv::console_panels
