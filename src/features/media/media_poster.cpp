/*
 * Opens a short-lived player for a video and takes from it either a JPEG still, written to the
 * posters folder, or the frame height. Both calls wait on the player with a time limit and turn
 * standard exceptions into an empty result, so a caller has only one kind of failure to handle.
 */
#include "features/media/media_poster.h"

#include "base/errors.h"
#include "base/log/debug_print.h"
#include "base/time/time_source.h"
#include "features/media/mpv_player.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <memory>

namespace qv::media {

QString MediaPoster::postersDir() {
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString dir = QDir(support).filePath(QStringLiteral("quorvantis/posters"));
    QDir().mkpath(dir);
    return dir;
}

QCoro::Task<std::optional<QString>> MediaPoster::generate(QString videoPath, QString id) {
    try {
        const QString target = QDir(postersDir()).filePath(id + QStringLiteral(".jpg"));
        auto player = std::make_unique<MpvPlayer>(videoPath);
        // The outcome of this wait is not looked at; whether there is a picture is decided by the
        // bytes below.
        co_await player->waitForFrame(kFrameWaitMs);
        co_await qv::delay(kSettleMs);
        const QByteArray bytes =
            co_await player->screenshotJpeg(target + QStringLiteral(".shot.jpg"), kFrameWaitMs);
        player->pause();
        // The player is released before the poster is written, so it does not stay open during the
        // disk work.
        player.reset();
        if (bytes.isEmpty())
            co_return std::nullopt;
        // QSaveFile replaces the target only on commit, so a failed write leaves an earlier poster
        // as it was.
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw Error(QStringLiteral("could not write ") + target);
        co_return target;
    } catch (const std::exception& error) {
        debugPrint(QStringLiteral("MediaPoster.generate failed for ") + videoPath +
                   QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

// Fails without a log line, unlike generate; the panel then just skips its large-video notice.
QCoro::Task<std::optional<qint64>> MediaPoster::probeHeight(QString videoPath) {
    try {
        auto player = std::make_unique<MpvPlayer>(videoPath);
        const auto height = co_await player->waitForHeight(kFrameWaitMs);
        player->pause();
        co_return height;
    } catch (const std::exception&) {
    }
    co_return std::nullopt;
}

} // namespace qv::media
