#pragma once

// The chapter (and verse) last opened, kept on disk for three hours so that a
// restart soon after reopens it; and the verse last put on the clipboard by a
// copy button.

#include "base/json/json.h"
#include "platform/state/providers.h"

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv::verses {

struct LastPassage {
    QString book;
    int chapter = 1;
    std::optional<int> verse;

    // None for a missing or empty book or a chapter missing or below 1;
    // numbers drop their fraction; a value of the wrong type throws FormatError.
    static std::optional<LastPassage> fromJson(const Json& json);
    Json toJson() const;
};

class LastPassageStore : public state::Notifier<std::optional<LastPassage>> {
public:
    static constexpr const char* kKey = "last_passage_v1";

    std::optional<LastPassage> build(state::Ref& ref) override;

    // Sets the state at once, then writes the snapshot; disk failures are ignored.
    QCoro::Task<> remember(QString book, int chapter, std::optional<int> verse = std::nullopt);
    // The remembered passage while its snapshot is fresh, else none.
    QCoro::Task<std::optional<LastPassage>> loadIfFresh();
};

extern const state::NotifierProvider<LastPassageStore> lastPassageStoreProvider;

// What a copy button for a verse put on the clipboard.
struct CopiedVerse {
    QString clipboardText;
    QString reference;
    QString verseText;
};

// Never cleared, only replaced.
extern const state::StateProvider<std::optional<CopiedVerse>> copiedVerseProvider;

} // namespace qv::verses
