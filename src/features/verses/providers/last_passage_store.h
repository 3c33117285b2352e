#pragma once

// The chapter (and verse) last opened, kept on disk for three hours so that a
// restart soon after reopens it; and the verse last put on the clipboard by a
// copy button.

#include "base/json/json.h"
#include "platform/state/providers.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv {
class Preferences;
}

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
    // A chapter is often opened by a verse going live: the settings file is
    // rewritten this long after, once the verse is on the screens.
    static constexpr int kWriteDelayMs = 1000;

    ~LastPassageStore() override;

    std::optional<LastPassage> build(state::Ref& ref) override;

    // Sets the state at once; the snapshot, stamped with this moment, is
    // written kWriteDelayMs later (a newer passage meanwhile replaces it).
    // Disk failures are ignored.
    QCoro::Task<> remember(QString book, int chapter, std::optional<int> verse = std::nullopt);
    // The remembered passage while its snapshot is fresh, else none.
    QCoro::Task<std::optional<LastPassage>> loadIfFresh();

private:
    struct Pending {
        LastPassage passage;
        qint64 atMs = 0;
        std::shared_ptr<Preferences> preferences;
    };
    // Writes the pending snapshot, if any.
    void writePending();

    std::optional<Pending> pending_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Holds the wait before a write, so that it ends with the store.
    std::unique_ptr<QObject> waits_ = std::make_unique<QObject>();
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
