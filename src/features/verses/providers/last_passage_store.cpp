/*
 * Holds the last opened passage in memory at once and copies it to the persistent store a little
 * later. Calls to remember replace a single pending write, and the first of them starts the wait.
 * The end of that wait, the destructor and loadIfFresh all flush through writePending, so
 * whichever comes first writes and the others find nothing left.
 */
#include "features/verses/providers/last_passage_store.h"

#include "base/time/delay_while.h"
#include "base/time/time_source.h"
#include "core/services/persistence/persistent_store.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "features/verses/data/json_read.h"

#include <limits>
#include <utility>

namespace qv::verses {

std::optional<LastPassage> LastPassage::fromJson(const Json& json) {
    jsonread::requireObject(json, "last passage");
    const auto book = jsonread::optText(json, "book");
    constexpr qint64 kMin = std::numeric_limits<int>::min();
    constexpr qint64 kMax = std::numeric_limits<int>::max();
    // The int limits are passed so that the narrowing casts below lose nothing.
    const auto chapter = jsonread::optWhole(json, "chapter", kMin, kMax);
    // An empty book or a chapter such as 0 gives none instead of an exception.
    if (!book || book->isEmpty() || !chapter || *chapter < 1)
        return std::nullopt;
    LastPassage p;
    p.book = *book;
    p.chapter = int(*chapter);
    if (auto verse = jsonread::optWhole(json, "verse", kMin, kMax))
        p.verse = int(*verse);
    return p;
}

Json LastPassage::toJson() const {
    Json j = Json::object();
    j["book"] = toStd(book);
    j["chapter"] = chapter;
    if (verse)
        j["verse"] = *verse;
    return j;
}

std::optional<LastPassage> LastPassageStore::build(state::Ref&) {
    return std::nullopt;
}

// The flag is cleared for a waiting remember call, which holds its own share of it and must not
// touch the store afterwards.
LastPassageStore::~LastPassageStore() {
    // Quitting soon after a chapter opened keeps it.
    *alive_ = false;
    writePending();
}

void LastPassageStore::writePending() {
    if (!pending_)
        return;
    // Emptied before writing, so a failed write is not repeated and the next remember starts a new
    // wait.
    const Pending p = std::exchange(pending_, std::nullopt).value();
    try {
        if (p.preferences)
            PersistentStore(*p.preferences)
                .writeJson(QString::fromLatin1(kKey), p.passage.toJson(), p.atMs);
    } catch (...) {
        // The in-memory value stands; the disk copy only helps the next start.
    }
}

QCoro::Task<> LastPassageStore::remember(QString book, int chapter, std::optional<int> verse) {
    const LastPassage passage{book, chapter, verse};
    setState(passage);
    // Must be read before pending_ is replaced. Chapters 3, 4 and 5 opened within one wait cause
    // one write, of chapter 5.
    const bool scheduled = pending_.has_value();
    try {
        // Time and preferences are captured now, so the record carries the moment of opening and
        // the destructor need not use ref().
        pending_ = Pending{passage, nowMs(), ref().read(preferencesProvider)};
    } catch (...) {
        co_return;
    }
    if (scheduled)
        co_return;
    // Copied into the coroutine because the store may be gone after the wait; the copy is tested
    // before any member is used.
    auto alive = alive_;
    // Ends at once when the store goes (its destructor wrote the passage).
    const bool waited = co_await delayWhile(waits_.get(), kWriteDelayMs);
    if (waited && *alive)
        writePending();
}

QCoro::Task<std::optional<LastPassage>> LastPassageStore::loadIfFresh() {
    // Flushing first lets the read below see the newest passage rather than an older record.
    writePending();
    try {
        PersistentStore store(*ref().read(preferencesProvider));
        const std::optional<Json> data = store.readJson(QString::fromLatin1(kKey));
        if (!data)
            co_return std::nullopt;
        std::optional<LastPassage> passage = LastPassage::fromJson(*data);
        setState(passage);
        co_return passage;
    } catch (...) {
        co_return std::nullopt;
    }
}

const state::NotifierProvider<LastPassageStore>
    lastPassageStoreProvider("lastPassageStoreProvider");

const state::StateProvider<std::optional<CopiedVerse>> copiedVerseProvider("copiedVerseProvider",
                                                                           std::nullopt);

} // namespace qv::verses
