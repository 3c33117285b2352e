/*
 * Shows the media library as an album list and a tile area with a draggable split between them.
 * The owner pushes album state in through setInputs(), while videos, the preview path and the
 * split come from the container, whose listeners redraw what depends on them. Typing sets query_
 * at once and starts a timer; runSearch() then fetches images, and rebuildResults() joins them
 * with local videos matched by name. Video actions go straight to the container's notifiers, image
 * actions mostly to the owner's callbacks. Search, rename and delete are coroutines that wait, and
 * the widget may be gone when they resume.
 */
#include "features/media/widgets/library_body.h"

#include "core/ui/ink.h"
#include "core/ui/ink_widgets.h"
#include "core/ui/theme_host.h"

#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/log/debug_print.h"
#include "base/time/time_source.h"
#include "core/services/api/api_exception.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_notification.h"
#include "core/ui/app_typography.h"
#include "core/ui/column_split_grip.h"
#include "core/ui/quorvantis_tooltip.h"
#include "core/ui/scaled_text.h"
#include "features/backgrounds/background_library_repository.h"
#include "features/backgrounds/image_cache.h"
#include "features/backgrounds/widgets/accent_button.h"
#include "features/backgrounds/widgets/collection_list_column.h"
#include "features/backgrounds/widgets/image_drop_zone.h"
#include "features/backgrounds/widgets/image_thumbnail_tile.h"
#include "features/backgrounds/widgets/prompt_dialogs.h"
#include "features/backgrounds/widgets/tile_grid.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/media/album_videos.h"
#include "features/media/media_library.h"
#include "features/media/video_in_use.h"
#include "features/media/widgets/media_video_tile.h"
#include "features/verses/verses_controller.h"
#include "platform/state/container.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace qv::media {

using backgrounds::BackgroundImage;
using backgrounds::ImageCollection;

