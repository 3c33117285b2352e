#include "features/media/mpv_safety.h"

#include "base/errors.h"
#include "platform/video/safe_mpv.h"

#include <QFileInfo>
#include "platform/video/mpv_api.h"

namespace qv::media {

QString checkedVideoFile(const QString& path) {
    if (!video::isPlayableFile(path))
        throw ArgumentError(QStringLiteral("not an existing file: ") + path);
    return QFileInfo(path).absoluteFilePath();
}

void applyLockedDownOptions(mpv_handle* mpv) {
    video::applySafeOptions(mpv);
}

int loadVideoFile(mpv_handle* mpv, const QString& absolutePath) {
    const QByteArray file = absolutePath.toUtf8();
    const char* command[] = {"loadfile", file.constData(), nullptr};
    return mpv_command(mpv, command);
}

} // namespace qv::media
