#pragma once

// The Strong's lookups every component reads: one computation per key, kept
// for the run (a failure too), shared by all who ask while it runs.

#include "features/verses/data/strongs_repository.h"
#include "features/verses/models/live_state.h"
#include "platform/state/providers.h"

#include <utility>

namespace qv::verses {

using StrongsEntryFamily =
    state::Family<QString, state::FutureProvider<std::optional<StrongsEntry>>>;
using ChapterTagsKey = std::pair<QString, int>;
using ChapterTagsFamily = state::Family<ChapterTagsKey, state::FutureProvider<ChapterTags>>;

// Keyed by the Strong's id; null when the service has no such entry.
extern const StrongsEntryFamily strongsEntryProvider;
// Keyed by book name and chapter.
extern const ChapterTagsFamily chapterTagsProvider;
// The word the operator tapped last; never cleared.
extern const state::StateProvider<SelectedStrongsTagPtr> selectedStrongsTagProvider;

} // namespace qv::verses
