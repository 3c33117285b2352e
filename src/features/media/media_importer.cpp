/*
 * Brings one outside file into the media folder in stages, each able to end the import with its
 * own status. The source is checked for type, size and room, copied to a part file, fingerprinted,
 * recorded through the repository and finally renamed. A failure after the copy has begun deletes
 * the part file, and a failed rename also takes the row out again. File names and display names
 * are made unique separately, so the two may carry different numbers. Names are looked up but not
 * reserved, hence the need for one caller at a time.
 */
#include "features/media/media_importer.h"

#include "base/time/time_source.h"
#include "features/media/media_probe.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cmath>

namespace fs = std::filesystem;

namespace qv::media {

namespace {

fs::path toPath(const QString& text) {
    return fs::path(text.toStdString());
}

ImportStatus failureOf(const std::error_code& ec) {
    return ec.value() == ENOSPC ? ImportStatus::notEnoughSpace : ImportStatus::error;
}

ImportResult failed(ImportStatus status) {
    return {status, std::nullopt, std::nullopt, std::nullopt};
}

ImportResult noRoom(std::optional<qint64> needed, std::optional<qint64> free) {
    return {ImportStatus::notEnoughSpace, std::nullopt, needed, free};
}

// Crosses the part file off the journal however the import ends, unless the
// process dies first: then the library refresh finds it noted and removes it.
class PartNoted {
public:
    PartNoted(ImportPartJournal& journal, QString part)
        : journal_(journal), part_(std::move(part)) {
        journal_.begin(part_);
    }
    ~PartNoted() { journal_.end(part_); }
    PartNoted(const PartNoted&) = delete;
    PartNoted& operator=(const PartNoted&) = delete;

private:
    // A reference, so the importer holding the journal has to outlive a running import.
    ImportPartJournal& journal_;
    QString part_;
};

} // namespace

MediaImporter::MediaImporter(std::shared_ptr<MediaRepository> repository, FreeBytes freeBytes,
                             Copier copier, std::shared_ptr<ImportPartJournal> journal)
    : repository_(std::move(repository)), freeBytes_(std::move(freeBytes)),
      copier_(std::move(copier)), journal_(std::move(journal)) {
    if (!copier_)
        copier_ = [](const fs::path& from, const fs::path& to, std::error_code& ec) {
            fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        };
}

// Returns the name itself while it is free, otherwise puts a number before the last dot. With
// "clip.v1.mp4" taken it tries "clip.v1 (2).mp4", then "clip.v1 (3).mp4"; a name without a dot
// gets the number at its end.
QString MediaImporter::uniqueFileName(const QString& folder, const QString& name) {
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(name)))
        return name;
    const qsizetype dot = name.lastIndexOf('.');
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString ext = dot < 0 ? QString() : name.mid(dot);
    for (int n = 2;; ++n) {
        const QString candidate = stem + QStringLiteral(" (%1)").arg(n) + ext;
        if (!QFileInfo::exists(dir.filePath(candidate)))
            return candidate;
    }
}

// Numbers like uniqueFileName but asks the repository instead of the disk, and adds the number at
// the very end, since a display name is not split at a dot.
QCoro::Task<QString> MediaImporter::uniqueDisplayName(QString name) {
    if (!co_await repository_->displayNameExists(name))
        co_return name;
    for (int n = 2;; ++n) {
        const QString candidate = name + QStringLiteral(" (%1)").arg(n);
        if (!co_await repository_->displayNameExists(candidate))
            co_return candidate;
    }
}

