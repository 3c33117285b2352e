/*
 * Holds what the reading column shows and what is staged in preview and live, and moves content
 * between them. Chapters come in through _loadChapter, from the cache or a repository, and verse
 * sends take their text from the loaded chapter. New content goes through _stage and clears the
 * other kinds from its side, except a video kept under a detected verse; songs and notes sit in
 * providers of their own and are cleared there. Methods that go on after waiting for a chapter
 * check alive_ first, because the controller may be gone by then.
 */
#include "features/verses/verses_controller.h"

#include "core/services/auth/sign_out_screens.h"
#include "core/services/auth/signed_in_session.h"

#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/log/debug_print.h"
#include "features/bibles/bible_verses_repository.h"
#include "features/bibles/bible_version.h"
#include "features/bibles/bible_versions_providers.h"
#include "features/bibles/passage_lines.h"
#include "features/bibles/selected_bible_version_notifier.h"
#include "features/notes/note_display_providers.h"
#include "features/references/verse_counts.h"
#include "features/songs/song_chunk_providers.h"
#include "features/verses/providers/last_passage_store.h"

#include <algorithm>

// State changes are written as designated initializers naming only what
// changes; GCC 12 warns about every member left out.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qv::verses {

const QString VersesController::kNetworkError =
    QStringLiteral("Could not reach the server — check your connection.");
const QString VersesController::kLocalReadError =
    QStringLiteral("Could not read this bible from local storage.");

QString VersesController::missingChapterText(const QString& book, int chapter,
                                             const QString& version) {
    // A chapter the Bible has but this version lacks (a partial or service
    // version) is no wrong number: the operator needs another version.
    if (references::verseCount(book, chapter) > 0)
        return book + QLatin1Char(' ') + QString::number(chapter) + QStringLiteral(" is not in ") +
               version + QStringLiteral(" — choose another version.");
    return book + QStringLiteral(" has no chapter ") + QString::number(chapter) +
           QStringLiteral(" — try a different number.");
}

// Coroutines keep their own copy of alive_ and test it after a wait, since this may be gone by
// then.
VersesController::~VersesController() {
    *alive_ = false;
}

VersesState VersesController::build(state::Ref& ref) {
    bindToSignedInSession(ref);
    // A sign-out leaves nothing of this session on the outputs; the new
    // session's controller starts with the screen's own background again.
    auto screens = ref.read(signOutScreensProvider);
    auto alive = alive_;
    const int key = screens->add(SignOutScreens::Step::clear, [this, alive]() -> QCoro::Task<> {
        if (*alive)
            blankLive();
        co_return;
    });
    ref.onDispose([screens, key] { screens->remove(key); });
    return VersesState{};
}

// ---------------------------------------------------------------- helpers

void VersesController::_stage(const Changes& changes, int holders) {
    // holders is a bit mask of the sides whose songs and notes must give way. The state changes
    // first, so a side going from a song to a verse is at no moment empty.
    setState(state().copyWith(changes));
    if (holders & kPreviewSide)
        _clearSongPreview();
    if (holders & kLiveSide)
        _clearSongLive();
}

// Also clears the note, so callers need one call for all that the other providers hold for this
// side. The read before the write spares their watchers a change when nothing is staged.
void VersesController::_clearSongPreview() {
    state::Container& c = ref().container();
    if (c.read(songs::previewSongChunkProvider))
        c.notifier(songs::previewSongChunkProvider).set(std::nullopt);
    _clearNotePreview();
}

void VersesController::_clearNotePreview() {
    state::Container& c = ref().container();
    if (c.read(notes::previewNoteTextProvider))
        c.notifier(notes::previewNoteTextProvider).set(std::nullopt);
}

void VersesController::_clearSongLive() {
    state::Container& c = ref().container();
    if (c.read(songs::liveSongChunkProvider))
        c.notifier(songs::liveSongChunkProvider).set(std::nullopt);
    _clearNoteLive();
}

void VersesController::_clearNoteLive() {
    state::Container& c = ref().container();
    if (c.read(notes::liveNoteTextProvider))
        c.notifier(notes::liveNoteTextProvider).set(std::nullopt);
}

