#pragma once

#include <QProcess>
#include <QSize>
#include <QStandardPaths>
#include <QString>

namespace qv::test {

// Whether ffmpeg, which makes the test clips, is on this machine.
inline bool canMakeClips() {
    return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

// An H.264 clip of one colour (an ffmpeg colour name or 0xRRGGBB), 25 frames
// a second, over an existing file: false when it could not be made.
inline bool makeColourClip(const QString& path, const QString& colour, int seconds = 3,
                           QSize size = {320, 180}) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-loglevel", "error", "-f", "lavfi", "-i",
                  QStringLiteral("color=c=%1:duration=%2:size=%3x%4:rate=25")
                      .arg(colour)
                      .arg(seconds)
                      .arg(size.width())
                      .arg(size.height()),
                  "-c:v", "libx264", "-pix_fmt", "yuv420p", path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

// A clip of sound alone (a tone, AAC in an MP4 file: no video track), over
// an existing file: false when it could not be made.
inline bool makeToneClip(const QString& path, int seconds = 3) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-c:a", "aac",
                  path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

} // namespace qv::test