// The error is dropped because callers are already handling a failure of their own, which a second
// one would hide. A missing file is no error to fs::remove.
void MediaImporter::quietDelete(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

ImportStatus MediaImporter::copyIn(const fs::path& source, const fs::path& part,
                                   qint64 size) const {
    std::error_code ec;
    // A leftover part file goes first. If it cannot be removed, ec stays set, the copier is
    // skipped and the failure is reported below.
    if (fs::exists(part, ec))
        fs::remove(part, ec);
    if (!ec)
        copier_(source, part, ec);
    if (ec) {
        quietDelete(part);
        return failureOf(ec);
    }
    const auto copied = fs::file_size(part, ec);
    // The size was measured before the copy, so a source that changes length meanwhile is caught
    // too: 1000 bytes expected and 990 written gives verifyFailed.
    if (!ec && static_cast<qint64>(copied) != size) {
        quietDelete(part);
        return ImportStatus::verifyFailed;
    }
    if (ec) {
        quietDelete(part);
        return failureOf(ec);
    }
    return ImportStatus::imported;
}

QCoro::Task<ImportResult> MediaImporter::import(QString source, QString folder,
                                                std::optional<QString> collectionId) {
    const auto type = MediaProbe::typeForPath(source);
    if (!type)
        co_return failed(ImportStatus::unsupportedFormat);
    std::error_code ec;
    const fs::path sourcePath = toPath(source);
    if (!fs::is_regular_file(sourcePath, ec))
        co_return failed(ImportStatus::error);
    const auto length = fs::file_size(sourcePath, ec);
    if (ec)
        co_return failed(ImportStatus::error);
    const qint64 size = static_cast<qint64>(length);
    // Tested before the room check, so an empty file is reported as such even on a full disk.
    if (size == 0)
        co_return failed(ImportStatus::emptyFile);
    const auto free = co_await freeBytes_(folder);
    // Asks for 5% more than the file: 1,000,000 bytes need 1,050,000 free. When the free space is
    // unknown the copy is tried anyway, and a full disk then shows up as a copy error.
    const double room = 1.05 * static_cast<double>(size);
    if (free && static_cast<double>(*free) < room)
        co_return noRoom(static_cast<qint64>(std::ceil(room)), free);

    const QString targetName = uniqueFileName(folder, QFileInfo(source).fileName());
    const QString target = QDir(folder).filePath(targetName);
    fs::path part = toPath(target);
    // Appended after the real extension, giving "clip.mp4.part", so the part file does not end in
    // a media extension.
    part += ".part";
    // Lives until the coroutine ends, so the part file stays noted through the copy, the row and
    // the rename. It must come before copyIn, or a process dying mid-copy would leave a file
    // nobody noted.
    const PartNoted noted(*journal_, QString::fromStdString(part.string()));
    const ImportStatus copied = copyIn(sourcePath, part, size);
    // The disk filled up while copying: what is free now that the copy is gone.
    if (copied == ImportStatus::notEnoughSpace)
        co_return noRoom(size, co_await freeBytes_(folder));
    if (copied != ImportStatus::imported)
        co_return failed(copied);

    // The row is written before the file takes its name: a file under a media
    // name without its row would be adopted by the next reconcile as a new item
    // (losing its collection) and a second import would copy it again beside
    // it. A row whose part file was never renamed is finished by the reconcile.
    MediaItem item;
    try {
        // Taken from the part file, so the hash describes the bytes that were copied, not a source
        // that may have changed since.
        item.contentHash = co_await MediaProbe::fingerprint(QString::fromStdString(part.string()));
        item.displayName =
            co_await uniqueDisplayName(MediaProbe::displayNameFromFileName(targetName));
        item.id = MediaProbe::newId();
        item.fileName = targetName;
        item.relPath = QDir(folder).relativeFilePath(target);
        item.type = *type;
        item.sizeBytes = size;
        item.collectionId = collectionId;
        item.createdAt = qv::now();
        co_await repository_->upsert(item);
    } catch (...) {
        quietDelete(part);
        // Errors from the fingerprint or the repository reach the caller as exceptions, not as an
        // ImportResult.
        throw;
    }
    fs::rename(part, toPath(target), ec);
    // A reconcile running meanwhile may have given the file its name already.
    std::error_code probe;
    if (ec && !fs::exists(part, probe) && fs::is_regular_file(toPath(target), probe))
        ec.clear();
    if (ec) {
        quietDelete(part);
        // The row was written ahead of the rename, so it has to go as well once the file it names
        // will not arrive.
        co_await repository_->remove(item.id);
        if (failureOf(ec) == ImportStatus::notEnoughSpace)
            co_return noRoom(size, co_await freeBytes_(folder));
        co_return failed(failureOf(ec));
    }
    co_return ImportResult::imported(item);
}

} // namespace qv::media