void VersesController::_rememberLastPassage(const QString& book, int chapter,
                                            std::optional<int> verse) {
    // Runs detached, so showing a chapter does not wait for the store. The try covers a throw
    // while the store is fetched or the task is made; the empty handler covers one thrown inside
    // the task.
    try {
        spawn(ref().notifier(lastPassageStoreProvider).remember(book, chapter, verse),
              [](std::exception_ptr) {});
    } catch (...) {
        // Remembering only helps the next start.
    }
}

void VersesController::_selectVersion(const std::optional<QString>& version) {
    ref().notifier(bibles::selectedBibleVersionProvider).set(version);
}

// The source is part of the key because the same abbreviation may occur in two sources: John 3 in
// KJV gives John, 3, the source name and KJV joined by colons.
QString VersesController::_cacheKey(const QString& book, int chapter,
                                    const bibles::BibleVersion& version) {
    return book + u':' + QString::number(chapter) + u':' + bibles::sourceName(version.source) +
           u':' + version.abbreviation;
}

// Picks the selected version, then KJV, then the first in the list; none comes back when the list
// is empty, cannot be loaded or the controller is gone. With ABC selected but not listed, KJV is
// used. The selection is read after the wait, so a choice made while the list loads still counts.
QCoro::Task<std::optional<bibles::BibleVersion>> VersesController::_resolveSelectedVersion() {
    auto alive = alive_;
    state::Container& container = ref().container();
    std::exception_ptr failure;
    try {
        const bibles::BibleVersionList versions =
            co_await state::future(container, bibles::mergedBibleVersionsProvider);
        if (!*alive || versions.empty())
            co_return std::nullopt;
        const std::optional<QString> selected =
            container.read(bibles::selectedBibleVersionProvider);
        auto withAbbreviation = [&](const QString& abbreviation) {
            return std::find_if(versions.begin(), versions.end(),
                                [&](const auto& v) { return v.abbreviation == abbreviation; });
        };
        if (selected) {
            auto it = withAbbreviation(*selected);
            if (it != versions.end())
                co_return *it;
        }
        auto kjv = withAbbreviation(QStringLiteral("KJV"));
        co_return kjv != versions.end() ? *kjv : versions.front();
    } catch (...) {
        failure = std::current_exception();
    }
    debugPrint(QStringLiteral("verses: version resolve failed: ") + describeException(failure));
    co_return std::nullopt;
}

// The reference carries loadedVersion, the version its text was read from, even if another one has
// been selected since. Null when no chapter is loaded or it lacks that verse, which turns the
// senders into no-ops.
VerseRefPtr VersesController::_verseOfLoadedChapter(int verse) const {
    const VersesState& s = state();
    if (!s.loadedBook || !s.loadedChapter)
        return nullptr;
    auto it = std::find_if(s.verses.begin(), s.verses.end(),
                           [verse](const VerseEntry& e) { return e.verse == verse; });
    if (it == s.verses.end())
        return nullptr;
    return std::make_shared<const VerseRef>(
        VerseRef{*s.loadedBook, *s.loadedChapter, verse, std::nullopt, it->text, s.loadedVersion});
}

// first and last are taken from the verses found, not from the request: if the end stays 8 after
// passageEnd and the chapter stops at 6, a request from 3 yields 3 to 6. A single match sets the
// end equal to the start, which stepTarget does not treat as a range.
VerseRefPtr VersesController::_rangeOfLoadedChapter(int start, int end) const {
    const VersesState& s = state();
    if (!s.loadedBook || !s.loadedChapter || s.verses.isEmpty())
        return nullptr;
    end = bibles::passageEnd(start, end);
    QStringList lines;
    int first = 0;
    int last = 0;
    for (const VerseEntry& e : s.verses) {
        if (e.verse < start || e.verse > end)
            continue;
        if (lines.isEmpty())
            first = e.verse;
        last = e.verse;
        lines.append(bibles::passageLine(e.verse, e.text));
    }
    if (lines.isEmpty())
        return nullptr;
    return std::make_shared<const VerseRef>(
        VerseRef{*s.loadedBook, *s.loadedChapter, first, last, lines.join(u'\n'), s.loadedVersion});
}

// ---------------------------------------------------------------- chapter

QCoro::Task<> VersesController::loadChapter(QString book, int chapter) {
    if (book.isEmpty() || chapter < 1)
        co_return;
    // Counted before the first wait, so that a restore already running sees the request and gives
    // way to it.
    ++loadAsks_;
    co_await _loadChapter(std::move(book), chapter, false);
}

