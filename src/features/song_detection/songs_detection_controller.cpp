/*
 * Listens to the transcript and works out which song it comes from. onTranscript admits one chunk
 * at a time to _process, which looks it up in the library: a strong hit is shown at once, a weak
 * one waits for another chunk to confirm it, and anything else goes to the service with all the
 * text gathered in the cycle. A match or a time-out ends the cycle, and the next chunk opens a new
 * one. The controller may be destroyed during an await, so the alive flag is checked before
 * members are touched again.
 */
#include "features/song_detection/songs_detection_controller.h"

#include "base/async/spawn.h"
#include "base/time/time_source.h"
#include "features/presenter/bottom_tabs.h"
#include "features/transcription/transcript_stream.h"

#include <algorithm>

namespace qv::song_detection {

namespace {

// Title for an answer without one; since _softMatch compares titles, such answers share one card.
const QString kUnnamed = QStringLiteral("(unnamed)");

} // namespace

SongsDetectionController::SongsDetectionController() : alive_(std::make_shared<bool>(true)) {}

SongsDetectionController::~SongsDetectionController() {
    *alive_ = false;
}

SongsDetectionState SongsDetectionController::build(state::Ref& ref) {
    transcriptSub_ = ref.notifier(transcription::transcriptStreamProvider)
                         .stream()
                         .listen([this](const transcription::TranscriptChunk& chunk) {
                             // onTranscript takes the text by value, since the chunk may be gone
                             // once the coroutine suspends.
                             spawn(onTranscript(chunk.text));
                         });
    return {};
}

void SongsDetectionController::dismiss(const SongMatch& match) {
    SongsDetectionState next = state();
    // Removes by pointer: a match that _renew has since replaced is a different pointer and stays.
    std::erase(next.matches, match);
    setState(std::move(next));
}

QCoro::Task<> SongsDetectionController::onTranscript(QString text) {
    if (!mounted() ||
        ref().read(presenter::detectionModeProvider) != presenter::DetectionMode::song)
        co_return;
    text = text.trimmed();
    if (text.isEmpty() || busy_)
        co_return; // dropped, not queued
    busy_ = true;
    // This copy of the shared flag lives in the coroutine's frame, so it can be read after the
    // controller is destroyed.
    const std::shared_ptr<bool> alive = alive_;
    try {
        co_await _process(text);
    } catch (...) {
        // The flag has to drop on failure too, or later chunks would all be turned away.
        if (*alive)
            busy_ = false;
        throw;
    }
    if (*alive)
        busy_ = false;
}

QCoro::Task<> SongsDetectionController::_process(QString text) {
    const std::shared_ptr<bool> alive = alive_;
    const qint64 now = nowMs();
    // A pause longer than kGapMs also starts afresh, which drops the text and the candidate from
    // before it.
    if (!cycleActive_ || (lastChunkAt_ && now - *lastChunkAt_ > kGapMs))
        _startCycle(now);
    lastChunkAt_ = now;
    buffer_ << text;
    // Checked before the library lookup: a late chunk joins the buffer and goes to the service
    // with it, without a lookup of its own.
    if (cycleStartedAt_ && now - *cycleStartedAt_ > kCycleMs) {
        co_await _timeOut();
        co_return;
    }
    const auto library = ref().read(songDetectionLibraryProvider);
    const std::vector<songs::LyricMatch> found = co_await library->lyricMatchesWithScore(text, 5);
    if (!*alive)
        co_return;
    const songs::LyricMatch* best = found.empty() ? nullptr : &found.front();
    if (stage_ == Stage::none) {
        // Lower scores are better, hence <=. A strong hit is shown with 0.95; a weak one only
        // becomes the candidate.
        if (best && best->score <= kStrongScore) {
            _emit(best->song, best->matchedLine, 0.95);
        } else if (best && best->score <= kWeakScore) {
            candidate_ = best->song;
            stage_ = Stage::candidate;
        } else {
            co_await _serviceStage();
        }
        co_return;
    }
    // A poor hit leaves the candidate and the buffer as they are.
    if (!best || best->score > kWeakScore)
        co_return; // waits for the next chunk
    // The same song again counts as confirmed, at 0.85. Another song, or one without an id, is
    // left to the service.
    if (candidate_ && best->song.id && best->song.id == candidate_->id)
        _emit(*candidate_, best->matchedLine, 0.85);
    else
        co_await _serviceStage();
}

QCoro::Task<> SongsDetectionController::_serviceStage() {
    if (aiInFlight_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const auto library = ref().read(songDetectionLibraryProvider);
    const qint64 songs = co_await library->count();
    if (!*alive)
        co_return;
    const bool emptyLibrary = songs == 0;
    // With nothing to match locally every chunk would reach the service.
    if (emptyLibrary && lastAiCallAt_ && nowMs() - *lastAiCallAt_ < kEmptyLibraryCallMs)
        co_return;
    aiInFlight_ = true;
    const auto matcher = ref().read(geminiSongMatcherProvider);
    const SongIdentification answer = co_await matcher->identify(buffer_.join(QLatin1Char(' ')));
    if (!*alive)
        co_return;
    // Cleared before the _timeOut below, which would otherwise return without asking.
    aiInFlight_ = false;
    // The wait counts from the answer's arrival, and it carries over from one cycle to the next.
    if (emptyLibrary)
        lastAiCallAt_ = nowMs();
    // For a line at 0.9 or more the library is asked again: its best hit is shown whatever its
    // score, and without a hit the answer becomes a match outside the library. An answer of 0.95
    // without a line falls to the next test, which needs a title and 0.2.
    if (answer.confidence >= 0.9 && answer.anchorLine) {
        const std::vector<songs::LyricMatch> found =
            co_await library->lyricMatchesWithScore(*answer.anchorLine, 1);
        if (!*alive)
            co_return;
        if (!found.empty()) {
            _emit(found.front().song, found.front().matchedLine, answer.confidence);
        } else {
            _softMatch(answer.songTitle.value_or(kUnnamed), answer.confidence);
            _resetCycle();
        }
        co_return;
    }
    if (answer.confidence >= 0.2 && answer.songTitle) {
        _softMatch(*answer.songTitle, answer.confidence);
        _resetCycle();
        co_return;
    }
    // The first two misses are counted; the third goes to _timeOut, which asks once more and ends
    // the cycle.
    if (aiMisses_ >= 2)
        co_await _timeOut();
    else
        ++aiMisses_;
}

QCoro::Task<> SongsDetectionController::_timeOut() {
    if (aiInFlight_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    aiInFlight_ = true;
    const auto matcher = ref().read(geminiSongMatcherProvider);
    const SongIdentification answer = co_await matcher->identify(buffer_.join(QLatin1Char(' ')));
    if (!*alive)
        co_return;
    aiInFlight_ = false;
    if (answer.songTitle && answer.confidence >= 0.2)
        _softMatch(*answer.songTitle, answer.confidence);
    _resetCycle();
}

void SongsDetectionController::_startCycle(qint64 now) {
    cycleActive_ = true;
    cycleStartedAt_ = now;
    candidate_.reset();
    stage_ = Stage::none;
    buffer_.clear();
    aiMisses_ = 0;
    aiInFlight_ = false;
    _setCycleActive(true);
}

void SongsDetectionController::_resetCycle() {
    cycleActive_ = false;
    cycleStartedAt_.reset();
    candidate_.reset();
    stage_ = Stage::none;
    buffer_.clear();
    aiMisses_ = 0;
    _setCycleActive(false);
}

void SongsDetectionController::_setCycleActive(bool active) {
    // Avoids a second state change after _add or _renew, which clear the flag themselves.
    if (state().cycleActive == active)
        return;
    SongsDetectionState next = state();
    next.cycleActive = active;
    setState(std::move(next));
}

void SongsDetectionController::_add(SongMatch match) {
    SongsDetectionState next = state();
    next.matches.insert(next.matches.begin(), std::move(match));
    // The newest is at the front, so the cut drops the oldest.
    if (next.matches.size() > size_t(kMaxMatches))
        next.matches.resize(kMaxMatches);
    next.cycleActive = false;
    setState(std::move(next));
}

// Takes the first match that passes the test and moves a changed copy to the front. False leaves
// the state untouched and tells the caller to add a card.
bool SongsDetectionController::_renew(const std::function<bool(const SongMatchDisplay&)>& same,
                                      const std::function<void(SongMatchDisplay&)>& update) {
    SongsDetectionState next = state();
    const auto found = std::find_if(next.matches.begin(), next.matches.end(),
                                    [&](const SongMatch& m) { return same(*m); });
    if (found == next.matches.end())
        return false;
    // A new value (cards are told apart by identity), first as the newest.
    SongMatchDisplay renewed = **found;
    update(renewed);
    renewed.detectedAtMs = nowMs();
    next.matches.erase(found);
    next.matches.insert(next.matches.begin(),
                        std::make_shared<const SongMatchDisplay>(std::move(renewed)));
    next.cycleActive = false;
    setState(std::move(next));
    return true;
}

void SongsDetectionController::_emit(const songs::Song& song, const QString& line,
                                     double confidence) {
    // The song's card, or a card the service named by its title alone, is
    // brought up to date; the library's song replaces the bare title.
    const bool renewed =
        song.id &&
        _renew(
            [&](const SongMatchDisplay& m) {
                // The guard on song.id matters: two missing ids would compare equal. The title
                // test lets a library song "Amazing Grace" take over a guess listed as "amazing
                // grace".
                return m.song.id == song.id ||
                       (!m.inLibrary && m.song.title.compare(song.title, Qt::CaseInsensitive) == 0);
            },
            [&](SongMatchDisplay& m) {
                m.song = song;
                m.matchedLine = line;
                m.confidence = confidence;
                m.inLibrary = true;
            });
    if (!renewed)
        _add(std::make_shared<const SongMatchDisplay>(
            SongMatchDisplay{song, line, confidence, nowMs(), true}));
    _resetCycle();
}

void SongsDetectionController::_softMatch(const QString& title, double confidence) {
    // A title already listed keeps its card (a library song stays one).
    const bool renewed = _renew(
        [&](const SongMatchDisplay& m) {
            return m.song.title.compare(title, Qt::CaseInsensitive) == 0;
        },
        [&](SongMatchDisplay& m) {
            // A guess takes the new confidence, while a library card keeps its own; either way the
            // card moves to the front.
            if (!m.inLibrary)
                m.confidence = confidence;
        });
    if (renewed)
        return;
    songs::Song song;
    song.title = title;
    song.source = songs::SongSource::manual;
    song.importedAt = now();
    _add(std::make_shared<const SongMatchDisplay>(
        SongMatchDisplay{song, std::nullopt, confidence, nowMs(), false}));
}

const state::NotifierProvider<SongsDetectionController>
    songsDetectionControllerProvider("songsDetectionControllerProvider");

} // namespace qv::song_detection
