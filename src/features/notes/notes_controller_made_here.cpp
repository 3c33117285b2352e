// Notes made on this computer. "+" never waits for the service: the note is
// made here, opened at once and sent as its first save, so a service that is
// away or hanging neither keeps the operator from writing nor loses the note.
// The program goes on naming such a note by its own id for the rest of the
// session; the service's id is used for every request once it is known.

#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/time/time_source.h"
#include "core/services/api/api_exception.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/error/report_codes.h"
#include "features/notes/note_content.h"
#include "features/notes/notes_controller.h"
#include "features/notes/notes_repository.h"

#include <QUuid>
#include <algorithm>
#include <iterator>
#include <set>

namespace qv::notes {

namespace {

// Never an id of the service's: those are its own, these carry this prefix.
constexpr const char* kMadeHerePrefix = "here-";

// A preview as the service or this program may space it.
QString sameSpacing(const QString& text) {
    return text.simplified();
}

} // namespace

QString NotesController::_serviceId(const QString& id) const {
    const auto it = serviceIds_.find(id);
    return it == serviceIds_.end() ? id : it->second;
}

QString NotesController::_ownId(const QString& serviceId) const {
    for (const auto& [own, service] : serviceIds_) {
        if (service == serviceId)
            return own;
    }
    return serviceId;
}

std::vector<NoteListItem>
NotesController::_withNotesMadeHere(std::vector<NoteListItem> items) const {
    for (NoteListItem& item : items)
        item.id = _ownId(item.id);
    std::vector<NoteListItem> result;
    const std::vector<NoteListItem>* current = state().items();
    for (const auto& [id, note] : madeHere_) {
        // As the list showed it (its title and preview), else as it was made.
        NoteListItem shown = NoteListItem::fromNote(note);
        if (current) {
            for (const NoteListItem& item : *current)
                if (item.id == id)
                    shown = item;
        }
        result.push_back(std::move(shown));
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const auto& a, const auto& b) { return a.updatedAt > b.updatedAt; });
    result.insert(result.end(), std::make_move_iterator(items.begin()),
                  std::make_move_iterator(items.end()));
    return result;
}

QCoro::Task<> NotesController::createNote() {
    // The open note's unsent edits stay with it and go out after this note
    // reached the service: nothing here waits for an answer.
    _keepUnsentEdits();
    _resetEditBuffers();
    Note note;
    note.id =
        QString::fromLatin1(kMadeHerePrefix) + QUuid::createUuid().toString(QUuid::WithoutBraces);
    note.content = emptyNoteDelta();
    note.createdAt = QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC);
    note.updatedAt = note.createdAt;
    madeHere_[note.id] = note;
    std::vector<NoteListItem> items =
        state().items() ? *state().items() : std::vector<NoteListItem>{};
    items.insert(items.begin(), NoteListItem::fromNote(note));
    NotesState next = state();
    next.list = state::AsyncValue<std::vector<NoteListItem>>::data(std::move(items));
    next.activeNoteId = note.id;
    next.activeNote = note;
    next.baselineDelta = emptyNoteDelta();
    next.draftDelta.reset();
    next.lifecycle = NoteLifecycle::loaded;
    next.dirty = false;
    next.errorMessage.reset();
    next.onlyHere = true;
    next.continuesEditorOf.reset();
    setState(std::move(next));
    _journalSoon();
    // Its first save creates it on the service.
    spawn(flushSave());
    co_return;
}

QString NotesController::_madeHereCopy(const QString& title, bool gone) {
    Note note;
    note.id =
        QString::fromLatin1(kMadeHerePrefix) + QUuid::createUuid().toString(QUuid::WithoutBraces);
    note.title = gone ? title : title + QStringLiteral(" (this computer)");
    note.content = emptyNoteDelta();
    note.createdAt = QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC);
    note.updatedAt = note.createdAt;
    madeHere_[note.id] = note;
    NotesState next = state();
    next.keptApart = NotesState::KeptApart{++keptApartSerial_, title, *note.title, gone};
    setState(std::move(next));
    return note.id;
}

void NotesController::_openMadeHere(const QString& id) {
    NotesState next = state();
    next.activeNote = madeHere_.at(id);
    next.baselineDelta = emptyNoteDelta();
    next.lifecycle = NoteLifecycle::loaded;
    next.dirty = false;
    next.onlyHere = true;
    setState(std::move(next));
    _restoreUnsentEdits(id);
    // Opening it is one more chance to reach the service.
    spawn(flushSave());
}

