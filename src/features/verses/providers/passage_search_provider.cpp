/*
 * Answers phrase searches from two lookups, a full-text one and a model-assisted one, and folds
 * their replies into one observable state. Typing goes through liveSearch, which shows cached hits
 * or starts one full-text request per query; submitting goes through search, which joins that
 * request if it still runs and asks the model-assisted lookup beside it. Replies can arrive in
 * either order, so each is matched against lastQuery before it touches the state, and a SearchRun
 * carries what both halves of a submitted search have learnt. Full-text hits are cached even for a
 * query since replaced.
 */
#include "features/verses/providers/passage_search_provider.h"

#include "base/async/spawn.h"
#include "core/services/api/api_client_provider.h"
#include "features/verses/data/passage_repository.h"

#include <QSet>
#include <algorithm>

// State changes are written as designated initializers naming only what
// changes; GCC 12 warns about every member left out.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qv::verses {

namespace {

constexpr int kFtsCacheLimit = 30;

using Changes = PassageSearchState::Changes;

// Two hits are the same when book, chapter and verse range agree; text and score are left out, so
// one verse found by both lookups with different wording is listed once.
QString matchKey(const PassageMatch& m) {
    return m.book + u'|' + QString::number(m.chapter) + u'|' + QString::number(m.verseStart) +
           u'|' + QString::number(m.verseEnd);
}

} // namespace

// What one full search knows while its two lookups run.
struct PassageSearch::SearchRun {
    std::optional<PassageMatches> fts;
    std::optional<PassageMatches> gemini;
    // Also true after a failed lookup, so _attachFts does not announce a pending answer that will
    // not come.
    bool geminiDone = false;
    // The full-text hits alone were enough; the model-assisted answer is dropped.
    bool covered = false;
};

// An unset optional in c means unchanged, so it cannot also mean empty; matches and error
// therefore have their own clear flags. These are applied last and win over a value given in the
// same change.
PassageSearchState PassageSearchState::copyWith(const Changes& c) const {
    PassageSearchState next = *this;
    if (c.loading)
        next.loading = *c.loading;
    if (c.geminiPending)
        next.geminiPending = *c.geminiPending;
    if (c.matches)
        next.matches = c.matches;
    if (c.lastQuery)
        next.lastQuery = c.lastQuery;
    if (c.error)
        next.error = c.error;
    if (c.clearMatches)
        next.matches.reset();
    if (c.clearError)
        next.error.reset();
    return next;
}

PassageSearch::PassageSearch()
    : PassageSearch([](state::Ref& ref) {
          return std::make_shared<PassageRepository>(ref.read(apiClientProvider));
      }) {}

PassageSearch::PassageSearch(RepositoryFactory repositoryFactory)
    : repositoryFactory_(std::move(repositoryFactory)) {}

// Coroutines still waiting hold their own copy of the pointer and read the flag after their await,
// before they use a member again.
PassageSearch::~PassageSearch() {
    *alive_ = false;
}

PassageSearchState PassageSearch::build(state::Ref&) {
    return PassageSearchState{};
}

bool PassageSearch::_isCurrent(const QString& query) const {
    return state().lastQuery == query;
}

void PassageSearch::_set(const Changes& changes) {
    setState(state().copyWith(changes));
}

std::shared_ptr<PassageRepository> PassageSearch::_repository() {
    return repositoryFactory_(ref());
}

std::optional<PassageMatches> PassageSearch::_cached(const QString& query) const {
    if (auto it = ftsCache_.constFind(query); it != ftsCache_.cend())
        return *it;
    return std::nullopt;
}

// With 30 queries stored, the oldest is dropped before the new one goes in, which keeps the list
// and the hash at the same queries. The eviction precedes the contains check so that a query that
// evicts itself is put back in the order.
void PassageSearch::_cacheFts(const QString& query, const PassageMatches& hits) {
    // Eviction goes by insertion, not by use.
    if (ftsCacheOrder_.size() >= kFtsCacheLimit)
        ftsCache_.remove(ftsCacheOrder_.takeFirst());
    if (!ftsCache_.contains(query))
        ftsCacheOrder_.append(query);
    ftsCache_.insert(query, hits);
}

QCoro::Task<> PassageSearch::search(QString query) {
    const QString q = query.trimmed();
    if (q.isEmpty())
        co_return;
    const auto alive = alive_;
    const std::optional<PassageMatches> cached = _cached(q);
    std::optional<Deferred<PassageMatches>> inFlight;
    if (auto it = ftsInFlight_.constFind(q); it != ftsInFlight_.cend())
        inFlight = *it;

    // Enough cached hits end the search here without any request; fewer are shown at once and the
    // model-assisted lookup still runs to add to them.
    if (cached && ftsCoversQuery(q, *cached)) {
        _set({.loading = false,
              .geminiPending = false,
              .matches = *cached,
              .lastQuery = q,
              .clearError = true});
        co_return;
    }

    const auto repository = _repository();
    Changes start{.loading = !(cached && !cached->isEmpty()),
                  .geminiPending = true,
                  .lastQuery = q,
                  .clearError = true};
    if (cached)
        start.matches = *cached;
    else
        start.clearMatches = true;
    _set(start);

    auto run = std::make_shared<SearchRun>();
    run->fts = cached;
    // Started first, so both lookups are on the wire together.
    if (!cached)
        spawn(_attachFts(q, run, inFlight, repository), [](std::exception_ptr) {});

    std::optional<PassageMatches> answer;
    try {
        answer = co_await repository->lookup(q);
    } catch (...) {
    }
    if (!*alive)
        co_return;
    run->geminiDone = true;

    if (!answer) {
        if (!_isCurrent(q))
            co_return;
        // Full-text hits already on screen outlive a failed model-assisted lookup; the error
        // replaces the list if none have been recorded by now.
        if (run->fts && !run->fts->isEmpty()) {
            _set({.loading = false, .geminiPending = false});
        } else {
            _set({.loading = false,
                  .geminiPending = false,
                  .error = kPassageLookupError,
                  .clearMatches = true});
        }
        co_return;
    }

    run->gemini = answer;
    if (!_isCurrent(q))
        co_return;
    if (run->covered) {
        _set({.geminiPending = false});
        co_return;
    }
    _set({.loading = false,
          .geminiPending = false,
          .matches = mergePassageMatches(run->fts, run->gemini)});
}

