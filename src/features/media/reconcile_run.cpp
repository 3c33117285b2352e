/*
 * Matches stored media rows against the files of one folder and collects the outcome in writes,
 * present and missing. listFolder fills disk_, and the rename and import steps then change files
 * on disk and keep disk_ in line with them. matchByPath claims files by path, matchByFingerprint
 * looks for the remaining rows by content, and addNewFiles makes rows for files still unclaimed.
 * The steps need this order, since each works on what the earlier ones left in disk_, claimed_ and
 * unmatched_.
 */
#include "features/media/reconcile_run.h"

#include "base/log/debug_print.h"
#include "base/time/time_source.h"
#include "features/media/file_system_error.h"
#include "features/media/media_probe.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace qv::media {

namespace {

QString toQString(const fs::path& path) {
    return QString::fromStdString(path.string());
}

fs::path toPath(const QString& text) {
    return fs::path(text.toStdString());
}

// Compares in lower case, so taken must hold lower-case names. With "clip" and "clip (2)" taken,
// "Clip" becomes "Clip (3)". The result is added to taken, so the next call avoids it too.
QString uniqueName(const QString& base, QSet<QString>& taken) {
    QString name = base;
    for (int n = 2; taken.contains(name.toLower()); ++n)
        name = base + QStringLiteral(" (") + QString::number(n) + QStringLiteral(")");
    taken.insert(name.toLower());
    return name;
}

} // namespace

// Accepts one path component only. Both kinds of slash are refused on every platform.
bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') &&
           !name.contains('\\') && !name.contains(QChar(0));
}

// Judges the text alone: "a/../b" is refused although it stays inside, while "a..b" is an ordinary
// name and passes.
bool isInsideRelPath(const QString& relPath) {
    if (relPath.isEmpty() || relPath.contains(QChar(0)))
        return false;
    const fs::path path = toPath(relPath);
    // On Windows a path can have a root without being absolute, such as "C:x", so both are tested.
    if (path.is_absolute() || path.has_root_path())
        return false;
    return std::none_of(path.begin(), path.end(),
                        [](const fs::path& part) { return part == ".."; });
}

ReconcileRun::ReconcileRun(fs::path folder) : folder_(std::move(folder)) {}

void ReconcileRun::listFolder() {
    std::error_code ec;
    // A missing folder counts as empty, not as an error.
    if (!fs::is_directory(folder_, ec))
        return;
    fs::directory_iterator it(folder_, ec);
    if (ec)
        throw FileSystemError::from(ec, toQString(folder_));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const QString name = toQString(it->path().filename());
        std::error_code typeEc;
        // Links to files count as files.
        if (!it->is_regular_file(typeEc) || name.startsWith('.') || MediaProbe::isPartFile(name) ||
            !MediaProbe::typeForPath(name))
            continue;
        // Subfolders are not entered, so each relPath listed here is a bare file name.
        disk_.push_back({name, it->path()});
    }
    // A failed increment turns the iterator into the end iterator, so only ec tells an error from
    // a finished listing. Going on with a partial list would make files that exist look missing.
    if (ec)
        throw FileSystemError::from(ec, toQString(folder_));
    // A fixed listing order, so the same folder always gives the same names.
    std::sort(disk_.begin(), disk_.end(),
              [](const Entry& a, const Entry& b) { return a.relPath < b.relPath; });
}

fs::path ReconcileRun::fileOf(const QString& relPath) const {
    return folder_ / toPath(relPath);
}

qint64 ReconcileRun::lengthOf(const fs::path& file) const {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec)
        throw FileSystemError::from(ec, toQString(file));
    return static_cast<qint64>(size);
}

// Computes a file's fingerprint on first use and keeps it by relPath, so later comparisons in the
// run don't read the file again.
const QString& ReconcileRun::fingerprintOf(const Entry& entry) {
    auto it = fingerprints_.find(entry.relPath);
    if (it == fingerprints_.end())
        it = fingerprints_.insert(entry.relPath, MediaProbe::fingerprintNow(toQString(entry.file)));
    return *it;
}

qsizetype ReconcileRun::indexOf(const QString& relPath) const {
    for (std::size_t i = 0; i < disk_.size(); ++i)
        if (disk_[i].relPath == relPath)
            return qsizetype(i);
    return -1;
}

// Needs a row whose pendingFileRename is set. Returns the updated row, or the same row with its
// rename still pending if the files don't allow it now; throws on an unsafe name or a failed
// rename.
MediaItem ReconcileRun::applyPendingRename(const MediaItem& row) {
    const QString pending = *row.pendingFileRename;
    if (!isPlainFileName(pending) || !isInsideRelPath(row.relPath))
        throw ArgumentError(QStringLiteral("unsafe file name ") + pending);
    const fs::path parent = toPath(row.relPath).parent_path();
    const QString newRel = toQString((parent / toPath(pending)).lexically_normal());
    const fs::path oldFile = fileOf(row.relPath);
    const fs::path newFile = fileOf(newRel);
    std::error_code ec;
    // The target is checked because rename can replace an existing file.
    if (!fs::exists(oldFile, ec) || fs::exists(newFile, ec))
        return row;
    fs::rename(oldFile, newFile, ec);
    if (ec)
        throw FileSystemError::from(ec, toQString(oldFile));
    // Puts the file under its new path in the listing, so that matchByPath finds the renamed row
    // there.
    if (const auto i = indexOf(row.relPath); i >= 0) {
        disk_.erase(disk_.begin() + i);
        disk_.push_back({newRel, newFile});
    }
    MediaItem renamed = row;
    renamed.fileName = pending;
    renamed.relPath = newRel;
    renamed.pendingFileRename.reset();
    // A row can enter writes again in matchByPath if its length changed too; the later entry holds
    // the newer state.
    writes.push_back(renamed);
    return renamed;
}

