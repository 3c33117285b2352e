/*
 * Keeps a record on disk of the part files being copied, so that a later run can delete what a
 * killed run left behind. begin takes this run's lock and then adds the path to the run's JSON
 * notes; end takes it out again. sweep goes through the notes of other runs, uses each lock to
 * tell whether its run is still alive, and deletes what the dead ones noted. The notes file is
 * read afresh for each change, so no list is held in memory.
 */
#include "features/media/import_part_journal.h"

#include "base/json/json.h"
#include "base/log/debug_print.h"
#include "features/media/media_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>
#include <filesystem>
#include <map>
#include <memory>

namespace qv::media {

namespace {

const QString kNotesSuffix = QStringLiteral(".json");
const QString kLockSuffix = QStringLiteral(".lock");

// Fixed at first use for the life of the process. The random part keeps a later process that gets
// the same number from being taken for this run.
const QString& runId() {
    static const QString id = QString::number(QCoreApplication::applicationPid()) +
                              QLatin1Char('-') +
                              QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    return id;
}

// This run's lock in a folder: taken at its first note and held while the
// run lasts, so other runs leave its notes alone. A lock whose process is
// gone counts as free, however old it is.
void holdRunLock(const QString& folder) {
    // Static, so the locks outlive the journal objects and several journals on one folder share
    // one lock.
    static std::map<QString, std::unique_ptr<QLockFile>> held;
    auto& lock = held[folder];
    if (lock)
        return;
    QDir().mkpath(folder);
    lock = std::make_unique<QLockFile>(QDir(folder).filePath(runId() + kLockSuffix));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        debugPrint(QStringLiteral("ImportPartJournal: could not lock ") + lock->fileName());
}

// A missing or damaged file counts as no notes, and entries that are not strings are skipped.
QStringList readNotes(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const auto json = tryParseJson(in.read(4 * 1024 * 1024));
    QStringList parts;
    if (!json || !json->is_object() || !json->contains("parts") || !(*json)["parts"].is_array()) {
        debugPrint(QStringLiteral("ImportPartJournal: unreadable ") + file);
        return parts;
    }
    for (const Json& part : (*json)["parts"])
        if (part.is_string())
            parts << fromStd(part.get<std::string>());
    return parts;
}

void writeNotes(const QString& file, const QStringList& parts) {
    // No notes means no file, so a run with nothing under way leaves nothing to read.
    if (parts.isEmpty()) {
        QFile::remove(file);
        return;
    }
    Json list = Json::array();
    for (const QString& part : parts)
        list.push_back(toStd(part));
    QDir().mkpath(QFileInfo(file).absolutePath());
    // Writes to a temporary file and swaps it in at commit, so a run killed halfway leaves the
    // former notes whole.
    QSaveFile out(file);
    const QByteArray bytes = dumpJson(Json{{"parts", list}});
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        debugPrint(QStringLiteral("ImportPartJournal: could not write ") + file);
}

// deleted and gone are both crossed off the notes; kept stays for another try.
enum class PartEnd { deleted, gone, kept };

// Deletes a noted part file; only a plain file under a part name, which is
// what the importer writes (a damaged note names nothing else to delete).
PartEnd deletePart(const QString& part) {
    const std::filesystem::path file(part.toStdString());
    std::error_code ec;
    // Looks at the path itself without following links, so a symbolic link is not a regular file
    // here and its target is left alone.
    const auto status = std::filesystem::symlink_status(file, ec);
    if (ec || !std::filesystem::exists(status))
        return PartEnd::gone;
    if (!std::filesystem::is_regular_file(status) ||
        !MediaProbe::isPartFile(QFileInfo(part).fileName()))
        return PartEnd::gone;
    // A file that vanished since the check also counts as kept; the next sweep finds it gone and
    // drops the note.
    if (!std::filesystem::remove(file, ec) || ec)
        return PartEnd::kept;
    return PartEnd::deleted;
}

} // namespace

ImportPartJournal::ImportPartJournal(QString folder) : path_(std::move(folder)) {}

QString ImportPartJournal::defaultFolder() {
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(support).filePath(QStringLiteral("quorvantis/media-import-parts"));
}

QString ImportPartJournal::runFileName() {
    return runId() + kNotesSuffix;
}

QStringList ImportPartJournal::noted() const {
    return readNotes(QDir(path_).filePath(runFileName()));
}

void ImportPartJournal::begin(const QString& partPath) {
    // The lock must come before the note: a sweep in another run treats notes without a held lock
    // as those of a dead run and would delete the copy being written.
    holdRunLock(path_);
    // Made absolute here and in end, so that both find the same entry however the path was given.
    const QString part = QFileInfo(partPath).absoluteFilePath();
    QStringList parts = noted();
    if (parts.contains(part))
        return;
    parts << part;
    writeNotes(QDir(path_).filePath(runFileName()), parts);
}

void ImportPartJournal::end(const QString& partPath) {
    QStringList parts = noted();
    // A path that was not noted causes no write; removing the last one deletes the notes file.
    if (parts.removeAll(QFileInfo(partPath).absoluteFilePath()) > 0)
        writeNotes(QDir(path_).filePath(runFileName()), parts);
}

QStringList ImportPartJournal::sweep() {
    const QDir dir(path_);
    QStringList deleted;
    for (const QString& name : dir.entryList({QStringLiteral("*") + kNotesSuffix}, QDir::Files)) {
        if (name == runFileName())
            continue; // what this run is writing now
        // Notes and lock share the run's name: "4711-ab12cd34.json" belongs to
        // "4711-ab12cd34.lock".
        const QString run = name.chopped(kNotesSuffix.size());
        QLockFile lock(dir.filePath(run + kLockSuffix));
        lock.setStaleLockTime(0);
        // Once taken, the lock is held to the end of this round, which keeps a second sweep off
        // the same notes. Its destructor then releases it and removes the lock file.
        if (!lock.tryLock(0))
            continue; // a run that is still going
        QStringList kept;
        for (const QString& part : readNotes(dir.filePath(name))) {
            switch (deletePart(part)) {
            case PartEnd::deleted:
                deleted << part;
                break;
            case PartEnd::kept:
                kept << part;
                break;
            case PartEnd::gone:
                break;
            }
        }
        // Leaves just the files that could not be deleted; with none left the notes file goes.
        writeNotes(dir.filePath(name), kept);
    }
    // The locks of killed runs that had nothing noted go too.
    for (const QString& name : dir.entryList({QStringLiteral("*") + kLockSuffix}, QDir::Files)) {
        const QString run = name.chopped(kLockSuffix.size());
        // Runs that still have notes were dealt with above, and this run's own lock must stay.
        if (run == runId() || dir.exists(run + kNotesSuffix))
            continue;
        QLockFile lock(dir.filePath(name));
        lock.setStaleLockTime(0);
        lock.tryLock(0); // a free lock is taken and, going, removed
    }
    return deleted;
}

} // namespace qv::media
