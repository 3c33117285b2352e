#pragma once

#include "features/backgrounds/background_library.h"
#include "features/backgrounds/dropped_file.h"
#include "platform/state/providers.h"

#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace qv::state {
class Container;
}

namespace qv::media {

class LibraryBody;

// The height of a video in pixels, or none when it cannot be told.
using VideoHeightProbe = std::function<QCoro::Task<std::optional<qint64>>(QString path)>;
// The video engine's probe; tests put their own in its place.
extern const state::Provider<VideoHeightProbe> videoHeightProbeProvider;

// The "Media" tab of the console's lower area: the background image library
// (albums, their images and the local videos, a search over all images),
// preview and live on tap and double tap, uploads, video imports and deletes.
class MediaPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLargeVideoNoticeMs = 8000;

    MediaPanel(state::Container& container, QWidget* parent = nullptr);

    bool uploading() const { return uploading_; }
    const std::optional<QString>& uploadStatus() const { return uploadStatus_; }
    const std::optional<QString>& selectedImageId() const { return selectedImageId_; }
    bool refreshing() const { return refreshing_; }
    const QSet<QString>& prefetchedKeys() const { return prefetched_; }
    LibraryBody* body() const { return body_; }
    QPushButton* retryButton() const { return retry_; }
    // The text shown in place of the body, when one is.
    QString noticeText() const;

    // The actions behind the body's callbacks (public for tests).
    void previewImage(const backgrounds::BackgroundImage& image, bool live);
    QCoro::Task<> handleDrop(backgrounds::ImageCollection collection,
                             std::vector<backgrounds::DroppedFile> files);
    QCoro::Task<> importVideos(std::vector<backgrounds::DroppedFile> files,
                               std::optional<QString> collectionId);
    QCoro::Task<> uploadImages(backgrounds::ImageCollection collection,
                               std::vector<backgrounds::DroppedFile> files);
    QCoro::Task<> pickAndUpload(backgrounds::ImageCollection collection);
    QCoro::Task<> deleteImage(backgrounds::BackgroundImage image);
    QCoro::Task<> refreshActive();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void pushInputs();
    void prefetch();
    bool mediaTabActive() const;
    QCoro::Task<> checkLargeVideo(QString path);

    state::Container& container_;
    bool uploading_ = false;
    std::optional<QString> uploadStatus_;
    std::optional<QString> selectedImageId_;
    bool refreshing_ = false;
    QSet<QString> prefetched_;
    bool firstShown_ = false;

    QStackedWidget* stack_;
    QLabel* errorText_;
    QPushButton* retry_;
    LibraryBody* body_ = nullptr;
};

} // namespace qv::media
