/*
 * Turns dropped data or a path into DroppedFile values and later yields the name, kind and bytes
 * for an upload. A file with a path is not read until uploadBytes is called, whereas an image
 * dropped without a file is encoded to PNG at once and carried in memory. The kind checks look at
 * the name and MIME type, not at the contents.
 */
#include "features/backgrounds/dropped_file.h"

#include "base/errors.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

namespace qv::backgrounds {

namespace {

bool endsWithAny(const QString& name, std::initializer_list<const char*> endings) {
    const QString lower = name.toLower();
    for (const char* ending : endings)
        if (lower.endsWith(QLatin1String(ending)))
            return true;
    return false;
}

} // namespace

DroppedFile DroppedFile::fromPath(const QString& path) {
    DroppedFile file;
    file.path = path;
    file.name = QFileInfo(path).fileName();
    // Matching by extension leaves the file unopened. The default type only means that nothing
    // matched, so mimeType then stays empty.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (type.isValid() && !type.isDefault())
        file.mimeType = type.name();
    return file;
}

std::vector<DroppedFile> droppedFiles(const QMimeData& data) {
    std::vector<DroppedFile> files;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.push_back(DroppedFile::fromPath(url.toLocalFile()));
    // Used only when no local file was found, so a drop offering both is not added twice. A null
    // image or a failed encoding leaves the list empty.
    if (files.empty() && data.hasImage()) {
        const QImage image = qvariant_cast<QImage>(data.imageData());
        QByteArray bytes;
        QBuffer buffer(&bytes);
        if (!image.isNull() && buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"))
            files.push_back(
                {QString(), QStringLiteral("image.png"), QStringLiteral("image/png"), bytes});
    }
    return files;
}

QString uploadFileName(const DroppedFile& file) {
    const QString& source = file.path.isEmpty() ? file.name : file.path;
    // A separator that does not occur gives -1, so with neither present the cut is -1 and the
    // whole text is kept. For "C:\pics\a.png" the cut is 7, which leaves "a.png".
    const qsizetype cut =
        std::max(source.lastIndexOf(QLatin1Char('/')), source.lastIndexOf(QLatin1Char('\\')));
    const QString name = source.mid(cut + 1);
    return name.isEmpty() ? QStringLiteral("image") : name;
}

bool isImageFile(const DroppedFile& file) {
    return endsWithAny(file.name, {".jpg", ".jpeg", ".png", ".webp"}) ||
           (file.mimeType && file.mimeType->startsWith(QLatin1String("image/")));
}

bool isVideoFile(const DroppedFile& file) {
    return endsWithAny(file.name, {".mp4", ".mov", ".m4v", ".webm", ".mkv"}) ||
           (file.mimeType && file.mimeType->startsWith(QLatin1String("video/")));
}

QByteArray uploadBytes(const DroppedFile& file) {
    if (file.bytes) {
        if (file.bytes->size() > kMaxUploadBytes)
            throw ArgumentError(QStringLiteral("file too large"));
        return *file.bytes;
    }
    const QFileInfo info(file.path);
    if (file.path.isEmpty() || !info.isFile())
        throw ArgumentError(QStringLiteral("not a readable file"));
    if (info.size() > kMaxUploadBytes)
        throw ArgumentError(QStringLiteral("file too large"));
    QFile in(file.path);
    if (!in.open(QIODevice::ReadOnly))
        throw ArgumentError(QStringLiteral("not a readable file"));
    // The file may have grown since its size was checked. Asking for one byte above the limit
    // reveals that while still bounding the memory used.
    QByteArray bytes = in.read(kMaxUploadBytes + 1);
    if (bytes.size() > kMaxUploadBytes)
        throw ArgumentError(QStringLiteral("file too large"));
    return bytes;
}

} // namespace qv::backgrounds