QCoro::Task<std::optional<Note>> NotesController::_createOnService(QString id, Json content,
                                                                   std::optional<QString> title,
                                                                   bool sendTitle) {
    auto alive = alive_;
    auto repository = _repository();
    // One at a time per note, the search for a lost one included.
    creating_.insert(id);
    std::optional<QString> serviceId;
    std::optional<Note> note;
    std::exception_ptr failure;
    bool sent = false;
    try {
        if (lostCreates_.count(id)) {
            const std::vector<NoteListItem> items = co_await repository->list(std::nullopt);
            if (!*alive)
                co_return std::nullopt;
            co_await _settleLostCreates(items, id);
            if (!*alive)
                co_return std::nullopt;
            if (!_madeHere(id) && !deletedWhileCreating_.count(id))
                serviceId = _serviceId(id);
        }
        // Deleted while it was looked for: nothing more goes.
        if (!serviceId && !deletedWhileCreating_.count(id)) {
            // Kept before it goes: the next start must know that the service
            // may hold it.
            sentCreates_[id].push_back(content);
            _writeJournal();
            sent = true;
            note = co_await repository->create(markedForCreation(content, id));
            serviceId = note->id;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return std::nullopt;
    creating_.erase(id);
    const bool deleted = deletedWhileCreating_.erase(id) > 0;
    // Without an answer the creation may still arrive there.
    if (failure && sent && !_answeredByService(failure))
        lostCreates_[id];
    if (deleted) {
        // What arrives of it later goes too.
        if (const auto lost = lostCreates_.find(id); lost != lostCreates_.end()) {
            lost->second.deleted = true;
            _lookSoon(kRetryDelaysMs[0]);
        } else if (!serviceId) {
            sentCreates_.erase(id);
        }
    }
    _journalSoon();
    if (failure)
        std::rethrow_exception(failure);
    if (!serviceId)
        co_return std::nullopt;
    // It exists on the service from here on, whatever follows, with its mark.
    if (note)
        _adopt(id, *serviceId);
    markedOnService_.insert(id);
    if (deleted) {
        markedOnService_.erase(id);
        spawn([](std::shared_ptr<NotesRepository> repository, QString serviceId) -> QCoro::Task<> {
            try {
                co_await repository->remove(serviceId);
            } catch (...) {
                spawn(AppErrorHandler::report(QString::fromLatin1(report_codes::kNotesDelete),
                                              std::current_exception(),
                                              QStringLiteral("delete note ") + serviceId));
            }
        }(repository, *serviceId));
        co_return std::nullopt;
    }
    // Opened again while it was sent from the notes left unsent: its save
    // was put off for the creation and is due now.
    if (state().activeNoteId == id && state().lifecycle == NoteLifecycle::loaded &&
        state().onlyHere) {
        NotesState next = state();
        next.onlyHere = false;
        setState(std::move(next));
        if (state().dirty || titleDirty_)
            scheduleSave();
    }
    // The words, and the title, go without the mark.
    Note saved = co_await repository->update(*serviceId, content, title, sendTitle);
    if (*alive)
        markedOnService_.erase(id);
    saved.id = id;
    co_return saved;
}

bool NotesController::_answeredByService(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        return error.statusCode() > 0 && error.statusCode() < 500;
    } catch (...) {
        return false;
    }
}

bool NotesController::_unanswered(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TimeoutError&) {
        return true;
    } catch (const NetworkError&) {
        return true;
    } catch (...) {
        return false;
    }
}

bool NotesController::_lostCreatesToSettle() const {
    return std::any_of(lostCreates_.begin(), lostCreates_.end(),
                       [&](const auto& entry) { return !creating_.count(entry.first); });
}

