#pragma once

#include "features/dictionary/dictionary_search_state.h"
#include "features/dictionary/dictionary_source.h"

#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

namespace qv {
class ApiClient;
}

namespace qv::dictionary {

class PublicDictionaryClient;

// One source's lookup of one word. Never throws: every failure is the
// outcome "Network error", a well-formed answer without an entry "No result".
QCoro::Task<DictionaryLookupState>
fetchDictionarySource(std::shared_ptr<ApiClient> api, std::shared_ptr<PublicDictionaryClient> web,
                      DictionarySource source, QString word);

// The outcome of a public dictionary answer (status and body).
DictionaryLookupState readPublicAnswer(int status, const QByteArray& body);
// The outcome of a service answer.
DictionaryLookupState readServiceAnswer(const Json& answer, DictionarySource source);

} // namespace qv::dictionary
