#pragma once

#include "features/dictionary/dictionary_search_state.h"
#include "platform/state/providers.h"

#include <QString>
#include <memory>

namespace qv::dictionary {

class PublicDictionaryClient;

// The public dictionary client of the run, on the configured host.
extern const state::Provider<std::shared_ptr<PublicDictionaryClient>>
    publicDictionaryClientProvider;

// Looks a word up in the four sources at once and keeps each source's outcome
// for the current word; the state follows into a snapshot that a restart
// within three hours restores.
class DictionarySearch : public state::Notifier<DictionarySearchState> {
public:
    static constexpr const char* kSnapshotKey = "dictionary_search_v1";

    DictionarySearch();
    ~DictionarySearch() override;

    DictionarySearchState build(state::Ref& ref) override;

    // Begins a lookup of the text's first word, lower-cased; false when it
    // begins none (no word, or that word already has a result shown).
    bool startLookup(const QString& text);
    // Files a source's outcome, unless the query has since been replaced.
    void completeLookup(DictionarySource source, const QString& query,
                        DictionaryLookupState outcome);
    // Back to the empty state; the snapshot goes too.
    void clear();

    // The first word of a text, lower-cased; "" when there is none.
    static QString normalise(const QString& text);

private:
    void _fetch(DictionarySource source, QString query);
    void _persist();
    void _hydrate();

    std::shared_ptr<bool> alive_;
};

extern const state::NotifierProvider<DictionarySearch> dictionarySearchProvider;

} // namespace qv::dictionary
