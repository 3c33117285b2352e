/*
 * Converts a media item to and from its database row. fromRow reads by name the same columns that
 * toRow writes, so a new field must be added to both to survive a round trip. Empty optionals
 * travel as NULL, booleans as 0 or 1, enums as words and the creation time as milliseconds since
 * the epoch.
 */
#include "features/media/media_item.h"

#include "base/errors.h"

namespace qv::media {

namespace {

std::optional<qint64> optInteger(const db::Row& row, const QString& column) {
    if (row.isNull(column))
        return std::nullopt;
    return row.integer(column);
}

std::optional<QString> optText(const db::Row& row, const QString& column) {
    if (row.isNull(column))
        return std::nullopt;
    return row.text(column);
}

// NULL or a text; any other kind is a format error.
QString looseText(const db::Row& row, const QString& column) {
    return row.isNull(column) ? QString() : row.text(column);
}

// An empty optional becomes std::monostate rather than 0 or an empty text, so an unknown value
// stays apart from a real one.
template <typename T> db::Value opt(const std::optional<T>& value) {
    if (!value)
        return std::monostate{};
    return db::Value(*value);
}

} // namespace

// These words must match the ones fromRow compares with, or a stored video would come back as an
// image.
QString mediaTypeText(MediaType type) {
    return type == MediaType::video ? QStringLiteral("video") : QStringLiteral("image");
}

MediaItem MediaItem::fromRow(const db::Row& row) {
    MediaItem item;
    item.id = row.text("id");
    item.displayName = row.text("display_name");
    item.fileName = row.text("file_name");
    item.relPath = row.text("rel_path");
    // Anything but the exact word "video", NULL included, reads as an image; usage falls back to
    // foreground in the same way.
    item.type = looseText(row, "type") == "video" ? MediaType::video : MediaType::image;
    item.usage =
        looseText(row, "usage") == "background" ? MediaUsage::background : MediaUsage::foreground;
    item.sizeBytes = row.integer("size_bytes");
    item.contentHash = row.text("content_hash");
    item.durationMs = optInteger(row, "duration_ms");
    item.codec = optText(row, "codec");
    item.width = optInteger(row, "width");
    item.height = optInteger(row, "height");
    // Three states: NULL leaves the field empty, 1 is true and any other number is false.
    if (const auto hw = optInteger(row, "hwdec_ok"))
        item.hwdecOk = *hw == 1;
    item.posterPath = optText(row, "poster_path");
    // NULL gives the same defaults as the struct's initialisers, 35 and on. For loop_on only 1
    // means on, so 0 or 2 reads as off.
    item.dimPct = optInteger(row, "dim_pct").value_or(35);
    item.loopOn = optInteger(row, "loop_on").value_or(1) == 1;
    item.pendingFileRename = optText(row, "pending_file_rename");
    item.collectionId = optText(row, "collection_id");
    item.createdAt = QDateTime::fromMSecsSinceEpoch(row.integer("created_at"));
    return item;
}

db::Columns MediaItem::toRow() const {
    // Goes through an optional integer so that "not known" is written as NULL and not as 0, which
    // would read back as false.
    std::optional<qint64> hw;
    if (hwdecOk)
        hw = *hwdecOk ? 1 : 0;
    return {
        {"id", id},
        {"display_name", displayName},
        {"file_name", fileName},
        {"rel_path", relPath},
        {"type", mediaTypeText(type)},
        {"usage", usage == MediaUsage::background ? QStringLiteral("background")
                                                  : QStringLiteral("foreground")},
        {"size_bytes", sizeBytes},
        {"content_hash", contentHash},
        {"duration_ms", opt(durationMs)},
        {"codec", opt(codec)},
        {"width", opt(width)},
        {"height", opt(height)},
        {"hwdec_ok", opt(hw)},
        {"poster_path", opt(posterPath)},
        {"dim_pct", dimPct},
        {"loop_on", qint64(loopOn ? 1 : 0)},
        {"pending_file_rename", opt(pendingFileRename)},
        {"collection_id", opt(collectionId)},
        {"created_at", createdAt.toMSecsSinceEpoch()},
    };
}

} // namespace qv::media
