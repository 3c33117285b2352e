#include "features/notes/notes_journal.h"

#include "base/log/debug_print.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <condition_variable>
#include <map>
#include <mutex>

namespace qv::notes {

namespace {

constexpr int kJournalVersion = 1;
// A journal is a handful of notes; anything far larger is not one of ours.
constexpr qint64 kMaxJournalBytes = 64LL * 1024 * 1024;

const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void writeJournalFile(const QString& path, const std::optional<QByteArray>& bytes) {
    if (!bytes) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            debugPrint(QStringLiteral("NotesJournal: could not remove ") + path);
        return;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        debugPrint(QStringLiteral("NotesJournal: could not write ") + path + QStringLiteral(": ") +
                   out.errorString());
        return;
    }
    // Notes are the operator's own words: no one else on the machine reads them.
    out.setPermissions(kOwnerOnly);
    if (out.write(*bytes) != bytes->size() || !out.commit())
        debugPrint(QStringLiteral("NotesJournal: could not write ") + path + QStringLiteral(": ") +
                   out.errorString());
}

} // namespace

// One thread of its own writes the files in turn: a busy global pool must not
// hold the operator's words back. Per file only the newest snapshot waits.
struct NotesJournal::Writer {
    mutable std::mutex mutex;
    mutable std::condition_variable idle;
    std::map<QString, std::optional<QByteArray>> queued;
    bool running = false;
    // Last, so it goes first: its end waits for the write in progress.
    QThreadPool pool;

    Writer() { pool.setMaxThreadCount(1); }
    ~Writer() { pool.waitForDone(); }

    void submit(const QString& path, std::optional<QByteArray> bytes) {
        std::lock_guard lock(mutex);
        queued[path] = std::move(bytes);
        if (running)
            return;
        running = true;
        pool.start([this] { drain(); });
    }

    void drain() {
        std::unique_lock lock(mutex);
        while (!queued.empty()) {
            auto next = queued.extract(queued.begin());
            lock.unlock();
            writeJournalFile(next.key(), next.mapped());
            lock.lock();
        }
        running = false;
        idle.notify_all();
    }
};

QString NotesJournal::defaultFolder() {
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(support).filePath(QStringLiteral("quorvantis/unsent-notes"));
}

NotesJournal::NotesJournal(QString folder)
    : folder_(std::move(folder)), writer_(std::make_unique<Writer>()) {}

NotesJournal::~NotesJournal() {
    waitForWrites();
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
        if (note.titleDirty)
            entry["title"] = note.title ? Json(toStd(*note.title)) : Json(nullptr);
        entry["user_cleared"] = note.userCleared;
        if (note.madeHere)
            entry["made_here"] = true;
        list.push_back(std::move(entry));
    }
    return dumpJson(
        Json{{"version", kJournalVersion}, {"account", toStd(accountKey)}, {"notes", list}});
}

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
        if (note.delta || note.titleDirty || note.madeHere)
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
    if (in.open(QIODevice::ReadOnly) && in.size() <= kMaxJournalBytes)
        notes = decode(in.readAll());
    in.close();
    if (notes)
        return std::move(*notes);
    const QString aside = path + QStringLiteral(".unreadable");
    QFile::remove(aside);
    if (!QFile::rename(path, aside))
        debugPrint(QStringLiteral("NotesJournal: could not move aside ") + path);
    else
        debugPrint(QStringLiteral("NotesJournal: unreadable, moved to ") + aside);
    return {};
}

void NotesJournal::write(const QString& accountKey, const std::vector<UnsentNote>& notes) {
    std::optional<QByteArray> bytes;
    if (!notes.empty())
        bytes = encode(accountKey, notes);
    writer_->submit(fileOf(accountKey), std::move(bytes));
}

bool NotesJournal::busy() const {
    std::lock_guard lock(writer_->mutex);
    return writer_->running;
}

void NotesJournal::waitForWrites() const {
    std::unique_lock lock(writer_->mutex);
    writer_->idle.wait(lock, [this] { return !writer_->running; });
}

const state::Provider<std::shared_ptr<NotesJournal>>
    notesJournalProvider("notesJournalProvider", [](state::Ref&) {
        return std::make_shared<NotesJournal>(NotesJournal::defaultFolder());
    });

} // namespace qv::notes