namespace {

constexpr const char* kUploadIcon = "assets/images/icons/mingcute--upload-2-line.svg";

ui::Ink muted() {
    return ui::mutedText();
}

// Handed to setLookStyleSheet() as a function rather than a finished string, so the colour is read
// when the rule is asked for.
QString mutedRule() {
    return QStringLiteral("color: %1;").arg(muted().now().name());
}

ui::Ink subheaderText() {
    return ui::Ink(Qt::white, Qt::black);
}

// A band in the sub-header colour.
ui::InkBox* band(QWidget* parent) {
    auto* box = new ui::InkBox(ui::Ink::of(ui::AppColors::subheaderBg), parent);
    box->setFixedHeight(44);
    return box;
}

QWidget* spinner(QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    auto* bar = new QProgressBar(holder);
    // A range of 0 to 0 makes QProgressBar show a moving busy bar instead of a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 6);
    layout->addStretch(1);
    layout->addWidget(bar, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return holder;
}

QLabel* note(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // The results note repeats the typed query. With plain text a search for "<b>" is shown as
    // typed and not taken as markup.
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(24, 24, 24, 24);
    ui::setLookStyleSheet(label, mutedRule);
    return label;
}

QScrollArea* scrolling(QWidget* child, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    // The child follows the viewport's width, so with the horizontal bar off the tiles have to fit
    // the column and only scroll vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(child);
    return scroll;
}

// No active album counts as not a user album, so upload and drop stay off until one is chosen.
bool isUserAlbum(const std::optional<ImageCollection>& album) {
    return album && !album->isSystem;
}

} // namespace

// The build steps read inputs_ and callbacks_, so both are set in the initialiser list. The
// columns and the grip are children of row_, which has no layout of its own; layoutRow() places
// them by hand.
LibraryBody::LibraryBody(state::Container& container, Inputs inputs, Callbacks callbacks,
                         QWidget* parent)
    : QWidget(parent), container_(container), inputs_(std::move(inputs)),
      callbacks_(std::move(callbacks)), debounce_(new Timer(this)) {
    setObjectName(QStringLiteral("libraryBody"));
    debounce_->setSingleShot(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    row_ = new QWidget(this);
    left_ = buildLeft();
    grip_ = new ui::ColumnSplitGrip(
        {.onResize =
             [this](double dx) {
                 // The grip takes a fixed part of the row, so ratios are measured against what is
                 // left for the two columns. Without the check below, a row no wider than the grip
                 // would lead to a division by zero or a negative ratio.
                 const int available = row_->width() - ui::ColumnSplitGrip::kWidth;
                 if (available <= 0)
                     return;
                 // dx is added to the width the last layout gave. With 1000 pixels available, a
                 // left column of 300 and a dx of 20, the ratio becomes 0.32; a dx of -200 would
                 // give 0.1 and is held at 0.15. The new ratio lives in dragRatio_ alone until the
                 // commit.
                 dragRatio_ = std::clamp((left_->width() + dx) / available, 0.15, 0.5);
                 layoutRow();
             },
         .onCommit =
             [this] {
                 // A press and release without movement leaves dragRatio_ unset, so nothing is
                 // written to the saved split.
                 if (!dragRatio_)
                     return;
                 // The saved split is written before dragRatio_ is cleared, as the value comes
                 // from there. A layout run by the split listener meanwhile still uses the same
                 // ratio, so the columns do not jump.
                 container_.notifier(backgrounds::librarySplitProvider).set(*dragRatio_);
                 dragRatio_.reset();
                 layoutRow();
             },
         .lineStyle = true},
        row_);
    right_ = buildRight();
    column->addWidget(row_, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    column->addWidget(line);
    column->addWidget(buildFooter());
    // The column layout can resize row_ without this widget changing size, and its children follow
    // only through layoutRow(). eventFilter() catches those resizes.
    row_->installEventFilter(this);
    container_.listenWhile(this, backgrounds::librarySplitProvider,
                           [this](double) { layoutRow(); });
    // A change in the media library can alter three things: the video counts beside the albums,
    // the tiles of the open album and the videos among the search results. Each is worked out
    // again from the current state.
    container_.listenWhile(this, mediaLibraryProvider,
                           [this](const state::AsyncValue<MediaLibraryState>&) {
                               countAlbumVideos();
                               rebuildGrid();
                               rebuildResults();
                           });
    container_.listenWhile(
        this, verses::versesControllerProvider,
        [this](const verses::VersesState& previous, const verses::VersesState& next) {
            // Tiles depend on the verses state only through the preview mark. Rebuilding them on
            // other changes, such as a new live video, would replace every tile for nothing.
            if (previous.previewVideo == next.previewVideo)
                return;
            rebuildGrid();
            rebuildResults();
        });
    connect(debounce_, &Timer::timeout, this, [this] { spawn(runSearch(query_)); });
    // Has to come last, since it touches widgets from both columns. The argument is a copy of
    // inputs_, which setInputs() then moves back into the member.
    setInputs(inputs_);
}

QWidget* LibraryBody::buildLeft() {
    auto* left = new QWidget(row_);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* label = band(left);
    auto* labelRow = new QHBoxLayout(label);
    labelRow->setContentsMargins(16, 0, 16, 0);
    labelRow->addWidget(new ui::StyledLabel(
        QStringLiteral("Albums"),
        ui::AppTypography::heading(14, {.color = subheaderText(), .fontWeight = 700}), label));
    column->addWidget(label);
    collections_ =
        new backgrounds::CollectionListColumn(inputs_.library, callbacks_.collections, left);
    column->addWidget(collections_, 1);
    return left;
}

QWidget* LibraryBody::buildSubheader() {
    // The qualifier is needed: the local variable band hides the function of the same name, even
    // within its own initialiser.
    auto* band = media::band(right_);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);
    auto* field = new QWidget(band);
    field->setMaximumWidth(260);
    field->setFixedHeight(34);
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    fieldRow->setSpacing(0);
    search_ = new QLineEdit(field);
    search_->setObjectName(QStringLiteral("librarySearch"));
    search_->setPlaceholderText(QStringLiteral("Search all images by name"));
    search_->setFixedHeight(34);
    search_->setStyleSheet(QStringLiteral("QLineEdit { padding: 0 8px; }"));
    search_->addAction(
        ui::inkIcon(QStringLiteral("assets/images/icons/mingcute--search-line.svg"), muted()),
        QLineEdit::LeadingPosition);
    fieldRow->addWidget(search_, 1);
    clearSearch_ = new QToolButton(field);
    clearSearch_->setObjectName(QStringLiteral("clearSearch"));
    clearSearch_->setAutoRaise(true);
    ui::setInkIcon(clearSearch_, QStringLiteral("assets/images/icons/mingcute--close-line.svg"),
                   muted());
    ui::QuorvantisTooltip::attach(clearSearch_, QStringLiteral("Clear search"));
    clearSearch_->hide();
    fieldRow->addWidget(clearSearch_);
    connect(search_, &QLineEdit::textChanged, this, &LibraryBody::onSearchChanged);
    connect(clearSearch_, &QToolButton::clicked, this, [this] {
        search_->clear();
        onSearchChanged(QString());
    });
    row->addWidget(field, 1);

    auto* actions = new QWidget(band);
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(6);
    actionRow->addStretch(1);
    upload_ = new QPushButton(QStringLiteral("Upload"), actions);
    upload_->setObjectName(QStringLiteral("libraryUpload"));
    backgrounds::styleCompactAccentButton(upload_);
    upload_->setIcon(QIcon(QPixmap::fromImage(
        ui::renderIcon(QLatin1String(kUploadIcon), 14, QColor(Qt::white), 2.0))));
    ui::QuorvantisTooltip::attach(upload_,
                                  QStringLiteral("Upload image — JPG, PNG, WebP up to 10MB"));
    // The album is looked up at the click, so the upload goes to the one that is active then and
    // not to the one active when the button was built.
    connect(upload_, &QPushButton::clicked, this, [this] {
        const auto album = inputs_.library.activeCollection();
        if (album && callbacks_.onPickAndUpload)
            callbacks_.onPickAndUpload(*album);
    });
    actionRow->addWidget(upload_);
    auto* lock = new ui::AppIcon(QStringLiteral("assets/images/icons/mingcute--lock-line.svg"), 14,
                                 subheaderText(), actions);
    systemLock_ = lock;
    actionRow->addWidget(systemLock_);
    systemNote_ =
        new QLabel(QStringLiteral("System set · Create a collection to upload your own"), actions);
    systemNote_->setObjectName(QStringLiteral("systemNote"));
    QFont caption = systemNote_->font();
    caption.setPixelSize(12);
    caption.setWeight(QFont::DemiBold);
    systemNote_->setFont(caption);
    // A label without word wrap normally refuses to become narrower than its text. This explicit
    // minimum lets the note shrink in a narrow column instead of forcing the sub-header wider.
    systemNote_->setMinimumWidth(40);
    actionRow->addWidget(systemNote_, 0);
    refresh_ = new QToolButton(actions);
    refresh_->setObjectName(QStringLiteral("libraryRefresh"));
    refresh_->setAutoRaise(true);
    refresh_->setMinimumSize(32, 32);
    ui::setInkIcon(refresh_, QStringLiteral("assets/images/icons/mingcute--refresh-2-line.svg"),
                   subheaderText());
    refresh_->setIconSize(QSize(20, 20));
    ui::QuorvantisTooltip::attach(refresh_, QStringLiteral("Refresh thumbnails"));
    connect(refresh_, &QToolButton::clicked, this, [this] {
        if (callbacks_.onRefresh)
            callbacks_.onRefresh();
    });
    actionRow->addWidget(refresh_);
    row->addWidget(actions, 1);
    return band;
}

QWidget* LibraryBody::buildRight() {
    auto* right = new QWidget(row_);
    // buildSubheader() uses right_ as the parent of its band, so the member must be set here,
    // before the constructor gets the return value.
    right_ = right;
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildSubheader());
    content_ = new QStackedWidget(right);

    // Page order matters, as the rebuild methods pick pages by number: in this stack and in
    // gridStack_ 0 is the spinner, 1 the tiles and 2 the note. In content_, 0 is the search
    // results and 1 the normal album view, and showingResults() relies on that.
    resultsStack_ = new QStackedWidget(content_);
    resultsStack_->addWidget(spinner(resultsStack_));
    results_ = new backgrounds::TileGrid(200, 10, QMargins(16, 12, 16, 16));
    results_->setObjectName(QStringLiteral("resultsGrid"));
    resultsStack_->addWidget(scrolling(results_, resultsStack_));
    resultsText_ = note(resultsStack_, QStringLiteral("resultsText"));
    resultsStack_->addWidget(resultsText_);
    content_->addWidget(resultsStack_);

    auto* normal = new QWidget(content_);
    auto* normalColumn = new QVBoxLayout(normal);
    normalColumn->setContentsMargins(0, 0, 0, 0);
    normalColumn->setSpacing(0);
    dropHint_ = new QWidget(normal);
    dropHint_->setObjectName(QStringLiteral("dropHint"));
    auto* hintRow = new QHBoxLayout(dropHint_);
    hintRow->setContentsMargins(16, 8, 16, 0);
    hintRow->setSpacing(8);
    hintRow->addWidget(new ui::AppIcon(QLatin1String(kUploadIcon), 14, muted(), dropHint_));
    auto* hintText = new QLabel(
        QStringLiteral("Drag images or videos here from your desktop or browser"), dropHint_);
    ui::setLookStyleSheet(hintText, mutedRule);
    hintRow->addWidget(hintText, 1);
    normalColumn->addWidget(dropHint_);
    gridStack_ = new QStackedWidget;
    gridStack_->addWidget(spinner(gridStack_));
    grid_ = new backgrounds::TileGrid(200, 10, QMargins(16, 12, 16, 16));
    gridStack_->addWidget(scrolling(grid_, gridStack_));
    gridText_ = note(gridStack_, QStringLiteral("gridText"));
    gridStack_->addWidget(gridText_);
    // Drops on the album view go to the album active at that moment and are ignored when there is
    // none. refreshSubheader() switches dropping on for user albums only.
    dropZone_ = new backgrounds::ImageDropZone(
        gridStack_, false,
        [this](std::vector<backgrounds::DroppedFile> files) {
            const auto album = inputs_.library.activeCollection();
            if (album && callbacks_.onDropped)
                callbacks_.onDropped(*album, std::move(files));
        },
        QStringLiteral("Drop image to upload"), std::nullopt, normal);
    normalColumn->addWidget(dropZone_, 1);
    content_->addWidget(normal);
    // A stacked widget starts on the first page added, which here is the search results. The album
    // view has to be chosen explicitly, as the constructor does not run rebuildResults().
    content_->setCurrentIndex(1);
    column->addWidget(content_, 1);
    return right;
}

QWidget* LibraryBody::buildFooter() {
    auto* footer = new QWidget(this);
    footer->setFixedHeight(44);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 0, 16, 0);
    row->addStretch(1);
    auto* caption = new QLabel(QStringLiteral("Tap = Preview · Double-tap = Live"), footer);
    caption->setObjectName(QStringLiteral("storageFooter"));
    ui::setLookStyleSheet(caption, mutedRule);
    row->addWidget(caption);
    return footer;
}

