/*
 * Looks up one word at one source and reduces whatever happens to a DictionaryLookupState. The
 * public dictionary's reply is judged by status and body, the other sources' by their parsed JSON,
 * and exceptions from either path meet in one catch.
 */
#include "features/dictionary/dictionary_fetch.h"

#include "core/services/api/api_client.h"
#include "features/dictionary/dictionary_entry_rules.h"
#include "features/dictionary/public_dictionary_client.h"

namespace qv::dictionary {

// A status other than 200 means no result, not a network error, and the body is then not parsed.
// Only the list's first element is used.
DictionaryLookupState readPublicAnswer(int status, const QByteArray& body) {
    if (status != 200)
        return DictionaryLookupState::error(kNoResult);
    const Json list = parseJson(body);
    if (!list.is_array() || list.empty())
        return DictionaryLookupState::error(kNoResult);
    return DictionaryLookupState::loaded(readPublicEntry(list.front()));
}

DictionaryLookupState readServiceAnswer(const Json& answer, DictionarySource source) {
    const auto entry = answer.find("entry");
    if (entry == answer.end() || !entry->is_object())
        return DictionaryLookupState::error(kNoResult);
    return DictionaryLookupState::loaded(readServiceEntry(*entry, source));
}

// The parameters are taken by value so that they live in the coroutine across its suspensions.
QCoro::Task<DictionaryLookupState>
fetchDictionarySource(std::shared_ptr<ApiClient> api, std::shared_ptr<PublicDictionaryClient> web,
                      DictionarySource source, QString word) {
    try {
        if (source == DictionarySource::dictionary) {
            // A word the client does not accept ends here, before a request is made.
            if (!PublicDictionaryClient::isLookupWord(word))
                co_return DictionaryLookupState::error(kNoResult);
            const PublicDictionaryClient::Reply reply = co_await web->entries(word);
            co_return readPublicAnswer(reply.status, reply.body);
        }
        Json body = Json::object();
        body["word"] = toStd(word);
        const Json answer = co_await api->post(dictionaryServicePath(source), body);
        co_return readServiceAnswer(answer, source);
    } catch (const std::exception&) {
        // Reached from the awaited requests and from the readers alike, so a malformed entry also
        // ends as a network error.
        co_return DictionaryLookupState::error(kNetworkError);
    }
}

} // namespace qv::dictionary
