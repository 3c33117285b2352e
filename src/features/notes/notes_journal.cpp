/*
 * Keeps unsent note edits on disk as one JSON file per account key. write() encodes on the
 * caller's thread and hands the bytes to Writer, which keeps the newest waiting snapshot per path
 * and drains them on a single pool thread. Each file's result returns through a queued call on
 * receiver_ to the listeners. read() first waits for the writer to go idle, so it sees the outcome
 * of earlier write() calls. The writer's mutex guards queued and running but not listeners_, which
 * must be touched on receiver_'s thread alone.
 */
#include "features/notes/notes_journal.h"

#include "base/log/debug_print.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QThreadPool>
#include <condition_variable>
#include <map>
#include <mutex>

namespace qv::notes {

namespace {

// decode() rejects any other number, so raising this makes read() move existing files aside as
// unreadable.
constexpr int kJournalVersion = 1;
// A journal is a handful of notes; anything far larger is not one of ours.
constexpr qint64 kMaxJournalBytes = 64LL * 1024 * 1024;

const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The nearest folder of the path that exists, to ask its file system.
QString existingFolderOf(QString folder) {
    // Climbs one parent at a time: with only /a present, /a/b/c ends at /a. A root is its own
    // parent, which ends the loop even when the root does not exist.
    while (!folder.isEmpty() && !QFileInfo::exists(folder)) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}

// Qt's error alone rarely tells a full disk from a forbidden folder, so the file system is asked
// as well. With needed at 10000, fewer than 18192 available bytes count as diskFull; a removal
// passes 0.
JournalTrouble troubleOf(QFileDevice::FileError error, const QString& folder, qint64 needed) {
    if (error == QFileDevice::ResourceError)
        return JournalTrouble::diskFull;
    const QStorageInfo disk(existingFolderOf(folder));
    // Tested before free space, since a read-only volume may also report none and would then pass
    // for a full disk.
    if (disk.isValid() && disk.isReadOnly())
        return JournalTrouble::notWritable;
    // A page for the data and one for the file's own record.
    if (disk.isValid() && disk.bytesAvailable() < needed + 8192)
        return JournalTrouble::diskFull;
    return JournalTrouble::notWritable;
}

JournalTrouble writeJournalFile(const QString& path, const std::optional<QByteArray>& bytes) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!bytes) {
        QFile kept(path);
        // Removing a file that is already gone counts as success, so clearing an account twice
        // reports no trouble.
        if (!kept.exists() || kept.remove())
            return JournalTrouble::none;
        debugPrint(QStringLiteral("NotesJournal: could not remove ") + path + QStringLiteral(": ") +
                   kept.errorString());
        return troubleOf(kept.error(), folder, 0);
    }
    if (!QDir().mkpath(folder)) {
        debugPrint(QStringLiteral("NotesJournal: could not make ") + folder);
        // mkpath() returns only true or false, so NoError is passed and the state of the disk
        // decides the reason.
        return troubleOf(QFileDevice::NoError, folder, bytes->size());
    }
    // Written aside and put in place whole: a write that fails never
    // replaces a good file with a short one. Unbuffered, so that a full
    // disk shows in the write itself and not only when the file closes.
    QSaveFile out(path);
    // With the fallback on, Qt would write straight over the kept file where it cannot create a
    // temporary one; off, open() fails instead and the old file stays.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        debugPrint(QStringLiteral("NotesJournal: could not write ") + path + QStringLiteral(": ") +
                   out.errorString());
        return troubleOf(out.error(), folder, bytes->size());
    }
    // Notes are the operator's own words: no one else on the machine reads them.
    out.setPermissions(kOwnerOnly);
    const bool whole =
        out.write(*bytes) == bytes->size() && out.flush() && out.error() == QFileDevice::NoError;
    if (!whole || !out.commit()) {
        // Taken before cancelWriting(), which can change the file's error state, so the reason
        // reported is that of the failed step.
        const QFileDevice::FileError error = out.error();
        debugPrint(QStringLiteral("NotesJournal: could not write ") + path + QStringLiteral(": ") +
                   out.errorString());
        if (!whole)
            out.cancelWriting();
        return troubleOf(error, folder, bytes->size());
    }
    return JournalTrouble::none;
}

} // namespace

// One thread of its own writes the files in turn: a busy global pool must not
// hold the operator's words back. Per file only the newest snapshot waits.
struct NotesJournal::Writer {
    // Absent bytes mean that the file is to be removed. The key travels along because the queue is
    // indexed by path, while listeners are told the account.
    struct Snapshot {
        QString accountKey;
        std::optional<QByteArray> bytes;
    };
    mutable std::mutex mutex;
    mutable std::condition_variable idle;
    std::map<QString, Snapshot> queued;
    // Stays true from the submit() that starts drain() until drain() finds the queue empty, so it
    // covers waiting snapshots as well as the one being written.
    bool running = false;
    // Called on the writer's thread after each file.
    std::function<void(const QString& accountKey, JournalTrouble)> written;
    // Last, so it goes first: its end waits for the write in progress.
    QThreadPool pool;