// Turns a ratio into the left column's width in pixels, keeping both columns at kMinColumn or more
// where the row has room. A ratio of 0.3 with 1000 available asks for 300 before the limits apply.
int LibraryBody::leftWidthFor(double ratio, int available) {
    if (available <= 0)
        return 0;
    // Too narrow for both columns' minimum: share the row evenly.
    if (available < 2 * kMinColumn)
        return available / 2;
    // The check above ensures that the lower limit is not greater than the upper one, which
    // std::clamp requires. At exactly twice kMinColumn both limits meet and each column gets
    // kMinColumn.
    return std::clamp(static_cast<int>(ratio * available), kMinColumn, available - kMinColumn);
}

// Only observes the resize; the event is still passed on, so row_ handles it as usual.
bool LibraryBody::eventFilter(QObject* watched, QEvent* event) {
    if (watched == row_ && event->type() == QEvent::Resize)
        layoutRow();
    return QWidget::eventFilter(watched, event);
}

void LibraryBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutRow();
}

void LibraryBody::layoutRow() {
    const int available = row_->width() - ui::ColumnSplitGrip::kWidth;
    // While a drag is under way its ratio wins over the saved one, so the columns follow the
    // pointer before anything is stored.
    const double ratio = dragRatio_.value_or(container_.read(backgrounds::librarySplitProvider));
    const int leftWidth = leftWidthFor(ratio, available);
    const int h = row_->height();
    left_->setGeometry(0, 0, leftWidth, h);
    grip_->setGeometry(leftWidth, 0, ui::ColumnSplitGrip::kWidth, h);
    // available is negative when the row is narrower than the grip. The left width is then 0, and
    // without the lower bound the right column would be given a negative width.
    right_->setGeometry(leftWidth + ui::ColumnSplitGrip::kWidth, 0,
                        std::max(0, available - leftWidth), h);
}

