#pragma once

#include "base/json/json.h"
#include "features/dictionary/dictionary_source.h"
#include "features/verses/models/live_state.h"

#include <QString>
#include <map>
#include <memory>

namespace qv::dictionary {

// One source's state for the current query.
struct DictionaryLookupState {
    enum class Kind { idle, loading, loaded, error };

    Kind kind = Kind::idle;
    // Set when loaded.
    std::shared_ptr<const verses::WordEntry> entry;
    // "No result" or "Network error" when an error.
    QString message;

    static DictionaryLookupState idle() { return {}; }
    static DictionaryLookupState loading() { return {Kind::loading, nullptr, {}}; }
    static DictionaryLookupState loaded(verses::WordEntry entry);
    static DictionaryLookupState error(QString message) {
        return {Kind::error, nullptr, std::move(message)};
    }

    bool isLoaded() const { return kind == Kind::loaded; }
    Json toJson() const;
    // The snapshot rule: only "loaded" with an entry and "error" survive;
    // everything else, "loading" included, reads as idle.
    static DictionaryLookupState fromSnapshot(const Json& json);
};

inline const QString kNoResult = QStringLiteral("No result");
inline const QString kNetworkError = QStringLiteral("Network error");

struct DictionarySearchState {
    // The normalised word of the current lookup; "" when none.
    QString query;
    // Ordered by the enumeration, which is the lookup order.
    std::map<DictionarySource, DictionaryLookupState> results;

    DictionaryLookupState resultFor(DictionarySource source) const;
    bool anyLoaded() const;
    // True when the query is empty or all four sources are idle.
    bool anyIdle() const;
    bool isEmpty() const { return query.isEmpty() && results.empty(); }

    Json toJson() const;
    // Never throws: parts that do not read are left out.
    static DictionarySearchState fromSnapshot(const Json& json);
};

} // namespace qv::dictionary