QCoro::Task<> NotesController::_lookForLostCreates() {
    if (lookingForLost_)
        co_return;
    lookingForLost_ = true;
    auto alive = alive_;
    auto repository = _repository();
    std::set<QString> ours;
    std::exception_ptr failure;
    try {
        const std::vector<NoteListItem> items = co_await repository->list(std::nullopt);
        if (!*alive)
            co_return;
        ours = co_await _settleLostCreates(items, std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    lookingForLost_ = false;
    if (failure) {
        _retryLater(failure);
        co_return;
    }
    for (const QString& copy : ours)
        _removeListItem(copy);
    _sent();
    if (!lostCreates_.empty())
        _lookSoon(kRetryLateMs);
    _sendWaiting();
}

QCoro::Task<std::set<QString>> NotesController::_settleLostCreates(std::vector<NoteListItem> items,
                                                                   std::optional<QString> only) {
    auto alive = alive_;
    auto repository = _repository();
    std::set<QString> looked;
    for (const auto& [id, lost] : lostCreates_) {
        if (only ? id == *only : !creating_.count(id))
            looked.insert(id);
    }
    // A copy holds what one of the creations sent, under no title (a
    // creation sends none), and is no other note's: only such notes are
    // fetched to read their mark.
    std::set<QString> previews;
    for (const auto& [id, contents] : sentCreates_) {
        if (!lostCreates_.count(id))
            continue;
        for (const Json& content : contents)
            previews.insert(sameSpacing(previewFromDelta(content).value_or(QString())));
    }
    std::set<QString> taken;
    for (const auto& [own, service] : serviceIds_)
        taken.insert(service);
    // The copies found, by the own id they are marked with, oldest first.
    std::map<QString, std::vector<NoteListItem>> copies;
    std::set<QString> ours;
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.createdAt < b.createdAt; });
    for (const NoteListItem& item : items) {
        if (taken.count(item.id) || (item.title && !item.title->trimmed().isEmpty()) ||
            !previews.count(sameSpacing(item.preview.value_or(QString()))))
            continue;
        std::optional<QString> mark;
        const auto known = fetched_.find(item.id);
        if (known != fetched_.end() && known->second.updatedAt == item.updatedAt) {
            mark = known->second.mark;
        } else {
            std::optional<Note> note;
            try {
                note = co_await repository->get(item.id);
            } catch (const ApiException& error) {
                // Deleted meanwhile: nobody's copy.
                if (error.statusCode() != 404)
                    throw;
            }
            if (!*alive)
                co_return ours;
            if (!note)
                continue;
            mark = creationMarkOf(note->content);
            fetched_[item.id] = {item.updatedAt, mark};
        }
        if (!mark || !lostCreates_.count(*mark))
            continue;
        // A copy of a note made here is never a row of its own.
        ours.insert(item.id);
        if (looked.count(*mark))
            copies[*mark].push_back(item);
    }
    const qint64 now = nowMs();
    for (const QString& id : looked) {
        const auto lost = lostCreates_.find(id);
        if (lost == lostCreates_.end())
            continue;
        std::vector<NoteListItem>& found = copies[id];
        if (found.empty()) {
            if (!lost->second.unseenSinceMs)
                lost->second.unseenSinceMs = now;
            // A note made here is created again; the others are watched a
            // while, then given up.
            if (!_madeHere(id) && now - *lost->second.unseenSinceMs >= kLostCreateWatchMs) {
                lostCreates_.erase(lost);
                sentCreates_.erase(id);
            }
            continue;
        }
        lost->second.unseenSinceMs.reset();
        const bool deleted = lost->second.deleted || deletedWhileCreating_.count(id);
        if (!deleted && _madeHere(id)) {
            _adopt(id, found.front().id);
            markedOnService_.insert(id);
            ours.erase(found.front().id);
            found.erase(found.begin());
            if (state().activeNoteId == id && state().onlyHere) {
                NotesState next = state();
                next.onlyHere = false;
                setState(std::move(next));
            }
        }
        for (const NoteListItem& copy : found) {
            std::exception_ptr failure;
            try {
                co_await repository->remove(copy.id);
            } catch (const ApiException& error) {
                if (error.statusCode() != 404)
                    failure = std::current_exception();
            } catch (...) {
                failure = std::current_exception();
            }
            if (!*alive)
                co_return ours;
            // Still hidden, and deleted at the next look.
            if (failure) {
                spawn(AppErrorHandler::report(QString::fromLatin1(report_codes::kNotesDelete),
                                              failure, QStringLiteral("delete note ") + copy.id));
                continue;
            }
            fetched_.erase(copy.id);
        }
    }
    _journalSoon();
    co_return ours;
}

void NotesController::_adopt(const QString& id, const QString& serviceId) {
    madeHere_.erase(id);
    serviceIds_[id] = serviceId;
    // A row the list got for it under the service's id: it is this note's.
    _removeListItem(serviceId);
    _journalSoon();
}

} // namespace qv::notes
