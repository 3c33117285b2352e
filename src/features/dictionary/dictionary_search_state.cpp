/*
 * Answers questions about a lookup's state and turns that state into JSON and back. Writing keeps
 * each source's state under its stored name. Reading checks the shape of each part before using
 * it, so a damaged part costs only itself: a bad entry leaves its source idle while the query and
 * the other sources are still restored.
 */
#include "features/dictionary/dictionary_search_state.h"

namespace qv::dictionary {

DictionaryLookupState DictionaryLookupState::loaded(verses::WordEntry entry) {
    // The entry is moved into a shared constant object, so copies of the state share one entry and
    // do not duplicate it.
    return {Kind::loaded, std::make_shared<const verses::WordEntry>(std::move(entry)), {}};
}

Json DictionaryLookupState::toJson() const {
    switch (kind) {
    case Kind::idle:
        return Json{{"type", "idle"}};
    case Kind::loading:
        return Json{{"type", "loading"}};
    case Kind::loaded:
        return Json{{"type", "loaded"}, {"entry", entry ? entry->toJson() : Json::object()}};
    case Kind::error:
        return Json{{"type", "error"}, {"message", toStd(message)}};
    }
    return Json{{"type", "idle"}};
}

DictionaryLookupState DictionaryLookupState::fromSnapshot(const Json& json) {
    if (!json.is_object())
        return idle();
    const auto type = json.find("type");
    if (type == json.end() || !type->is_string())
        return idle();
    if (*type == "loaded") {
        const auto entry = json.find("entry");
        if (entry == json.end() || !entry->is_object())
            return idle();
        // The entry's own reader may throw on missing or wrong fields; catching it here keeps that
        // from ending the whole restore.
        try {
            return loaded(verses::WordEntry::fromJson(*entry));
        } catch (const std::exception&) {
            return idle();
        }
    }
    if (*type == "error") {
        const auto message = json.find("message");
        if (message != json.end() && message->is_string())
            return error(fromStd(message->get<std::string>()));
        return error(QStringLiteral("Unknown"));
    }
    // "loading" ends here along with unknown types, because a request under way does not outlive
    // the run that sent it.
    return idle();
}

// A source without an item in the map counts as idle, so callers need not tell "absent" from
// "idle".
DictionaryLookupState DictionarySearchState::resultFor(DictionarySource source) const {
    const auto it = results.find(source);
    return it == results.end() ? DictionaryLookupState::idle() : it->second;
}

bool DictionarySearchState::anyLoaded() const {
    for (const auto& [source, state] : results)
        if (state.isLoaded())
            return true;
    return false;
}

// One source out of idle is enough for false: with a query set, one error and three idle sources
// give false.
bool DictionarySearchState::anyIdle() const {
    if (query.isEmpty())
        return true;
    for (DictionarySource source : kDictionarySources)
        if (resultFor(source).kind != DictionaryLookupState::Kind::idle)
            return false;
    return true;
}

Json DictionarySearchState::toJson() const {
    Json sources = Json::object();
    for (const auto& [source, state] : results)
        sources[toStd(dictionarySourceName(source))] = state.toJson();
    return Json{{"query", toStd(query)}, {"results", sources}};
}

DictionarySearchState DictionarySearchState::fromSnapshot(const Json& json) {
    DictionarySearchState state;
    if (!json.is_object())
        return state;
    const auto query = json.find("query");
    if (query != json.end() && query->is_string())
        state.query = fromStd(query->get<std::string>());
    const auto results = json.find("results");
    if (results == json.end() || !results->is_object())
        return state;
    for (const auto& [name, value] : results->items()) {
        const auto source = dictionarySourceFromName(fromStd(name));
        // Unknown names are skipped. A known source saved as "loading" still gets an item, an idle
        // one, so results may be non-empty with nothing to show.
        if (source && value.is_object())
            state.results[*source] = DictionaryLookupState::fromSnapshot(value);
    }
    return state;
}

} // namespace qv::dictionary