// Takes a new snapshot from the owner and brings the view in line with it. inputs_ is replaced
// first because the steps after it read the member and not the argument.
void LibraryBody::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    collections_->setLibraryState(inputs_.library);
    countAlbumVideos();
    refreshSubheader();
    rebuildGrid();
    layoutRow();
}

// Sets the controls for three cases. A user album gets the upload button, the drop hint and
// dropping; a system album gets the lock and its note instead; with no album all of these and the
// refresh button are hidden. A running upload or refresh disables its button but leaves it
// visible.
void LibraryBody::refreshSubheader() {
    const auto album = inputs_.library.activeCollection();
    const bool user = isUserAlbum(album);
    upload_->setVisible(user);
    upload_->setEnabled(!inputs_.uploading);
    upload_->setText(inputs_.uploading ? QStringLiteral("Uploading…") : QStringLiteral("Upload"));
    systemLock_->setVisible(album && album->isSystem);
    systemNote_->setVisible(album && album->isSystem);
    refresh_->setVisible(album.has_value());
    refresh_->setEnabled(!inputs_.refreshing);
    clearSearch_->setVisible(!query_.isEmpty());
    dropHint_->setVisible(user);
    dropZone_->setDropEnabled(user);
    dropZone_->setBusyText(inputs_.uploadStatus);
}

