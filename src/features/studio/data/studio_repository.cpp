/*
 * Lists the saved transcripts and requests new study material through the shared ApiClient,
 * turning the replies into records. Both coroutines copy the client pointer before they suspend
 * and use no member after resuming. Apart from that pointer the repository holds no state.
 */
#include "features/studio/data/studio_repository.h"

#include "base/errors.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "features/studio/data/studio_json.h"

namespace qv::studio {

Json StudioRepository::generationBody(StudioPanel panel, const std::optional<Json>& params,
                                      const QStringList& sessionIds) {
    Json ids = Json::array();
    for (const QString& id : sessionIds)
        ids.push_back(toStd(id));
    Json body = Json::object();
    body["session_ids"] = ids;
    body["panel"] = toStd(panelSlug(panel));
    // Params that are empty or not an object leave the key out altogether instead of sending null.
    if (params && params->is_object() && !params->empty())
        body["params"] = *params;
    return body;
}

QCoro::Task<QList<StudioTranscript>> StudioRepository::listTranscripts() {
    // A copy in the frame: the call outlives a repository replaced meanwhile.
    const std::shared_ptr<ApiClient> api = api_;
    const Json reply = co_await api->get(QString::fromLatin1(kTranscriptsPath));
    QList<StudioTranscript> out;
    // Without a transcripts array the result is an empty list. Elements that are not objects are
    // skipped, while an object that fromJson rejects ends the whole call with its exception.
    if (const Json* list = json::optArray(reply, "transcripts"))
        for (const Json& element : *list)
            if (element.is_object())
                out.append(StudioTranscript::fromJson(element));
    co_return out;
}

// The arguments are taken by value so that they live in the coroutine frame, whatever the caller
// does with its own.
QCoro::Task<StudioGeneration>
StudioRepository::generate(StudioPanel panel, std::optional<Json> params, QStringList sessionIds) {
    const std::shared_ptr<ApiClient> api = api_;
    const Json body = generationBody(panel, params, sessionIds);
    const Json reply =
        co_await api->post(QString::fromLatin1(kGenerationsPath), body, kGenerateTimeout);
    // A reply without this object has no usable result, so it throws instead of returning a blank
    // generation.
    auto generation = reply.find("generation");
    if (generation == reply.end() || !generation->is_object())
        throw FormatError("generation reply without a \"generation\" object");
    co_return StudioGeneration::fromJson(*generation);
}

const state::Provider<std::shared_ptr<StudioRepository>>
    studioRepositoryProvider("studioRepositoryProvider", [](state::Ref& ref) {
        return std::make_shared<StudioRepository>(ref.watch(apiClientProvider));
    });

} // namespace qv::studio
