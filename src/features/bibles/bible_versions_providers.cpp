/*
 * Puts the Bible version lists into the state container as providers that depend on one another.
 * The seed of the built-in text runs first, the local list waits for it, and the merged list
 * watches the cloud and local lists and then awaits both, cloud first. A cloud failure ends in the
 * merge, where it leaves an empty cloud list, while a local failure passes on to whoever awaits
 * the merge. mergeBibleVersions holds the rules for which copy of an abbreviation is shown.
 */
#include "features/bibles/bible_versions_providers.h"

#include "core/services/auth/signed_in_session.h"

#include "core/services/api/api_client_provider.h"
#include "core/services/persistence/preferences_provider.h"
#include "features/bibles/bible_verses_repository.h"
#include "features/bibles/bible_versions_repository.h"
#include "features/bibles/kjv_seeder.h"
#include "features/bibles/local_bibles_repository.h"

#include <QSet>
#include <algorithm>

namespace qv::bibles {

const state::FutureProvider<bool>
    kjvSeedProvider("kjvSeedProvider", [](state::Ref& ref) -> QCoro::Task<bool> {
        const std::shared_ptr<Preferences> preferences = ref.read(preferencesProvider);
        co_return co_await KjvSeeder::seedIfNeeded(*preferences);
    });

const state::FutureProvider<BibleVersionList>
    localBibleVersionsProvider("localBibleVersionsProvider",
                               [](state::Ref& ref) -> QCoro::Task<BibleVersionList> {
                                   // Awaited for its effect alone, since the result is dropped:
                                   // without it the first listing could run before the built-in
                                   // text is in the database. A seed that throws makes this list
                                   // fail too.
                                   co_await state::future(ref.container(), kjvSeedProvider);
                                   co_return co_await LocalBiblesRepository().listVersions();
                               });

const state::FutureProvider<BibleVersionList>
    cloudBibleVersionsProvider("cloudBibleVersionsProvider",
                               [](state::Ref& ref) -> QCoro::Task<BibleVersionList> {
                                   // Signed out, the service has no list for anybody.
                                   if (!bindToSignedInSession(ref).userId)
                                       co_return BibleVersionList{};
                                   // The repository lives in this coroutine's frame, so its task
                                   // has to be awaited here; handing the task on unawaited would
                                   // leave it working on a destroyed object.
                                   BibleVersionsRepository repository(ref.read(apiClientProvider));
                                   co_return co_await repository.fetchCloudVersions();
                               });

const state::FutureProvider<BibleVersionList> mergedBibleVersionsProvider(
    "mergedBibleVersionsProvider", [](state::Ref& ref) -> QCoro::Task<BibleVersionList> {
        bindToSignedInSession(ref);
        // Watched so that invalidating either list recomputes the merge.
        ref.watch(cloudBibleVersionsProvider);
        ref.watch(localBibleVersionsProvider);
        state::Container& container = ref.container();
        // Assigned only after a successful await, so it is still empty when the fetch throws.
        BibleVersionList cloud;
        try {
            cloud = co_await state::future(container, cloudBibleVersionsProvider);
        } catch (...) {
            // Already reported by the repository; local versions still list.
        }
        const BibleVersionList local =
            co_await state::future(container, localBibleVersionsProvider);
        co_return mergeBibleVersions(cloud, local);
    });

const state::Provider<std::shared_ptr<BibleVersesRepository>>
    bibleVersesRepositoryProvider("bibleVersesRepositoryProvider", [](state::Ref& ref) {
        return std::make_shared<BibleVersesRepository>(ref.watch(apiClientProvider),
                                                       LocalBiblesRepository());
    });

// With NIV and KJV in the cloud, and a bundled KJV plus imported NIV and TSB on the device, the
// result is the bundled KJV, the cloud NIV and the imported TSB.
BibleVersionList mergeBibleVersions(const BibleVersionList& cloud, const BibleVersionList& local) {
    QSet<QString> bundled;
    for (const BibleVersion& v : local)
        if (v.source == BibleVersionSource::bundled)
            bundled.insert(v.abbreviation);
    QSet<QString> offered;
    for (const BibleVersion& v : cloud)
        offered.insert(v.abbreviation);

    BibleVersionList merged;
    for (const BibleVersion& v : cloud)
        if (!bundled.contains(v.abbreviation))
            merged.push_back(v);
    for (const BibleVersion& v : local)
        if (v.source == BibleVersionSource::bundled || !offered.contains(v.abbreviation))
            merged.push_back(v);
    // The sets above compare with case and the sort does not, so a cloud "NIV" and an imported
    // "niv" are both listed. The stable sort then keeps the cloud one first, as it was added
    // first.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const BibleVersion& a, const BibleVersion& b) {
                         return a.abbreviation.toLower() < b.abbreviation.toLower();
                     });
    return merged;
}

} // namespace qv::bibles
