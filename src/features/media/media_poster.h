#pragma once

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv::media {

// Still frames and frame heights of videos through the video engine (libmpv).
// Each call owns its player and releases it before returning; nothing throws.
class MediaPoster {
public:
    static constexpr int kFrameWaitMs = 6000;
    static constexpr int kSettleMs = 150;

    // Writes posters/<id>.jpg and gives its absolute path, or nothing.
    static QCoro::Task<std::optional<QString>> generate(QString videoPath, QString id);
    static QCoro::Task<std::optional<qint64>> probeHeight(QString videoPath);
    // "posters" in the folder "quorvantis" under the application-support
    // directory, created when missing.
    static QString postersDir();
};

} // namespace qv::media
