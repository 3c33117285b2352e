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
    setState(std::move(next));
    _journalSoon();
    // Its first save creates it on the service.
    spawn(flushSave());
    co_return;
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
            serviceId = _matchLostCreate(id, items);
        }
        if (!serviceId) {
            // Kept before it goes: the next start must know that the service
            // may hold it.
            sentCreates_[id].push_back(content);
            _writeJournal();
            sent = true;
            note = co_await repository->create(content);
            serviceId = note->id;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return std::nullopt;
    creating_.erase(id);
    if (failure) {
        // Without an answer the creation may still arrive there.
        if (sent && !_answeredByService(failure))
            lostCreates_.insert(id);
        _journalSoon();
        std::rethrow_exception(failure);
    }
    const bool found = !note;
    // It exists on the service from here on, whatever follows.
    _adopt(id, *serviceId);
    if (deletedWhileCreating_.erase(id)) {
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
    if (found)
        // What was written since that creation goes as an update.
        note = co_await repository->update(*serviceId, content, title, sendTitle);
    else if (sendTitle)
        note = co_await repository->update(*serviceId, std::nullopt, title, true);
    note->id = id;
    co_return note;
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

std::optional<QString>
NotesController::_matchLostCreate(const QString& id, const std::vector<NoteListItem>& items) const {
    const auto made = madeHere_.find(id);
    const auto sent = sentCreates_.find(id);
    if (made == madeHere_.end() || sent == sentCreates_.end())
        return std::nullopt;
    std::set<QString> previews;
    for (const Json& content : sent->second)
        previews.insert(sameSpacing(previewFromDelta(content).value_or(QString())));
    std::set<QString> taken;
    for (const auto& [own, service] : serviceIds_)
        taken.insert(service);
    const qint64 madeAtMs = made->second.createdAt.toMSecsSinceEpoch() - kClockSlackMs;
    const NoteListItem* best = nullptr;
    for (const NoteListItem& item : items) {
        // A creation sends no title, and the note is no other note's.
        if (taken.count(item.id) || (item.title && !item.title->trimmed().isEmpty()))
            continue;
        if (item.createdAt.toMSecsSinceEpoch() < madeAtMs)
            continue;
        if (!previews.count(sameSpacing(item.preview.value_or(QString()))))
            continue;
        if (!best || item.createdAt < best->createdAt)
            best = &item;
    }
    if (!best)
        return std::nullopt;
    return best->id;
}

void NotesController::_adopt(const QString& id, const QString& serviceId) {
    madeHere_.erase(id);
    lostCreates_.erase(id);
    sentCreates_.erase(id);
    serviceIds_[id] = serviceId;
    // A row the list got for it under the service's id: it is this note's.
    _removeListItem(serviceId);
    // Left with nothing to send, a note made here needs no more from it.
    const auto unsent = unsent_.find(id);
    if (unsent != unsent_.end() && !unsent->second.delta && !unsent->second.titleDirty)
        unsent_.erase(unsent);
    _journalSoon();
}

void NotesController::_adoptLostCreatesFrom(const std::vector<NoteListItem>& items) {
    const std::set<QString> lost = lostCreates_;
    for (const QString& id : lost) {
        if (creating_.count(id))
            continue;
        const std::optional<QString> serviceId = _matchLostCreate(id, items);
        if (!serviceId)
            continue;
        _adopt(id, *serviceId);
        if (state().activeNoteId == id && state().onlyHere) {
            NotesState next = state();
            next.onlyHere = false;
            setState(std::move(next));
        }
    }
}

} // namespace qv::notes
