#include "features/media/mpv_safety.h"

#include "base/errors.h"
#include "platform/video/safe_mpv.h"

#include "platform/video/mpv_api.h"
#include <QFileInfo>

namespace qv::media {

QString checkedVideoFile(const QString& path) {
    if (!video::isPlayableFile(path))
        throw ArgumentError(QStringLiteral("not an existing file: ") + path);
    return QFileInfo(path).absoluteFilePath();
}

int loadVideoFile(mpv_handle* mpv, const QString& absolutePath, quint64 reply) {
    const QByteArray file = absolutePath.toUtf8();
    const char* command[] = {"loadfile", file.constData(), nullptr};
    return mpv_command_async(mpv, reply, command);
}

} // namespace qv::media
