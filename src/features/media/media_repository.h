#pragma once

#include "features/media/media_item.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace qv::media {

// The only code that reads or writes media_items. Errors of the database and
// of row conversion pass to the caller unchanged.
class MediaRepository {
public:
    using Opener = std::function<QCoro::Task<std::shared_ptr<db::Database>>()>;
    // Opens media.db through MediaDb::open() unless given another opener (tests).
    explicit MediaRepository(Opener opener = {});

    QCoro::Task<std::vector<MediaItem>> getAll(std::optional<MediaType> type = std::nullopt);
    QCoro::Task<std::optional<MediaItem>> getById(QString id);
    QCoro::Task<> upsert(MediaItem item);
    // One transaction of insert-or-replace; an empty list does nothing at all.
    QCoro::Task<> applyReconciliation(std::vector<MediaItem> items);
    QCoro::Task<> updateDisplayName(QString id, QString name);
    QCoro::Task<> updatePoster(QString id, QString posterPath);
    QCoro::Task<> remove(QString id);
    // Ignores case and surrounding white space.
    QCoro::Task<bool> displayNameExists(QString name,
                                        std::optional<QString> excludeId = std::nullopt);

private:
    QCoro::Task<std::shared_ptr<db::Database>> open();

    Opener opener_;
    std::shared_ptr<db::Database> db_;
};

} // namespace qv::media
