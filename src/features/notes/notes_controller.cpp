#include "features/notes/notes_controller.h"

#include "base/async/spawn.h"
#include "base/time/steady_clock.h"
#include "base/time/time_source.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/api/api_exception.h"
#include "core/services/auth/sign_out_flushes.h"
#include "core/services/auth/signed_in_session.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/error/report_codes.h"
#include "features/notes/note_content.h"
#include "features/notes/note_display_providers.h"
#include "features/notes/notes_repository.h"
#include "platform/delta/json_equal.h"
#include "platform/lifecycle/app_lifecycle.h"

#include <QObject>
#include <QTimer>
#include <algorithm>

namespace qv::notes {

namespace {

using ListValue = state::AsyncValue<std::vector<NoteListItem>>;

void report(const char* code, std::exception_ptr error, const QString& context) {
    spawn(AppErrorHandler::report(QString::fromLatin1(code), error, context));
}

// The empty-document guard: an empty document replaces saved content only
// after the user emptied the note.
bool blockedEmpty(const Json& candidate, const std::optional<Json>& baseline, bool userCleared) {
    return isEmptyNoteDelta(candidate) && !isEmptyNoteDelta(baseline) && !userCleared;
}

} // namespace

NotesController::NotesController() = default;
NotesController::~NotesController() = default;

NotesState NotesController::build(state::Ref& ref) {
    const SignedInSession session = bindToSignedInSession(ref);
    saveTimer_ = std::make_unique<Timer>();
    saveTimer_->setSingleShot(true);
    QObject::connect(saveTimer_.get(), &Timer::timeout, [this] { spawn(flushSave()); });
    unansweredTimer_ = std::make_unique<Timer>();
    unansweredTimer_->setSingleShot(true);
    QObject::connect(unansweredTimer_.get(), &Timer::timeout, [this] {
        if (state().lifecycle != NoteLifecycle::saving || state().saveUnanswered)
            return;
        NotesState next = state();
        next.saveUnanswered = true;
        setState(std::move(next));
    });
    journalTimer_ = std::make_unique<Timer>();
    journalTimer_->setSingleShot(true);
    QObject::connect(journalTimer_.get(), &Timer::timeout, [this] {
        _showTypedWords();
        _writeJournal();
    });
    journalRetryTimer_ = std::make_unique<Timer>();
    journalRetryTimer_->setSingleShot(true);
    QObject::connect(journalRetryTimer_.get(), &Timer::timeout, [this] { _writeJournal(); });
    retryTimer_ = std::make_unique<Timer>();
    retryTimer_->setSingleShot(true);
    QObject::connect(retryTimer_.get(), &Timer::timeout, [this] { _retryNow(); });
    lifecycleOwner_ = std::make_unique<QObject>();
    _watchQuit();
    auto flushes = ref.read(signOutFlushesProvider);
    const int flushKey = flushes->add([this, alive = alive_]() -> QCoro::Task<> {
        return *alive ? _flushEverything() : []() -> QCoro::Task<> { co_return; }();
    });
    ref.onDispose([this, flushes, flushKey] {
        flushes->remove(flushKey);
        if (api_)
            api_->removeAnsweredListener(answeredKey_);
        if (journal_)
            journal_->removeWrittenListener(journalListenKey_);
        // What the service still lacks stays in the journal for this account.
        try {
            _writeJournal();
        } catch (...) {
        }
        *alive_ = false;
        saveTimer_->stop();
        journalTimer_->stop();
        journalRetryTimer_->stop();
        retryTimer_->stop();
        unansweredTimer_->stop();
    });
    // Signed out there is nobody's list to load: it stands empty.
    if (!session.userId) {
        NotesState empty;
        empty.list = ListValue::data({});
        return empty;
    }
    api_ = ref.read(apiClientProvider);
    answeredKey_ = api_->addAnsweredListener([this, alive = alive_] {
        if (*alive)
            _serviceAnswered();
    });
    _openJournal(ref.read(notesJournalProvider), api_->baseUrl(), *session.userId);
    QTimer::singleShot(0, lifecycleOwner_.get(), [this] { spawn(loadList()); });
    return {};
}

std::shared_ptr<NotesRepository> NotesController::_repository() {
    return ref().read(notesRepositoryProvider);
}

QCoro::Task<> NotesController::loadList() {
    auto alive = alive_;
    const int generation = ++listGeneration_;
    const QString query = state().searchQuery;
    NotesState loading = state();
    loading.list =
        ListValue::loading(state().items() ? std::optional(*state().items()) : std::nullopt);
    setState(std::move(loading));
    auto repository = _repository();
    std::optional<QString> asked;
    if (!query.isEmpty())
        asked = query;
    std::vector<NoteListItem> items;
    std::exception_ptr failure;
    try {
        items = co_await repository->list(asked);
    } catch (...) {
        failure = std::current_exception();
    }
    // Loads may overlap (typing a search); only the newest one's answer counts.
    if (!*alive || generation != listGeneration_)
        co_return;
    if (failure) {
        report(report_codes::kNotesList, failure, QStringLiteral("load notes list"));
        NotesState next = state();
        next.list = ListValue::failure(failure);
        setState(std::move(next));
        if (_somethingWaits())
            _retryLater(failure);
        co_return;
    }
    // The whole list shows the copies that creations without an answer
    // made: each is a note made here, or goes.
    if (query.isEmpty() && _lostCreatesToSettle()) {
        std::set<QString> ours;
        bool settled = true;
        try {
            ours = co_await _settleLostCreates(items, std::nullopt);
        } catch (...) {
            settled = false;
        }
        if (!*alive || generation != listGeneration_)
            co_return;
        std::erase_if(items, [&](const NoteListItem& item) { return ours.count(item.id); });
        // Looked for again until found or given up.
        if (!settled || !lostCreates_.empty())
            _lookSoon(settled ? kRetryLateMs : kRetryDelaysMs[0]);
    }
    std::vector<NoteListItem> shown = _withNotesMadeHere(std::move(items));
    // A list the service made before a delete here still holds that note.
    std::erase_if(shown, [&](const NoteListItem& item) { return deleted_.count(item.id) > 0; });
    NotesState next = state();
    next.list = ListValue::data(std::move(shown));
    setState(std::move(next));
    // The service answers: what waits for it goes out.
    _sendWaiting();
}

QCoro::Task<> NotesController::search(QString query) {
    NotesState next = state();
    next.searchQuery = std::move(query);
    setState(std::move(next));
    co_await loadList();
}

QCoro::Task<> NotesController::selectNote(QString id) {
    auto alive = alive_;
    if (state().lifecycle == NoteLifecycle::loaded && state().dirty) {
        co_await flushSave();
        if (!*alive)
            co_return;
    }
    _keepUnsentEdits();
    _resetEditBuffers();
    _journalSoon();
    NotesState opening = state();
    opening.activeNoteId = id;
    opening.activeNote.reset();
    opening.baselineDelta.reset();
    opening.draftDelta.reset();
    opening.lifecycle = NoteLifecycle::loadingContent;
    opening.dirty = false;
    opening.errorMessage.reset();
    opening.onlyHere = false;
    opening.continuesEditorOf.reset();
    setState(std::move(opening));
    // The service has nothing to fetch of a note it has not got yet.
    if (_madeHere(id)) {
        _openMadeHere(id);
        co_return;
    }

    auto repository = _repository();
    std::optional<Note> note;
    std::exception_ptr failure;
    try {
        note = co_await repository->get(_serviceId(id));
        note->id = id;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || state().activeNoteId != id)
        co_return;
    NotesState next = state();
    if (failure) {
        report(report_codes::kNotesLoad, failure, QStringLiteral("load note ") + id);
        next.lifecycle = NoteLifecycle::hydrateFailed;
        next.errorMessage = QString::fromUtf8(kLoadFailedMessage);
        setState(std::move(next));
        co_return;
    }
    try {
        next.baselineDelta = validatedDelta(note->content);
    } catch (...) {
        report(report_codes::kNotesHydrate, std::current_exception(),
               QStringLiteral("parse note ") + id);
        next.lifecycle = NoteLifecycle::hydrateFailed;
        next.baselineDelta.reset();
        next.errorMessage = QString::fromUtf8(kHydrateFailedMessage);
        setState(std::move(next));
        co_return;
    }
    next.activeNote = std::move(note);
    next.lifecycle = NoteLifecycle::loaded;
    next.dirty = false;
    setState(std::move(next));
    _restoreUnsentEdits(id);
}

bool NotesController::_acceptsEdits(const QString& id) const {
    // Edits made while a save is on its way are kept and saved after its answer.
    const NoteLifecycle lifecycle = state().lifecycle;
    return (lifecycle == NoteLifecycle::loaded || lifecycle == NoteLifecycle::saving) &&
           state().activeNoteId == id;
}

void NotesController::updateLocalDelta(const QString& id, const Json& operations) {
    if (!_acceptsEdits(id))
        return;
    pendingDelta_ = operations;
    ++deltaGeneration_;
    const bool empty = isEmptyNoteDelta(operations);
    if (empty && !isEmptyNoteDelta(state().baselineDelta))
        userCleared_ = true;
    else if (!empty)
        userCleared_ = false;
    const bool changed = !delta::jsonEquals(operations, state().baselineDelta);
    if (changed)
        _markUnsaved();
    else if (!titleDirty_)
        unsavedSinceMs_.reset();
    if (changed != state().dirty) {
        NotesState next = state();
        next.dirty = changed;
        setState(std::move(next));
    }
    if (changed)
        scheduleSave();
    _journalSoon();
}

void NotesController::_markUnsaved() {
    if (!unsavedSinceMs_)
        unsavedSinceMs_ = steadyMs();
}

void NotesController::scheduleSave() {
    if (state().lifecycle != NoteLifecycle::loaded)
        return;
    // 5 s after the last change, but no later than the longest wait after the
    // oldest change not yet saved.
    qint64 wait = kAutosaveMs;
    if (unsavedSinceMs_)
        wait = std::clamp<qint64>(*unsavedSinceMs_ + kAutosaveMaxWaitMs - steadyMs(), 0, wait);
    saveTimer_->start(int(wait));
}

QCoro::Task<> NotesController::flushSave() {
    auto alive = alive_;
    if (state().lifecycle != NoteLifecycle::loaded || !state().activeNoteId)
        co_return;
    const QString id = *state().activeNoteId;
    // Made here: the save creates it, and there is always that to send. Its
    // creation already on its way is followed by a save of what came since.
    const bool madeHere = _madeHere(id);
    if (madeHere && creating_.count(id))
        co_return;
    // Being deleted: its words go only if the delete is refused.
    if (_deletedHere(id))
        co_return;
    const std::optional<Json> baseline = state().baselineDelta;
    if (!pendingDelta_ && !baseline)
        co_return;
    const Json candidate = pendingDelta_ ? *pendingDelta_ : *baseline;
    // A copy that still carries its creation's mark gets the content again.
    bool changed = !delta::jsonEquals(candidate, baseline) || markedOnService_.count(id);
    if (!changed && !titleDirty_ && !madeHere) {
        if (state().dirty) {
            NotesState next = state();
            next.dirty = false;
            setState(std::move(next));
        }
        co_return;
    }
    if (changed && blockedEmpty(candidate, baseline, userCleared_))
        co_return;
    saveTimer_->stop();
    // Changes made from here on wait for a save of their own.
    unsavedSinceMs_.reset();
    const bool sendTitle = titleDirty_;
    const std::optional<QString> title = pendingTitle_;
    const int deltaGen = deltaGeneration_;
    const int titleGen = titleGeneration_;
    NotesState saving = state();
    saving.lifecycle = NoteLifecycle::saving;
    saving.saveUnanswered = false;
    setState(std::move(saving));
    unansweredTimer_->start(kSaveUnansweredMs);

    auto repository = _repository();
    std::optional<Json> content;
    if (changed)
        content = candidate;
    const std::optional<QDateTime> readAt = _openReadAt();
    std::optional<Note> note;
    // The service's copy when another computer changed its words meanwhile.
    std::optional<Note> theirs;
    bool gone = false;
    std::exception_ptr failure;
    ++savesInFlight_;
    try {
        if (madeHere) {
            note = co_await _createOnService(id, candidate, title, sendTitle);
        } else {
            theirs = co_await _changedElsewhere(id, readAt, baseline, candidate);
            if (!theirs) {
                if (content)
                    unansweredSaves_[id].push_back(*content);
                note = co_await repository->update(_serviceId(id), content, title, sendTitle);
            }
        }
    } catch (const ApiException& error) {
        failure = std::current_exception();
        gone = !madeHere && error.statusCode() == 404;
    } catch (...) {
        failure = std::current_exception();
    }
    // Named by the program's own id, whatever the service calls it.
    // Gone meanwhile: nothing of it may be touched, not even the count.
    if (!*alive)
        co_return;
    --savesInFlight_;
    // Deleted meanwhile: no answer of this save brings it back. One that did
    // not go through waits for the delete's answer.
    if (deleted_.count(id) || (deleting_.count(id) && (failure || theirs || gone))) {
        _saveHeldForDelete(id);
        co_return;
    }
    if (theirs || gone) {
        // Nothing goes over another computer's words: what was written here
        // becomes a note of its own.
        if (state().activeNoteId == id)
            _keepOpenWordsApart(id, theirs);
        else
            _keepUnsentWordsApart(id, theirs);
        spawn(_sendUnsentOfOtherNotes());
        co_return;
    }
    if (note)
        note->id = id;
    if (failure) {
        if (madeHere)
            report(report_codes::kNotesCreate, failure, QStringLiteral("create note"));
        else
            report(report_codes::kNotesSave, failure, QStringLiteral("save note ") + id);
        // The next try waits the longest autosave wait, not for every keystroke.
        if (state().activeNoteId == id)
            unsavedSinceMs_ = steadyMs();
        if (state().activeNoteId == id) {
            NotesState next = state();
            next.lifecycle = NoteLifecycle::loaded;
            next.errorMessage = QString::fromUtf8(kSaveFailedMessage);
            next.onlyHere = _madeHere(id);
            setState(std::move(next));
        }
        _retryLater(failure);
        co_return;
    }
    // Deleted by the operator while it was being created.
    if (!note)
        co_return;
    if (madeHere)
        changed = true;
    _afterSave(id, *note, candidate, changed, sendTitle, title, deltaGen, titleGen);
    _sent();
    spawn(_sendUnsentOfOtherNotes());
}

void NotesController::_afterSave(const QString& id, const Note& note, const Json& candidate,
                                 bool changed, bool sendTitle, std::optional<QString> title,
                                 int deltaGen, int titleGen) {
    if (deleted_.count(id))
        return;
    _patchListItem(note);
    _journalSoon();
    if (changed)
        markedOnService_.erase(id);
    unansweredSaves_.erase(id);
    if (state().activeNoteId != id) {
        _forgetUnsentIfSaved(id, candidate, changed, sendTitle, title);
        // What is left of it goes over the copy this save made.
        if (const auto left = unsent_.find(id); left != unsent_.end()) {
            left->second.readAt = note.updatedAt;
            if (changed)
                left->second.readContent = candidate;
        }
        return;
    }
    unsent_.erase(id);
    const bool editedMeanwhile = deltaGeneration_ != deltaGen;
    if (changed && !editedMeanwhile)
        pendingDelta_.reset();
    if (sendTitle && titleGeneration_ == titleGen) {
        titleDirty_ = false;
        pendingTitle_.reset();
    }
    if (!editedMeanwhile)
        userCleared_ = false;
    if (titleDirty_)
        _patchListItemTitle(id, pendingTitle_);
    NotesState next = state();
    if (changed)
        next.baselineDelta = candidate;
    const bool remaining =
        (pendingDelta_ && !delta::jsonEquals(pendingDelta_, next.baselineDelta)) || titleDirty_;
    next.activeNote = note;
    next.lifecycle = NoteLifecycle::loaded;
    next.dirty = remaining;
    next.errorMessage.reset();
    next.onlyHere = false;
    if (!pendingDelta_)
        next.draftDelta.reset();
    setState(std::move(next));
    // While quitting there is no time for the autosave pause.
    if (remaining && quitting_)
        spawn(flushSave());
    else if (remaining)
        scheduleSave();
}

void NotesController::renameTitle(const QString& id, const QString& text) {
    if (!_acceptsEdits(id))
        return;
    const QString trimmed = text.trimmed();
    std::optional<QString> title;
    if (!trimmed.isEmpty())
        title = trimmed;
    pendingTitle_ = title;
    titleDirty_ = true;
    ++titleGeneration_;
    _markUnsaved();
    _journalSoon();
    _patchListItemTitle(id, title);
    NotesState next = state();
    next.dirty = true;
    setState(std::move(next));
    scheduleSave();
}

QCoro::Task<> NotesController::deleteNote(QString id) {
    auto alive = alive_;
    if (_madeHere(id)) {
        // Nothing on the service yet; one on its way there is deleted when
        // it arrives, and so is one a creation without an answer made.
        if (creating_.count(id))
            deletedWhileCreating_.insert(id);
        else if (!lostCreates_.count(id))
            sentCreates_.erase(id);
        madeHere_.erase(id);
        markedOnService_.erase(id);
        if (const auto lost = lostCreates_.find(id); lost != lostCreates_.end()) {
            lost->second.deleted = true;
            _lookSoon(kRetryDelaysMs[0]);
        }
    } else {
        // A second press while the first delete is out changes nothing.
        if (_deletedHere(id))
            co_return;
        auto repository = _repository();
        deleting_.insert(id);
        // On disk at once: its words are not sent by the next start, the
        // delete is.
        _writeJournal();
        std::exception_ptr failure;
        try {
            co_await repository->remove(_serviceId(id));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!*alive)
            co_return;
        deleting_.erase(id);
        if (failure && _answeredByService(failure)) {
            // Refused: the note stays as it was, and what waited for the
            // answer goes now.
            report(report_codes::kNotesDelete, failure, QStringLiteral("delete note ") + id);
            _journalSoon();
            if (state().activeNoteId == id && state().lifecycle == NoteLifecycle::loaded &&
                state().dirty)
                scheduleSave();
            spawn(_sendUnsentOfOtherNotes());
            co_return;
        }
        deleted_.insert(id);
        // No answer: it may have been deleted or not; it is sent again until
        // the service says, and the note is gone here meanwhile.
        if (failure) {
            deletesToSend_.insert(id);
            _retryLater(failure);
        }
        markedOnService_.erase(id);
        unansweredSaves_.erase(id);
        // A late copy of its creation goes too.
        if (const auto lost = lostCreates_.find(id); lost != lostCreates_.end())
            lost->second.deleted = true;
    }
    unsent_.erase(id);
    _journalSoon();
    std::vector<NoteListItem> remaining;
    if (const auto* items = state().items()) {
        std::copy_if(items->begin(), items->end(), std::back_inserter(remaining),
                     [&](const NoteListItem& item) { return item.id != id; });
    }
    NotesState next = state();
    next.list = ListValue::data(std::move(remaining));
    if (state().activeNoteId == id)
        _closeOpenNote(next);
    setState(std::move(next));
}

void NotesController::_closeOpenNote(NotesState& next) {
    _resetEditBuffers();
    ref().container().notifier(previewNoteTextProvider).set(std::nullopt);
    ref().container().notifier(liveNoteTextProvider).set(std::nullopt);
    next.activeNoteId.reset();
    next.activeNote.reset();
    next.baselineDelta.reset();
    next.draftDelta.reset();
    next.lifecycle = NoteLifecycle::idle;
    next.dirty = false;
    next.errorMessage.reset();
    next.onlyHere = false;
}

void NotesController::_saveHeldForDelete(const QString& id) {
    if (state().activeNoteId != id || state().lifecycle != NoteLifecycle::saving)
        return;
    unsavedSinceMs_ = steadyMs();
    NotesState next = state();
    next.lifecycle = NoteLifecycle::loaded;
    next.saveUnanswered = false;
    setState(std::move(next));
}

void NotesController::_resetEditBuffers() {
    saveTimer_->stop();
    unsavedSinceMs_.reset();
    pendingDelta_.reset();
    pendingTitle_.reset();
    titleDirty_ = false;
    userCleared_ = false;
}

void NotesController::_patchListItem(const Note& note) {
    const auto* current = state().items();
    if (!current || deleted_.count(note.id))
        return;
    std::vector<NoteListItem> items;
    items.push_back(NoteListItem::fromNote(note));
    std::copy_if(current->begin(), current->end(), std::back_inserter(items),
                 [&](const NoteListItem& item) { return item.id != note.id; });
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.updatedAt > b.updatedAt; });
    _setItems(std::move(items));
}

void NotesController::_patchListItemTitle(const QString& id, const std::optional<QString>& title) {
    const auto* current = state().items();
    if (!current)
        return;
    std::vector<NoteListItem> items = *current;
    for (NoteListItem& item : items) {
        if (item.id == id)
            item = item.copyWith(title, !title.has_value());
    }
    _setItems(std::move(items));
}

void NotesController::_showTypedWords() {
    const std::optional<QString> id = state().activeNoteId;
    const auto* current = state().items();
    if (!id || !pendingDelta_ || !current || _deletedHere(*id))
        return;
    const std::optional<QString> preview = previewFromDelta(pendingDelta_);
    std::vector<NoteListItem> items = *current;
    bool changed = false;
    for (NoteListItem& item : items) {
        if (item.id == *id && item.preview != preview) {
            item.preview = preview;
            changed = true;
        }
    }
    if (changed)
        _setItems(std::move(items));
}

void NotesController::_setItems(std::vector<NoteListItem> items) {
    NotesState next = state();
    next.list = ListValue::data(std::move(items));
    setState(std::move(next));
}

const state::NotifierProvider<NotesController> notesControllerProvider("notesControllerProvider");

} // namespace qv::notes
