// Notes made on this computer. "+" never waits for the service: the note is
// made here, opened at once and sent as its first save, so a service that is
// away or hanging neither keeps the operator from writing nor loses the note.
// The program goes on naming such a note by its own id for the rest of the
// session; the service's id is used for every request once it is known.

#include "base/async/spawn.h"
#include "base/time/time_source.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/error/report_codes.h"
#include "features/notes/note_content.h"
#include "features/notes/notes_controller.h"
#include "features/notes/notes_repository.h"

#include <QUuid>
#include <algorithm>
#include <iterator>

namespace qv::notes {

namespace {

// Never an id of the service's: those are its own, these carry this prefix.
constexpr const char* kMadeHerePrefix = "here-";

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
    creating_.insert(id);
    std::optional<Note> note;
    std::exception_ptr failure;
    try {
        note = co_await repository->create(std::move(content));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return std::nullopt;
    creating_.erase(id);
    if (failure)
        std::rethrow_exception(failure);
    const QString serviceId = note->id;
    // It exists on the service from here on, whatever follows.
    madeHere_.erase(id);
    serviceIds_[id] = serviceId;
    _journalSoon();
    if (deletedWhileCreating_.erase(id)) {
        spawn([](std::shared_ptr<NotesRepository> repository, QString serviceId) -> QCoro::Task<> {
            try {
                co_await repository->remove(serviceId);
            } catch (...) {
                spawn(AppErrorHandler::report(QString::fromLatin1(report_codes::kNotesDelete),
                                              std::current_exception(),
                                              QStringLiteral("delete note ") + serviceId));
            }
        }(repository, serviceId));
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
    if (sendTitle)
        note = co_await repository->update(serviceId, std::nullopt, title, true);
    note->id = id;
    co_return note;
}

} // namespace qv::notes
