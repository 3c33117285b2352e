#pragma once

// The one owner of the notes list, the open note and its unsaved edits: loads
// and searches the list, opens a note and proves its content safe to edit,
// records what the editor reports, saves 5 s after the last change (and at
// least every 10 s while changes keep coming), renames, creates and deletes.
// What the service does not have yet is also kept in the notes journal of the
// profile, and sent from there after a crash. A new note is made here at
// once and goes to the service as its first save: the service being away
// never keeps the operator from writing. Bound to the signed-in user.

#include "features/notes/note.h"
#include "features/notes/notes_journal.h"
#include "platform/state/providers.h"

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>
#include <vector>

class QObject;

namespace qv {
class ApiClient;
class Timer;
} // namespace qv

namespace qv::notes {

class NotesRepository;

enum class NoteLifecycle { idle, loadingContent, loaded, saving, hydrateFailed };

struct NotesState {
    state::AsyncValue<std::vector<NoteListItem>> list =
        state::AsyncValue<std::vector<NoteListItem>>::loading();
    QString searchQuery;
    std::optional<QString> activeNoteId;
    std::optional<Note> activeNote;
    // The content as last loaded or saved: what "changed" is measured against.
    std::optional<Json> baselineDelta;
    NoteLifecycle lifecycle = NoteLifecycle::idle;
    bool dirty = false;
    std::optional<QString> errorMessage;
    // Edits of this note that a failed save left unsent when another note was
    // opened: the editor opens with them instead of the baseline.
    std::optional<Json> draftDelta;
    // The open note was made on this computer and the service has not got it
    // yet.
    bool onlyHere = false;
    // The save on its way has had no answer for kSaveUnansweredMs.
    bool saveUnanswered = false;
    // What the service lacks could not be written to this computer's disk,
    // in words; it is held in memory and written again until that works.
    std::optional<QString> notKeptMessage;

    // The open note carries on in the editor of this note: another computer
    // changed that one since this console read it, and what was written here
    // became a note of its own.
    std::optional<QString> continuesEditorOf;
    // Grows when the open note's content is replaced by the service's (the
    // editor takes it again).
    int reloads = 0;
    // Words kept as a note of their own because another computer changed or
    // deleted the note they were written in; said once for each serial.
    struct KeptApart {
        int serial = 0;
        QString original;
        QString copy;
        bool originalGone = false;
    };
    std::optional<KeptApart> keptApart;

