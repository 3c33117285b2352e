/*
 * Builds a short-lived StrongsRepository for each key that is computed and returns its answer; the
 * repository lives in the coroutine frame, so it lasts through the awaited fetch. The selected tag
 * starts as null until something sets it.
 */
#include "features/verses/providers/strongs_provider.h"

#include "core/services/api/api_client_provider.h"

namespace qv::verses {

namespace {

// Read, not watched: a later change of client does not refetch.
QCoro::Task<std::optional<StrongsEntry>> computeEntry(state::Ref& ref, QString id) {
    StrongsRepository repository(ref.read(apiClientProvider));
    co_return co_await repository.fetchEntry(std::move(id));
}

QCoro::Task<ChapterTags> computeTags(state::Ref& ref, ChapterTagsKey key) {
    // key is this coroutine's own copy, so its book name can be moved out below.
    StrongsRepository repository(ref.read(apiClientProvider));
    co_return co_await repository.fetchChapterTags(std::move(key.first), key.second);
}

} // namespace

const StrongsEntryFamily strongsEntryProvider =
    state::futureFamily<std::optional<StrongsEntry>, QString>("strongsEntryProvider", computeEntry);

const ChapterTagsFamily chapterTagsProvider =
    state::futureFamily<ChapterTags, ChapterTagsKey>("chapterTagsProvider", computeTags);

const state::StateProvider<SelectedStrongsTagPtr>
    selectedStrongsTagProvider("selectedStrongsTagProvider", nullptr);

} // namespace qv::verses