void LibraryBody::countAlbumVideos() {
    collections_->setVideoCounts(albumVideoCounts(libraryVideos(), inputs_.library));
}

// Joins the item's path with the library folder. Until that folder is known the relative path is
// returned as it is, so callers must not take the result to be absolute in every case.
QString LibraryBody::absolutePath(const MediaItem& item) const {
    const auto* media = container_.read(mediaLibraryProvider).valueOrNull();
    if (media && media->folderPath)
        return QDir(*media->folderPath).filePath(item.relPath);
    return item.relPath;
}

std::optional<QString> LibraryBody::previewVideo() const {
    return container_.read(verses::versesControllerProvider).previewVideo;
}

// Returns copies, so callers can go on using the list whatever happens to the library state. It is
// empty while there is no media state to read.
std::vector<MediaItem> LibraryBody::libraryVideos() const {
    std::vector<MediaItem> videos;
    if (const auto* media = container_.read(mediaLibraryProvider).valueOrNull())
        for (const MediaItem& item : media->items)
            if (item.type == MediaType::video)
                videos.push_back(item);
    return videos;
}

QWidget* LibraryBody::videoTile(const MediaItem& item, bool withActions) {
    // The same string is sent to preview and compared with the preview path below. That comparison
    // is exact, so building the path another way in one of the two places would lose the mark on
    // the tile.
    const QString path = absolutePath(item);
    MediaVideoTile::Actions actions{
        .onTap =
            [this, path] {
                container_.notifier(verses::versesControllerProvider).sendVideoToPreview(path);
            },
        .onDoubleTap =
            [this, path] {
                container_.notifier(verses::versesControllerProvider).sendVideoToLive(path);
            }};
    if (withActions) {
        // The item is captured by value because the tile keeps these handlers after the caller's
        // list is gone.
        actions.onDelete = [this, item] { spawn(confirmDeleteVideo(item)); };
        actions.onRename = [this, item] { spawn(renameVideo(item)); };
    }
    return new MediaVideoTile(item, previewVideo() == path, MediaVideoTile::libraryTooltip(item),
                              actions);
}

