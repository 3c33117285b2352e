#pragma once

#include "features/bibles/bible_version.h"
#include "platform/state/providers.h"

#include <memory>
#include <vector>

namespace qv::bibles {

class BibleVersesRepository;

using BibleVersionList = std::vector<BibleVersion>;

// Seeds the built-in King James text (true when it wrote it).
extern const state::FutureProvider<bool> kjvSeedProvider;
// The versions in the local database, once the seed is done.
extern const state::FutureProvider<BibleVersionList> localBibleVersionsProvider;
// The versions the service offers.
extern const state::FutureProvider<BibleVersionList> cloudBibleVersionsProvider;
// Both lists merged by abbreviation; the service's failure counts as an empty
// list.
extern const state::FutureProvider<BibleVersionList> mergedBibleVersionsProvider;
extern const state::Provider<std::shared_ptr<BibleVersesRepository>> bibleVersesRepositoryProvider;

// The built-in text hides a service version of the same abbreviation, and a
// service version hides a local import of the same (case-sensitive)
// abbreviation; the result is sorted by abbreviation ignoring case.
BibleVersionList mergeBibleVersions(const BibleVersionList& cloud, const BibleVersionList& local);

} // namespace qv::bibles
