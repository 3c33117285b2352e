/*
 * Reads and writes the media_items table with SQL over one shared database handle. The methods get
 * that handle from open(), which runs the opener on first use and keeps its result for later
 * calls. Rows become items through MediaItem::fromRow; whole items go back through toRow as
 * insert-or-replace, while the narrower updates set one column by id. Caller values reach the SQL
 * as bound arguments, not as part of its text.
 */
#include "features/media/media_repository.h"

#include "features/media/media_db.h"

namespace qv::media {

namespace {

const QString kTable = QStringLiteral("media_items");

std::vector<MediaItem> toItems(const db::Rows& rows) {
    std::vector<MediaItem> items;
    items.reserve(rows.size());
    for (const auto& row : rows)
        items.push_back(MediaItem::fromRow(row));
    return items;
}

} // namespace

MediaRepository::MediaRepository(Opener opener) : opener_(std::move(opener)) {
    if (!opener_)
        opener_ = [] { return MediaDb::open(); };
}

QCoro::Task<std::shared_ptr<db::Database>> MediaRepository::open() {
    // An opener that throws leaves db_ empty, so the next call tries to open again.
    if (!db_)
        db_ = co_await opener_();
    co_return db_;
}

QCoro::Task<std::vector<MediaItem>> MediaRepository::getAll(std::optional<MediaType> type) {
    auto db = co_await open();
    QString sql = QStringLiteral("SELECT * FROM media_items");
    db::Args args;
    if (type) {
        sql += QStringLiteral(" WHERE type = ?");
        args.emplace_back(mediaTypeText(*type));
    }
    // Lower-casing puts "beta" before "Gamma", which plain byte order would reverse; rows with
    // equal names follow by created_at, lowest first.
    sql += QStringLiteral(" ORDER BY LOWER(display_name) ASC, created_at ASC");
    const db::Rows rows = co_await db->rawQuery(sql, std::move(args));
    co_return toItems(rows);
}

QCoro::Task<std::optional<MediaItem>> MediaRepository::getById(QString id) {
    auto db = co_await open();
    const db::Rows rows = co_await db->rawQuery(
        QStringLiteral("SELECT * FROM media_items WHERE id = ? LIMIT 1"), db::params(id));
    if (rows.empty())
        co_return std::nullopt;
    co_return MediaItem::fromRow(rows.front());
}

QCoro::Task<> MediaRepository::upsert(MediaItem item) {
    auto db = co_await open();
    // A conflicting row is replaced whole: a name or poster stored since the item was read is lost
    // unless the item carries it.
    co_await db->insert(kTable, item.toRow(), db::ConflictAlgorithm::Replace);
}

QCoro::Task<> MediaRepository::applyReconciliation(std::vector<MediaItem> items) {
    if (items.empty())
        co_return;
    auto db = co_await open();
    // Kept as a named local because the coroutine it starts uses the lambda's capture: both the
    // lambda and items must live until the transaction is done.
    auto body = [&items](db::Transaction& txn) -> QCoro::Task<> {
        auto batch = txn.batch();
        for (const auto& item : items)
            batch.insert(kTable, item.toRow(), db::ConflictAlgorithm::Replace);
        co_await batch.commit();
    };
    co_await db->transaction(body);
}

QCoro::Task<> MediaRepository::updateDisplayName(QString id, QString name) {
    auto db = co_await open();
    co_await db->execute(QStringLiteral("UPDATE media_items SET display_name = ? WHERE id = ?"),
                         db::params(name, id));
}

QCoro::Task<> MediaRepository::updatePoster(QString id, QString posterPath) {
    auto db = co_await open();
    co_await db->execute(QStringLiteral("UPDATE media_items SET poster_path = ? WHERE id = ?"),
                         db::params(posterPath, id));
}

QCoro::Task<> MediaRepository::remove(QString id) {
    auto db = co_await open();
    co_await db->execute(QStringLiteral("DELETE FROM media_items WHERE id = ?"), db::params(id));
}

QCoro::Task<bool> MediaRepository::displayNameExists(QString name,
                                                     std::optional<QString> excludeId) {
    auto db = co_await open();
    QString sql = QStringLiteral("SELECT id FROM media_items WHERE LOWER(display_name) = ?");
    // The argument is folded the same way as the column: "  Clip " becomes "clip" and matches a
    // stored "CLIP".
    db::Args args = db::params(name.trimmed().toLower());
    // Without this an item checked against its own present name would find that name taken.
    if (excludeId) {
        sql += QStringLiteral(" AND id != ?");
        args.emplace_back(*excludeId);
    }
    sql += QStringLiteral(" LIMIT 1");
    const db::Rows rows = co_await db->rawQuery(sql, std::move(args));
    co_return !rows.empty();
}

} // namespace qv::media