// Wraps an image in a tile whose taps go to the owner's callbacks. Each callback is tested when
// the tap happens, so one left unset makes that tap do nothing. Search results pass withActions as
// false and so get neither delete nor rename.
QWidget* LibraryBody::imageTile(const BackgroundImage& image, bool withActions) {
    backgrounds::ImageThumbnailTile::Actions actions{.onTap =
                                                         [this, image] {
                                                             if (callbacks_.onImagePreview)
                                                                 callbacks_.onImagePreview(image);
                                                         },
                                                     .onDoubleTap =
                                                         [this, image] {
                                                             if (callbacks_.onImageLive)
                                                                 callbacks_.onImageLive(image);
                                                         }};
    if (withActions) {
        actions.onDelete = [this, image] {
            if (callbacks_.onDeleteImage)
                callbacks_.onDeleteImage(image);
        };
        actions.onRename = [this, image] { spawn(renameImage(image)); };
    }
    return new backgrounds::ImageThumbnailTile(image, inputs_.selectedImageId == image.id,
                                               container_.read(backgrounds::imageCacheProvider),
                                               actions);
}

void LibraryBody::rebuildGrid() {
    const auto album = inputs_.library.activeCollection();
    // Leaves before the tiles are touched: the earlier ones stay in the grid behind the spinner
    // until a later call finds loading finished.
    if (inputs_.library.loadingImages) {
        gridStack_->setCurrentIndex(0);
        return;
    }
    std::vector<MediaItem> videos;
    for (const MediaItem& item : libraryVideos())
        if (showsInActiveAlbum(item, inputs_.library))
            videos.push_back(item);
    // The note appears only when both kinds are absent; an album with no images but one video
    // still shows the grid.
    if (inputs_.library.images.empty() && videos.empty()) {
        grid_->setTiles({});
        gridStack_->setCurrentWidget(gridText_);
        if (!album)
            gridText_->setText(
                QStringLiteral("Drag and drop videos here\n\nVideos are saved on this computer"));
        else if (album->isSystem)
            gridText_->setText(QStringLiteral("No system defaults yet"));
        else
            gridText_->setText(QStringLiteral(
                "Drag and drop images or videos here\nor click Upload above\n\nImages: JPG, PNG, "
                "WebP up to 10MB\nVideos: saved on this computer"));
        return;
    }
    std::vector<QWidget*> tiles;
    // Images of a system album cannot be renamed or deleted from here. The videos below keep both
    // actions in any album, a system one included.
    const bool imageActions = !album || !album->isSystem;
    for (const BackgroundImage& image : inputs_.library.images)
        tiles.push_back(imageTile(image, imageActions));
    for (const MediaItem& item : videos)
        tiles.push_back(videoTile(item, true));
    grid_->setTiles(std::move(tiles));
    gridStack_->setCurrentIndex(1);
}

bool LibraryBody::showingResults() const {
    return content_->currentIndex() == 0;
}

