// Two consoles of one account may edit one note. Before words go over a note
// the service's copy is read: when another computer changed its words since
// this console read it, nothing is sent over them; what was written here
// becomes a note of its own, titled after the old one with "(this
// computer)", and the operator is told. Opening the original shows the other
// computer's words.

#include "base/async/spawn.h"
#include "features/notes/note_content.h"
#include "features/notes/notes_controller.h"
#include "features/notes/notes_repository.h"
#include "platform/delta/json_equal.h"

namespace qv::notes {

namespace {

// A note's content as an opened note holds it, so that two copies of the
// same words compare equal however they were completed.
std::optional<Json> comparableContent(const std::optional<Json>& ops) {
    try {
        return validatedDelta(ops);
    } catch (...) {
        return ops;
    }
}

} // namespace

std::optional<QDateTime> NotesController::_openReadAt() const {
    const std::optional<QString>& id = state().activeNoteId;
    // A note made here, or one whose copy still carries its creation's mark,
    // holds nothing of anybody else's yet.
    if (!id || _madeHere(*id) || markedOnService_.count(*id) || !state().activeNote)
        return std::nullopt;
    return state().activeNote->updatedAt;
}

QCoro::Task<std::optional<Note>> NotesController::_changedElsewhere(QString id,
                                                                    std::optional<QDateTime> readAt,
                                                                    std::optional<Json> readContent,
                                                                    Json mine) {
    if (!readAt)
        co_return std::nullopt;
    auto alive = alive_;
    Note current = co_await _repository()->get(_serviceId(id));
    if (!*alive || !_otherWords(id, current, readAt, readContent, mine))
        co_return std::nullopt;
    co_return current;
}

void NotesController::_showServiceCopyOrDrop(const QString& id, const std::optional<Note>& theirs) {
    if (!theirs) {
        _removeListItem(id);
        return;
    }
    Note shown = *theirs;
    shown.id = id;
    _patchListItem(shown);
}

bool NotesController::_otherWords(const QString& id, const Note& current,
                                  const std::optional<QDateTime>& readAt,
                                  const std::optional<Json>& readContent,
                                  const std::optional<Json>& mine) const {
    if (!readAt || current.updatedAt == *readAt)
        return false;
    // Changed since, but its words are the ones read here (another computer
    // renamed it) or ones this console sent (a save whose answer was lost).
    const std::optional<Json> theirs = comparableContent(current.content);
    if (readContent && delta::jsonEquals(theirs, comparableContent(readContent)))
        return false;
    if (mine && delta::jsonEquals(theirs, comparableContent(mine)))
        return false;
    if (const auto sent = unansweredSaves_.find(id); sent != unansweredSaves_.end()) {
        for (const Json& content : sent->second)
            if (delta::jsonEquals(theirs, comparableContent(content)))
                return false;
    }
    return true;
}

QString NotesController::_shownTitle(const QString& id) const {
    if (const auto* items = state().items()) {
        for (const NoteListItem& item : *items)
            if (item.id == id)
                return item.displayTitle();
    }
    if (state().activeNoteId == id && state().activeNote)
        return NoteListItem::fromNote(*state().activeNote).displayTitle();
    return QStringLiteral("Untitled");
}

void NotesController::_keepOpenWordsApart(const QString& id, std::optional<Note> theirs) {
    const std::optional<Unsent> mine = _activeUnsent();
    if (!mine || !mine->delta || isEmptyNoteDelta(mine->delta)) {
        // Nothing written here that the service lacks but, at most, a title.
        if (theirs) {
            _reloadOpenNote(id, *theirs);
            return;
        }
        // Deleted elsewhere, with nothing of this console's in it.
        unsent_.erase(id);
        _removeListItem(id);
        NotesState next = state();
        _closeOpenNote(next);
        setState(std::move(next));
        _journalSoon();
        return;
    }
    const QString title = titleDirty_ && pendingTitle_ ? *pendingTitle_ : _shownTitle(id);
    const QString copy = _madeHereCopy(title, !theirs);
    unsent_.erase(id);
    _showServiceCopyOrDrop(id, theirs);
    Note row = madeHere_.at(copy);
    row.content = mine->delta;
    _patchListItem(row);
    // The editor's words stay the ones to send; the new note's title with
    // them.
    pendingTitle_ = madeHere_.at(copy).title;
    titleDirty_ = true;
    userCleared_ = false;
    ++titleGeneration_;
    ++deltaGeneration_;
    NotesState next = state();
    next.activeNoteId = copy;
    next.activeNote = madeHere_.at(copy);
    next.baselineDelta = emptyNoteDelta();
    next.draftDelta.reset();
    next.lifecycle = NoteLifecycle::loaded;
    next.dirty = true;
    next.errorMessage.reset();
    next.onlyHere = true;
    next.continuesEditorOf = id;
    setState(std::move(next));
    _markUnsaved();
    _journalSoon();
    spawn(flushSave());
}

void NotesController::_keepUnsentWordsApart(const QString& id, std::optional<Note> theirs) {
    const auto it = unsent_.find(id);
    if (it == unsent_.end())
        return;
    const Unsent mine = it->second;
    unsent_.erase(it);
    unansweredSaves_.erase(id);
    _showServiceCopyOrDrop(id, theirs);
    if (!mine.delta || isEmptyNoteDelta(mine.delta)) {
        // A title alone replaces no words: it still goes, over theirs.
        if (theirs && mine.titleDirty)
            unsent_[id] = {std::nullopt, mine.title,        true,
                           false,        theirs->updatedAt, comparableContent(theirs->content)};
        _journalSoon();
        return;
    }
    const QString title = mine.titleDirty && mine.title ? *mine.title : _shownTitle(id);
    const QString copy = _madeHereCopy(title, !theirs);
    Note row = madeHere_.at(copy);
    row.content = mine.delta;
    _patchListItem(row);
    unsent_[copy] = {mine.delta, madeHere_.at(copy).title, true, false, std::nullopt, std::nullopt};
    _journalSoon();
}

void NotesController::_reloadOpenNote(const QString& id, const Note& theirs) {
    Note note = theirs;
    note.id = id;
    unansweredSaves_.erase(id);
    pendingDelta_.reset();
    userCleared_ = false;
    ++deltaGeneration_;
    _patchListItem(note);
    if (titleDirty_)
        _patchListItemTitle(id, pendingTitle_);
    NotesState next = state();
    try {
        next.baselineDelta = validatedDelta(note.content);
        next.lifecycle = NoteLifecycle::loaded;
        next.errorMessage.reset();
    } catch (...) {
        next.baselineDelta.reset();
        next.lifecycle = NoteLifecycle::hydrateFailed;
        next.errorMessage = QString::fromUtf8(kHydrateFailedMessage);
    }
    next.activeNote = std::move(note);
    next.draftDelta.reset();
    next.dirty = titleDirty_ && next.lifecycle == NoteLifecycle::loaded;
    next.reloads = state().reloads + 1;
    setState(std::move(next));
    // The title was due already.
    if (state().dirty)
        spawn(flushSave());
    _journalSoon();
}

} // namespace qv::notes
