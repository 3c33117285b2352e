#include "platform/video/safe_mpv.h"

#include "platform/video/mpv_api.h"
#include <QFileInfo>
#include <clocale>

namespace qv::video {

void applySafeOptions(mpv_handle* mpv) {
    // A file that is a playlist, a reference movie or a stream index could make
    // the engine open other files or addresses: only the file itself is read.
    for (const auto& [name, value] : {std::pair{"config", "no"},
                                      {"load-scripts", "no"},
                                      {"ytdl", "no"},
                                      {"osc", "no"},
                                      {"load-stats-overlay", "no"},
                                      {"load-osd-console", "no"},
                                      {"load-auto-profiles", "no"},
                                      {"terminal", "no"},
                                      {"input-default-bindings", "no"},
                                      {"input-vo-keyboard", "no"},
                                      {"access-references", "no"},
                                      {"ordered-chapters", "no"},
                                      {"sub-auto", "no"},
                                      {"audio-file-auto", "no"},
                                      {"cover-art-auto", "no"},
                                      {"demuxer-lavf-o", "protocol_whitelist=file"}})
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
    // Queued, not waited for: a file the engine cannot play ends with an
    // error event.
    return mpv_command_async(mpv, 0, command) >= 0;
}

void useNumericCLocale() {
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace qv::video
