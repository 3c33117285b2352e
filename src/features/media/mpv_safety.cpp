#include "features/media/mpv_safety.h"

#include "base/errors.h"

#include <QFileInfo>
#include <mpv/client.h>
#include <utility>

namespace qv::media {

QString checkedVideoFile(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile())
        throw ArgumentError(QStringLiteral("not an existing file: ") + path);
    return info.absoluteFilePath();
}

void applyLockedDownOptions(mpv_handle* mpv) {
    // A file that is a playlist, a reference movie or an HLS index could make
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

int loadVideoFile(mpv_handle* mpv, const QString& absolutePath) {
    const QByteArray file = absolutePath.toUtf8();
    const char* command[] = {"loadfile", file.constData(), nullptr};
    return mpv_command(mpv, command);
}

} // namespace qv::media