    Writer() { pool.setMaxThreadCount(1); }
    ~Writer() { pool.waitForDone(); }

    void submit(const QString& path, Snapshot snapshot) {
        std::lock_guard lock(mutex);
        queued[path] = std::move(snapshot);
        if (running)
            return;
        // Set under the mutex before the task starts: a second submit() then adds to the queue
        // without starting another drain(), and waitForWrites() called right afterwards does wait.
        running = true;
        pool.start([this] { drain(); });
    }

    void drain() {
        std::unique_lock lock(mutex);
        while (!queued.empty()) {
            // Taken out before the lock is released, so a newer snapshot for the same path gets an
            // entry of its own. If B and C arrive while A is being written, C replaces B and the
            // file receives A, then C. Files are taken in path order, not in order of submission.
            auto next = queued.extract(queued.begin());
            lock.unlock();
            const JournalTrouble trouble = writeJournalFile(next.key(), next.mapped().bytes);
            // Runs without the mutex but before running turns false: once waitForWrites() returns,
            // the news of those writes is posted, though perhaps not yet delivered.
            if (written)
                written(next.mapped().accountKey, trouble);
            lock.lock();
        }
        // Cleared under the same lock that saw the queue empty. A submit() is therefore either
        // picked up by the loop or finds running false and starts a new drain(); none is left
        // stranded.
        running = false;
        idle.notify_all();
    }
};

QString NotesJournal::defaultFolder() {
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(support).filePath(QStringLiteral("quorvantis/unsent-notes"));
}

NotesJournal::NotesJournal(QString folder)
    : folder_(std::move(folder)), receiver_(std::make_unique<QObject>()),
      writer_(std::make_unique<Writer>()) {
    QObject* receiver = receiver_.get();
    writer_->written = [this, receiver](const QString& accountKey, JournalTrouble trouble) {
        // Delivered on the receiver's thread; dropped if the journal is gone.
        QMetaObject::invokeMethod(
            receiver, [this, accountKey, trouble] { _tellWritten(accountKey, trouble); },
            Qt::QueuedConnection);
    };
}

NotesJournal::~NotesJournal() {
    // Lets queued snapshots reach the disk while the members are still intact. writer_ is declared
    // after receiver_ and so is destroyed first; results still undelivered by then are dropped
    // with the receiver.
    waitForWrites();
}

int NotesJournal::addWrittenListener(WrittenListener listener) {
    const int key = nextListenerKey_++;
    listeners_[key] = std::move(listener);
    return key;
}

void NotesJournal::removeWrittenListener(int key) {
    listeners_.erase(key);
}

void NotesJournal::_tellWritten(const QString& accountKey, JournalTrouble trouble) {
    // Iterates over a copy so that a listener may add or remove listeners during the call. One
    // removed midway is still called in this round.
    const auto listeners = listeners_;
    for (const auto& [key, listener] : listeners)
        listener(accountKey, trouble);
}

QString NotesJournal::accountKey(const QString& serviceUrl, const QString& userId) {
    // Hashed: the file name carries neither the service nor the account as typed.
    const QByteArray both = serviceUrl.toUtf8() + '\n' + userId.toUtf8();
    return QString::fromLatin1(
        QCryptographicHash::hash(both, QCryptographicHash::Sha256).toHex().left(32));
}

QString NotesJournal::fileOf(const QString& accountKey) const {
    return QDir(folder_).filePath(QStringLiteral("notes-") + accountKey + QStringLiteral(".json"));
}

QByteArray NotesJournal::encode(const QString& accountKey, const std::vector<UnsentNote>& notes) {
    Json list = Json::array();
    for (const UnsentNote& note : notes) {
        Json entry = Json::object();
        entry["id"] = toStd(note.noteId);
        if (note.delta)
            entry["content"] = *note.delta;
        // A title key holding null means that the change to no title waits to be sent; a missing
        // key means that no title change waits. decode() relies on this difference.
        if (note.titleDirty)
            entry["title"] = note.title ? Json(toStd(*note.title)) : Json(nullptr);
        entry["user_cleared"] = note.userCleared;
        if (note.madeHere)
            entry["made_here"] = true;
        if (note.madeAtMs > 0)
            entry["made_at_ms"] = note.madeAtMs;
        if (!note.sentCreates.empty())
            entry["sent_creates"] = note.sentCreates;
        if (note.deleted)
            entry["deleted"] = true;
        if (note.readAtMs > 0)
            entry["read_at_ms"] = note.readAtMs;
        list.push_back(std::move(entry));
    }
    return dumpJson(
        Json{{"version", kJournalVersion}, {"account", toStd(accountKey)}, {"notes", list}});
}

