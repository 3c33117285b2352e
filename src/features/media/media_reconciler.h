#pragma once

#include "features/media/import_part_journal.h"
#include "features/media/media_repository.h"

#include <QString>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

namespace qv::media {

struct ReconcileResult {
    // Present items, sorted by lower-cased display name.
    std::vector<MediaItem> items;
    // Rows whose file was not found; they stay in the table unchanged.
    std::vector<MediaItem> missing;
};

// Brings media_items in line with the files of the media folder: rows find
// their files by path, then by content fingerprint; new files get rows. The
// part copies of imports that were cut short are finished or removed.
class MediaReconciler {
public:
    explicit MediaReconciler(
        std::shared_ptr<MediaRepository> repository,
        std::shared_ptr<ImportPartJournal> journal = std::make_shared<ImportPartJournal>());

    QCoro::Task<ReconcileResult> reconcile(QString folder);

private:
    std::shared_ptr<MediaRepository> repository_;
    std::shared_ptr<ImportPartJournal> journal_;
};

} // namespace qv::media
