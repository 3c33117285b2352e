/*
 * Keeps the chosen abbreviation in memory, starting with none, and publishes a new state only when
 * the value differs from the current one.
 */
#include "features/bibles/selected_bible_version.h"

namespace qv::bibles {

std::optional<QString> SelectedBibleVersionNotifier::build(state::Ref&) {
    return std::nullopt;
}

void SelectedBibleVersionNotifier::set(std::optional<QString> abbreviation) {
    if (abbreviation == state())
        return;
    setState(std::move(abbreviation));
}

const state::NotifierProvider<SelectedBibleVersionNotifier>
    selectedBibleVersionProvider("selectedBibleVersionProvider");

} // namespace qv::bibles
