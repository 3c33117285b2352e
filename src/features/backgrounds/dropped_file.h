#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

class QMimeData;

namespace qv::backgrounds {

// A file dropped from the desktop or a browser, or picked: its local path
// (empty for bytes that came without a file), its name, its MIME type and the
// bytes when they came in memory. All of it is outside input.
struct DroppedFile {
    QString path;
    QString name;
    std::optional<QString> mimeType;
    std::optional<QByteArray> bytes;

    // A local file, its type guessed from its name.
    static DroppedFile fromPath(const QString& path);
    bool operator==(const DroppedFile&) const = default;
};

// The files of a drop in their order: local files by path; an image without
// any file (dragged out of a browser) as PNG bytes named "image.png".
std::vector<DroppedFile> droppedFiles(const QMimeData& data);

// The name the service gets: the last segment of the path split at both "/"
// and "\", never the folders; the file's name when it has no path.
QString uploadFileName(const DroppedFile& file);

bool isImageFile(const DroppedFile& file);
bool isVideoFile(const DroppedFile& file);

// Larger images are refused before they are read into memory (the service
// takes at most 10 MB; this only keeps a stray huge file out of memory).
inline constexpr qint64 kMaxUploadBytes = 32LL * 1024 * 1024;

// The bytes to upload: those in memory, else the file read from its path.
// Throws ArgumentError with a short text when the file cannot
// be read, is not a regular file or is above kMaxUploadBytes.
QByteArray uploadBytes(const DroppedFile& file);

} // namespace qv::backgrounds