std::vector<MediaItem> ReconcileRun::applyPendingRenames(std::vector<MediaItem> rows) {
    for (auto& row : rows) {
        if (!row.pendingFileRename || row.pendingFileRename->isEmpty())
            continue;
        // A failure is logged and leaves this row as it was, so the others still get their turn.
        try {
            row = applyPendingRename(row);
        } catch (const std::exception& error) {
            debugPrint(QStringLiteral("MediaReconciler: pending rename retry failed: ") +
                       QString::fromUtf8(error.what()));
        }
    }
    return rows;
}

void ReconcileRun::finishInterruptedImports(const std::vector<MediaItem>& rows) {
    // The importer writes the row before it renames the part file; a row whose
    // file is absent while its part file holds exactly the row's content was
    // cut between the two, so the rename is done here.
    for (const auto& row : rows) {
        // Takes only names that listFolder would accept and that are not listed yet.
        if (!isPlainFileName(row.relPath) || row.relPath.startsWith('.') ||
            !MediaProbe::typeForPath(row.relPath) || indexOf(row.relPath) >= 0)
            continue;
        const fs::path file = fileOf(row.relPath);
        fs::path part = file;
        part += ".part";
        std::error_code ec;
        if (fs::exists(file, ec) || !fs::is_regular_file(part, ec))
            continue;
        // The length is compared first because it is cheap; the content is read only when the
        // sizes agree.
        const auto length = fs::file_size(part, ec);
        if (ec || static_cast<qint64>(length) != row.sizeBytes)
            continue;
        try {
            if (MediaProbe::fingerprintNow(toQString(part)) != row.contentHash)
                continue;
        } catch (const std::exception&) {
            continue;
        }
        fs::rename(part, file, ec);
        if (ec) {
            debugPrint(QStringLiteral("MediaReconciler: finishing an import failed: ") +
                       QString::fromStdString(ec.message()));
            continue;
        }
        // Listed from here on, so matchByPath treats it like any other file.
        disk_.push_back({row.relPath, file});
    }
}

void ReconcileRun::matchByPath(const std::vector<MediaItem>& rows) {
    for (const auto& row : rows) {
        const qsizetype i = indexOf(row.relPath);
        // When two rows name the same path, the first claims the file and the second goes on to
        // matchByFingerprint.
        if (i < 0 || claimed_.contains(row.relPath)) {
            unmatched_.push_back(row);
            continue;
        }
        const Entry& entry = disk_[std::size_t(i)];
        const qint64 length = lengthOf(entry.file);
        claimed_.insert(row.relPath);
        // Equal length is taken as unchanged, so no content is read; a different length updates
        // both size and fingerprint.
        if (length == row.sizeBytes) {
            present.push_back(row);
            continue;
        }
        MediaItem changed = row;
        changed.sizeBytes = length;
        changed.contentHash = fingerprintOf(entry);
        writes.push_back(changed);
        present.push_back(changed);
    }
}

// Finds files that were moved or renamed outside the program. Each match is claimed, so two rows
// with the same content get two different files if there are two. The row keeps its id and display
// name; only its path and file name change.
void ReconcileRun::matchByFingerprint() {
    for (const auto& row : unmatched_) {
        const Entry* found = nullptr;
        for (const auto& entry : disk_) {
            if (!claimed_.contains(entry.relPath) && fingerprintOf(entry) == row.contentHash) {
                found = &entry;
                break;
            }
        }
        if (!found) {
            missing.push_back(row);
            continue;
        }
        claimed_.insert(found->relPath);
        MediaItem moved = row;
        moved.relPath = found->relPath;
        moved.fileName = toQString(found->file.filename());
        writes.push_back(moved);
        present.push_back(moved);
    }
}

void ReconcileRun::addNewFiles() {
    // Only the names of present rows count as taken, so a new file may share its display name with
    // a missing row.
    QSet<QString> taken;
    for (const auto& item : present)
        taken.insert(item.displayName.toLower());
    for (const auto& entry : disk_) {
        if (claimed_.contains(entry.relPath))
            continue;
        const QString fileName = toQString(entry.file.filename());
        MediaItem item;
        item.type = *MediaProbe::typeForPath(fileName);
        item.sizeBytes = lengthOf(entry.file);
        item.contentHash = fingerprintOf(entry);
        item.id = MediaProbe::newId();
        // Names go out in the order of disk_, so of two new files with the same base name the
        // later one gets " (2)".
        item.displayName = uniqueName(MediaProbe::displayNameFromFileName(fileName), taken);
        item.fileName = fileName;
        item.relPath = entry.relPath;
        item.createdAt = qv::now();
        claimed_.insert(entry.relPath);
        writes.push_back(item);
        present.push_back(item);
    }
}

} // namespace qv::media