// Gives the note the user can see now, or an empty string when the page in front shows tiles or
// the spinner. The hidden stack's note may hold old text and is not considered.
QString LibraryBody::noticeText() const {
    if (showingResults())
        return resultsStack_->currentWidget() == resultsText_ ? resultsText_->text() : QString();
    return gridStack_->currentWidget() == gridText_ ? gridText_->text() : QString();
}

// Draws the search page from query_, searching_ and searchResults_, and goes back to the album
// view when there is no query. The library and preview listeners call it too, so it has to work at
// any moment, also with no search open.
void LibraryBody::rebuildResults() {
    if (query_.isEmpty()) {
        content_->setCurrentIndex(1);
        results_->setTiles({});
        return;
    }
    content_->setCurrentIndex(0);
    // The spinner covers local video matches as well, so images and videos appear together.
    // searchResults_ may still belong to the previous query here and must not be drawn.
    if (searching_) {
        resultsStack_->setCurrentIndex(0);
        return;
    }
    std::vector<QWidget*> tiles;
    for (const BackgroundImage& image : searchResults_)
        tiles.push_back(imageTile(image, false));
    // Videos are matched here and not in runSearch(), so a library change updates them without a
    // new image search. Both sides are lowered: "SUN" finds a video named "Sunrise".
    const QString lowered = query_.toLower();
    for (const MediaItem& item : libraryVideos())
        if (item.displayName.toLower().contains(lowered))
            tiles.push_back(videoTile(item, false));
    if (tiles.empty()) {
        results_->setTiles({});
        resultsText_->setText(QStringLiteral("No images match \"%1\"").arg(query_));
        resultsStack_->setCurrentWidget(resultsText_);
        return;
    }
    results_->setTiles(std::move(tiles));
    resultsStack_->setCurrentIndex(1);
}

// Runs for each edit. Stopping the timer first means that a burst of typing leads to one search,
// kSearchDebounceMs after the last change. Text of spaces alone counts as empty and closes the
// search.
void LibraryBody::onSearchChanged(const QString& text) {
    const QString trimmed = text.trimmed();
    debounce_->stop();
    if (trimmed.isEmpty()) {
        query_.clear();
        searchResults_.clear();
        searching_ = false;
    } else {
        // query_ changes at once and not when the timer fires. An older search still under way
        // then no longer matches it, and runSearch() drops its answer.
        query_ = trimmed;
        searching_ = true;
        debounce_->start(kSearchDebounceMs);
    }
    clearSearch_->setVisible(!query_.isEmpty());
    rebuildResults();
}

// Fetches the images for one query. The text is taken by value because query_ can change during
// the wait, and the copy is what the answer is checked against.
QCoro::Task<> LibraryBody::runSearch(QString query) {
    QPointer<LibraryBody> self(this);
    auto repository = container_.read(backgrounds::backgroundLibraryRepositoryProvider);
    std::vector<BackgroundImage> found;
    try {
        // On failure found stays empty, so the search still ends and shows any videos that match
        // by name instead of leaving the spinner up.
        found = co_await repository->searchImages(query);
    } catch (...) {
        debugPrint(QStringLiteral("image search failed: ") +
                   describeException(std::current_exception()));
    }
    // The widget is tested before any member is read. If "su" is answered after the user has typed
    // "sun", the answer is dropped and searching_ stays true for the newer search to clear.
    if (!self || self->query_ != query)
        co_return;
    searchResults_ = std::move(found);
    searching_ = false;
    rebuildResults();
}

