// Edits that could not be saved are never dropped: opening or creating
// another note keeps them under their note, they are sent again after the next
// save or list load that reaches the service, reopening the note restores
// them, and quitting sends everything pending within the quit's grace. All of
// them, and the open note's unsaved edits, are kept in the notes journal on
// disk until the service has them, so a crash loses only the last moment.

#include "base/async/spawn.h"
#include "base/time/steady_clock.h"
#include "base/time/time_source.h"
#include "core/services/api/api_exception.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/error/report_codes.h"
#include "features/notes/note_content.h"
#include "features/notes/notes_controller.h"
#include "features/notes/notes_repository.h"
#include "platform/delta/json_equal.h"
#include "platform/lifecycle/app_lifecycle.h"

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <iterator>

namespace qv::notes {

std::optional<NotesController::Unsent> NotesController::_activeUnsent() const {
    if (!state().activeNoteId)
        return std::nullopt;
    const std::optional<Json>& baseline = state().baselineDelta;
    Unsent unsent;
    const bool deltaToSend =
        pendingDelta_ && !delta::jsonEquals(pendingDelta_, baseline) &&
        !(isEmptyNoteDelta(pendingDelta_) && !isEmptyNoteDelta(baseline) && !userCleared_);
    if (deltaToSend)
        unsent.delta = pendingDelta_;
    // A copy that still carries its creation's mark gets the content again.
    else if (markedOnService_.count(*state().activeNoteId) && baseline)
        unsent.delta = pendingDelta_ ? pendingDelta_ : baseline;
    unsent.title = pendingTitle_;
    unsent.titleDirty = titleDirty_;
    unsent.userCleared = userCleared_;
    unsent.readAt = _openReadAt();
    if (unsent.readAt)
        unsent.readContent = baseline;
    // A note made here is unsent as a whole, edited or not.
    if (!unsent.delta && !unsent.titleDirty && !_madeHere(*state().activeNoteId))
        return std::nullopt;
    return unsent;
}

void NotesController::_keepUnsentEdits() {
    if (auto unsent = _activeUnsent())
        unsent_[*state().activeNoteId] = std::move(*unsent);
}

void NotesController::_restoreUnsentEdits(const QString& id) {
    const auto it = unsent_.find(id);
    if (it == unsent_.end())
        return;
    // Another computer changed the note since these words were written over
    // it here: they become a note of their own, and it opens as it is now.
    if (it->second.delta && state().activeNote &&
        _otherWords(id, *state().activeNote, it->second.readAt, it->second.readContent,
                    it->second.delta)) {
        _keepUnsentWordsApart(id, state().activeNote);
        spawn(_sendUnsentOfOtherNotes());
        return;
    }
    Unsent unsent = std::move(it->second);
    unsent_.erase(it);
    pendingDelta_ = unsent.delta;
    pendingTitle_ = unsent.title;
    titleDirty_ = unsent.titleDirty;
    userCleared_ = unsent.userCleared;
    ++deltaGeneration_;
    ++titleGeneration_;
    // A note made here may come back with nothing typed into it yet.
    const bool edited = unsent.delta || titleDirty_;
    if (titleDirty_)
        _patchListItemTitle(id, pendingTitle_);
    NotesState next = state();
    next.dirty = edited;
    if (unsent.delta)
        next.draftDelta = unsent.delta;
    setState(std::move(next));
    if (!edited)
        return;
    _markUnsaved();
    scheduleSave();
}

void NotesController::_forgetUnsentIfSaved(const QString& id, const Json& candidate, bool changed,
                                           bool sendTitle, const std::optional<QString>& title) {
    const auto it = unsent_.find(id);
    if (it == unsent_.end())
        return;
    const Unsent& unsent = it->second;
    const bool deltaSaved =
        !unsent.delta || (changed && delta::jsonEquals(unsent.delta, candidate));
    const bool titleSaved = !unsent.titleDirty || (sendTitle && unsent.title == title);
    if (deltaSaved && titleSaved)
        unsent_.erase(it);
}

QCoro::Task<> NotesController::_sendUnsentOfOtherNotes() {
    if (sendingUnsent_)
        co_return;
    sendingUnsent_ = true;
    auto alive = alive_;
    auto repository = _repository();
    while (true) {
        // A note whose creation is on its way waits for its answer.
        auto it = std::find_if(unsent_.begin(), unsent_.end(), [&](const auto& entry) {
            return entry.first != state().activeNoteId && !creating_.count(entry.first) &&
                   !_deletedHere(entry.first);
        });
        if (it == unsent_.end())
            break;
        const QString id = it->first;
        const Unsent sent = it->second;
        const bool madeHere = _madeHere(id);
        std::optional<Note> note;
        // The service's copy when another computer changed its words meanwhile.
        std::optional<Note> theirs;
        std::exception_ptr failure;
        bool gone = false;
        ++savesInFlight_;
        try {
            if (madeHere) {
                note = co_await _createOnService(id, sent.delta.value_or(emptyNoteDelta()),
                                                 sent.title, sent.titleDirty);
            } else {
                const bool marked = markedOnService_.count(id) > 0;
                if (sent.delta && !marked)
                    theirs =
                        co_await _changedElsewhere(id, sent.readAt, sent.readContent, *sent.delta);
                const std::optional<Json> content =
                    marked ? sent.delta.value_or(emptyNoteDelta()) : sent.delta;
                if (!theirs && *alive) {
                    if (content)
                        unansweredSaves_[id].push_back(*content);
                    note = co_await repository->update(_serviceId(id), content, sent.title,
                                                       sent.titleDirty);
                }
            }
            // Named by the program's own id, whatever the service calls it.
            if (note && !gone)
                note->id = id;
        } catch (const ApiException& error) {
            failure = std::current_exception();
            gone = error.statusCode() == 404 && !madeHere;
        } catch (...) {
            failure = std::current_exception();
        }
        // A note deleted elsewhere meanwhile: what was typed into it becomes
        // a note of its own rather than being thrown away.
        if (gone && *alive && !_deletedHere(id)) {
            failure = nullptr;
            try {
                note = co_await _recreateGoneNote(sent);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // Gone meanwhile: nothing of it may be touched, not even the count.
        if (!*alive)
            co_return;
        --savesInFlight_;
        // Deleted meanwhile: no answer of this save brings it back. One that
        // did not go through waits for the delete's answer.
        if (deleted_.count(id) || (deleting_.count(id) && (failure || theirs || gone)))
            continue;
        if (theirs) {
            // Nothing goes over another computer's words: these become a
            // note of their own, sent in a later pass.
            _keepUnsentWordsApart(id, theirs);
            continue;
        }
        if (failure) {
            if (madeHere)
                spawn(AppErrorHandler::report(QString::fromLatin1(report_codes::kNotesCreate),
                                              failure, QStringLiteral("create note")));
            else
                spawn(AppErrorHandler::report(QString::fromLatin1(report_codes::kNotesSave),
                                              failure, QStringLiteral("save note ") + id));
            _retryLater(failure);
            break;
        }
        _sent();
        // Deleted by the operator while it was being created.
        if (madeHere && !note) {
            unsent_.erase(id);
            _journalSoon();
            continue;
        }
        if (gone) {
            if (note)
                _patchListItem(*note);
            else
                _removeListItem(id);
            unsent_.erase(id);
            _journalSoon();
            continue;
        }
        _patchListItem(*note);
        markedOnService_.erase(id);
        unansweredSaves_.erase(id);
        _forgetUnsentIfSaved(id, sent.delta.value_or(Json()), sent.delta.has_value(),
                             sent.titleDirty, sent.title);
        _journalSoon();
        if (unsent_.count(id) && state().activeNoteId != id)
            break; // edited again meanwhile: the next pass sends the newer edits
    }
    sendingUnsent_ = false;
}

QCoro::Task<std::optional<Note>> NotesController::_recreateGoneNote(Unsent sent) {
    // A rename alone has nothing of the operator's words to keep.
    if (!sent.delta || isEmptyNoteDelta(sent.delta))
        co_return std::nullopt;
    auto repository = _repository();
    Note note = co_await repository->create(*sent.delta);
    if (sent.titleDirty && sent.title)
        note = co_await repository->update(note.id, std::nullopt, sent.title, true);
    co_return note;
}

void NotesController::_removeListItem(const QString& id) {
    const auto* current = state().items();
    if (!current)
        return;
    std::vector<NoteListItem> items;
    std::copy_if(current->begin(), current->end(), std::back_inserter(items),
                 [&](const NoteListItem& item) { return item.id != id; });
    _setItems(std::move(items));
}

QCoro::Task<> NotesController::_flushEverything() {
    auto alive = alive_;
    quitting_ = true;
    // On disk first: the service may not answer within the quit's grace.
    _writeJournal();
    const bool openMadeHere =
        state().activeNoteId &&
        (_madeHere(*state().activeNoteId) || markedOnService_.count(*state().activeNoteId));
    if (state().lifecycle == NoteLifecycle::loaded &&
        (state().dirty || titleDirty_ || openMadeHere)) {
        co_await flushSave();
        if (!*alive)
            co_return;
    }
    co_await _sendUnsentOfOtherNotes();
    if (!*alive)
        co_return;
    co_await _sendWaitingDeletes();
    if (*alive)
        _writeJournal();
}

void NotesController::_watchQuit() {
    AppLifecycle& lifecycle = AppLifecycle::instance();
    QObject::connect(&lifecycle, &AppLifecycle::stateChanged, lifecycleOwner_.get(),
                     [this](AppLifecycleState state) {
                         if (state == AppLifecycleState::detached)
                             spawn(_flushEverything());
                     });
    lifecycle.addQuitWaiter(lifecycleOwner_.get(),
                            [this] { return saveInFlight() || (journal_ && journal_->busy()); });
}

void NotesController::_openJournal(std::shared_ptr<NotesJournal> journal, const QString& serviceUrl,
                                   const QString& userId) {
    journal_ = std::move(journal);
    journalKey_ = NotesJournal::accountKey(serviceUrl, userId);
    journalled_ = journal_->read(journalKey_);
    // Sent after the first list load that reaches the service.
    for (const UnsentNote& kept : journalled_) {
        // Deleted here without an answer: sent again, never shown.
        if (kept.deleted && !kept.madeHere) {
            deleted_.insert(kept.noteId);
            deletesToSend_.insert(kept.noteId);
            continue;
        }
        // Deleted here while its creation had no answer: a copy the service
        // got is looked for and deleted.
        if (kept.deleted) {
            lostCreates_[kept.noteId].deleted = true;
            sentCreates_[kept.noteId] = kept.sentCreates;
            continue;
        }
        Unsent& unsent = unsent_[kept.noteId];
        unsent = {kept.delta,       kept.title,   kept.titleDirty,
                  kept.userCleared, std::nullopt, std::nullopt};
        if (kept.readAtMs > 0)
            unsent.readAt = QDateTime::fromMSecsSinceEpoch(kept.readAtMs, Qt::UTC);
        if (kept.madeHere) {
            Note note;
            note.id = kept.noteId;
            note.title = kept.title;
            note.content = emptyNoteDelta();
            note.createdAt = QDateTime::fromMSecsSinceEpoch(
                kept.madeAtMs > 0 ? kept.madeAtMs : nowMs(), Qt::UTC);
            note.updatedAt = note.createdAt;
            madeHere_[kept.noteId] = note;
            // The last run may have sent its creation, even just before the
            // journal heard of it: the service is asked first. It may hold
            // what "+" made or what was kept.
            if (kept.madeAtMs > 0) {
                std::vector<Json> sent = kept.sentCreates;
                sent.push_back(emptyNoteDelta());
                if (kept.delta)
                    sent.push_back(*kept.delta);
                sentCreates_[kept.noteId] = std::move(sent);
                lostCreates_[kept.noteId];
            }
        }
    }
    journalListenKey_ = journal_->addWrittenListener(
        [this, alive = alive_](const QString& accountKey, JournalTrouble trouble) {
            if (*alive && accountKey == journalKey_)
                _journalWritten(trouble);
        });
}

void NotesController::_journalSoon() {
    if (journal_ && !journalTimer_->isActive())
        journalTimer_->start(kJournalMs);
}

void NotesController::_writeJournal() {
    if (!journal_)
        return;
    journalTimer_->stop();
    std::vector<UnsentNote> notes;
    const std::optional<Unsent> active = _activeUnsent();
    const std::optional<QString> activeId = state().activeNoteId;
    // Under the service's id once it has one, so the next start sends them
    // there.
    // The words of a note being deleted are not kept: its delete is.
    for (const auto& [id, unsent] : unsent_) {
        if ((active && id == activeId) || _deletedHere(id))
            continue;
        notes.push_back(_journalEntry(id, unsent));
    }
    if (active && !_deletedHere(*activeId))
        notes.push_back(_journalEntry(*activeId, *active));
    std::set<QString> toDelete = deleting_;
    toDelete.insert(deletesToSend_.begin(), deletesToSend_.end());
    for (const QString& id : toDelete) {
        UnsentNote deleted;
        deleted.noteId = _serviceId(id);
        deleted.deleted = true;
        notes.push_back(std::move(deleted));
    }
    for (const auto& [id, lost] : lostCreates_) {
        if (!lost.deleted)
            continue;
        UnsentNote deleted;
        deleted.noteId = id;
        deleted.madeHere = true;
        if (const auto sent = sentCreates_.find(id); sent != sentCreates_.end())
            deleted.sentCreates = sent->second;
        deleted.deleted = true;
        notes.push_back(std::move(deleted));
    }
    // After a failed write the same snapshot is written again.
    if (notes == journalled_ && !journalFailed_)
        return;
    journalled_ = notes;
    journal_->write(journalKey_, notes);
}

UnsentNote NotesController::_journalEntry(const QString& id, const Unsent& unsent) const {
    UnsentNote entry{_serviceId(id),    unsent.delta,       unsent.title,
                     unsent.titleDirty, unsent.userCleared, _madeHere(id)};
    if (unsent.readAt)
        entry.readAtMs = unsent.readAt->toMSecsSinceEpoch();
    if (entry.madeHere) {
        entry.madeAtMs = madeHere_.at(id).createdAt.toMSecsSinceEpoch();
        if (const auto sent = sentCreates_.find(id); sent != sentCreates_.end())
            entry.sentCreates = sent->second;
    }
    return entry;
}

void NotesController::_journalWritten(JournalTrouble trouble) {
    journalFailed_ = trouble != JournalTrouble::none;
    std::optional<QString> message;
    if (journalFailed_) {
        // Written again until it works (space freed, the folder writable).
        journalRetryTimer_->start(kJournalRetryMs);
        // Nothing to keep, nothing lost: a kept file that could not be
        // removed is only tried again.
        if (!journalled_.empty())
            message = QString::fromUtf8(trouble == JournalTrouble::diskFull ? kDiskFullMessage
                                                                            : kNotWritableMessage);
    } else {
        journalRetryTimer_->stop();
    }
    if (state().notKeptMessage == message)
        return;
    NotesState next = state();
    next.notKeptMessage = message;
    setState(std::move(next));
}

bool NotesController::_somethingWaits() const {
    if (!unsent_.empty() || !madeHere_.empty() || !lostCreates_.empty() ||
        !markedOnService_.empty() || !deletesToSend_.empty())
        return true;
    return state().activeNoteId && state().errorMessage && (state().dirty || titleDirty_);
}

void NotesController::_retryLater(std::exception_ptr failure) {
    retryOnAnswer_ = _unanswered(failure);
    // One pending retry; the pauses grow with each round that failed.
    if (retryTimer_->isActive())
        return;
    const int step = std::min<int>(retryStep_, std::size(kRetryDelaysMs));
    const qint64 pause =
        step < int(std::size(kRetryDelaysMs)) ? kRetryDelaysMs[step] : kRetryLateMs;
    // The pauses run from the start of a try: one that hung until its
    // time-out leaves that much less to wait.
    const qint64 spent = lastTryMs_ > 0 ? std::max<qint64>(0, nowMs() - lastTryMs_) : 0;
    retryTimer_->start(int(std::max<qint64>(kRetryDelaysMs[0], pause - spent)));
    retryStep_ = step + 1;
}

void NotesController::_sent() {
    retryStep_ = 0;
    retryOnAnswer_ = false;
    if (!_somethingWaits())
        retryTimer_->stop();
}

void NotesController::_serviceAnswered() {
    // Only after a failure that got no answer at all, and once for it: a
    // refusal or a failing part of the service would only repeat.
    if (!retryOnAnswer_ || !retryTimer_->isActive() || retryKicked_)
        return;
    retryOnAnswer_ = false;
    // Never sooner than the shortest pause after the last try.
    const qint64 wait = lastTryMs_ + kRetryDelaysMs[0] - nowMs();
    if (wait > 0) {
        retryTimer_->start(int(wait));
        return;
    }
    retryKicked_ = true;
    QTimer::singleShot(0, lifecycleOwner_.get(), [this] {
        retryKicked_ = false;
        if (retryTimer_->isActive())
            _retryNow();
    });
}

void NotesController::_retryNow() {
    retryTimer_->stop();
    lastTryMs_ = nowMs();
    if (!_somethingWaits())
        return;
    // A list that failed comes back too; its answer sends what waits, as
    // does the search for what lost creations made.
    if (state().list.hasError())
        spawn(loadList());
    else if (_lostCreatesToSettle())
        spawn(_lookForLostCreates());
    else
        _sendWaiting();
}

void NotesController::_lookSoon(int ms) {
    // A try already due comes first.
    if (!retryTimer_->isActive())
        retryTimer_->start(ms);
}

void NotesController::_sendWaiting() {
    const std::optional<QString> active = state().activeNoteId;
    if (active && state().lifecycle == NoteLifecycle::loaded &&
        (_madeHere(*active) || markedOnService_.count(*active) ||
         (state().errorMessage && (state().dirty || titleDirty_))))
        spawn(flushSave());
    spawn(_sendUnsentOfOtherNotes());
    spawn(_sendWaitingDeletes());
}

QCoro::Task<> NotesController::_sendWaitingDeletes() {
    if (sendingDeletes_ || deletesToSend_.empty())
        co_return;
    sendingDeletes_ = true;
    auto alive = alive_;
    auto repository = _repository();
    while (!deletesToSend_.empty()) {
        const QString id = *deletesToSend_.begin();
        std::exception_ptr failure;
        try {
            co_await repository->remove(_serviceId(id));
        } catch (const ApiException& error) {
            // Gone: the try that got no answer went through.
            if (error.statusCode() != 404)
                failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!*alive)
            co_return;
        if (failure && !_answeredByService(failure)) {
            _retryLater(failure);
            break;
        }
        deletesToSend_.erase(id);
        _journalSoon();
        if (failure) {
            // Refused: said, and the note shows again with the next list.
            deleted_.erase(id);
            spawn(AppErrorHandler::report(QString::fromLatin1(report_codes::kNotesDelete), failure,
                                          QStringLiteral("delete note ") + id));
            continue;
        }
        _sent();
    }
    sendingDeletes_ = false;
}

} // namespace qv::notes
