/*
 * Works out where media files live, makes sure that folder exists and asks the native side to pin
 * it. ensure() runs the steps in order: resolve() picks the path, create() makes the directory,
 * and only a ready folder goes on to the pin request. Failures of the first two steps come back as
 * a result with a message, while a failed pin is merely logged and leaves the result ready. Free
 * space is measured separately, for a path that need not exist yet.
 */
#include "features/media/media_folder.h"

#include "base/log/debug_print.h"
#include "core/services/persistence/preferences.h"
#include "platform/channels/method_channel.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <cerrno>

namespace fs = std::filesystem;

namespace qv::media {

namespace {

QString errorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

} // namespace

QCoro::Task<OneDrivePinStatus> OneDrivePin::pinFolder(QString path) {
    try {
        channels::MethodChannel channel(QStringLiteral("quorvantis.media"));
        Json arguments = Json::object();
        arguments["path"] = path.toStdString();
        const Json answer = co_await channel.invokeMethod(QStringLiteral("pinFolder"), arguments);
        // Only a JSON true counts as pinned; false, null or another kind of answer is a failure.
        co_return answer.is_boolean() && answer.get<bool>() ? OneDrivePinStatus::pinned
                                                            : OneDrivePinStatus::failed;
    } catch (const channels::MissingHandlerError&) {
        // A channel without a handler is told apart from a failed pin, so ensure() logs nothing
        // for it.
        co_return OneDrivePinStatus::notImplemented;
    } catch (const std::exception& error) {
        debugPrint(QStringLiteral("OneDrivePin.pinFolder failed: ") + errorText(error));
    }
    co_return OneDrivePinStatus::failed;
}

QCoro::Task<std::optional<qint64>> DiskSpace::freeBytes(QString path) {
    // The folder may not exist yet: its nearest existing parent is on the same volume.
    QFileInfo at(path);
    // Climbs one directory per turn: for /data/a/b with only /data present it tries /data/a, then
    // stops at /data. The last comparison ends the loop at a path that is its own parent.
    while (!at.exists() && !at.isRoot() && at.absolutePath() != at.absoluteFilePath())
        at.setFile(at.absolutePath());
    const QStorageInfo volume(at.absoluteFilePath());
    if (!volume.isValid() || !volume.isReady() || volume.bytesAvailable() < 0)
        co_return std::nullopt;
    co_return volume.bytesAvailable();
}

MediaFolder::MediaFolder(std::shared_ptr<Preferences> preferences, Creator creator,
                         DocumentsLocator documents)
    : preferences_(std::move(preferences)), creator_(std::move(creator)),
      documents_(std::move(documents)) {
    // An empty std::function throws when called, so both hooks get a working default here.
    if (!creator_)
        creator_ = [](const fs::path& path) { fs::create_directories(path); };
    if (!documents_)
        documents_ = [] {
            return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        };
}

QCoro::Task<std::optional<QString>> MediaFolder::override() const {
    co_return preferences_ ? preferences_->getString(kPreferenceKey) : std::nullopt;
}

QString MediaFolder::resolve() const {
    if (preferences_) {
        const auto chosen = preferences_->getString(kPreferenceKey);
        // An empty stored path counts as no choice and falls through to the documents folder.
        if (chosen && !chosen->isEmpty())
            return *chosen;
    }
    return QDir(documents_()).filePath(QStringLiteral("QuorVantis/Media"));
}

MediaFolderResult MediaFolder::create(const QString& folder) const {
    MediaFolderResult result;
    try {
        const fs::path path(folder.toStdString());
        std::error_code ec;
        // With the error_code overload a failed lookup reads as "not a directory" instead of
        // throwing, so the creator runs and reports the cause.
        if (!fs::is_directory(path, ec))
            creator_(path);
        result.status = MediaFolderStatus::ready;
        result.dir = folder;
    } catch (const fs::filesystem_error& error) {
        const int code = error.code().value();
        result.status = (code == EPERM || code == EACCES) ? MediaFolderStatus::permissionDenied
                                                          : MediaFolderStatus::error;
        result.message = QString::fromStdString(error.code().message()) + QStringLiteral(" (") +
                         folder + QStringLiteral(")");
    } catch (const std::exception& error) {
        // The status stays at its default, error.
        result.message = QStringLiteral("Could not create the media folder: ") + errorText(error);
    }
    return result;
}

QCoro::Task<MediaFolderResult> MediaFolder::ensure() {
    QString folder;
    try {
        folder = resolve();
    } catch (const std::exception& error) {
        MediaFolderResult failed;
        failed.message = QStringLiteral("Could not resolve the media folder: ") + errorText(error);
        co_return failed;
    }
    MediaFolderResult result = create(folder);
    if (result.status != MediaFolderStatus::ready)
        co_return result;
    const OneDrivePinStatus pin = co_await OneDrivePin::pinFolder(folder);
    // notImplemented passes silently, and neither outcome changes the result, because the folder
    // is usable without the pin.
    if (pin == OneDrivePinStatus::failed)
        debugPrint(QStringLiteral("MediaFolder: OneDrive pin reported failure for ") + folder);
    co_return result;
}

} // namespace qv::media
