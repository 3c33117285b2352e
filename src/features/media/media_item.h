#pragma once

#include "platform/db/database.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace qv::media {

enum class MediaType { image, video };
enum class MediaUsage { foreground, background };

QString mediaTypeText(MediaType type);

// One image or video file of the media folder, as one row of media_items.
// Immutable: a change builds a new value with every other field copied.
struct MediaItem {
    QString id;
    QString displayName;
    QString fileName;
    QString relPath;
    MediaType type = MediaType::image;
    MediaUsage usage = MediaUsage::foreground;
    qint64 sizeBytes = 0;
    QString contentHash;
    std::optional<qint64> durationMs;
    std::optional<QString> codec;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<bool> hwdecOk;
    std::optional<QString> posterPath;
    qint64 dimPct = 35;
    bool loopOn = true;
    std::optional<QString> pendingFileRename;
    std::optional<QString> collectionId;
    QDateTime createdAt;

    // Throws FormatError when a column holds a value of another kind.
    static MediaItem fromRow(const db::Row& row);
    // All 19 columns in table order.
    db::Columns toRow() const;

    bool operator==(const MediaItem&) const = default;
};

} // namespace qv::media
