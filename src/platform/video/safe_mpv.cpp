#include "platform/video/safe_mpv.h"

#include "platform/video/mpv_api.h"
#include <QFileInfo>
#include <clocale>

namespace qv::video {

bool isPlayableFile(const QString& path) {
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

bool loadFile(mpv_handle* mpv, const QString& path, quint64 reply) {
    if (!isPlayableFile(path))
        return false;
    const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
    const char* command[] = {"loadfile", file.constData(), nullptr};
    // Queued, not waited for: a file the engine cannot play ends with an
    // error event.
    return mpv_command_async(mpv, reply, command) >= 0;
}

void useNumericCLocale() {
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace qv::video
