// The detection side of the transcription controller: references found in
// the transcript on this device and by the service, merged into one list;
// confident ones put on screen by themselves; spoken commands carried out.

#include "features/transcription/transcription_controller.h"

#include "base/async/spawn.h"
#include "base/log/debug_print.h"
#include "base/time/delay_while.h"
#include "base/time/time_source.h"
#include "core/services/api/api_client.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/error/report_codes.h"
#include "features/bibles/bible_versions_providers.h"
#include "features/bibles/local_bibles_repository.h"
#include "features/bibles/passage_lines.h"
#include "features/speech_reading/spoken_numbers.h"
#include "features/transcription/detect_metrics_buffer.h"
#include "features/transcription/detection_records.h"
#include "features/transcription/transcript_save_buffer.h"
#include "features/transcription/transcript_stream.h"

#include <QRegularExpression>
#include <algorithm>
#include <chrono>

namespace qv::transcription {

using speech_reading::mayStopInsideANumber;
using speech_reading::referenceCues;

namespace {

// Splits on the space character alone, so a tab or line break stays inside a word; runs of spaces
// give no empty words.
QStringList spaceSeparated(const QString& text) {
    return text.split(' ', Qt::SkipEmptyParts);
}

// Splits on any run of white space. The pattern is static, so it is compiled once and not for each
// interim text.
QStringList whiteSpaceSeparated(const QString& text) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.split(space, Qt::SkipEmptyParts);
}

// Joins several lambdas into one visitor: std::visit picks the call operator by the command's
// type, and a command type that no lambda takes fails to compile.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

// Makes the spoken actions on first use and keeps them. The result is null while the controller is
// not mounted or no factory is provided, so callers test it before acting.
SpokenActions* TranscriptionController::_actions() {
    if (!actions_ && mounted()) {
        const SpokenActionsFactory& factory = ref().read(spokenActionsProvider);
        if (factory)
            actions_ = factory(ref().container());
    }
    return actions_.get();
}

// ---------------------------------------------------------------- local

QCoro::Task<> TranscriptionController::_trySpokenDetection(QString partial, int wordCount,
                                                           QString line) {
    // The line these words belong to: the one coming, or the one just kept.
    const quint64 heardIn = line.isEmpty() ? linesHeard_ : linesHeard_++;
    // Tested after the line number above is taken, so final lines are counted even without a local
    // Bible. With linesHeard_ at 4, the interim texts and the final line that ends them all get 4,
    // and the next line gets 5.
    if (!localKjvVersionId_)
        co_return;
    // Taken before anything can suspend, so the numbers follow the order in which the passes
    // started, whatever order their lookups end in.
    const quint64 pass = ++spokenPasses_;
    // "psalms forty" heard of "psalms forty six": no chapter yet, the next
    // words tell which.
    if (!partial.isEmpty() && mayStopInsideANumber(whiteSpaceSeparated(partial)))
        co_return;
    const SpokenWindow window = _spokenWindow(partial, line);
    // Runs on the member detector, which carries its memory of the last book from pass to pass;
    // _readAheadChapter works on a copy for that reason.
    std::optional<SpokenRefResult> result = spokenDetector_.detect(window.words, window.lineStarts);
    if (!result)
        co_return;
    // What the reading makes of it, against what it heard before.
    std::optional<speech_reading::SermonReading::HeardReference> heard =
        reading_.hear(std::move(*result), partial, line, heardIn);
    // The reading may turn the reference down. The pass then lists nothing and leaves the detector
    // as it is, so later words can still complete the reference.
    if (!heard)
        co_return;
    // The verse is asked for before the guess gives way: taking the guess
    // out of the list tells the console, and the lookup need not wait for it.
    QCoro::Task<> fire = _fireSpokenDetection(
        std::move(heard->result), heard->verse, heard->chapterOnly, heard->confidence, wordCount,
        heard->mayStage, heard->restates, pass, heard->cues, heard->itsTextMayDecide);
    if (const std::optional<TargetVerse>& guess = heard->guessGivesWay)
        _removeDetection(Json{{"book", toStd(guess->book)},
                              {"chapter", guess->chapter},
                              {"verse_start", guess->verse}});
    // The task has been running since it was created above. When the chapter was held it may have
    // finished already, and then this wait ends at once.
    co_await std::move(fire);
}

// Looks up the verse's text, drops the reading if a newer pass was applied meanwhile, then builds
// a record, merges it into the list (which may stage it) and tells the reading what was listed.
// The strings are taken by value because the caller's copies may be gone once the lookup suspends.
QCoro::Task<> TranscriptionController::_fireSpokenDetection(
    SpokenRefResult result, int verse, bool chapterOnly, double confidence, int wordCount,
    bool mayStage, bool restates, quint64 pass, ReferenceCues cues, bool itsTextMayDecide) {
    // A shared flag copied before the wait: after it, the controller may be gone and its own
    // members must not be touched until the flag is tested.
    const auto gone = disposed_;
    // Nothing when the text could not be read: listed unverified, the
    // operator still sees what was heard.
    const std::optional<SpokenPassage> passage =
        co_await _spokenPassage(result.book, result.chapter, verse, result.verseEnd);
    if (*gone)
        co_return;
    // A pass that waited for the database may answer after a newer one that
    // had its chapter at hand: what the newer words said stands, and the
    // older reading is neither listed nor put up over it.
    if (pass < spokenPassApplied_)
        co_return;
    // Say pass 7 waits for the database while pass 8 finds its chapter held: 8 is stored here
    // first, and 7 then fails the test above with 7 < 8.
    spokenPassApplied_ = pass;
    // The words heard after the numbers are compared with the start of the verse's text. If they
    // match, the verse is being read aloud, so staging is allowed after all and the reading is
    // told so. Without a text the verse stays held back.
    if (itsTextMayDecide && passage &&
        speech_reading::opensWith(passage->text, cues.wordsAfterNumbers)) {
        mayStage = true;
        reading_.heldBackGoesUp(TargetVerse{result.book, result.chapter, verse, std::nullopt});
    }
    // A range reaches as far as its verses are shown, so every screen's
    // heading says what is under it.
    const int verseEnd = passage ? passage->verseEnd : result.verseEnd.value_or(verse);
    // When the lookup gave nothing, "verified" is false and "text" empty, and _autoFire refuses
    // such a record: it is listed but not staged. The "local" source lets _applyDetections tell it
    // from a record of the service.
    Json record{{"book", toStd(result.book)},
                {"chapter", result.chapter},
                {"verse_start", verse},
                {"verse_end", verseEnd},
                {"confidence", confidence},
                {"verified", passage.has_value()},
                {"text", toStd(passage ? passage->text : QString())},
                {"version", "KJV"},
                {"source", "local"},
                {"source_text", toStd(result.matchedText)}};
    // A guess that lands on a reference already listed (said earlier, or
    // found by the service) must not take that record away when it gives way.
    // Only a guess asks: the search reads every record of the session.
    bool listed = false;
    // The search has to come before _applyDetections, which adds this very record to the list and
    // would make it look as if it had been there all along.
    if (chapterOnly) {
        const std::string key = referenceKey(record);
        listed = std::any_of(state().detections.begin(), state().detections.end(),
                             [&](const Json& d) { return referenceKey(d) == key; });
    }
    const TargetVerse heard{result.book, result.chapter, verse, std::nullopt};
    // Asked before listed() below reports this verse to the reading. It keeps a repeated guess a
    // guess: the entry it finds in the list is its own from an earlier pass.
    const bool sameGuess = reading_.isOwnGuess(heard);
    _applyDetections({record}, wordCount, mayStage, restates, cues);
    // The second argument says whether the entry may be taken away later. It is true for a chapter
    // alone that was not listed or was this device's own guess, and false for a named verse or an
    // entry that came from elsewhere.
    reading_.listed(heard, chapterOnly && (!listed || sameGuess));
    // A named verse ends the reference; a chapter alone may still get one.
    if (!chapterOnly)
        spokenDetector_.reset();
}

SpokenWindow TranscriptionController::_spokenWindow(const QString& partial,
                                                    const QString& line) const {
    const auto& lines = state().transcriptLines;
    // The lines are handed over through an accessor that returns references, so the window is cut
    // without copying the transcript. kLocalWindowWords sets its usual length at 15 words.
    return speech_reading::readingWindow(
        recentWords_, lines.size(), [&](qsizetype l) -> const QString& { return lines[l]; },
        partial, line, kLocalWindowWords);
}

void TranscriptionController::_readAheadChapter(const QString& partial) {
    if (!localKjvVersionId_)
        return;
    // Reading ahead on half a number would fetch the wrong chapter: "psalms forty" would load
    // Psalm 40 while "forty six" is still being said.
    if (mayStopInsideANumber(whiteSpaceSeparated(partial)))
        return;
    // A copy: the detector's memory of the last book is the detection
    // passes' own.
    SpokenReferenceDetector lookahead = spokenDetector_;
    const SpokenWindow window = _spokenWindow(partial);
    const std::optional<SpokenRefResult> result = lookahead.detect(window.words, window.lineStarts);
    if (!result)
        return;
    const std::pair<QString, int> chapter{result->book, result->chapter};
    // Interim texts repeat the same words, so a chapter being read or already held is not asked
    // for again. A chapter found in chaptersAtHand_ alone is still read, which makes it the last
    // one heard.
    if (chapterBeingRead_ == chapter || holdsChapter(chapter.first, chapter.second))
        return;
    // No captures: the coroutine outlives this call.
    spawn([](TranscriptionController* self, QString book, int number) -> QCoro::Task<> {
        // The returned verses are dropped; what counts is that the read leaves them in
        // heardChapter_. A failed read ends quietly, and a later interim text may try again.
        co_await self->_readChapter(std::move(book), number);
    }(this, chapter.first, chapter.second));
}

// Reads a whole chapter and files it in the two caches. The local Bible must be known before the
// call, as its id is dereferenced without a test. A failed read gives nothing and leaves both
// caches as they were.
QCoro::Task<std::optional<std::map<int, QString>>>
TranscriptionController::_readChapter(QString book, int chapter, bool keepAsHeard) {
    // Copied before the wait, so the chapter is filed under the version it was read from, even if
    // the member changes meanwhile.
    const qint64 versionId = *localKjvVersionId_;
    const auto gone = disposed_;
    chapterBeingRead_ = {book, chapter};
    std::optional<bibles::ChapterVerses> verses;
    try {
        bibles::LocalBiblesRepository repository;
        verses = co_await repository.fetchChapter(book, chapter, versionId);
    } catch (...) {
        // Nothing kept: the verse is listed unverified, or read again.
    }
    if (*gone)
        co_return std::nullopt;
    // Another read may have started during the wait and put its own chapter here. Clearing the
    // mark then would let _readAheadChapter ask for that chapter a second time.
    if (chapterBeingRead_ == std::pair{book, chapter})
        chapterBeingRead_.reset();
    if (verses) {
        // A chapter read just to compare words with must not replace the last one heard, or the
        // next verse named in that one would have to wait for the database.
        if (keepAsHeard)
            heardChapter_ = HeardChapter{book, chapter, versionId, *verses};
        // The older copy goes first, whatever its version, so a chapter is held once and moves to
        // the front when it is read again.
        std::erase_if(chaptersAtHand_, [&](const HeardChapter& c) {
            return c.book == book && c.chapter == chapter;
        });
        chaptersAtHand_.push_front(HeardChapter{book, chapter, versionId, *verses});
        // One chapter is added per read, so removing one is enough: a seventh pushes out the one
        // read longest ago.
        if (qsizetype(chaptersAtHand_.size()) > kChaptersAtHand)
            chaptersAtHand_.pop_back();
    }
    co_return verses;
}

// The pointer leads into the caches, and the next chapter read may replace or drop what it points
// to. Use it at once and do not keep it across a wait.
const std::map<int, QString>* TranscriptionController::_chapterAtHand(const QString& book,
                                                                      int chapter) const {
    if (!localKjvVersionId_)
        return nullptr;
    // Looked at first because it can outlive the list below: six later reads for comparison push
    // it out of chaptersAtHand_ but leave heardChapter_ alone.
    if (holdsChapter(book, chapter))
        return &heardChapter_->verses;
    // The version is compared too, since chapters of a version used earlier may still be in the
    // list.
    for (const HeardChapter& held : chaptersAtHand_)
        if (held.versionId == *localKjvVersionId_ && held.book == book && held.chapter == chapter)
            return &held.verses;
    return nullptr;
}

QCoro::Task<std::optional<TranscriptionController::SpokenPassage>>
TranscriptionController::_spokenPassage(QString book, int chapter, int verse,
                                        std::optional<int> verseEnd, bool keepAsHeard) {
    // Keeps a freshly read chapter alive in this coroutine, so the pointer below does not depend
    // on the caches, which another read could change. The held chapter is used without any wait
    // after the pointer is taken.
    std::optional<bibles::ChapterVerses> read;
    const bibles::ChapterVerses* verses = nullptr;
    if (holdsChapter(book, chapter)) {
        verses = &heardChapter_->verses;
    } else {
        read = co_await _readChapter(book, chapter, keepAsHeard);
        if (!read)
            co_return std::nullopt;
        verses = &*read;
    }
    // Also nothing when the chapter was read but has no such verse, so the caller lists the
    // reference as unverified in both cases.
    const auto passage = speech_reading::passageIn(*verses, verse, verseEnd);
    if (!passage)
        co_return std::nullopt;
    co_return SpokenPassage{passage->first, passage->second};
}

// ---------------------------------------------------------------- service

QCoro::Task<> TranscriptionController::_sendForDetection() {
    // The provider is read through ref(), so mounted() has to be tested first.
    if (!mounted() || !ref().read(scriptureDetectionEnabledProvider))
        co_return;
    // A line that is a spoken request is handled here on the device, and the service is not asked
    // about its words.
    if (_tryCommandRegex())
        co_return;
    const int wordCount = currentWordCount();
    // How many of the last words count as new, kept between 3 and 10: with the mark at 40, a count
    // of 42 gives 3 and a count of 60 gives 10. A count that has fallen below the mark also gives
    // 3.
    const int newWords = std::clamp(wordCount - lastDetectWordCount_, kMinNewWords, kMaxNewWords);
    lastDetectWordCount_ = wordCount;
    // A flag and not a counter: however many passes arrive while two requests are out, they become
    // one rerun, which takes the words as they stand by then.
    if (detectInFlight_ >= kMaxDetectInFlight) {
        detectRerunQueued_ = true;
        co_return;
    }
    QStringList words = recentWords_;
    words.append(spaceSeparated(state().currentPartial));
    const QString context = buildDetectionContext(words, newWords);
    // The same context would bring the same question again, so it is dropped before it takes one
    // of the two places or counts as a call.
    if (context.isEmpty() || context == lastDetectContext_)
        co_return;
    lastDetectContext_ = context;
    // Every path from here on must reach the decrement below while the controller lives, or the
    // place stays taken. That is why failures are caught and rethrown at the end.
    ++detectInFlight_;
    {
        TranscriptionState next = state();
        next.detectCallCount += 1;
        next.lastDetectCallAt = now();
        setState(std::move(next));
    }
    const auto& times = state().transcriptLineTimes;
    // The time of the last final line, or the present when there is none; the metrics set it
    // beside the time of the request.
    const qint64 transcriptMs = times.empty() ? nowMs() : times.back().toMSecsSinceEpoch();
    const qint64 requestMs = nowMs();
    const auto gone = disposed_;
    // Copies of the shared pointers keep both buffers alive through the wait, so an answer can
    // still be recorded when the controller has gone.
    auto metrics = metricsBuffer_;
    auto save = saveBuffer_;
    // The answer is measured and kept for the session that asked; a stop's
    // last detection runs after its buffers closed, and a session started
    // meanwhile is not credited with it.
    const std::optional<QString> metricsSession = metrics->sessionId();
    const std::optional<QString> saveSession = save->sessionId();

    std::optional<Json> reply;
    std::exception_ptr failure;
    try {
        reply = co_await _postDetectGeminiWithRetry(context);
        if (reply && !*gone)
            _applyDetectionsFromResponse(*reply, wordCount);
    } catch (...) {
        // Failed requests do not arrive here, as the retry below turns them into an empty reply.
        // This keeps a failure in applying the answer until the bookkeeping is done.
        failure = std::current_exception();
    }
    // No reply counts as no matches, so a failed request is still recorded with its duration.
    const Json matches = reply ? matchesOfReply(*reply) : Json::array();
    if (metricsSession && metrics->sessionId() == metricsSession)
        metrics->record(requestMs, nowMs(), matches, context, transcriptMs);
    if (saveSession && save->sessionId() == saveSession)
        save->recordDetections(uploadReductions(matches));
    // Past this point the controller's members are used, so a controller that has gone leaves
    // here, still passing on a failure.
    if (*gone) {
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
    --detectInFlight_;
    // Comes after the decrement, so the rerun finds a free place and does not just queue itself
    // again.
    if (detectRerunQueued_) {
        detectRerunQueued_ = false;
        spawn(_sendForDetection());
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Asks the service at most twice, each time for up to 10 s, with 400 ms between. A request that
// fails twice is reported and gives an empty result, not an exception.
QCoro::Task<std::optional<Json>>
TranscriptionController::_postDetectGeminiWithRetry(QString context) {
    auto api = api_;
    const auto gone = disposed_;
    const auto timeout = std::chrono::milliseconds(kDetectTimeoutMs);
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr failure;
        try {
            // Built anew for each attempt, because the call takes the body by move.
            Json body{{"text", toStd(context)}};
            Json reply = co_await api->post(QStringLiteral("/api/v1/detect-gemini"),
                                            std::move(body), timeout);
            std::optional<Json> result = std::move(reply);
            co_return result;
        } catch (...) {
            // Kept for use after the handler: a co_await is not allowed inside a catch block, and
            // the retry has to wait.
            failure = std::current_exception();
        }
        // A controller that went meanwhile asks no more.
        if (*gone)
            co_return std::nullopt;
        // The report is made once, with the second failure; the first one just leaves a debug
        // line.
        if (attempt >= 2) {
            spawn(AppErrorHandler::report(report_codes::kDetServiceDetection, failure,
                                          QStringLiteral("/detect-gemini after 2 attempts")));
            co_return std::nullopt;
        }
        QString why;
        try {
            // Rethrown on the spot to get at its message, since an exception_ptr cannot be read
            // directly.
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            why = QString::fromUtf8(e.what());
        } catch (...) {
            why = QStringLiteral("unknown error");
        }
        debugPrint(QStringLiteral("Gemini detection attempt %1 failed (%2) — retrying")
                       .arg(attempt)
                       .arg(why));
        // The wait goes with the controller's timers, so a controller that
        // goes meanwhile ends it (a plain delay would stay suspended).
        const bool waited = co_await delayWhile(markTimers_.get(), kDetectRetryWaitMs);
        // False means the wait was cut short because its context went away, so no second request
        // is sent.
        if (!waited || *gone)
            co_return std::nullopt;
    }
}

void TranscriptionController::_applyDetectionsFromResponse(const Json& reply, int wordCount) {
    const std::vector<Json> records = recordsOfReply(reply);
    if (records.empty())
        return;
    // The words of the line the reply answers: the one coming, else the last.
    const auto& lines = state().transcriptLines;
    // A reference into the current state. The cues are worked out from it before _applyDetections
    // replaces that state.
    const QString& said = !state().currentPartial.isEmpty() || lines.isEmpty()
                              ? state().currentPartial
                              : lines.last();
    // The cues are taken for the first record's book, because that is the one record
    // _applyDetections may stage. The service's records may be staged and do not restate an entry.
    _applyDetections(records, wordCount, true, false,
                     referenceCues(whiteSpaceSeparated(said),
                                   stringOf(records.front(), "book").value_or(QString())));
}

void TranscriptionController::_applyDetections(const std::vector<Json>& records, int wordCount,
                                               bool mayStage, bool restates, ReferenceCues cues) {
    // The verse goes to preview before the list changes, and the list
    // changes once: marking the entry afterwards copied every record again
    // and told every listener twice.
    std::optional<QString> firedAt;
    // Empty unless the verse was really staged; the time it holds becomes the mark on the entry
    // and the key to clearing it.
    if (!records.empty() && mayStage)
        firedAt = _autoFire(records.front(), wordCount, cues);
    // Copied after auto-fire, so a change that staging makes to this state is not overwritten by
    // an older copy.
    TranscriptionState next = state();
    next.detections = applyDetections(next.detections, records, localTimestamp(nowMs()));
    // The merge keeps the higher confidence; a record this device listed
    // from words still coming gives way to the line's. One the service
    // found too keeps the service's.
    if (restates && !records.empty() && !next.detections.isEmpty() &&
        stringOf(next.detections.front(), "source") == QStringLiteral("local"))
        next.detections.front().edit()["confidence"] = confidenceOf(records.front());
    if (!firedAt) {
        setState(std::move(next));
        return;
    }
    // Looked up by reference and not taken from the front, as the merge decides where the entry
    // stands.
    const std::string key = referenceKey(records.front());
    for (DetectionRecord& entry : next.detections) {
        if (referenceKey(entry) == key) {
            entry.edit()["auto_fired_at"] = toStd(*firedAt);
            break;
        }
    }
    setState(std::move(next));
    const auto gone = disposed_;
    const QString stamp = *firedAt;
    // The timer hangs on markTimers_, so disposing the controller ends it. It carries the stamp,
    // so it can tell its own mark from that of a later firing.
    Timer::singleShot(kAutoFireMarkMs, markTimers_.get(), [this, gone, key, stamp] {
        if (!*gone)
            _clearAutoFireMark(key, stamp);
    });
}

// Takes out the first entry with the same reference, and does nothing when there is none.
void TranscriptionController::_removeDetection(const Json& reference) {
    const std::string key = referenceKey(reference);
    const auto& detections = state().detections;
    for (qsizetype i = 0; i < detections.size(); ++i) {
        if (referenceKey(detections[i]) != key)
            continue;
        TranscriptionState next = state();
        next.detections.removeAt(i);
        setState(std::move(next));
        // Must return here: setState has replaced the state that `detections` refers to, so the
        // loop cannot go on.
        return;
    }
}

// ---------------------------------------------------------------- auto-fire

std::optional<QString> TranscriptionController::_autoFire(const Json& record, int wordCount,
                                                          ReferenceCues cues) {
    // The refusals run from cheap to costly, and the reading is asked last, once the record is
    // known to be verified and to name a verse.
    if (state().detectionMode == AutoFireMode::manual)
        return std::nullopt;
    // A missing or non-boolean "verified" counts as not verified. The type is tested before the
    // value is read, as reading another type as a bool would throw.
    const auto verified = record.find("verified");
    if (verified == record.end() || !verified->is_boolean() || !verified->get<bool>())
        return std::nullopt;
    const std::optional<RecordReference> reference = referenceOf(record);
    if (!reference)
        return std::nullopt;
    const speech_reading::SermonReading::Detection detection{
        TargetVerse{reference->book, reference->chapter, reference->verseStart,
                    reference->verseEnd},
        stringOf(record, "text").value_or(QString()),
        stringOf(record, "version").value_or(QStringLiteral("KJV")), true, confidenceOf(record)};
    if (!reading_.autoFire(detection, wordCount, cues))
        return std::nullopt;
    return localTimestamp(nowMs());
}

void TranscriptionController::_clearAutoFireMark(std::string key, QString stamp) {
    const std::string wanted = toStd(stamp);
    const auto& detections = state().detections;
    for (qsizetype i = 0; i < detections.size(); ++i) {
        if (referenceKey(detections[i]) != key)
            continue;
        const auto mark = detections[i]->find("auto_fired_at");
        // If the same verse was fired again meanwhile, the entry carries a later stamp. This timer
        // then leaves it to the later one, so the mark shows for its full time.
        if (mark == detections[i]->end() || *mark != wanted)
            return;
        TranscriptionState next = state();
        next.detections[i].edit().erase("auto_fired_at");
        setState(std::move(next));
        return;
    }
}

// ---------------------------------------------------------------- commands

namespace {

// Empty as long as the merged list has no value. A translation request then matches no version and
// does nothing.
QList<bibles::BibleVersion> versionsListed(state::Ref& ref) {
    QList<bibles::BibleVersion> versions;
    if (const auto& merged = ref.read(bibles::mergedBibleVersionsProvider); merged.hasValue())
        for (const bibles::BibleVersion& version : merged.value())
            versions.append(version);
    return versions;
}

} // namespace

bool TranscriptionController::_tryCommandRegex() {
    const auto& lines = state().transcriptLines;
    // The words still coming asked already: no service detection for them.
    if (!state().currentPartial.isEmpty() &&
        interimCommandLine_ == LineId{transcriptGeneration_, lines.size()})
        return true;
    // A line of an earlier session is no command of this one.
    if (lines.size() <= sessionFirstLine_)
        return false;
    // The line still coming is numbered by the size of the list, and once kept it has that same
    // index: with 4 lines kept the coming one is 4, and afterwards size 5 minus 1 is 4 again. So a
    // request taken from interim words is recognised in its final line.
    const LineId newest{transcriptGeneration_, lines.size() - 1};
    if (interimCommandLine_ == newest)
        lastCommandLine_ = newest;
    // Detection may run several times on the same newest line. It still counts as a request, so
    // the service is not asked, but it is not carried out twice.
    if (lastCommandLine_ == newest)
        return true;
    const QString normalized = SermonCommandClassifier::normalize(lines.last());
    if (normalized.isEmpty())
        return false;
    // The line as said: its marks tell where its sentences end.
    const std::optional<SermonCommand> command =
        reading_.requestIn(lines.last(), versionsListed(ref()));
    if (!command)
        return false;
    // Noted before the request is carried out, so a line whose request is dropped in manual mode
    // or as a quick repeat is used up as well.
    lastCommandLine_ = newest;
    // The line is in the words heard: what it reads after the request.
    commandFrom_ = reading_.requestEndInLine(normalized);
    _dispatchCommand(*command, normalized);
    return true;
}

void TranscriptionController::_tryInterimCommand(const QString& partial) {
    const auto& lines = state().transcriptLines;
    // Equal sizes are let through, unlike in _tryCommandRegex: there the newest kept line is
    // judged, here the one coming, which may be the first of the session.
    if (lines.size() < sessionFirstLine_)
        return;
    const LineId coming{transcriptGeneration_, lines.size()};
    if (interimCommandLine_ == coming)
        return;
    const std::optional<speech_reading::SermonReading::RequestComing> request =
        reading_.requestComing(partial, versionsListed(ref()));
    if (!request)
        return;
    // One request per line still coming. The interim text keeps growing and repeats the same
    // words, which would otherwise ask again with every update.
    interimCommandLine_ = coming;
    // Turns a place in the interim text into a place among the session's words: with 120 words
    // kept and a request that ends after 4, reading aloud is followed from word 124.
    commandFrom_ = wordCount_ + request->end;
    _dispatchCommand(request->command, SermonCommandClassifier::normalize(partial));
}

void TranscriptionController::_dispatchCommand(const SermonCommand& command, const QString& line) {
    const AutoFireMode mode = state().detectionMode;
    if (mode == AutoFireMode::manual)
        return;
    const bool goLive = mode == AutoFireMode::auto_;
    // The key names the request together with its details, so "verse 5" and then "verse 6" both
    // run, while the same request said twice in quick succession runs once.
    const QString key = std::visit(
        Overloaded{
            [](const TranslationCommand& c) {
                return QStringLiteral("translation:") + c.abbreviation.toUpper();
            },
            [](const DefineCommand& c) { return QStringLiteral("define:") + c.word.toLower(); },
            [](const GotoVerseCommand& c) {
                // A single verse gives goto:5 and a range goto:5-7, so widening a verse to a range
                // is not taken for a repeat.
                QString key = QStringLiteral("goto:%1").arg(c.verse);
                if (c.verseEnd)
                    key += QStringLiteral("-%1").arg(*c.verseEnd);
                return key;
            },
            [](const PreviousVerseCommand&) { return QStringLiteral("previous"); },
            [](const NextVerseCommand&) { return QStringLiteral("next"); },
            [](const GotoChapterCommand& c) {
                // Verses left out count as 0, so chapter 4 with step 0 and no verse gives
                // chapter:4:0:0:0.
                return QStringLiteral("chapter:%1:%2:%3:%4")
                    .arg(c.chapter)
                    .arg(c.step)
                    .arg(c.verse.value_or(0))
                    .arg(c.verseEnd.value_or(0));
            },
        },
        command);
    const qint64 nowAt = nowMs();
    // A dropped repeat does not renew the time. Said at 0, 600 and 1100 ms, the second is dropped
    // and the third runs, being 1100 ms after the first.
    if (const auto last = commandLastRunMs_.find(key);
        last != commandLastRunMs_.end() && nowAt - last->second < kCommandDebounceMs)
        return;
    commandLastRunMs_[key] = nowAt;
    // Both sides are compared in upper case, so the spelling of the abbreviation in the versions
    // list does not matter.
    if (const auto* c = std::get_if<TranslationCommand>(&command)) {
        const QString abbreviation = c->abbreviation.toUpper();
        bool installed = false;
        for (const bibles::BibleVersion& version : versionsListed(ref()))
            installed = installed || version.abbreviation.toUpper() == abbreviation;
        if (!installed) {
            debugPrint(QStringLiteral("[command] translation \"%1\" not in "
                                      "versions list (no-op)")
                           .arg(c->abbreviation));
            return;
        }
        if (SpokenActions* actions = _actions())
            spawn(actions->swapVersionAndRestage(abbreviation, goLive));
        return;
    }
    if (const auto* c = std::get_if<DefineCommand>(&command)) {
        if (SpokenActions* actions = _actions())
            actions->define(c->word, goLive);
        return;
    }
    // A move: where it lands is the reading's.
    reading_.move(command, line, commandFrom_);
}

// ---------------------------------------------------------------- the reading's host

speech_reading::AutoSends TranscriptionController::ReadingHost::autoSends() const {
    // There is no default, so a compiler can warn about a mode added later; the return after the
    // switch covers a value outside the enum.
    switch (c_.state().detectionMode) {
    case AutoFireMode::manual:
        return speech_reading::AutoSends::nothing;
    case AutoFireMode::hybrid:
        return speech_reading::AutoSends::preview;
    case AutoFireMode::auto_:
        return speech_reading::AutoSends::live;
    }
    return speech_reading::AutoSends::nothing;
}

bool TranscriptionController::ReadingHost::acts() {
    // Asking may create the actions, which is why this is not const.
    return c_._actions() != nullptr;
}

int TranscriptionController::ReadingHost::wordsKept() const {
    return c_.wordCount_;
}

int TranscriptionController::ReadingHost::wordsHeard() const {
    return c_.currentWordCount();
}

const QStringList& TranscriptionController::ReadingHost::recentWords() const {
    return c_.recentWords_;
}

QString TranscriptionController::ReadingHost::wordsComing() const {
    return c_.state().currentPartial;
}

std::optional<TargetVerse> TranscriptionController::ReadingHost::shown(bool live) {
    SpokenActions* actions = c_._actions();
    // Nothing is shown as far as the reading knows while there are no actions to ask.
    return actions ? actions->target(live) : std::nullopt;
}

bool TranscriptionController::ReadingHost::songUp() {
    SpokenActions* actions = c_._actions();
    return actions && actions->songShown();
}

void TranscriptionController::ReadingHost::stage(const TargetVerse& verse, const QString& text,
                                                 const QString& version, bool live) {
    if (SpokenActions* actions = c_._actions())
        actions->stageDetection(
            StagedVerse{verse.book, verse.chapter, verse.verse, verse.verseEnd, text, version},
            live);
}

void TranscriptionController::ReadingHost::showVerse(const TargetVerse& verse, bool live) {
    if (SpokenActions* actions = c_._actions())
        actions->showVerse(verse, live);
}

void TranscriptionController::ReadingHost::stepShown(int step, bool live) {
    if (SpokenActions* actions = c_._actions())
        actions->moveAdjacent(step, live);
}

void TranscriptionController::ReadingHost::gotoVerseShown(int verse, std::optional<int> verseEnd,
                                                          bool live) {
    if (SpokenActions* actions = c_._actions())
        actions->gotoVerse(verse, verseEnd, live);
}

const std::map<int, QString>*
TranscriptionController::ReadingHost::chapterAtHand(const QString& book, int chapter) const {
    // The pointer is good until the next chapter read, as for _chapterAtHand itself.
    return c_._chapterAtHand(book, chapter);
}

bool TranscriptionController::ReadingHost::hasBible() const {
    return c_.localKjvVersionId_.has_value();
}

void TranscriptionController::ReadingHost::readTexts(QList<TargetVerse> verses,
                                                     std::function<bool()> wanted,
                                                     std::function<void(QStringList)> then) {
    // No captures: the coroutine outlives this call.
    spawn([](TranscriptionController* self, QList<TargetVerse> verses, std::function<bool()> wanted,
             std::function<void(QStringList)> then) -> QCoro::Task<> {
        // Hands `then` one text per verse in the order asked, with an empty one where the lookup
        // failed. Without a local Bible it gets an empty list. If nothing has to wait, `then` runs
        // before readTexts returns.
        const auto gone = self->disposed_;
        QStringList texts;
        if (self->localKjvVersionId_) {
            for (const TargetVerse& verse : verses) {
                // The last argument keeps these lookups from replacing the last chapter heard.
                const std::optional<SpokenPassage> passage = co_await self->_spokenPassage(
                    verse.book, verse.chapter, verse.verse, verse.verseEnd, false);
                // Tested after each lookup, the controller first. When the texts are no longer
                // wanted, the remaining verses are not read and `then` is not called.
                if (*gone || !wanted())
                    co_return;
                texts.append(passage ? passage->text : QString());
            }
        }
        then(texts);
    }(&c_, std::move(verses), std::move(wanted), std::move(then)));
}

// Holds an empty factory until one is provided. _actions() then gives null, and staging and spoken
// moves do nothing.
const state::StateProvider<SpokenActionsFactory> spokenActionsProvider("spokenActionsProvider",
                                                                       SpokenActionsFactory{});

} // namespace qv::transcription
