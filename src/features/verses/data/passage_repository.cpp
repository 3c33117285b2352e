#include "features/verses/data/passage_repository.h"

#include "base/json/json.h"
#include "core/services/api/api_client.h"

namespace qv::verses {

PassageRepository::PassageRepository(std::shared_ptr<ApiClient> client)
    : client_(std::move(client)) {}

QCoro::Task<PassageMatches> PassageRepository::lookup(QString query) {
    return _post(QStringLiteral("/api/v1/passage/lookup"), std::move(query));
}

QCoro::Task<PassageMatches> PassageRepository::lookupFts(QString query) {
    return _post(QStringLiteral("/api/v1/passage/lookup-fts"), std::move(query));
}

QCoro::Task<PassageMatches> PassageRepository::_post(QString path, QString query) {
    // The client lives as long as this call, whatever happens to the caller.
    std::shared_ptr<ApiClient> client = client_;
    // The query travels in the JSON body, never in the URL.
    Json body = Json::object();
    body["q"] = toStd(query);
    const Json reply = co_await client->post(std::move(path), std::move(body));
    co_return passageMatchesFromReply(reply);
}

PassageMatches passageMatchesFromReply(const Json& reply) {
    PassageMatches matches;
    const Json* list = jsonArray(reply, "matches");
    if (!list)
        return matches;
    for (const Json& element : *list) {
        if (element.is_object())
            matches.append(PassageMatch::fromJson(element));
    }
    return matches;
}

} // namespace qv::verses
