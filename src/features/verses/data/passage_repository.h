#pragma once

#include "features/verses/data/passage_match.h"

#include <memory>

#include <qcoro/qcorotask.h>

namespace qv {
class ApiClient;
}

namespace qv::verses {

// The service's two phrase lookups: a fast full-text search and a slower
// model-assisted one that also understands paraphrases and themes.
class PassageRepository {
public:
    explicit PassageRepository(std::shared_ptr<ApiClient> client);

    // Model-assisted lookup.
    QCoro::Task<PassageMatches> lookup(QString query);
    // Full-text lookup.
    QCoro::Task<PassageMatches> lookupFts(QString query);

private:
    QCoro::Task<PassageMatches> _post(QString path, QString query);

    std::shared_ptr<ApiClient> client_;
};

// The hits of a lookup reply: every object in its "matches" list; other
// elements are skipped, and a missing or malformed list gives none.
PassageMatches passageMatchesFromReply(const nlohmann::ordered_json& reply);

} // namespace qv::verses