// Gives way to the operator: it does nothing once a chapter was asked for or loaded, and looks
// again after the wait before it selects the verse. The verse comes last because loading a chapter
// clears the selection.
QCoro::Task<> VersesController::restorePassage(QString book, int chapter,
                                               std::optional<int> verse) {
    if (book.isEmpty() || chapter < 1 || loadAsks_ > 0 || state().loadedBook)
        co_return;
    auto alive = alive_;
    co_await _loadChapter(book, chapter, true);
    if (!*alive || loadAsks_ > 0 || state().loadedBook != book || state().loadedChapter != chapter)
        co_return;
    if (verse)
        scrollToVerse(*verse);
}

// Resolves the version, takes a turn, then tries the chapter already shown, the cache and the
// repository in that order. yielding marks a restore, which stops once loadAsks_ has moved.
QCoro::Task<> VersesController::_loadChapter(QString book, int chapter, bool yielding) {
    auto alive = alive_;
    const quint64 asks = loadAsks_;
    const auto gaveWay = [&] { return yielding && loadAsks_ != asks; };
    const std::optional<bibles::BibleVersion> version = co_await _resolveSelectedVersion();
    if (!*alive || !version || gaveWay())
        co_return;
    // Overlapping loads finish in any order; only the newest request may
    // write its chapter. A yielding load takes no turn of its own, so it
    // never cancels one that was asked for.
    const quint64 generation = yielding ? loadGeneration_ : ++loadGeneration_;

    const VersesState& s = state();
    // Already shown, so the selected verse is left alone. A turn taken above still makes an older
    // fetch drop its result. An empty chapter does not count as shown, so asking again after an
    // error fetches again.
    if (s.loadedBook == book && s.loadedChapter == chapter &&
        s.loadedVersion == version->abbreviation && !s.verses.isEmpty())
        co_return;

    const QString key = _cacheKey(book, chapter, *version);
    if (auto cached = _chapterCache.constFind(key); cached != _chapterCache.constEnd()) {
        setState(s.copyWith({.loadedBook = book,
                             .loadedChapter = chapter,
                             .loadedVersion = version->abbreviation,
                             .verses = *cached,
                             .loading = false,
                             .clearError = true,
                             .clearSelected = true}));
        _rememberLastPassage(book, chapter);
        co_return;
    }

    // An earlier chapter stays readable while the new one loads; the loading mark appears only
    // when there is nothing to show.
    setState(s.copyWith({.loading = s.verses.isEmpty(), .clearError = true}));

    bibles::ChapterVerses fetched;
    std::exception_ptr failure;
    try {
        std::shared_ptr<bibles::BibleVersesRepository> repository =
            ref().read(bibles::bibleVersesRepositoryProvider);
        fetched = co_await repository->fetchChapter(book, chapter, *version);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;

    QList<VerseEntry> verses;
    for (const auto& [number, text] : fetched)
        verses.append(VerseEntry{number, text});
    // selectAdjacent and moveAdjacent take the first and last entries as the limits of a step, so
    // the order matters beyond display.
    std::sort(verses.begin(), verses.end(),
              [](const VerseEntry& a, const VerseEntry& b) { return a.verse < b.verse; });
    // Stored before the turn is checked, so a chapter overtaken by a newer request still opens at
    // once next time. Failures and empty chapters are not stored and are fetched again.
    if (!failure && !verses.isEmpty())
        _chapterCache.insert(key, verses);
    if (generation != loadGeneration_ || gaveWay())
        co_return;

    if (failure) {
        QString message;
        // Rethrown to sort by type: format and state errors bring their own message, while
        // anything else is worded by where the version is read from.
        try {
            std::rethrow_exception(failure);
        } catch (const FormatError& e) {
            message = e.message();
            debugPrint(QStringLiteral("loadChapter format error: ") + message);
        } catch (const StateError& e) {
            message = e.message();
            debugPrint(QStringLiteral("loadChapter state error: ") + message);
        } catch (...) {
            message = version->source == bibles::BibleVersionSource::cloud ? kNetworkError
                                                                           : kLocalReadError;
            debugPrint(QStringLiteral("loadChapter failed: ") + describeException(failure));
        }
        setState(
            state().copyWith({.verses = QList<VerseEntry>{}, .loading = false, .error = message}));
        co_return;
    }
    // A successful but empty answer still records book, chapter and version next to the error;
    // scrollToVerse relies on that to refuse a selection. It is not remembered for the next start.
    if (verses.isEmpty()) {
        setState(
            state().copyWith({.loadedBook = book,
                              .loadedChapter = chapter,
                              .loadedVersion = version->abbreviation,
                              .verses = QList<VerseEntry>{},
                              .loading = false,
                              .error = missingChapterText(book, chapter, version->abbreviation),
                              // The reading column's heading names no verse of it.
                              .clearSelected = true}));
        co_return;
    }
    setState(state().copyWith({.loadedBook = book,
                               .loadedChapter = chapter,
                               .loadedVersion = version->abbreviation,
                               .verses = verses,
                               .loading = false,
                               .clearSelected = true}));
    _rememberLastPassage(book, chapter);
}

QCoro::Task<> VersesController::reloadForSelectedVersion() {
    const VersesState& s = state();
    if (!s.loadedBook || !s.loadedChapter)
        co_return;
    co_await loadChapter(*s.loadedBook, *s.loadedChapter);
}

void VersesController::scrollToVerse(int verse) {
    if (verse < 1)
        return;
    // A chapter that is not there (in the book or in this version) has no
    // verse to select: the reading column's heading would name one.
    const VersesState& loaded = state();
    if (loaded.loadedBook && loaded.loadedChapter && !loaded.loading && loaded.verses.isEmpty() &&
        loaded.error)
        return;
    setState(state().copyWith({.selectedVerse = verse}));
    const VersesState& s = state();
    if (s.loadedBook && s.loadedChapter)
        _rememberLastPassage(*s.loadedBook, *s.loadedChapter, verse);
}

// ---------------------------------------------------------------- verses

namespace {
// Sets the verse and clears the four other kinds of preview content, since preview shows one of
// them. Changes are returned, not applied, so a live part can be added for a single state update.
VersesState::Changes versePreview(VerseRefPtr ref) {
    return {.previewVerse = std::move(ref),
            .clearPreviewWord = true,
            .clearPreviewStrongs = true,
            .clearPreviewLibraryImage = true,
            .clearPreviewVideo = true};
}
// Setting liveBg lifts a blanked or cleared output, so a verse sent live is seen. clearVideo is
// false where a running video should go on together with the verse.
void addVerseLive(VersesState::Changes& c, VerseRefPtr ref, bool clearVideo) {
    c.liveVerse = std::move(ref);
    c.liveBg = LiveBg::live;
    c.clearLiveWord = true;
    c.clearLiveStrongs = true;
    c.clearLiveLibraryImage = true;
    c.clearLiveVideo = clearVideo;
}
} // namespace

void VersesController::sendToPreview(int verse) {
    if (auto ref = _verseOfLoadedChapter(verse))
        _stage(versePreview(ref), kPreviewSide);
}

void VersesController::sendToLive(int verse) {
    if (auto ref = _verseOfLoadedChapter(verse)) {
        Changes c;
        addVerseLive(c, ref, true);
        _stage(c, kLiveSide);
    }
}

void VersesController::sendRangeToPreview(int start, int end) {
    if (auto ref = _rangeOfLoadedChapter(start, end))
        _stage(versePreview(ref), kPreviewSide);
}

void VersesController::sendRangeToLive(int start, int end) {
    if (auto ref = _rangeOfLoadedChapter(start, end)) {
        Changes c;
        addVerseLive(c, ref, true);
        _stage(c, kLiveSide);
    }
}

// Staging waits until the chapter is there, because the senders read from the loaded chapter. If a
// newer load won meanwhile, nothing is staged. An end at or before verse counts as no range: 16 to
// 16 is sent as the single verse 16.
QCoro::Task<> VersesController::previewRef(QString book, int chapter, int verse,
                                           std::optional<int> verseEnd) {
    auto alive = alive_;
    auto isLoaded = [&] { return state().loadedBook == book && state().loadedChapter == chapter; };
    if (!isLoaded()) {
        co_await loadChapter(book, chapter);
        if (!*alive || !isLoaded())
            co_return;
    }
    scrollToVerse(verse);
    if (verseEnd && *verseEnd > verse)
        sendRangeToPreview(verse, *verseEnd);
    else
        sendToPreview(verse);
}

QCoro::Task<> VersesController::presentRef(QString book, int chapter, int verse,
                                           std::optional<int> verseEnd) {
    auto alive = alive_;
    co_await previewRef(book, chapter, verse, verseEnd);
    // previewRef returns normally even when it gave up, so the chapter is tested again before
    // anything goes live.
    if (!*alive || state().loadedBook != book || state().loadedChapter != chapter)
        co_return;
    if (verseEnd && *verseEnd > verse)
        sendRangeToLive(verse, *verseEnd);
    else
        sendToLive(verse);
}

QCoro::Task<> VersesController::sendPreviewToLive() {
    auto alive = alive_;
    const VersesState& s = state();
    if (s.previewLibraryImage) {
        sendLibraryImageToLive(*s.previewLibraryImage);
        co_return;
    }
    // Held by its own pointer, since _stage replaces the state it came from.
    const VerseRefPtr ref = s.previewVerse;
    if (!ref)
        co_return;
    Changes c;
    addVerseLive(c, ref, true);
    _stage(c, kBothSides);
    const VersesState& now = state();
    // The reading column follows a verse from another chapter or version. A reference without a
    // version is judged by book and chapter alone.
    const bool follow = now.loadedBook != ref->book || now.loadedChapter != ref->chapter ||
                        (ref->version && ref->version != now.loadedVersion);
    if (follow) {
        // Selected first, because loadChapter resolves the version from the selection.
        if (ref->version)
            _selectVersion(ref->version);
        co_await loadChapter(ref->book, ref->chapter);
        if (!*alive)
            co_return;
    }
    scrollToVerse(ref->verse);
}

QCoro::Task<> VersesController::stageDetectionRef(VerseRefPtr ref, bool goLive,
                                                  bool switchReadingVersion) {
    if (!ref)
        co_return;
    auto alive = alive_;
    // A detection brings its own text, so it is staged before the chapter is loaded; a slow or
    // failed load does not hold it off the screens. Both sides go into one Changes and thus one
    // state update.
    Changes c = versePreview(ref);
    if (goLive)
        addVerseLive(c, ref, false); // a playing video keeps playing
    _stage(c, goLive ? kBothSides : kPreviewSide);
    // A detection that goes to preview leaves the reading column where it is; only one going live
    // takes it along.
    if (!goLive)
        co_return;
    if (switchReadingVersion && ref->version)
        _selectVersion(ref->version);
    co_await loadChapter(ref->book, ref->chapter);
    if (!*alive)
        co_return;
    scrollToVerse(ref->verse);
}

// True means the chapter is loaded and has verses; the version is not compared here, so a chapter
// open in another version is accepted as it stands. Null, a failed load or a newer load that won
// gives false.
QCoro::Task<bool> VersesController::loadChapterOf(VerseRefPtr ref) {
    if (!ref)
        co_return false;
    auto alive = alive_;
    auto holdsIt = [&] {
        return state().loadedBook == ref->book && state().loadedChapter == ref->chapter &&
               !state().verses.isEmpty();
    };
    if (holdsIt())
        co_return true;
    if (ref->version)
        _selectVersion(ref->version);
    co_await loadChapter(ref->book, ref->chapter);
    co_return *alive&& holdsIt();
}

namespace {
// Where a step of delta leads from the staged verse (`current` when none is
// staged), within the verses first to last; nothing when it leads nowhere
// new. A step on from a range goes past its end.
std::optional<int> stepTarget(const VerseRefPtr& staged, int current, int delta, int first,
                              int last) {
    // With 3 to 5 staged, a step of 1 starts at 5 and gives 6, and a step of -1 starts at 3 and
    // gives 2. In a chapter of 5 verses, 6 is clamped to 5, the starting point, so nothing is
    // returned.
    const bool range = staged && staged->verseEnd && *staged->verseEnd > staged->verse;
    const int from = delta > 0 && range ? *staged->verseEnd : current;
    const int target = std::clamp(from + delta, first, last);
    // The second test matters when the range reaches past the loaded verses: 3 to 8 staged with 6
    // as the last verse clamps 9 to 6, which lies inside the range and is no step forward.
    if (target == from || (range && target >= staged->verse && target <= *staged->verseEnd))
        return std::nullopt;
    return target;
}
} // namespace

QCoro::Task<> VersesController::selectAdjacent(int delta) {
    auto alive = alive_;
    // The live verse's number means something only in its own chapter: the
    // reading column may show another one by now.
    if (const VerseRefPtr live = state().liveVerse) {
        if (!co_await loadChapterOf(live) || !*alive)
            co_return;
    }
    const VersesState& s = state();
    if (s.verses.isEmpty())
        co_return;
    const int current = s.liveVerse ? s.liveVerse->verse : s.selectedVerse.value_or(1);
    const std::optional<int> target =
        stepTarget(s.liveVerse, current, delta, s.verses.front().verse, s.verses.back().verse);
    if (!target)
        co_return;
    scrollToVerse(*target);
    sendToLive(*target);
    sendToPreview(*target);
}

QCoro::Task<> VersesController::moveAdjacent(int delta, bool goLive) {
    auto alive = alive_;
    // The step starts from the staged verse, within its own chapter, whatever
    // the reading column shows (a detection in preview loads no chapter).
    const VerseRefPtr from = goLive ? state().liveVerse : state().previewVerse;
    if (from) {
        if (!co_await loadChapterOf(from) || !*alive)
            co_return;
    } else if (state().verses.isEmpty()) {
        // With nothing staged on this side and no chapter open, the chapter of the other side's
        // verse is opened; without that verse either, loadChapterOf returns false and the step
        // ends.
        const VerseRefPtr other = goLive ? state().previewVerse : state().liveVerse;
        if (!co_await loadChapterOf(other) || !*alive)
            co_return;
    }
    const VersesState& s = state();
    if (s.verses.isEmpty())
        co_return;
    // Nothing staged or selected makes the first verse the start: in a chapter of verses 1 to 20,
    // a step of 1 then gives 2.
    const int current = from ? from->verse : s.selectedVerse.value_or(s.verses.front().verse);
    const std::optional<int> target =
        stepTarget(from, current, delta, s.verses.front().verse, s.verses.back().verse);
    if (!target)
        co_return;
    scrollToVerse(*target);
    // Preview follows in both modes, so a later step on that side starts from the same verse.
    sendToPreview(*target);
    if (goLive)
        sendToLive(*target);
}

// ---------------------------------------------------------------- follow

void VersesController::applyRemoteLiveState(const RemoteLiveState& r) {
    // The flag is up just while the remote state and the song clearing are applied, and the catch
    // takes it down before passing the error on, so it does not outlast the call.
    applyingRemote_ = true;
    try {
        // An item absent from r needs its clear flag, or what was live before would remain.
        // Preview content and the live video are not touched.
        setState(state().copyWith({.liveVerse = r.liveVerse,
                                   .liveWord = r.liveWord,
                                   .liveWordPage = r.liveWordPage,
                                   .liveStrongs = r.liveStrongs,
                                   .liveStrongsPage = r.liveStrongsPage,
                                   .liveBg = r.liveBg,
                                   .liveLibraryImage = r.liveLibraryImage,
                                   .clearLive = !r.liveVerse,
                                   .clearLiveWord = !r.liveWord,
                                   .clearLiveStrongs = !r.liveStrongs,
                                   .clearLiveLibraryImage = !r.liveLibraryImage}));
        _clearSongLive();
    } catch (...) {
        applyingRemote_ = false;
        throw;
    }
    applyingRemote_ = false;
}

// ---------------------------------------------------------------- clearing

void VersesController::clearPreview() {
    _stage({.clearPreview = true,
            .clearPreviewWord = true,
            .clearPreviewStrongs = true,
            .clearPreviewLibraryImage = true,
            .clearPreviewVideo = true},
           kPreviewSide);
}

void VersesController::clearLive() {
    _stage({.clearLive = true,
            .clearLiveWord = true,
            .clearLiveStrongs = true,
            .clearLiveLibraryImage = true,
            .clearLiveVideo = true},
           kLiveSide);
}

// Unlike setLiveBg alone, this removes the content as well, so nothing comes back when the
// background returns to live.
void VersesController::blankLive() {
    clearLive();
    setLiveBg(LiveBg::black);
}

void VersesController::stageNoteText(const notes::NoteDisplay& note) {
    _stage({.liveBg = LiveBg::live,
            .clearLive = true,
            .clearLiveWord = true,
            .clearLiveStrongs = true,
            .clearLiveLibraryImage = true,
            .clearLiveVideo = true},
           kLiveSide);
    // Set last, because _stage empties the live note through _clearSongLive and would erase a note
    // set before it.
    ref().container().notifier(notes::liveNoteTextProvider).set(note);
}

// ---------------------------------------------------------------- words

void VersesController::sendWordToPreview(WordEntryPtr word, int pageIndex) {
    if (!word)
        return;
    // Preview shows one thing and the send sends that thing: a previewed
    // image or video would cover the word while the send put the word live.
    _stage({.previewWord = std::move(word),
            .previewWordPage = pageIndex,
            .clearPreview = true,
            .clearPreviewStrongs = true,
            .clearPreviewLibraryImage = true,
            .clearPreviewVideo = true},
           kPreviewSide);
}

void VersesController::sendWordToLive(WordEntryPtr word, int pageIndex) {
    if (!word)
        return;
    _stage({.liveWord = std::move(word),
            .liveWordPage = pageIndex,
            .liveBg = LiveBg::live,
            .clearLive = true,
            .clearLiveStrongs = true,
            .clearLiveLibraryImage = true,
            .clearLiveVideo = true},
           kLiveSide);
}

// Both sides change in one state update and share the entry; word is used twice, so it is copied
// and not moved.
void VersesController::presentWord(WordEntryPtr word, int pageIndex) {
    if (!word)
        return;
    _stage({.previewWord = word,
            .liveWord = word,
            .previewWordPage = pageIndex,
            .liveWordPage = pageIndex,
            .liveBg = LiveBg::live,
            .clearPreview = true,
            .clearLive = true,
            .clearPreviewStrongs = true,
            .clearLiveStrongs = true,
            .clearPreviewLibraryImage = true,
            .clearLiveLibraryImage = true,
            .clearPreviewVideo = true,
            .clearLiveVideo = true},
           kBothSides);
}

void VersesController::sendStrongsToPreview(const StrongsEntry& entry,
                                            const SelectedStrongsTag& tag, int page) {
    _stage({.previewStrongs = std::make_shared<const StagedStrongs>(StagedStrongs{entry, tag}),
            .previewStrongsPage = page,
            .clearPreview = true,
            .clearPreviewWord = true,
            .clearPreviewLibraryImage = true,
            .clearPreviewVideo = true},
           kPreviewSide);
}

void VersesController::sendStrongsToLive(const StrongsEntry& entry, const SelectedStrongsTag& tag,
                                         int page) {
    _stage({.liveStrongs = std::make_shared<const StagedStrongs>(StagedStrongs{entry, tag}),
            .liveStrongsPage = page,
            .liveBg = LiveBg::live,
            .clearLive = true,
            .clearLiveWord = true,
            .clearLiveLibraryImage = true,
            .clearLiveVideo = true},
           kLiveSide);
}

void VersesController::presentStrongs(const StrongsEntry& entry, const SelectedStrongsTag& tag,
                                      int page) {
    auto staged = std::make_shared<const StagedStrongs>(StagedStrongs{entry, tag});
    _stage({.previewStrongs = staged,
            .liveStrongs = staged,
            .previewStrongsPage = page,
            .liveStrongsPage = page,
            .liveBg = LiveBg::live,
            .clearPreview = true,
            .clearLive = true,
            .clearPreviewWord = true,
            .clearLiveWord = true,
            .clearPreviewLibraryImage = true,
            .clearLiveLibraryImage = true,
            .clearPreviewVideo = true,
            .clearLiveVideo = true},
           kBothSides);
}

// The page setters go round _stage, because turning a page brings no new content and must not
// remove a song or note from the side.
void VersesController::setPreviewWordPage(int page) {
    setState(state().copyWith({.previewWordPage = page}));
}
void VersesController::setLiveWordPage(int page) {
    setState(state().copyWith({.liveWordPage = page}));
}
void VersesController::setPreviewStrongsPage(int page) {
    setState(state().copyWith({.previewStrongsPage = page}));
}
void VersesController::setLiveStrongsPage(int page) {
    setState(state().copyWith({.liveStrongsPage = page}));
}

// ---------------------------------------------------------------- media

void VersesController::sendLibraryImageToPreview(const QString& url) {
    _stage({.previewLibraryImage = url,
            .clearPreview = true,
            .clearPreviewWord = true,
            .clearPreviewStrongs = true,
            .clearPreviewVideo = true},
           kPreviewSide);
}

// Verses, words, Strong's entries and notes set the background to live; an image does so only from
// clear. Under black it is stored and shows once setLiveBg goes to live.
void VersesController::sendLibraryImageToLive(const QString& url) {
    // A blanked screen stays blank; only the cleared one shows the image.
    const LiveBg bg = state().liveBg == LiveBg::clear ? LiveBg::live : state().liveBg;
    _stage({.liveBg = bg,
            .liveLibraryImage = url,
            .clearLive = true,
            .clearLiveWord = true,
            .clearLiveStrongs = true,
            .clearLiveVideo = true},
           kLiveSide);
}

void VersesController::sendVideoToPreview(const QString& path) {
    _stage({.previewVideo = path,
            .clearPreview = true,
            .clearPreviewWord = true,
            .clearPreviewStrongs = true,
            .clearPreviewLibraryImage = true},
           kPreviewSide);
}

void VersesController::sendVideoToLive(const QString& path) {
    // Same rule as for an image: clear becomes live, black stays black.
    const LiveBg bg = state().liveBg == LiveBg::clear ? LiveBg::live : state().liveBg;
    _stage({.liveBg = bg,
            .liveVideo = path,
            .clearLive = true,
            .clearLiveWord = true,
            .clearLiveStrongs = true,
            .clearLiveLibraryImage = true},
           kLiveSide);
}

void VersesController::clearPreviewVideo() {
    setState(state().copyWith({.clearPreviewVideo = true}));
}

// Removes the video alone; a verse staged with it by stageDetectionRef stays live.
void VersesController::clearLiveVideo() {
    setState(state().copyWith({.clearLiveVideo = true}));
}

void VersesController::setLiveBg(LiveBg bg) {
    if (bg == state().liveBg)
        return;
    // The broom only hides what is live (every screen draws no content under
    // it): a picture dropped here was gone when live came back.
    setState(state().copyWith({.liveBg = bg}));
}

// ---------------------------------------------------------------- deck

namespace {
// deck is taken by value, so the list in the current state stays unaltered until setState replaces
// it.
QList<DeckItemPtr> appended(QList<DeckItemPtr> deck, DeckItemPtr item) {
    deck.append(std::move(item));
    return deck;
}
} // namespace

void VersesController::addToDeck(int verse) {
    if (auto ref = _verseOfLoadedChapter(verse))
        addRefToDeck(ref);
}

// Duplicates are kept: adding a verse twice gives two items, told apart by their index.
void VersesController::addRefToDeck(VerseRefPtr ref) {
    if (!ref)
        return;
    setState(state().copyWith(
        {.deck = appended(state().deck, std::make_shared<const DeckVerse>(std::move(ref)))}));
}

void VersesController::addWordToDeck(WordEntryPtr word) {
    if (!word)
        return;
    setState(state().copyWith(
        {.deck = appended(state().deck, std::make_shared<const DeckWord>(std::move(word)))}));
}

void VersesController::addStrongsToDeck(const StrongsEntry& entry, const SelectedStrongsTag& tag,
                                        int page) {
    setState(state().copyWith(
        {.deck = appended(state().deck, std::make_shared<const DeckStrongs>(entry, tag, page))}));
}

void VersesController::removeFromDeck(int index) {
    if (index < 0 || index >= state().deck.size())
        return;
    QList<DeckItemPtr> deck = state().deck;
    deck.removeAt(index);
    setState(state().copyWith({.deck = deck}));
}

// A verse is presented by its place, so its chapter is loaded if needed and the text comes from
// there; words and Strong's entries carry their content and go out at once, the latter at the page
// saved with them.
QCoro::Task<> VersesController::presentFromDeck(int index) {
    if (index < 0 || index >= state().deck.size())
        co_return;
    // Held by its own pointer, so the item survives if the deck is changed during the wait below.
    const DeckItemPtr item = state().deck.at(index);
    if (auto verse = std::dynamic_pointer_cast<const DeckVerse>(item)) {
        const VerseRefPtr ref = verse->ref;
        co_await presentRef(ref->book, ref->chapter, ref->verse, ref->verseEnd);
    } else if (auto word = std::dynamic_pointer_cast<const DeckWord>(item)) {
        presentWord(word->word);
    } else if (auto strongs = std::dynamic_pointer_cast<const DeckStrongs>(item)) {
        presentStrongs(strongs->entry, strongs->tag, strongs->page);
    }
}

void VersesController::clearDeck() {
    setState(state().copyWith({.deck = QList<DeckItemPtr>{}}));
}

const state::NotifierProvider<VersesController>
    versesControllerProvider("versesControllerProvider");

} // namespace qv::verses
