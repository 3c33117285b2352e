/*
 * Turns a path into the absolute path and the command list that players load, refusing what
 * video::isPlayableFile does not accept.
 */
#include "features/media/mpv_safety.h"

#include "base/errors.h"
#include "platform/video/safe_mpv.h"

#include <QFileInfo>

namespace qv::media {

QString checkedVideoFile(const QString& path) {
    if (!video::isPlayableFile(path))
        throw ArgumentError(QStringLiteral("not an existing file: ") + path);
    return QFileInfo(path).absoluteFilePath();
}

std::vector<QByteArray> loadVideoCommand(const QString& absolutePath) {
    // libmpv takes its strings as UTF-8.
    return {"loadfile", absolutePath.toUtf8()};
}

} // namespace qv::media
