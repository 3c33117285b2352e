#pragma once

#include "base/async/deferred.h"
#include "features/verses/data/passage_match.h"
#include "platform/state/providers.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv::verses {

class PassageRepository;

// The phrase-search state shared by the search box, its result list and the
// detection tiles.
struct PassageSearchState {
    // A lookup whose results are not shown yet runs and nothing useful is on screen.
    bool loading = false;
    // The model-assisted lookup is still outstanding.
    bool geminiPending = false;
    // Absent and empty both mean no result.
    std::optional<PassageMatches> matches;
    // The query this state belongs to; every reply is compared with it.
    std::optional<QString> lastQuery;
    std::optional<QString> error;
    // Raised each time a detection is put into the search; the search box
    // copies lastQuery into its field whenever it changes.
    int externalQueryCount = 0;

    bool hasResults() const { return matches && !matches->isEmpty(); }

    struct Changes {
        std::optional<bool> loading;
        std::optional<bool> geminiPending;
        std::optional<PassageMatches> matches;
        std::optional<QString> lastQuery;
        std::optional<QString> error;
        bool clearMatches = false;
        bool clearError = false;
    };
    // externalQueryCount is always carried over.
    PassageSearchState copyWith(const Changes& changes) const;

    bool operator==(const PassageSearchState&) const = default;
};

inline const QString kPassageLookupError =
    QStringLiteral("Could not look up that passage. Try again.");

// The notifier behind passageSearchProvider; lives as long as the application.
class PassageSearch : public state::Notifier<PassageSearchState> {
public:
    // Makes the repository for each search, with the client of that moment.
    using RepositoryFactory = std::function<std::shared_ptr<PassageRepository>(state::Ref&)>;

    PassageSearch();
    explicit PassageSearch(RepositoryFactory repositoryFactory);
    ~PassageSearch() override;

    PassageSearchState build(state::Ref& ref) override;

    // The full search on submit: cached or fresh full-text hits and the
    // model-assisted lookup, merged. Completes once the model-assisted answer
    // has been handled.
    QCoro::Task<> search(QString query);
    // The as-you-type full-text search; returns at once.
    void liveSearch(const QString& query);
    // Shows one detected verse as the search result.
    void setFromDetection(const QString& book, int chapter, const QString& text, int verse);
    // Back to the initial state (the caches stay).
    void clear();

private:
    struct SearchRun;

    void _cacheFts(const QString& query, const PassageMatches& hits);
    std::optional<PassageMatches> _cached(const QString& query) const;
    std::shared_ptr<PassageRepository> _repository();
    void _set(const PassageSearchState::Changes& changes);
    QCoro::Task<> _runLive(QString query, Deferred<PassageMatches> done,
                           std::shared_ptr<PassageRepository> repository);
    QCoro::Task<> _attachFts(QString query, std::shared_ptr<SearchRun> run,
                             std::optional<Deferred<PassageMatches>> inFlight,
                             std::shared_ptr<PassageRepository> repository);
    bool _isCurrent(const QString& query) const;

    RepositoryFactory repositoryFactory_;
    // Insertion-ordered, at most kFtsCacheLimit queries.
    QStringList ftsCacheOrder_;
    QHash<QString, PassageMatches> ftsCache_;
    QHash<QString, Deferred<PassageMatches>> ftsInFlight_;
    // Replies that arrive after the notifier is gone must not touch it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

extern const state::NotifierProvider<PassageSearch> passageSearchProvider;

// Union of two hit lists without repeats (the first list's hit wins), highest
// score first.
PassageMatches mergePassageMatches(const std::optional<PassageMatches>& first,
                                   const std::optional<PassageMatches>& second);

// Whether the full-text hits are enough to skip the model-assisted lookup:
// 5 hits for one word, 10 for more.
bool ftsCoversQuery(const QString& query, const PassageMatches& hits);

} // namespace qv::verses