QCoro::Task<> PassageSearch::_attachFts(QString query, std::shared_ptr<SearchRun> run,
                                        std::optional<Deferred<PassageMatches>> inFlight,
                                        std::shared_ptr<PassageRepository> repository) {
    const auto alive = alive_;
    std::optional<PassageMatches> hits;
    try {
        if (inFlight)
            hits = co_await *inFlight;
        else
            hits = co_await repository->lookupFts(query);
    } catch (...) {
    }
    if (!*alive)
        co_return;
    if (!hits) {
        // A failed full-text lookup counts as no hits.
        if (_isCurrent(query))
            run->fts = PassageMatches{};
        co_return;
    }

    _cacheFts(query, *hits);
    if (!_isCurrent(query))
        co_return;
    run->fts = hits;
    const bool covered = ftsCoversQuery(query, *hits);
    // Without hits the state stays as it is: the model-assisted half ends the loading, or has
    // already done so.
    if (hits->isEmpty())
        co_return;
    // Covering hits stand alone, even over a model-assisted answer that came first; fewer hits are
    // merged with that answer if it is there.
    _set({.loading = false,
          .geminiPending = !covered && !run->geminiDone,
          .matches = covered ? *hits : mergePassageMatches(hits, run->gemini)});
    if (covered)
        run->covered = true;
}

void PassageSearch::liveSearch(const QString& query) {
    const QString q = query.trimmed();
    if (q.isEmpty())
        return;
    if (const auto cached = _cached(q)) {
        _set({.loading = false, .matches = *cached, .lastQuery = q, .clearError = true});
        return;
    }
    if (ftsInFlight_.contains(q))
        return;

    // The previous hits stay visible while the new ones load.
    Changes start{.lastQuery = q, .clearError = true};
    if (!state().hasResults())
        start.loading = true;
    _set(start);

    Deferred<PassageMatches> done;
    ftsInFlight_.insert(q, done);
    spawn(_runLive(q, done, _repository()), [](std::exception_ptr) {});
}

QCoro::Task<> PassageSearch::_runLive(QString query, Deferred<PassageMatches> done,
                                      std::shared_ptr<PassageRepository> repository) {
    const auto alive = alive_;
    std::optional<PassageMatches> hits;
    std::exception_ptr failure;
    try {
        hits = co_await repository->lookupFts(query);
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive) {
        ftsInFlight_.remove(query);
        if (hits) {
            _cacheFts(query, *hits);
            if (_isCurrent(query))
                _set({.loading = false, .matches = *hits});
        } else if (_isCurrent(query) && state().loading && !state().geminiPending) {
            // Nothing on screen and nothing else will answer this query (a full
            // search that joined this request reports on its own): say so
            // instead of spinning. Hits still shown from before stay.
            _set({.loading = false, .error = kPassageLookupError, .clearMatches = true});
        }
    }
    // A full search waiting on this request hears of it either way.
    if (hits)
        done.resolve(*hits);
    else
        done.reject(failure);
}

// Starts from a fresh state rather than copyWith, which drops any loading mark and error; the
// counter alone is carried on and raised. John, chapter 3, verse 16 gives the query John 3:16 and
// a range from 16 to 16.
void PassageSearch::setFromDetection(const QString& book, int chapter, const QString& text,
                                     int verse) {
    PassageMatch match;
    match.book = book;
    match.chapter = chapter;
    match.verseStart = verse;
    match.verseEnd = verse;
    match.text = text;
    match.score = 0;

    PassageSearchState next;
    next.matches = PassageMatches{match};
    next.lastQuery = book + u' ' + QString::number(chapter) + u':' + QString::number(verse);
    next.externalQueryCount = state().externalQueryCount + 1;
    setState(std::move(next));
}

void PassageSearch::clear() {
    setState(PassageSearchState{});
}

const state::NotifierProvider<PassageSearch> passageSearchProvider("passageSearchProvider");

// Equal scores keep list order because the sort is stable. With scores 3 and 1 in first and 3 and
// 2 in second, all different verses, the result is first's 3, second's 3, second's 2, first's 1.
PassageMatches mergePassageMatches(const std::optional<PassageMatches>& first,
                                   const std::optional<PassageMatches>& second) {
    PassageMatches merged;
    QSet<QString> seen;
    for (const auto* list : {&first, &second}) {
        if (!*list)
            continue;
        for (const PassageMatch& m : **list) {
            const QString key = matchKey(m);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            merged.append(m);
        }
    }
    std::stable_sort(
        merged.begin(), merged.end(),
        [](const PassageMatch& a, const PassageMatch& b) { return a.score > b.score; });
    return merged;
}

// simplified leaves single spaces between words, so spaces plus one is the word count: "love one
// another" has two spaces, three words and needs 10 hits, while "love" alone needs 5. An empty
// query counts as no words and also needs 5.
bool ftsCoversQuery(const QString& query, const PassageMatches& hits) {
    const QString words = query.simplified();
    const qsizetype wordCount = words.isEmpty() ? 0 : words.count(u' ') + 1;
    return hits.size() >= (wordCount <= 1 ? 5 : 10);
}

} // namespace qv::verses
