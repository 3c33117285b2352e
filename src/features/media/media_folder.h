#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv {
class Preferences;
}

namespace qv::media {

enum class MediaFolderStatus { ready, permissionDenied, error };

struct MediaFolderResult {
    MediaFolderStatus status = MediaFolderStatus::error;
    std::optional<QString> dir;     // only when ready
    std::optional<QString> message; // only on failure
    std::optional<QString> path() const { return dir; }
};

enum class OneDrivePinStatus { pinned, failed, notImplemented };

// Asks the native side (channel "quorvantis.media") to keep a folder's files on
// the device. Never throws.
class OneDrivePin {
public:
    static QCoro::Task<OneDrivePinStatus> pinFolder(QString path);
};

class DiskSpace {
public:
    // Free bytes of the volume holding path; nothing when unknown.
    static QCoro::Task<std::optional<qint64>> freeBytes(QString path);
};

// Finds, creates and pins the media folder on every call; nothing is cached.
class MediaFolder {
public:
    static inline const QString kPreferenceKey = QStringLiteral("quorvantis_media_folder_path");
    // Creates a folder with its parents; throws std::filesystem::filesystem_error.
    using Creator = std::function<void(const std::filesystem::path&)>;
    // The documents directory; may throw.
    using DocumentsLocator = std::function<QString()>;

    explicit MediaFolder(std::shared_ptr<Preferences> preferences, Creator creator = {},
                         DocumentsLocator documents = {});

    QCoro::Task<std::optional<QString>> override() const;
    // Never throws: every failure is a result.
    QCoro::Task<MediaFolderResult> ensure();

private:
    QString resolve() const;
    MediaFolderResult create(const QString& folder) const;

    std::shared_ptr<Preferences> preferences_;
    Creator creator_;
    DocumentsLocator documents_;
};

} // namespace qv::media
