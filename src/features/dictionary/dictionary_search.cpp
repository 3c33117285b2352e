/*
 * Keeps the current query with one outcome per source, and saves that state after each change so
 * the next start can restore it. startLookup() marks all sources as loading and starts one fetch
 * for each; the answers arrive separately, in whatever order, through completeLookup(). Callbacks
 * that can outlive the notifier share its alive_ flag and check it before they touch the object.
 */
#include "features/dictionary/dictionary_search.h"

#include "base/async/spawn.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/persistence/persistent_store.h"
#include "core/services/persistence/preferences_provider.h"
#include "core/settings/app_settings.h"
#include "features/dictionary/dictionary_fetch.h"
#include "features/dictionary/public_dictionary_client.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace qv::dictionary {
namespace {

QString snapshotKey() {
    return QString::fromLatin1(DictionarySearch::kSnapshotKey);
}

// A free coroutine with parameters by value, so a running fetch does not depend on the notifier;
// only the file callback reaches back to it.
QCoro::Task<> fetchAndFile(std::shared_ptr<ApiClient> api,
                           std::shared_ptr<PublicDictionaryClient> web, DictionarySource source,
                           QString query, std::function<void(DictionaryLookupState)> file) {
    DictionaryLookupState outcome = co_await fetchDictionarySource(api, web, source, query);
    file(std::move(outcome));
}

} // namespace

const state::Provider<std::shared_ptr<PublicDictionaryClient>>
    publicDictionaryClientProvider("publicDictionaryClientProvider", [](state::Ref&) {
        return std::make_shared<PublicDictionaryClient>(appSettings().dictionaryHost);
    });

DictionarySearch::DictionarySearch() : alive_(std::make_shared<bool>(true)) {}

DictionarySearch::~DictionarySearch() {
    *alive_ = false;
}

// Starts with an empty state and queues the restore on the application object. The alive flag is
// captured because the notifier may be gone when the event loop gets there.
DictionarySearchState DictionarySearch::build(state::Ref&) {
    // After the build has returned: a lookup begun before then wins.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive = alive_] {
            if (*alive && mounted())
                _hydrate();
        },
        Qt::QueuedConnection);
    return {};
}

// Only the first word counts, in lower case: "  Grace of God" becomes "grace". Blank text gives an
// empty string, which callers take as nothing to look up.
QString DictionarySearch::normalise(const QString& text) {
    static const QRegularExpression kBlanks(QStringLiteral("\\s+"));
    const QStringList words = text.trimmed().split(kBlanks, Qt::SkipEmptyParts);
    return words.isEmpty() ? QString() : words.front().toLower();
}

bool DictionarySearch::startLookup(const QString& text) {
    const QString query = normalise(text);
    if (query.isEmpty())
        return false;
    // A repeated word is left alone if at least one source has loaded. If none has, as when all
    // failed, it is fetched again.
    if (query == state().query && state().anyLoaded())
        return false;
    DictionarySearchState next;
    next.query = query;
    for (DictionarySource source : kDictionarySources)
        next.results[source] = DictionaryLookupState::loading();
    // The new query must be in the state before the fetches start, since completeLookup() compares
    // each answer with it.
    setState(std::move(next));
    _persist();
    for (DictionarySource source : kDictionarySources)
        _fetch(source, query);
    return true;
}

void DictionarySearch::_fetch(DictionarySource source, QString query) {
    auto file = [this, alive = alive_, source, query](DictionaryLookupState outcome) {
        // *alive is tested first, because mounted() already uses the object.
        if (*alive && mounted())
            completeLookup(source, query, std::move(outcome));
    };
    qv::spawn(fetchAndFile(ref().read(apiClientProvider),
                           ref().read(publicDictionaryClientProvider), source, query,
                           std::move(file)));
}

void DictionarySearch::completeLookup(DictionarySource source, const QString& query,
                                      DictionaryLookupState outcome) {
    // Drops late answers: if "grace" is looked up and then "faith", an answer for "grace" no
    // longer matches. After clear() the query is empty, so pending answers are dropped as well.
    if (query != state().query)
        return;
    // Starts from a copy of the current state, so the outcomes of the other sources are kept.
    DictionarySearchState next = state();
    next.results[source] = std::move(outcome);
    setState(std::move(next));
    _persist();
}

void DictionarySearch::clear() {
    setState({});
    _persist();
}

void DictionarySearch::_persist() {
    try {
        PersistentStore store(*ref().read(preferencesProvider));
        // An empty state removes the snapshot instead of writing one, so a cleared search stays
        // cleared at the next start.
        if (state().isEmpty())
            store.remove(snapshotKey());
        else
            store.writeJson(snapshotKey(), state().toJson());
    } catch (...) {
        // The snapshot only helps the next start; the search goes on without it.
    }
}

void DictionarySearch::_hydrate() {
    try {
        PersistentStore store(*ref().read(preferencesProvider));
        const std::optional<Json> snapshot = store.readJson(snapshotKey());
        // The state is checked after the snapshot is read and is replaced only while still empty.
        // Nothing is saved here, as the data has just come from the store.
        if (snapshot && state().isEmpty())
            setState(DictionarySearchState::fromSnapshot(*snapshot));
    } catch (...) {
        // An unreadable snapshot: the search starts empty.
    }
}

const state::NotifierProvider<DictionarySearch>
    dictionarySearchProvider("dictionarySearchProvider");

} // namespace qv::dictionary
