#pragma once

#include "features/backgrounds/background_library.h"
#include "features/backgrounds/dropped_file.h"
#include "features/display_settings/display_settings.h"
#include "features/media/media_item.h"

#include <QDialog>
#include <QSet>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace qv::state {
class Container;
}

namespace qv::backgrounds {
class CollectionListColumn;
class ImageDropZone;
class TileGrid;
} // namespace qv::backgrounds

namespace qv::media {

struct MediaLibraryState;

// What the picker returns: a library image with the fit of the collection
// that was active, or a local video with its absolute path.
struct PickedBackground {
    std::optional<backgrounds::BackgroundImage> image;
    std::optional<MediaItem> mediaItem;
    std::optional<QString> videoPath;
    std::optional<QString> fitHint;
    bool operator==(const PickedBackground&) const = default;
};

// The display settings with the picked background in place.
display_settings::DisplaySettings applyPickedBackground(display_settings::DisplaySettings settings,
                                                        const PickedBackground& picked);

// The background image library as a dialog: collections at the left, the
// active collection's images and the local videos at the right, uploads by
// button or drop, "Use as background".
class BackgroundPickerDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 1000;
    static constexpr int kMaxHeight = 720;

    explicit BackgroundPickerDialog(state::Container& container, QWidget* parent = nullptr);

    const std::optional<PickedBackground>& result() const { return result_; }
    const std::optional<backgrounds::BackgroundImage>& selectedImage() const {
        return selectedImage_;
    }
    const std::optional<MediaItem>& selectedVideo() const { return selectedVideo_; }
    bool uploading() const { return uploading_; }
    QPushButton* useButton() const { return use_; }
    QPushButton* uploadButton() const { return upload_; }
    backgrounds::ImageDropZone* dropZone() const { return dropZone_; }
    backgrounds::TileGrid* grid() const { return grid_; }
    backgrounds::CollectionListColumn* collections() const { return collections_; }
    // The text shown in place of the grid or the body, when one is.
    QString noticeText() const;

    // The actions behind the dialog's controls (public for tests).
    void selectImage(const backgrounds::BackgroundImage& image);
    void selectVideo(const MediaItem& item);
    void handleDrop(std::vector<backgrounds::DroppedFile> files);
    QCoro::Task<> upload(backgrounds::ImageCollection collection,
                         std::vector<backgrounds::DroppedFile> files);
    QCoro::Task<> deleteImage(backgrounds::BackgroundImage image);
    void useAsBackground();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildFooter();
    QWidget* buildImageArea();
    void rebuild();
    void rebuildGrid(const backgrounds::BackgroundLibraryState& library);
    void prefetch();
    void pickAndUpload();
    std::vector<MediaItem> videosFor(const backgrounds::BackgroundLibraryState& library) const;

    state::Container& container_;
    std::optional<PickedBackground> result_;
    std::optional<backgrounds::BackgroundImage> selectedImage_;
    std::optional<MediaItem> selectedVideo_;
    bool uploading_ = false;
    std::optional<QString> uploadStatus_;
    QSet<QString> prefetched_;

    QStackedWidget* body_;
    QLabel* bodyText_;
    backgrounds::CollectionListColumn* collections_ = nullptr;
    QLabel* heading_;
    QPushButton* upload_;
    QStackedWidget* gridStack_;
    QLabel* gridText_;
    backgrounds::TileGrid* grid_;
    backgrounds::ImageDropZone* dropZone_;
    QPushButton* use_;
};

// Opens the picker over the context's window; completes with the choice when
// "Use as background" is pressed, and with none when it closes otherwise.
QCoro::Task<std::optional<PickedBackground>> showBackgroundPicker(QWidget* context,
                                                                  state::Container& container);

} // namespace qv::media