// All or nothing: one malformed entry rejects the whole file, so read() sets it aside instead of
// returning a partial list that the next write() would make permanent.
std::optional<std::vector<UnsentNote>> NotesJournal::decode(const QByteArray& bytes) {
    const auto json = tryParseJson(bytes);
    if (!json || !json->is_object() || jsonInt(*json, "version") != kJournalVersion)
        return std::nullopt;
    const Json* list = jsonArray(*json, "notes");
    if (!list)
        return std::nullopt;
    std::vector<UnsentNote> notes;
    for (const Json& entry : *list) {
        if (!entry.is_object())
            return std::nullopt;
        const auto id = jsonString(entry, "id");
        if (!id || id->isEmpty())
            return std::nullopt;
        UnsentNote note;
        note.noteId = *id;
        if (entry.contains("content")) {
            if (!entry["content"].is_array())
                return std::nullopt;
            note.delta = entry["content"];
        }
        if (entry.contains("title")) {
            const Json& title = entry["title"];
            if (!title.is_null() && !title.is_string())
                return std::nullopt;
            note.titleDirty = true;
            if (title.is_string())
                note.title = fromStd(title.get<std::string>());
        }
        note.userCleared = jsonBool(entry, "user_cleared").value_or(false);
        note.madeHere = jsonBool(entry, "made_here").value_or(false);
        if (entry.contains("made_at_ms")) {
            if (!entry["made_at_ms"].is_number_integer())
                return std::nullopt;
            note.madeAtMs = entry["made_at_ms"].get<qint64>();
        }
        if (entry.contains("sent_creates")) {
            const Json& sent = entry["sent_creates"];
            if (!sent.is_array())
                return std::nullopt;
            for (const Json& content : sent) {
                if (!content.is_array())
                    return std::nullopt;
                note.sentCreates.push_back(content);
            }
        }
        note.deleted = jsonBool(entry, "deleted").value_or(false);
        if (entry.contains("read_at_ms")) {
            if (!entry["read_at_ms"].is_number_integer())
                return std::nullopt;
            note.readAtMs = entry["read_at_ms"].get<qint64>();
        }
        // An entry with nothing to send or settle is dropped, such as one with just an id and
        // read_at_ms. A null title still counts, through titleDirty.
        if (note.delta || note.titleDirty || note.madeHere || note.deleted)
            notes.push_back(std::move(note));
    }
    return notes;
}

std::vector<UnsentNote> NotesJournal::read(const QString& accountKey) const {
    waitForWrites();
    const QString path = fileOf(accountKey);
    QFile in(path);
    if (!in.exists())
        return {};
    std::optional<std::vector<UnsentNote>> notes;
    // The size is checked before readAll() so that a huge file is never loaded. An oversized file,
    // a failed open and a failed decode all leave notes unset and end in the move aside.
    if (in.open(QIODevice::ReadOnly) && in.size() <= kMaxJournalBytes)
        notes = decode(in.readAll());
    // Closed before the rename below, which Windows can refuse while the file is open.
    in.close();
    if (notes)
        return std::move(*notes);
    const QString aside = path + QStringLiteral(".unreadable");
    // QFile::rename() does not overwrite, so an earlier copy has to go first; only the latest
    // unreadable file is kept.
    QFile::remove(aside);
    if (!QFile::rename(path, aside))
        debugPrint(QStringLiteral("NotesJournal: could not move aside ") + path);
    else
        debugPrint(QStringLiteral("NotesJournal: unreadable, moved to ") + aside);
    return {};
}

void NotesJournal::write(const QString& accountKey, const std::vector<UnsentNote>& notes) {
    std::optional<QByteArray> bytes;
    // With no notes, bytes stays unset, which the writer takes as a removal. Encoding here fixes
    // the content at the time of the call, whatever the caller changes later.
    if (!notes.empty())
        bytes = encode(accountKey, notes);
    writer_->submit(fileOf(accountKey), {accountKey, std::move(bytes)});
}

bool NotesJournal::busy() const {
    std::lock_guard lock(writer_->mutex);
    return writer_->running;
}

void NotesJournal::waitForWrites() const {
    std::unique_lock lock(writer_->mutex);
    // Returns at once when idle, and says nothing about whether the writes succeeded. Never call
    // it on the writer's thread: running stays true there until drain() ends, so the wait would
    // not finish.
    writer_->idle.wait(lock, [this] { return !writer_->running; });
}

const state::Provider<std::shared_ptr<NotesJournal>>
    notesJournalProvider("notesJournalProvider", [](state::Ref&) {
        return std::make_shared<NotesJournal>(NotesJournal::defaultFolder());
    });

} // namespace qv::notes
