#pragma once

#include "features/media/file_system_error.h"
#include "features/media/media_item.h"

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv::media {

// Ids, content fingerprints, display names and media types of files.
class MediaProbe {
public:
    // A random UUID version 4 in lower case, from the system's secure source.
    static QString newId();
    // Length in decimal, "-", SHA-256 (lower-case hex) of the first and last
    // 64 KiB. Throws FileSystemError when the file cannot be opened or read.
    static QCoro::Task<QString> fingerprint(QString path);
    static QString fingerprintNow(const QString& path);
    static std::optional<MediaType> typeForPath(const QString& path);
    static bool isPartFile(const QString& fileName);
    static QString displayNameFromFileName(const QString& fileName);
};

} // namespace qv::media
