/*
 * Carries out detections and spoken commands by reading the verses state, loading a chapter where
 * one is needed and then sending verses to the preview and, with goLive, to live. Loading is
 * asynchronous, so the public methods start coroutines that check after each wait whether this
 * object still exists before they go on. Jumps to a verse number end in one shared step that works
 * on the loaded chapter. A word lookup instead leaves a pending request, which the dictionary
 * search listener completes once a result arrives.
 */
#include "features/spoken_actions/console_spoken_actions.h"

#include "base/async/spawn.h"
#include "features/bibles/selected_bible_version_notifier.h"
#include "features/dictionary/dictionary_search.h"
#include "features/presenter/bottom_tabs.h"
#include "features/songs/live_song_provider.h"
#include "features/verses/verses_controller.h"

#include <QRegularExpression>

namespace qv::spoken_actions {

using transcription::StagedVerse;
using transcription::TargetVerse;

// The listener stays for the life of the object, since results of a lookup may arrive long after
// define has returned.
ConsoleSpokenActions::ConsoleSpokenActions(state::Container& container) : container_(container) {
    dictionary_ = container_.listen(
        dictionary::dictionarySearchProvider,
        [this](const dictionary::DictionarySearchState& search) { _completeDefine(search); });
}

// The coroutines hold their own pointer to this flag, so they can still read it once the object is
// gone, and stop there.
ConsoleSpokenActions::~ConsoleSpokenActions() {
    *alive_ = false;
}

// Reads one side only: with nothing live, a live request gives nothing even when the preview holds
// a verse.
std::optional<TargetVerse> ConsoleSpokenActions::target(bool live) {
    const verses::VersesState& state = container_.read(verses::versesControllerProvider);
    const verses::VerseRefPtr verse = live ? state.liveVerse : state.previewVerse;
    if (!verse)
        return std::nullopt;
    return TargetVerse{verse->book, verse->chapter, verse->verse, verse->verseEnd};
}

bool ConsoleSpokenActions::songShown() {
    return container_.read(songs::liveSongProvider).has_value() ||
           container_.read(songs::previewSongProvider).has_value();
}

// The verse is copied into a shared object because the task may outlast the caller's reference.
void ConsoleSpokenActions::stageDetection(const StagedVerse& verse, bool goLive) {
    auto staged = std::make_shared<const verses::VerseRef>(verses::VerseRef{
        verse.book, verse.chapter, verse.verse, verse.verseEnd, verse.text, verse.version});
    spawn(_stageDetection(std::move(staged), goLive));
}

// Whether the preview still holds this detection is judged by pointer, not by content: the same
// verse staged again is a new object and counts as newer. The container is taken as a local
// reference so that nothing is read through this object after a wait.
QCoro::Task<> ConsoleSpokenActions::_stageDetection(verses::VerseRefPtr staged, bool goLive) {
    const auto alive = alive_;
    auto& container = container_;
    co_await container.notifier(verses::versesControllerProvider)
        .stageDetectionRef(staged, goLive, true);
    // Going live loads the verse's chapter already. Put in the preview only,
    // the reading column (which the verse context tab shows and searches
    // from) must follow too: left on an older chapter, it paired that
    // chapter's book with the previewed verse's number.
    if (goLive || !*alive ||
        container.read(verses::versesControllerProvider).previewVerse != staged)
        co_return;
    // The wait for the chapter is a second chance for the preview to change, hence the same test
    // again before scrolling. Without it the column would scroll to this verse's number in a
    // chapter loaded for another.
    const bool loaded =
        co_await container.notifier(verses::versesControllerProvider).loadChapterOf(staged);
    // A newer verse put in the preview meanwhile has its own chapter.
    if (!*alive || !loaded ||
        container.read(verses::versesControllerProvider).previewVerse != staged)
        co_return;
    container.notifier(verses::versesControllerProvider).scrollToVerse(staged->verse);
}

// Needs no check after the wait, as nothing of this object is used once the controller's task has
// started.
void ConsoleSpokenActions::moveAdjacent(int delta, bool goLive) {
    spawn(container_.notifier(verses::versesControllerProvider).moveAdjacent(delta, goLive));
}

void ConsoleSpokenActions::gotoVerse(int verse, std::optional<int> verseEnd, bool goLive) {
    spawn(_gotoVerse(verse, verseEnd, goLive));
}

QCoro::Task<> ConsoleSpokenActions::_gotoVerse(int verse, std::optional<int> verseEnd,
                                               bool goLive) {
    const auto alive = alive_;
    auto& container = container_;
    // "Verse N" means verse N of the staged verse's chapter (a detection in
    // preview loads no chapter); with nothing staged, of the loaded one.
    const verses::VersesState& before = container.read(verses::versesControllerProvider);
    if (const verses::VerseRefPtr staged = goLive ? before.liveVerse : before.previewVerse) {
        const bool loaded =
            co_await container.notifier(verses::versesControllerProvider).loadChapterOf(staged);
        // A failed load stops here; going on would pick the number out of whatever chapter was
        // loaded before.
        if (!*alive || !loaded)
            co_return;
    }
    _sendLoaded(verse, verseEnd, goLive);
}

void ConsoleSpokenActions::showVerse(const TargetVerse& verse, bool goLive) {
    spawn(_showVerse(verse, goLive));
}

// Takes the verse by value: the coroutine is still running after showVerse's caller may have
// dropped its own.
QCoro::Task<> ConsoleSpokenActions::_showVerse(TargetVerse verse, bool goLive) {
    const auto alive = alive_;
    auto& container = container_;
    // The chapter in the version a verse of it is shown in (a detection is
    // staged in its own), else in the reading version.
    const verses::VersesState& before = container.read(verses::versesControllerProvider);
    std::optional<QString> version;
    // The side acted on comes first, then the preview, then live. A match needs only the book and
    // chapter: with Psalm 103:12 shown, a request for 103:20 takes over that verse's version.
    for (const verses::VerseRefPtr& shown :
         {goLive ? before.liveVerse : before.previewVerse, before.previewVerse, before.liveVerse}) {
        if (shown && shown->book == verse.book && shown->chapter == verse.chapter) {
            version = shown->version;
            break;
        }
    }
    // Serves only to tell the controller which chapter and version to load, so its text stays
    // empty; the verse sent later comes from the loaded chapter.
    auto chapter = std::make_shared<const verses::VerseRef>(verses::VerseRef{
        verse.book, verse.chapter, verse.verse, verse.verseEnd, QString(), version});
    const bool loaded =
        co_await container.notifier(verses::versesControllerProvider).loadChapterOf(chapter);
    if (!*alive || !loaded)
        co_return;
    _sendLoaded(verse.verse, verse.verseEnd, goLive);
}

// Callers load the wanted chapter first, because the number is looked up in whatever chapter the
// state holds now.
void ConsoleSpokenActions::_sendLoaded(int verse, std::optional<int> verseEnd, bool goLive) {
    const verses::VersesState& state = container_.read(verses::versesControllerProvider);
    if (state.verses.isEmpty())
        return;
    // The lowest and highest numbers are searched for, so the order of the list does not matter.
    // With verses 1 to 22 loaded, a request for 23 changes nothing on either side.
    int first = state.verses.front().verse;
    int last = first;
    for (const verses::VerseEntry& entry : state.verses) {
        first = std::min(first, entry.verse);
        last = std::max(last, entry.verse);
    }
    if (verse < first || verse > last)
        return;
    auto& controller = container_.notifier(verses::versesControllerProvider);
    controller.scrollToVerse(verse);
    // An end at or before the start is no range: 5 to 5 or 5 to 3 sends verse 5 alone.
    if (verseEnd && *verseEnd > verse) {
        controller.sendRangeToPreview(verse, *verseEnd);
        if (goLive)
            controller.sendRangeToLive(verse, *verseEnd);
        return;
    }
    controller.sendToPreview(verse);
    if (goLive)
        controller.sendToLive(verse);
}

QCoro::Task<> ConsoleSpokenActions::swapVersionAndRestage(QString abbreviation, bool goLive) {
    const auto alive = alive_;
    auto& container = container_;
    // A copy, not a reference: it must keep the verses and the loaded chapter as they were before
    // the version changes below.
    const verses::VersesState before = container.read(verses::versesControllerProvider);
    const verses::VerseRefPtr anchor = before.liveVerse ? before.liveVerse : before.previewVerse;
    // A live verse wins over a previewed one; with neither, the verse selected in the reading
    // column is used.
    std::optional<int> verse = anchor ? std::optional<int>(anchor->verse) : before.selectedVerse;
    const std::optional<int> verseEnd = anchor ? anchor->verseEnd : std::nullopt;

    // Set before the loading below, which is to bring the chapter in the new version.
    container.notifier(bibles::selectedBibleVersionProvider).set(abbreviation);
    auto& controller = container.notifier(verses::versesControllerProvider);
    if (before.loadedBook && before.loadedChapter) {
        co_await controller.reloadForSelectedVersion();
    } else if (anchor) {
        co_await controller.loadChapter(anchor->book, anchor->chapter);
    }
    // With no verse shown or selected the version has still changed, but nothing is sent.
    if (!*alive || !verse)
        co_return;
    auto& current = container.notifier(verses::versesControllerProvider);
    if (verseEnd && *verseEnd > *verse) {
        current.sendRangeToPreview(*verse, *verseEnd);
        if (goLive)
            current.sendRangeToLive(*verse, *verseEnd);
    } else {
        current.sendToPreview(*verse);
        if (goLive)
            current.sendToLive(*verse);
    }
}

// A second call before the first has its result replaces the pending request, so only the latest
// word is sent.
void ConsoleSpokenActions::define(const QString& word, bool goLive) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList parts = word.split(space, Qt::SkipEmptyParts);
    const QString first = parts.isEmpty() ? QString() : parts.first().toLower();
    container_.notifier(dictionary::dictionarySearchProvider).startLookup(word);
    container_.notifier(presenter::bottomTabsProvider).setActive(presenter::BottomTab::dictionary);
    // Matching uses the first word in lower case: "Grace alone" waits for a search whose query is
    // "grace".
    pendingDefine_ = PendingDefine{goLive, first};
    // The word may be shown already: then no change of the search follows.
    _completeDefine(container_.read(dictionary::dictionarySearchProvider));
}

// Runs on every change of the search, so it must do nothing while no request is pending or the
// search is for another word.
void ConsoleSpokenActions::_completeDefine(const dictionary::DictionarySearchState& search) {
    if (!pendingDefine_ || search.query != pendingDefine_->word)
        return;
    // The first source in list order that has an entry by now is sent. If none has, the request
    // stays pending and the next change tries again.
    for (dictionary::DictionarySource source : dictionary::kDictionarySources) {
        const dictionary::DictionaryLookupState result = search.resultFor(source);
        if (!result.isLoaded() || !result.entry)
            continue;
        // Read out before the reset, which destroys it. Clearing the request before sending keeps
        // a later source's result from sending a second entry.
        const bool goLive = pendingDefine_->goLive;
        pendingDefine_.reset();
        auto& controller = container_.notifier(verses::versesControllerProvider);
        controller.sendWordToPreview(result.entry);
        if (goLive)
            controller.sendWordToLive(result.entry);
        return;
    }
}

transcription::SpokenActionsFactory consoleSpokenActions() {
    return [](state::Container& container) -> std::unique_ptr<transcription::SpokenActions> {
        return std::make_unique<ConsoleSpokenActions>(container);
    };
}

} // namespace qv::spoken_actions
