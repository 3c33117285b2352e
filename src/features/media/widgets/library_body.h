#pragma once

#include "features/backgrounds/background_library.h"
#include "features/backgrounds/dropped_file.h"
#include "features/backgrounds/widgets/collection_list_column.h"
#include "features/media/media_item.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace qv {
class Timer;
}

namespace qv::state {
class Container;
}

namespace qv::backgrounds {
class ImageDropZone;
class TileGrid;
} // namespace qv::backgrounds

namespace qv::ui {
class ColumnSplitGrip;
}

namespace qv::media {

// The body of the media tab: albums at the left, a grip, and at the right the
// search field, the upload and refresh buttons and the grid of the active
// album's images and the local videos (or the search results).
class LibraryBody : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchDebounceMs = 300;
    static constexpr int kMinColumn = 120;

    struct Inputs {
        backgrounds::BackgroundLibraryState library;
        bool uploading = false;
        std::optional<QString> uploadStatus;
        bool refreshing = false;
        std::optional<QString> selectedImageId;
    };
    struct Callbacks {
        backgrounds::CollectionListColumn::Actions collections{};
        std::function<void(backgrounds::ImageCollection)> onPickAndUpload{};
        std::function<void(backgrounds::ImageCollection, std::vector<backgrounds::DroppedFile>)>
            onDropped{};
        std::function<void()> onRefresh{};
        std::function<void(backgrounds::BackgroundImage)> onImagePreview{};
        std::function<void(backgrounds::BackgroundImage)> onImageLive{};
        std::function<void(backgrounds::BackgroundImage)> onDeleteImage{};
    };

    LibraryBody(state::Container& container, Inputs inputs, Callbacks callbacks,
                QWidget* parent = nullptr);

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }

    // The left column's width for the available width (the row less the grip).
    static int leftWidthFor(double ratio, int available);

    // Parts, for tests.
    QLineEdit* searchField() const { return search_; }
    QPushButton* uploadButton() const { return upload_; }
    QToolButton* refreshButton() const { return refresh_; }
    QLabel* systemNote() const { return systemNote_; }
    backgrounds::TileGrid* grid() const { return grid_; }
    backgrounds::TileGrid* resultsGrid() const { return results_; }
    backgrounds::ImageDropZone* dropZone() const { return dropZone_; }
    backgrounds::CollectionListColumn* collections() const { return collections_; }
    ui::ColumnSplitGrip* grip() const { return grip_; }
    QWidget* leftColumn() const { return left_; }
    QWidget* dropHint() const { return dropHint_; }
    const QString& query() const { return query_; }
    bool searching() const { return searching_; }
    bool showingResults() const;
    // The note shown in place of the grid or the results, when one is.
    QString noticeText() const;

    // The tile actions (public for tests).
    QCoro::Task<> renameVideo(MediaItem item);
    QCoro::Task<> confirmDeleteVideo(MediaItem item);
    QCoro::Task<> renameImage(backgrounds::BackgroundImage image);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildLeft();
    QWidget* buildRight();
    QWidget* buildSubheader();
    QWidget* buildFooter();
    void layoutRow();
    void refreshSubheader();
    void rebuildGrid();
    // The album counts take in the videos each album's grid shows.
    void countAlbumVideos();
    void rebuildResults();
    void onSearchChanged(const QString& text);
    QCoro::Task<> runSearch(QString query);
    QString absolutePath(const MediaItem& item) const;
    std::optional<QString> previewVideo() const;
    std::vector<MediaItem> libraryVideos() const;
    QWidget* videoTile(const MediaItem& item, bool withActions);
    QWidget* imageTile(const backgrounds::BackgroundImage& image, bool withActions);

    state::Container& container_;
    Inputs inputs_;
    Callbacks callbacks_;
    std::optional<double> dragRatio_;
    Timer* debounce_;
    QString query_;
    std::vector<backgrounds::BackgroundImage> searchResults_;
    bool searching_ = false;

    QWidget* row_;
    QWidget* left_;
    ui::ColumnSplitGrip* grip_;
    QWidget* right_;
    backgrounds::CollectionListColumn* collections_;
    QLineEdit* search_;
    QToolButton* clearSearch_;
    QPushButton* upload_;
    QLabel* systemNote_;
    QWidget* systemLock_;
    QToolButton* refresh_;
    QStackedWidget* content_;
    QStackedWidget* resultsStack_;
    QLabel* resultsText_;
    backgrounds::TileGrid* results_;
    QWidget* dropHint_;
    QStackedWidget* gridStack_;
    QLabel* gridText_;
    backgrounds::TileGrid* grid_;
    backgrounds::ImageDropZone* dropZone_;
};

} // namespace qv::media
