#include "platform/video/safe_mpv.h"

#include <QFileInfo>
#include <clocale>
#include <mpv/client.h>

namespace qv::video {

void applySafeOptions(mpv_handle* mpv) {
    for (const auto& [name, value] : {std::pair{"config", "no"},
                                      {"load-scripts", "no"},
                                      {"ytdl", "no"},
                                      {"terminal", "no"},
                                      {"input-default-bindings", "no"},
                                      {"input-vo-keyboard", "no"},
                                      {"osc", "no"}})
        mpv_set_option_string(mpv, name, value);
}

bool isPlayableFile(const QString& path) {
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

bool loadFile(mpv_handle* mpv, const QString& path) {
    if (!isPlayableFile(path))
        return false;
    const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
    const char* command[] = {"loadfile", file.constData(), nullptr};
    return mpv_command(mpv, command) >= 0;
}

void useNumericCLocale() {
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace qv::video