    // The items of the list whatever its state: data, the previous items while
    // loading, none after a failure.
    const std::vector<NoteListItem>* items() const { return list.valueOrNull(); }
};

class NotesController : public state::Notifier<NotesState> {
public:
    static constexpr int kAutosaveMs = 5'000;
    // Typing without a pause still reaches the service this often.
    static constexpr int kAutosaveMaxWaitMs = 10'000;
    // How soon an edit is in the journal on disk (plus the write itself).
    static constexpr int kJournalMs = 400;
    // A save with no answer after this long is said not to be saved yet.
    static constexpr int kSaveUnansweredMs = 5'000;
    static constexpr const char* kLoadFailedMessage =
        "Failed to load this note. Check your connection and try again.";
    static constexpr const char* kHydrateFailedMessage =
        "This note couldn\u2019t be opened safely. Editing is disabled to protect its content.";
    static constexpr const char* kSaveFailedMessage = "Couldn\u2019t save \u2014 will retry.";
    static constexpr const char* kDiskFullMessage = "Not kept on this computer: the disk is full";
    static constexpr const char* kNotWritableMessage =
        "Not kept on this computer: its folder cannot be written to";
    // What waits for the service is tried again after these pauses, then
    // every kRetryLateMs, and at once when the service answers anything.
    static constexpr int kRetryDelaysMs[] = {1'000, 2'000, 4'000};
    static constexpr int kRetryLateMs = 15'000;
    // A journal that could not be written is tried again this often.
    static constexpr int kJournalRetryMs = 5'000;
    // A creation that got no answer may still reach the service: its lists
    // are searched for it this long after they stopped showing a copy.
    static constexpr qint64 kLostCreateWatchMs = 2 * 60'000;

    NotesController();
    ~NotesController() override;

    NotesState build(state::Ref& ref) override;

    QCoro::Task<> loadList();
    QCoro::Task<> search(QString query);
    QCoro::Task<> selectNote(QString id);
    // The editor's whole document after a change.
    void updateLocalDelta(const QString& id, const Json& operations);
    void scheduleSave();
    QCoro::Task<> flushSave();
    void renameTitle(const QString& id, const QString& text);
    // Makes an empty note here, opens it at once and sends it to the service
    // (the service's own id is used for it from its answer on).
    QCoro::Task<> createNote();
    QCoro::Task<> deleteNote(QString id);

    // True while a save request is on its way (the quit waits for it).
    bool saveInFlight() const { return savesInFlight_ > 0; }
    // True while the service is searched for what creations without an
    // answer made.
    bool lookingForLostCreations() const { return lookingForLost_; }
    // True while a delete request is on its way.
    bool deleteInFlight() const { return !deleting_.empty() || sendingDeletes_; }

private:
    struct Unsent {
        std::optional<Json> delta;
        std::optional<QString> title;
        bool titleDirty = false;
        bool userCleared = false;
        // The service's copy as this console last read it: its updated_at
        // and content (none when unknown).
        std::optional<QDateTime> readAt;
        std::optional<Json> readContent;
    };

    std::shared_ptr<NotesRepository> _repository();
    void _resetEditBuffers();
    // Takes the open note out of the editor, Preview and Live.
    void _closeOpenNote(NotesState& next);
    bool _acceptsEdits(const QString& id) const;
    // The open note's edits that the service does not have, if any.
    std::optional<Unsent> _activeUnsent() const;
    void _keepUnsentEdits();
    void _restoreUnsentEdits(const QString& id);
    void _patchListItem(const Note& note);
    void _patchListItemTitle(const QString& id, const std::optional<QString>& title);
    void _setItems(std::vector<NoteListItem> items);
    // The open note's row shows the words typed into it, saved or not (on
    // the journal's pace, not at every key).
    void _showTypedWords();
    void _afterSave(const QString& id, const Note& note, const Json& candidate, bool changed,
                    bool sendTitle, std::optional<QString> title, int deltaGen, int titleGen);
    void _forgetUnsentIfSaved(const QString& id, const Json& candidate, bool changed,
                              bool sendTitle, const std::optional<QString>& title);
    QCoro::Task<> _sendUnsentOfOtherNotes();
    QCoro::Task<std::optional<Note>> _recreateGoneNote(Unsent sent);
    // Notes made here: what the service does not have yet, and the service's
    // id of those it has (the program goes on naming them by their own id).
    bool _madeHere(const QString& id) const { return madeHere_.count(id) > 0; }
    QString _serviceId(const QString& id) const;
    QString _ownId(const QString& serviceId) const;
    // The service's list in the program's ids, with the notes made here first.
    std::vector<NoteListItem> _withNotesMadeHere(std::vector<NoteListItem> items) const;
    void _openMadeHere(const QString& id);
    // Creates a note made here on the service with this content (and title),
    // one request at a time per note; none when the operator deleted it
    // meanwhile (it is then deleted there too). After a creation whose
    // answer never came, the service's list is searched for it first, and a
    // note found there gets the content as an update instead. The creation
    // carries the note's own id as its mark; the update that follows takes
    // it off.
    QCoro::Task<std::optional<Note>> _createOnService(QString id, Json content,
                                                      std::optional<QString> title, bool sendTitle);
    // Looks among the service's notes (the whole list) for the copies that
    // creations without an answer made, by their mark: the note made here
    // takes the oldest, any other copy, and every copy of a note deleted
    // here, is deleted there. Only `only` when given, else every such note
    // whose creation is not on its way. Returns the service ids of the
    // copies that are no row of their own.
    QCoro::Task<std::set<QString>> _settleLostCreates(std::vector<NoteListItem> items,
                                                      std::optional<QString> only);
    // Lost creations that a list load is to look for.
    bool _lostCreatesToSettle() const;
    // Looks for them through a list of its own, the shown list left as it is
    // (a failure of it changes nothing shown).
    QCoro::Task<> _lookForLostCreates();
    // A note made here is the service's note from now on.
    void _adopt(const QString& id, const QString& serviceId);
    // The service's copy of a note, fetched before words are sent over it,
    // when another computer changed its words since this console read it
    // (at `readAt`, when it held `readContent`); none when the service holds
    // what was read or what this console sent itself. A note deleted there
    // fails with its 404.
    QCoro::Task<std::optional<Note>> _changedElsewhere(QString id, std::optional<QDateTime> readAt,
                                                       std::optional<Json> readContent, Json mine);
    bool _otherWords(const QString& id, const Note& current, const std::optional<QDateTime>& readAt,
                     const std::optional<Json>& readContent, const std::optional<Json>& mine) const;
    // What was written here over a note that another computer changed (or
    // deleted) becomes a note of its own, made here and titled after it with
    // "(this computer)"; the original shows as the service has it. The open
    // note's editor carries on in the new one.
    void _keepOpenWordsApart(const QString& id, std::optional<Note> theirs);
    void _keepUnsentWordsApart(const QString& id, std::optional<Note> theirs);
    // The open note takes the service's content (nothing of this console's
    // words waits on it).
    void _reloadOpenNote(const QString& id, const Note& theirs);
    // A new note made here for words kept apart from the note shown under
    // `title` (with "(this computer)" unless that one is gone), said to the
    // operator; its own id.
    QString _madeHereCopy(const QString& title, bool gone);
    // The title the list shows for a note.
    QString _shownTitle(const QString& id) const;
    // What the service was last known to hold of the open note.
    std::optional<QDateTime> _openReadAt() const;
    // An answer of the service, a refusal too, as against none at all (a
    // time-out, a broken connection, an unreadable answer, a gateway's error).
    static bool _answeredByService(std::exception_ptr failure);
    // No answer at all: a time-out or a connection that failed.
    static bool _unanswered(std::exception_ptr failure);
    // Retries of what waits for the service.
    bool _somethingWaits() const;
    void _retryLater(std::exception_ptr failure);
    void _sent();
    void _serviceAnswered();
    void _retryNow();
    // A list load soon, to look for lost creations.
    void _lookSoon(int ms);
    void _sendWaiting();
    void _journalWritten(JournalTrouble trouble);
    void _removeListItem(const QString& id);
    // The list row of the note as the service now holds it, or none when it is gone.
    void _showServiceCopyOrDrop(const QString& id, const std::optional<Note>& theirs);
    // Deleted here, or its delete on its way: whatever answers late about it
    // changes nothing shown, kept or sent.
    bool _deletedHere(const QString& id) const {
        return deleting_.count(id) > 0 || deleted_.count(id) > 0;
    }
    // The open note's save that ended while its delete was on its way: what
    // it carried waits for the delete's answer.
    void _saveHeldForDelete(const QString& id);
    // Deletes the service did not answer, sent again until it does.
    QCoro::Task<> _sendWaitingDeletes();
    QCoro::Task<> _flushEverything();
    void _watchQuit();
    // The journal: loaded at the build, rewritten shortly after each change.
    void _openJournal(std::shared_ptr<NotesJournal> journal, const QString& serviceUrl,
                      const QString& userId);
    void _journalSoon();
    void _writeJournal();
    void _markUnsaved();
    UnsentNote _journalEntry(const QString& id, const Unsent& unsent) const;

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<Timer> saveTimer_;
    std::unique_ptr<Timer> journalTimer_;
    // Restarted by each save of the open note.
    std::unique_ptr<Timer> unansweredTimer_;
    std::shared_ptr<NotesJournal> journal_;
    QString journalKey_;
    // What the journal was last given, so an unchanged snapshot is not rewritten.
    std::vector<UnsentNote> journalled_;
    // When (steady clock) the oldest change that no save has taken yet was made.
    std::optional<qint64> unsavedSinceMs_;
    std::unique_ptr<QObject> lifecycleOwner_;
    std::optional<Json> pendingDelta_;
    std::optional<QString> pendingTitle_;
    bool titleDirty_ = false;
    bool userCleared_ = false;
    // Grow with every recorded edit, so a save's answer knows what it covered.
    int deltaGeneration_ = 0;
    int titleGeneration_ = 0;
    int listGeneration_ = 0;
    int savesInFlight_ = 0;
    bool sendingUnsent_ = false;
    bool lookingForLost_ = false;
    bool quitting_ = false;
    std::map<QString, Unsent> unsent_;
    std::map<QString, Note> madeHere_;
    std::map<QString, QString> serviceIds_;
    std::set<QString> creating_;
    std::set<QString> deletedWhileCreating_;
    // Notes of the service whose delete is on its way, those deleted here
    // (for the run), and those whose delete got no answer: sent again, also
    // by the next start (journalled).
    std::set<QString> deleting_;
    std::set<QString> deleted_;
    std::set<QString> deletesToSend_;
    bool sendingDeletes_ = false;
    // Notes made here whose creation went out and got no answer: the service
    // may hold them now or later, so it is asked before another creation
    // goes, and its lists are searched for late copies a while after.
    struct LostCreate {
        // The operator deleted the note: every copy goes.
        bool deleted = false;
        // Since when (the program's clock) the lists have shown no copy.
        std::optional<qint64> unseenSinceMs;
    };
    std::map<QString, LostCreate> lostCreates_;
    // The contents each note made here was sent with in its creations (its
    // copies show their previews).
    std::map<QString, std::vector<Json>> sentCreates_;
    // Notes whose copy on the service still carries the mark of its creation:
    // their next save sends the content.
    std::set<QString> markedOnService_;
    // The mark each note of the service was last fetched with, by its
    // updated_at: fetched again only once it changed.
    struct Fetched {
        QDateTime updatedAt;
        std::optional<QString> mark;
    };
    std::map<QString, Fetched> fetched_;
    // Contents sent in saves that got no answer since the note was last read:
    // the service holding one of them is this console's own doing.
    std::map<QString, std::vector<Json>> unansweredSaves_;
    int keptApartSerial_ = 0;
    std::unique_ptr<Timer> retryTimer_;
    int retryStep_ = 0;
    // The last failure got no answer at all: any answer of the service is
    // a sign to try again at once.
    bool retryOnAnswer_ = false;
    bool retryKicked_ = false;
    qint64 lastTryMs_ = 0;
    std::shared_ptr<ApiClient> api_;
    int answeredKey_ = 0;
    std::unique_ptr<Timer> journalRetryTimer_;
    int journalListenKey_ = 0;
    bool journalFailed_ = false;
};

extern const state::NotifierProvider<NotesController> notesControllerProvider;

} // namespace qv::notes