// Asks for a new name, checks that it is free and then renames. The item is a copy, since the tile
// that started this may be replaced while the dialog is open.
QCoro::Task<> LibraryBody::renameVideo(MediaItem item) {
    QPointer<LibraryBody> self(this);
    // Taken before the first wait, so later steps reach the container without going through this
    // widget. The container must therefore outlive the widget.
    auto& container = container_;
    auto* prompt =
        new backgrounds::TextPromptDialog({.title = QStringLiteral("Rename media"),
                                           .label = QStringLiteral("Name"),
                                           .hint = QStringLiteral("The name you share by"),
                                           .initial = item.displayName,
                                           .confirmLabel = QStringLiteral("Save"),
                                           .maxLength = 100},
                                          window());
    const auto answer = co_await backgrounds::showTextPrompt(this, prompt);
    if (!answer)
        co_return;
    const QString name = answer->trimmed();
    // The name is trimmed before the comparison, so "Intro " for an item called "Intro" counts as
    // unchanged and ends here without a lookup.
    if (name.isEmpty() || name == item.displayName)
        co_return;
    auto repository = container.read(mediaRepositoryProvider);
    const std::optional<QString> exclude = item.id;
    const bool taken = co_await repository->displayNameExists(name, exclude);
    // The lookup is another wait during which the widget may go away, and the notification below
    // needs it.
    if (!self)
        co_return;
    if (taken) {
        ui::AppNotification::error(self,
                                   QStringLiteral("You already have media named \"%1\"").arg(name));
        co_return;
    }
    try {
        co_await container.notifier(mediaLibraryProvider).rename(item.id, name);
    } catch (...) {
        debugPrint(QStringLiteral("media rename failed: ") +
                   describeException(std::current_exception()));
    }
}

QCoro::Task<> LibraryBody::confirmDeleteVideo(MediaItem item) {
    auto& container = container_;
    // Worked out before the dialog opens, so the wording reflects that moment. For a video shown
    // in both places the question begins: "Intro" is live and in preview. Both values go into one
    // arg() call, which keeps a "%2" inside a video's name from being replaced.
    const VideoUse use =
        videoUseOf(absolutePath(item), container.read(verses::versesControllerProvider),
                   container.read(display_settings::displaySettingsNotifierProvider));
    // A video on the screens is named so: deleting it takes it off them.
    const QString text =
        use.any() ? QStringLiteral("\"%1\" is %2. It will be taken off the screens and removed "
                                   "from this computer. This cannot be undone.")
                        .arg(item.displayName, videoUseText(use))
                  : QStringLiteral("\"%1\" will be removed from this computer. This cannot be "
                                   "undone.")
                        .arg(item.displayName);
    auto* ask = new backgrounds::ConfirmDialog(QStringLiteral("Delete video?"), text,
                                               QStringLiteral("Delete"), window());
    const bool yes = co_await backgrounds::showConfirm(this, ask);
    if (!yes)
        co_return;
    // Uses only the container reference and the copied item, both held since before the dialog,
    // and reads no member of the widget.
    co_await container.notifier(mediaLibraryProvider).deleteMedia(item.id);
}

QCoro::Task<> LibraryBody::renameImage(BackgroundImage image) {
    QPointer<LibraryBody> self(this);
    auto& container = container_;
    auto* prompt =
        new backgrounds::TextPromptDialog({.title = QStringLiteral("Rename image"),
                                           .label = QStringLiteral("Name"),
                                           .hint = QStringLiteral("The name you search by"),
                                           .initial = image.name(),
                                           .confirmLabel = QStringLiteral("Save"),
                                           .maxLength = 100},
                                          window());
    const auto answer = co_await backgrounds::showTextPrompt(this, prompt);
    if (!answer)
        co_return;
    const QString name = answer->trimmed();
    if (name.isEmpty() || name == image.name())
        co_return;
    // Error text is collected here and shown after the wait, once the widget is known to exist. An
    // ApiException supplies its own message; any other exception gets a general one.
    QString failure;
    try {
        co_await container.notifier(backgrounds::backgroundLibraryProvider)
            .renameImage(image, name);
    } catch (const ApiException& e) {
        failure = e.message();
    } catch (...) {
        failure = QStringLiteral("Rename failed");
    }
    if (!self)
        co_return;
    if (failure.isEmpty())
        ui::AppNotification::success(self, QStringLiteral("Renamed to \"%1\"").arg(name));
    else
        ui::AppNotification::error(self, failure);
}

} // namespace qv::media

#include "moc_library_body.cpp"
