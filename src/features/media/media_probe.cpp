/*
 * Works out what can be told about a media file from its name and bytes: type, display name and a
 * content fingerprint, and makes random ids. The methods share no state; the name-based ones go
 * through extensionOf, so they agree on where an extension starts.
 */
#include "features/media/media_probe.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>

namespace qv::media {

namespace {

constexpr qint64 kChunk = 65536;

// Gives exactly count bytes or throws, so a file that shrinks during the read cannot yield a
// fingerprint of partial data.
QByteArray readExactly(QFile& file, qint64 from, qint64 count) {
    if (!file.seek(from))
        throw FileSystemError(file.errorString() + " (" + file.fileName() + ")", EIO);
    const QByteArray bytes = file.read(count);
    if (bytes.size() != count)
        throw FileSystemError(QStringLiteral("short read (") + file.fileName() + ")", EIO);
    return bytes;
}

QString lastSegment(const QString& path) {
    return QFileInfo(path).fileName();
}

// From the last dot; none when the only dot is the first character.
QString extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0)
        return {};
    return name.mid(dot);
}

} // namespace

QString MediaProbe::newId() {
    quint8 b[16];
    for (auto& byte : b)
        byte = static_cast<quint8>(QRandomGenerator::system()->bounded(256));
    // Fixes the version and variant bits and leaves the rest random: 0xAB in byte 6 becomes 0x4B,
    // 0xFF in byte 8 becomes 0xBF.
    b[6] = (b[6] & 0x0F) | 0x40;
    b[8] = (b[8] & 0x3F) | 0x80;
    const QString hex =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(b), 16).toHex());
    return hex.mid(0, 8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) + '-' +
           hex.mid(20, 12);
}

// Up to 65536 bytes the whole file is hashed once. At 100000 bytes the second read starts at
// 34464, so the blocks overlap and the middle is hashed twice. Larger files are read only at both
// ends; a change between them that keeps the length gives the same fingerprint.
QString MediaProbe::fingerprintNow(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(file.errorString() + " (" + path + ")",
                              QFileInfo::exists(path) ? EACCES : ENOENT);
    const qint64 length = file.size();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(readExactly(file, 0, std::min(length, kChunk)));
    if (length > kChunk) {
        const qint64 from = std::max<qint64>(0, length - kChunk);
        hash.addData(readExactly(file, from, length - from));
    }
    return QString::number(length) + '-' + QString::fromLatin1(hash.result().toHex());
}

// Never suspends: the reading is done on the calling thread, and an exception reaches whoever
// awaits the task.
QCoro::Task<QString> MediaProbe::fingerprint(QString path) {
    co_return fingerprintNow(path);
}

std::optional<MediaType> MediaProbe::typeForPath(const QString& path) {
    const QString ext = extensionOf(lastSegment(path)).toLower();
    static const QStringList images = {".jpg", ".jpeg", ".png", ".webp", ".gif", ".bmp"};
    static const QStringList videos = {".mp4", ".mov", ".m4v", ".webm", ".mkv"};
    if (images.contains(ext))
        return MediaType::image;
    if (videos.contains(ext))
        return MediaType::video;
    return std::nullopt;
}

bool MediaProbe::isPartFile(const QString& fileName) {
    return fileName.toLower().endsWith(QStringLiteral(".part"));
}

// "clip.final.mp4" gives "clip.final", and ".mp4" stays whole. If only spaces precede the
// extension, the argument comes back unchanged, so a non-empty argument never gives an empty name.
QString MediaProbe::displayNameFromFileName(const QString& fileName) {
    const QString name = lastSegment(fileName);
    const QString ext = extensionOf(name);
    const QString base = name.left(name.size() - ext.size()).trimmed();
    return base.isEmpty() ? fileName : base;
}

} // namespace qv::media
