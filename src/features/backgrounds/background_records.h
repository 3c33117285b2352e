#pragma once

// The user's background image collections and their images, as the service
// sends them. Immutable values; fromJson throws FormatError for a record that
// breaks the reading rules (and with it the whole reply that holds it).

#include "base/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace qv::backgrounds {

struct BackgroundImage {
    QString id;
    QString collectionId;
    std::optional<QString> url;
    std::optional<QString> thumbnailUrl;
    QString originalFilename = QStringLiteral("image");
    std::optional<QString> displayName;
    std::optional<QString> collectionName;
    std::optional<QString> collectionDefaultFitMode;
    std::optional<QString> mimeType;
    qint64 width = 0;
    qint64 height = 0;
    qint64 fileSizeBytes = 0;
    std::optional<qint64> position;
    std::optional<QDateTime> createdAt;

    static BackgroundImage fromJson(const Json& json);

    // The display name, else the file name without its extension.
    QString name() const;
    // "16:9", "portrait", "square", "wide", "landscape" or "unknown".
    QString aspectLabel() const;

    bool operator==(const BackgroundImage&) const = default;
};

struct ImageCollection {
    QString id;
    QString name = QStringLiteral("Untitled");
    bool isSystem = false;
    qint64 position = 0;
    std::optional<QString> defaultFitMode;
    qint64 imageCount = 0;
    std::vector<BackgroundImage> images;

    static ImageCollection fromJson(const Json& json);

    bool operator==(const ImageCollection&) const = default;
};

// The elements of an array member that are objects, read with fromJson; an
// absent or null member is empty, a member of another kind fails.
std::vector<ImageCollection> readCollections(const Json& reply, std::string_view key);
std::vector<BackgroundImage> readImages(const Json& reply, std::string_view key);

// "1023 B", "2 KB", "2.9 MB".
QString imageSizeText(qint64 bytes);
// The image's lines for a tooltip: name, dimensions and size when known.
QString imageTooltip(const BackgroundImage& image);

} // namespace qv::backgrounds
