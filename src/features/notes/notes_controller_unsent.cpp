// Edits that could not be saved are never dropped: opening or creating
// another note keeps them under their note, they are sent again after the next
// save or list load that reaches the service, reopening the note restores
// them, and quitting sends everything pending within the quit's grace.

#include "base/async/spawn.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/error/report_codes.h"
#include "features/notes/note_content.h"
#include "features/notes/notes_controller.h"
#include "features/notes/notes_repository.h"
#include "platform/delta/json_equal.h"
#include "platform/lifecycle/app_lifecycle.h"

#include <QObject>

namespace qv::notes {

void NotesController::_keepUnsentEdits() {
    const std::optional<QString> id = state().activeNoteId;
    if (!id)
        return;
    const std::optional<Json>& baseline = state().baselineDelta;
    Unsent unsent;
    const bool deltaToSend =
        pendingDelta_ && !delta::jsonEquals(pendingDelta_, baseline) &&
        !(isEmptyNoteDelta(pendingDelta_) && !isEmptyNoteDelta(baseline) && !userCleared_);
    if (deltaToSend)
        unsent.delta = pendingDelta_;
    unsent.title = pendingTitle_;
    unsent.titleDirty = titleDirty_;
    unsent.userCleared = userCleared_;
    if (unsent.delta || unsent.titleDirty)
        unsent_[*id] = std::move(unsent);
}

void NotesController::_restoreUnsentEdits(const QString& id) {
    const auto it = unsent_.find(id);
    if (it == unsent_.end())
        return;
    Unsent unsent = std::move(it->second);
    unsent_.erase(it);
    pendingDelta_ = unsent.delta;
    pendingTitle_ = unsent.title;
    titleDirty_ = unsent.titleDirty;
    userCleared_ = unsent.userCleared;
    ++deltaGeneration_;
    ++titleGeneration_;
    if (titleDirty_)
        _patchListItemTitle(id, pendingTitle_);
    NotesState next = state();
    next.dirty = true;
    if (unsent.delta)
        next.draftDelta = unsent.delta;
    setState(std::move(next));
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
        auto it = std::find_if(unsent_.begin(), unsent_.end(), [&](const auto& entry) {
            return entry.first != state().activeNoteId;
        });
        if (it == unsent_.end())
            break;
        const QString id = it->first;
        const Unsent sent = it->second;
        std::optional<Note> note;
        std::exception_ptr failure;
        ++savesInFlight_;
        try {
            note = co_await repository->update(id, sent.delta, sent.title, sent.titleDirty);
        } catch (...) {
            failure = std::current_exception();
        }
        --savesInFlight_;
        if (!*alive)
            co_return;
        if (failure) {
            spawn(AppErrorHandler::report(QString::fromLatin1(report_codes::kNotesSave), failure,
                                          QStringLiteral("save note ") + id));
            break;
        }
        _patchListItem(*note);
        _forgetUnsentIfSaved(id, sent.delta.value_or(Json()), sent.delta.has_value(),
                             sent.titleDirty, sent.title);
        if (unsent_.count(id) && state().activeNoteId != id)
            break; // edited again meanwhile: the next pass sends the newer edits
    }
    sendingUnsent_ = false;
}

QCoro::Task<> NotesController::_flushEverything() {
    auto alive = alive_;
    quitting_ = true;
    if (state().lifecycle == NoteLifecycle::loaded && (state().dirty || titleDirty_)) {
        co_await flushSave();
        if (!*alive)
            co_return;
    }
    co_await _sendUnsentOfOtherNotes();
}

void NotesController::_watchQuit() {
    AppLifecycle& lifecycle = AppLifecycle::instance();
    QObject::connect(&lifecycle, &AppLifecycle::stateChanged, lifecycleOwner_.get(),
                     [this](AppLifecycleState state) {
                         if (state == AppLifecycleState::detached)
                             spawn(_flushEverything());
                     });
    lifecycle.addQuitWaiter(lifecycleOwner_.get(), [this] { return saveInFlight(); });
}

} // namespace qv::notes
