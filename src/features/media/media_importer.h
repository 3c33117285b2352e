#pragma once

#include "features/media/import_part_journal.h"
#include "features/media/media_repository.h"

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>

#include <qcoro/qcorotask.h>

namespace qv::media {

// emptyFile: a file of 0 bytes, which no player can show, is refused.
enum class ImportStatus {
    imported,
    unsupportedFormat,
    error,
    notEnoughSpace,
    verifyFailed,
    emptyFile
};

struct ImportResult {
    ImportStatus status = ImportStatus::error;
    std::optional<MediaItem> item; // only when imported
    // For notEnoughSpace, as far as known: the room the copy asked for and
    // what the media folder's disk had free.
    std::optional<qint64> neededBytes;
    std::optional<qint64> freeBytes;

    static ImportResult imported(MediaItem item) {
        return {ImportStatus::imported, std::move(item), std::nullopt, std::nullopt};
    }
    bool operator==(const ImportResult&) const = default;
};

// Copies a file into the media folder (through a ".part" file checked by
// length and noted in the part journal while it is written), records it in
// media_items, then gives the file its name. Used by one caller at a time.
class MediaImporter {
public:
    using FreeBytes = std::function<QCoro::Task<std::optional<qint64>>(QString path)>;
    // Copies from to to (overwriting); reports failures through ec.
    using Copier = std::function<void(const std::filesystem::path& from,
                                      const std::filesystem::path& to, std::error_code& ec)>;

    MediaImporter(
        std::shared_ptr<MediaRepository> repository, FreeBytes freeBytes, Copier copier = {},
        std::shared_ptr<ImportPartJournal> journal = std::make_shared<ImportPartJournal>());

    QCoro::Task<ImportResult> import(QString source, QString folder,
                                     std::optional<QString> collectionId = std::nullopt);

    static QString uniqueFileName(const QString& folder, const QString& name);
    QCoro::Task<QString> uniqueDisplayName(QString name);
    static void quietDelete(const std::filesystem::path& file);

private:
    // Copies the source to the part file and checks its length; a status other
    // than imported on failure, with the part file gone.
    ImportStatus copyIn(const std::filesystem::path& source, const std::filesystem::path& part,
                        qint64 size) const;

    std::shared_ptr<MediaRepository> repository_;
    FreeBytes freeBytes_;
    Copier copier_;
    std::shared_ptr<ImportPartJournal> journal_;
};

} // namespace qv::media
