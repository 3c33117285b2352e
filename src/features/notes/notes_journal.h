#pragma once

// Edits of notes that the service does not have yet, kept in a file of the
// profile until it does: a program that dies while the operator types loses
// only the last moment, and its next start sends what was kept. One file per
// account and service; it holds note ids and content, never a token. Writes
// go to a file aside that replaces the kept one only once it is whole (a
// crash mid-write, a full disk or a folder that cannot be written leave the
// previous one), run off the UI thread, the newest snapshot winning, and
// tell their listeners on the UI thread whether they failed and why.

#include "base/json/json.h"
#include "platform/state/providers.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qv::notes {

struct UnsentNote {
    QString noteId;
    // The whole document to send, or none when only the title waits.
    std::optional<Json> delta;
    std::optional<QString> title;
    bool titleDirty = false;
    // The user emptied a note that had content (an empty document may go).
    bool userCleared = false;
    // Made on this computer and not on the service yet: it is created there.
    bool madeHere = false;
    // When it was made here (ms since the epoch; 0 unknown), and the contents
    // of the creations already sent for it whose answers never came: the
    // service may hold one of them, so it is looked for there first.
    qint64 madeAtMs = 0;
    std::vector<Json> sentCreates;
    // Deleted here while a creation of it had no answer: a copy the service
    // made of it is deleted there. Not made here: its delete got no answer
    // (or has none yet), and is sent again.
    bool deleted = false;
    // When the service's copy was last read (ms since the epoch; 0 unknown):
    // the kept words go only over that copy.
    qint64 readAtMs = 0;

    bool operator==(const UnsentNote&) const = default;
};

// Why the last write of an account's file failed.
enum class JournalTrouble { none, diskFull, notWritable };

class NotesJournal {
public:
    using WrittenListener = std::function<void(const QString& accountKey, JournalTrouble)>;

    // The profile's data folder of the program.
    static QString defaultFolder();

    explicit NotesJournal(QString folder);
    ~NotesJournal();
    NotesJournal(const NotesJournal&) = delete;
    NotesJournal& operator=(const NotesJournal&) = delete;

    // The account on a service, as the journal names its file.
    static QString accountKey(const QString& serviceUrl, const QString& userId);
    QString fileOf(const QString& accountKey) const;

    // What the file of the account holds (read at once). A file that cannot be
    // read is moved aside under ".unreadable" so the next write does not
    // bury what a person might still recover from it.
    std::vector<UnsentNote> read(const QString& accountKey) const;
    // Replaces what the account's file holds; no notes removes the file. The
    // write happens on the journal's own thread; a newer call made before it
    // began replaces it.
    void write(const QString& accountKey, const std::vector<UnsentNote>& notes);
    // True while a write is queued or running.
    bool busy() const;
    // Waits for the queued writes (for the quit and tests).
    void waitForWrites() const;
    // Told on the UI thread after each write of a file, with its trouble.
    int addWrittenListener(WrittenListener listener);
    void removeWrittenListener(int key);

    static QByteArray encode(const QString& accountKey, const std::vector<UnsentNote>& notes);
    static std::optional<std::vector<UnsentNote>> decode(const QByteArray& bytes);

private:
    struct Writer;
    void _tellWritten(const QString& accountKey, JournalTrouble trouble);

    QString folder_;
    std::map<int, WrittenListener> listeners_;
    int nextListenerKey_ = 1;
    // Lives on the UI thread: the writer's news is delivered through it.
    std::unique_ptr<QObject> receiver_;
    std::unique_ptr<Writer> writer_;
};

// The journal of this run, in the profile's data folder.
extern const state::Provider<std::shared_ptr<NotesJournal>> notesJournalProvider;

} // namespace qv::notes
