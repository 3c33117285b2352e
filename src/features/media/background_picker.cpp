/*
 * Lets the user choose a library image or a local video as the background and turns that choice
 * into display settings. The dialog holds the selection and upload state itself and reads albums,
 * images and videos from the container; rebuild() redraws from both, after provider changes and
 * after the dialog's own actions. A confirmed choice is stored before the dialog is accepted, and
 * showBackgroundPicker() copies it out when the dialog finishes. The dialog deletes itself on
 * close, so its coroutines check a QPointer after each await before they touch it.
 */
#include "features/media/background_picker.h"

#include "base/async/deferred.h"
#include "base/async/spawn.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_notification.h"
#include "core/ui/app_typography.h"
#include "core/ui/look.h"
#include "core/ui/quorvantis_tooltip.h"
#include "core/ui/scaled_text.h"
#include "core/ui/theme_host.h"
#include "features/backgrounds/image_cache.h"
#include "features/backgrounds/image_file_picker.h"
#include "features/backgrounds/image_upload.h"
#include "features/backgrounds/widgets/accent_button.h"
#include "features/backgrounds/widgets/collection_list_column.h"
#include "features/backgrounds/widgets/image_drop_zone.h"
#include "features/backgrounds/widgets/image_thumbnail_tile.h"
#include "features/backgrounds/widgets/prompt_dialogs.h"
#include "features/backgrounds/widgets/tile_grid.h"
#include "features/media/album_videos.h"
#include "features/media/media_library.h"
#include "features/media/widgets/media_video_tile.h"
#include "platform/state/container.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::media {

using backgrounds::BackgroundImage;
using backgrounds::BackgroundLibraryState;
using backgrounds::DroppedFile;
using backgrounds::ImageCollection;
using display_settings::BackgroundMode;
using display_settings::BgFitMode;
using display_settings::DisplaySettings;
using BackgroundLibraryValue = state::AsyncValue<BackgroundLibraryState>;
using MediaValue = state::AsyncValue<MediaLibraryState>;

display_settings::DisplaySettings applyPickedBackground(DisplaySettings settings,
                                                        const PickedBackground& picked) {
    // A video needs both its item and its path. With only one of them the code falls through to
    // the image branch, which leaves the settings as they were if there is no image either. The
    // image URL and fit mode are not touched by a video.
    if (picked.mediaItem && picked.videoPath) {
        settings.bgMode = BackgroundMode::video;
        settings.bgVideoPath = picked.videoPath;
        // Written even when the item has no poster, so the poster of an earlier video does not
        // stay beside the new path.
        settings.bgVideoPosterPath = picked.mediaItem->posterPath.value_or(QString());
        settings.bgVideoDimPct = static_cast<int>(picked.mediaItem->dimPct);
        return settings;
    }
    if (!picked.image || !picked.image->url || picked.image->url->isEmpty())
        return settings;
    settings.bgMode = BackgroundMode::image;
    settings.bgImageUrl = picked.image->url;
    // With no hint, or one other than these two words, the current fit mode stays.
    if (picked.fitHint == QLatin1String("fit"))
        settings.bgFitMode = BgFitMode::fit;
    else if (picked.fitHint == QLatin1String("fill"))
        settings.bgFitMode = BgFitMode::fill;
    return settings;
}

namespace {

QWidget* spinner(QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    auto* bar = new QProgressBar(holder);
    // Equal minimum and maximum of 0 make QProgressBar show a moving busy indicator instead of a
    // percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 6);
    layout->addStretch(1);
    layout->addWidget(bar, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return holder;
}

QLabel* centredText(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Error texts are shown through these labels; plain text keeps Qt from reading characters in
    // them as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QFrame* divider(QWidget* parent, bool vertical) {
    auto* line = new QFrame(parent);
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: rgba(148,163,184,0.35);"));
    return line;
}

// The rest of a click whose press closed the picker: its release, and the
// second click of a double click, would otherwise reach what lies under the
// picker (a video tile would go to preview, or live). Ends at the next press
// that starts a click of its own.
class ClosingClickEater : public QObject {
public:
    // Owned by the application and not by the picker: the picker may already be deleted when the
    // release arrives.
    ClosingClickEater() : QObject(qApp) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt hands a mouse event to the native window object first and then to the widget. Only
        // the widget's delivery is judged; stopping the first one would keep Qt from dispatching
        // the event at all.
        if (!watched->isWidgetType())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            deleteLater(); // a click of its own
            // Taken off at once, because deleteLater() only acts when control is back in the event
            // loop. The object cannot delete itself directly while its own filter is running. For
            // a double click the sequence is press (closes the picker), release, double click and
            // release, the last three eaten; the next press ends it.
            qApp->removeEventFilter(this);
            return false;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::MouseMove:
            // Moves with a button held belong to the closing click and could start a drag below;
            // plain hovering passes.
            return static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
        default:
            return false;
        }
    }
};

// Closes the picker with no result on a press anywhere outside it (its own
// prompts and file dialog count as inside), while it stands. The whole click
// is taken: nothing under the picker sees any of it.
class OutsideClickDismiss : public QObject {
public:
    // Owned by the dialog, so it goes with it, and Qt drops a destroyed object from the filter
    // list.
    explicit OutsideClickDismiss(QDialog* dialog) : QObject(dialog), dialog_(dialog) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
            return false;
        // Inside is decided by QObject parentage, not by screen position: a prompt created with
        // the dialog as its parent leads up to dialog_ even where it reaches beyond the dialog's
        // edge.
        for (QObject* o = watched; o; o = o->parent())
            if (o == dialog_)
                return false;
        // This press is consumed below, so the eater first meets the release and is not ended by
        // the press that created it.
        new ClosingClickEater;
        dialog_->reject();
        return true;
    }

private:
    QDialog* dialog_;
};

QString absolutePath(const std::optional<QString>& folder, const QString& relPath) {
    // Folder "/media" and path "a/b.mp4" give "/media/a/b.mp4"; without a folder the relative path
    // comes back unchanged.
    return folder ? QDir(*folder).filePath(relPath) : relPath;
}

} // namespace

BackgroundPickerDialog::BackgroundPickerDialog(state::Container& container, QWidget* parent)
    : QDialog(parent), container_(container) {
    setObjectName(QStringLiteral("backgroundPicker"));
    setWindowTitle(QStringLiteral("Background image library"));
    if (parent) {
        // Leaves 48 pixels in total along each side, within fixed bounds. A 900x600 window gives
        // 852x552, a 1200x800 one hits the upper limits of 1000x720, and a window 400 wide still
        // gets a dialog 480 wide.
        const QSize window = parent->window()->size();
        resize(std::min(kMaxWidth, std::max(480, window.width() - 48)),
               std::min(kMaxHeight, std::max(360, window.height() - 48)));
    } else {
        resize(kMaxWidth, kMaxHeight);
    }
    setMaximumSize(kMaxWidth, kMaxHeight);
    auto* column = new QVBoxLayout(this);
    // The header and footer stop inside the dialog's edge.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(divider(this, false));
    body_ = new QStackedWidget(this);
    // The order of insertion matters: rebuild() selects the spinner as page 0 and the content as
    // page 2, with the text page between them.
    body_->addWidget(spinner(body_));
    bodyText_ = centredText(body_, QStringLiteral("pickerBodyText"));
    body_->addWidget(bodyText_);
    auto* content = new QWidget(body_);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    collections_ = new backgrounds::CollectionListColumn(
        {}, backgrounds::collectionActions(this, container_, albumLocalVideos(container_)),
        content);
    collections_->setFixedWidth(220);
    row->addWidget(collections_);
    row->addWidget(divider(content, true));
    row->addWidget(buildImageArea(), 1);
    body_->addWidget(content);
    column->addWidget(body_, 1);
    column->addWidget(divider(this, false));
    column->addWidget(buildFooter());

    // Only library changes can bring new image URLs, so only they also prefetch; a change in the
    // media library just redraws. Both listeners are tied to this dialog.
    container_.listenWhile(this, backgrounds::backgroundLibraryProvider,
                           [this](const BackgroundLibraryValue&) {
                               rebuild();
                               prefetch();
                           });
    container_.listenWhile(this, mediaLibraryProvider, [this](const MediaValue&) { rebuild(); });
    // Draws the present state. It has to come after all the building above, since it uses the
    // pages, the album column, the grid and the use button. Prefetching waits for showEvent(), as
    // the dialog is not visible yet.
    rebuild();
}

QWidget* BackgroundPickerDialog::buildHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("pickerHeader"));
    header->setFixedHeight(56);
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("#pickerHeader { background: rgba(14,165,233,0.12); }"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 0, 12, 0);
    row->setSpacing(10);
    const ui::Ink text(Qt::white, Qt::black);
    row->addWidget(new ui::AppIcon(QStringLiteral("assets/images/icons/mingcute--pic-line.svg"), 20,
                                   text, header));
    row->addWidget(new ui::StyledLabel(QStringLiteral("Background image library"),
                                       ui::AppTypography::heading(17, {.color = text}), header),
                   1);
    auto* close = new QToolButton(header);
    close->setObjectName(QStringLiteral("pickerClose"));
    close->setAutoRaise(true);
    ui::setInkIcon(close, QStringLiteral("assets/images/icons/mingcute--close-line.svg"), text);
    ui::QuorvantisTooltip::attach(close, QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    return header;
}

QWidget* BackgroundPickerDialog::buildFooter() {
    auto* footer = new QWidget(this);
    footer->setFixedHeight(60);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 0, 20, 0);
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), footer);
    cancel->setObjectName(QStringLiteral("pickerCancel"));
    ui::styleButton(cancel, ui::ButtonKind::text);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    use_ = new QPushButton(QStringLiteral("Use as background"), footer);
    use_->setObjectName(QStringLiteral("pickerUse"));
    use_->setMinimumSize(120, 36);
    backgrounds::styleAccentButton(use_);
    use_->setEnabled(false);
    connect(use_, &QPushButton::clicked, this, &BackgroundPickerDialog::useAsBackground);
    row->addWidget(cancel);
    row->addWidget(use_);
    return footer;
}

QWidget* BackgroundPickerDialog::buildImageArea() {
    auto* area = new QWidget(this);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    auto* headingRow = new QHBoxLayout;
    heading_ = new QLabel(area);
    heading_->setObjectName(QStringLiteral("pickerHeading"));
    heading_->setTextFormat(Qt::PlainText);
    QFont bold = heading_->font();
    bold.setBold(true);
    bold.setPixelSize(15);
    heading_->setFont(bold);
    headingRow->addWidget(heading_, 1);
    upload_ = new QPushButton(QStringLiteral("Upload"), area);
    upload_->setObjectName(QStringLiteral("pickerUpload"));
    upload_->setIcon(QIcon(QPixmap::fromImage(
        ui::renderIcon(QStringLiteral("assets/images/icons/mingcute--add-fill.svg"), 14,
                       QColor(Qt::white), 2.0))));
    backgrounds::styleCompactAccentButton(upload_);
    connect(upload_, &QPushButton::clicked, this, &BackgroundPickerDialog::pickAndUpload);
    headingRow->addWidget(upload_);
    column->addLayout(headingRow);

    gridStack_ = new QStackedWidget(area);
    // Here too rebuildGrid() relies on the order: 0 is the spinner, 1 the scrolling grid; the text
    // page is selected by pointer.
    gridStack_->addWidget(spinner(gridStack_));
    auto* scroll = new QScrollArea(gridStack_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_ = new backgrounds::TileGrid(180, 10, QMargins(0, 0, 0, 0), scroll);
    scroll->setWidget(grid_);
    gridStack_->addWidget(scroll);
    gridText_ = centredText(gridStack_, QStringLiteral("pickerGridText"));
    gridStack_->addWidget(gridText_);
    dropZone_ = new backgrounds::ImageDropZone(
        gridStack_, false, [this](std::vector<DroppedFile> files) { handleDrop(std::move(files)); },
        QStringLiteral("Drop image to upload"), std::nullopt, area);
    column->addWidget(dropZone_, 1);
    return area;
}

QString BackgroundPickerDialog::noticeText() const {
    // The body's text comes first because that page replaces the whole content, grid included.
    if (body_->currentWidget() == bodyText_)
        return bodyText_->text();
    if (gridStack_->currentWidget() == gridText_)
        return gridText_->text();
    return {};
}

std::vector<MediaItem>
BackgroundPickerDialog::videosFor(const BackgroundLibraryState& library) const {
    std::vector<MediaItem> videos;
    const auto* media = container_.read(mediaLibraryProvider).valueOrNull();
    // Until the media library has a value there are simply no videos, and the images can show
    // without them.
    if (!media)
        return videos;
    for (const MediaItem& item : media->items)
        if (item.type == MediaType::video && showsInActiveAlbum(item, library))
            videos.push_back(item);
    return videos;
}

void BackgroundPickerDialog::rebuild() {
    const BackgroundLibraryValue& value = container_.read(backgrounds::backgroundLibraryProvider);
    // The image library alone decides which page shows. A media library without a value blocks
    // nothing; the album counts are then made from an empty list.
    if (value.hasError()) {
        bodyText_->setText(QStringLiteral("Couldn't load library: ") + value.errorText());
        body_->setCurrentWidget(bodyText_);
    } else if (!value.hasValue()) {
        body_->setCurrentIndex(0);
    } else {
        body_->setCurrentIndex(2);
        collections_->setLibraryState(value.value());
        const auto* media = container_.read(mediaLibraryProvider).valueOrNull();
        collections_->setVideoCounts(
            albumVideoCounts(media ? media->items : std::vector<MediaItem>{}, value.value()));
        rebuildGrid(value.value());
    }
    // Outside the branches on purpose of state: the button follows the selection, whichever page
    // is showing.
    use_->setEnabled(selectedImage_.has_value() || selectedVideo_.has_value());
}

void BackgroundPickerDialog::rebuildGrid(const BackgroundLibraryState& library) {
    const auto active = library.activeCollection();
    const bool userCollection = active && !active->isSystem;
    heading_->setText(active ? active->name : QStringLiteral("—"));
    upload_->setVisible(userCollection);
    upload_->setEnabled(!uploading_);
    upload_->setText(uploading_ ? QStringLiteral("Uploading…") : QStringLiteral("Upload"));
    dropZone_->setDropEnabled(userCollection);
    dropZone_->setBusyText(uploadStatus_);
    // The grid's old tiles stay in place behind the spinner until the images have loaded and the
    // code below replaces them.
    if (library.loadingImages) {
        gridStack_->setCurrentIndex(0);
        return;
    }
    const auto videos = videosFor(library);
    if (library.images.empty() && videos.empty()) {
        gridStack_->setCurrentWidget(gridText_);
        if (active && active->isSystem)
            gridText_->setText(QStringLiteral("No system defaults yet"));
        else if (userCollection)
            gridText_->setText(QStringLiteral(
                "Drag and drop images here\nor tap Upload above\n\nJPG, PNG, WebP up to 10MB"));
        else
            gridText_->setText(QStringLiteral("No images"));
        // Drops the tiles of the album shown before, which would otherwise remain in the hidden
        // grid.
        grid_->setTiles({});
        return;
    }
    gridStack_->setCurrentIndex(1);
    auto cache = container_.read(backgrounds::imageCacheProvider);
    std::vector<QWidget*> tiles;
    for (const MediaItem& item : videos) {
        // Compared by id, so the mark survives a reload that brings new objects for the same
        // items.
        const bool selected = selectedVideo_ && selectedVideo_->id == item.id;
        tiles.push_back(new MediaVideoTile(
            item, selected, item.displayName + QStringLiteral(" (video on this device)"),
            {.onTap = [this, item] { selectVideo(item); }}));
    }
    for (const BackgroundImage& image : library.images) {
        const bool selected = selectedImage_ && selectedImage_->id == image.id;
        backgrounds::ImageThumbnailTile::Actions actions{
            .onTap = [this, image] { selectImage(image); }};
        // Only images of a system collection lack the delete action; when no collection is active
        // they still have it.
        if (!active || !active->isSystem)
            actions.onDelete = [this, image] { spawn(deleteImage(image)); };
        tiles.push_back(new backgrounds::ImageThumbnailTile(image, selected, cache, actions));
    }
    grid_->setTiles(std::move(tiles));
}

void BackgroundPickerDialog::prefetch() {
    const auto* data = container_.read(backgrounds::backgroundLibraryProvider).valueOrNull();
    // While hidden the dialog downloads nothing; showEvent() calls this again and catches up with
    // what had arrived by then.
    if (!data || !isVisible())
        return;
    auto cache = container_.read(backgrounds::imageCacheProvider);
    for (const BackgroundImage& image : data->images) {
        if (!image.url || image.url->isEmpty())
            continue;
        const QString key = backgrounds::ImageCache::keyWithoutQuery(*image.url);
        if (prefetched_.contains(key))
            continue;
        // Recorded before the download starts, so another library change in the meantime does not
        // request the same key again. The key stays recorded whatever the outcome, so this
        // function asks for each one once per dialog.
        prefetched_.insert(key);
        spawn(cache->prefetch(key, *image.url));
    }
}

void BackgroundPickerDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    prefetch();
}

void BackgroundPickerDialog::selectImage(const BackgroundImage& image) {
    selectedImage_ = image;
    // At most one of the two selections is set, and useAsBackground() relies on that: picking an
    // image always drops the video, and the reverse.
    selectedVideo_.reset();
    if (image.url && !image.url->isEmpty()) {
        auto cache = container_.read(backgrounds::imageCacheProvider);
        // Asked for without consulting prefetched_, so choosing an image requests it even if
        // prefetch() has already done so.
        spawn(cache->prefetch(backgrounds::ImageCache::keyWithoutQuery(*image.url), *image.url));
    }
    // Last, because it replaces the tiles, and the reference passed in may point into the callback
    // of the tile just clicked.
    rebuild();
}

void BackgroundPickerDialog::selectVideo(const MediaItem& item) {
    selectedVideo_ = item;
    selectedImage_.reset();
    // Last for the same reason as in selectImage(): item may belong to a tile that this call
    // replaces.
    rebuild();
}

void BackgroundPickerDialog::useAsBackground() {
    const auto* media = container_.read(mediaLibraryProvider).valueOrNull();
    // Without a known media folder no absolute path can be formed. The code then goes on to the
    // image check, finds none selected beside a video, and leaves the dialog open with no result.
    if (selectedVideo_ && media && media->folderPath) {
        result_ =
            PickedBackground{.mediaItem = selectedVideo_,
                             .videoPath = absolutePath(media->folderPath, selectedVideo_->relPath)};
        accept();
        return;
    }
    if (!selectedImage_)
        return;
    const auto* library = container_.read(backgrounds::backgroundLibraryProvider).valueOrNull();
    std::optional<QString> fit;
    // The hint comes from the collection active at this moment, not from the one that was active
    // when the image was selected.
    if (library)
        if (const auto active = library->activeCollection())
            fit = active->defaultFitMode;
    // Stored before accept(), which emits finished; the handler in showBackgroundPicker() reads
    // the result right then.
    result_ = PickedBackground{.image = selectedImage_, .fitHint = fit};
    accept();
}

void BackgroundPickerDialog::pickAndUpload() {
    const auto* library = container_.read(backgrounds::backgroundLibraryProvider).valueOrNull();
    const auto active = library ? library->activeCollection() : std::nullopt;
    if (uploading_ || !active || active->isSystem)
        return;
    // Everything the coroutine needs comes in as a parameter, since parameters are copied into its
    // frame. Captures would live in the lambda object, which is gone when this function returns,
    // while the file picker is still open.
    auto pick = [](QPointer<BackgroundPickerDialog> self, ImageCollection collection,
                   backgrounds::ImageFilePicker picker) -> QCoro::Task<> {
        const auto file = co_await picker(self);
        if (!file || !self)
            co_return;
        std::vector<DroppedFile> files{DroppedFile::fromPath(*file)};
        // The collection was copied when the button was pressed, so the file goes there even if
        // another one has become active since.
        co_await self->upload(collection, std::move(files));
    };
    spawn(pick(this, *active, container_.read(backgrounds::imageFilePickerProvider)));
}

void BackgroundPickerDialog::handleDrop(std::vector<DroppedFile> files) {
    const auto* library = container_.read(backgrounds::backgroundLibraryProvider).valueOrNull();
    const auto active = library ? library->activeCollection() : std::nullopt;
    if (!active)
        return;
    if (active->isSystem) {
        ui::AppNotification::error(
            this, QStringLiteral("System collection is read-only — pick a user collection"));
        return;
    }
    // A mixed drop is accepted in part: of two images and a PDF the two images go on without a
    // message. The error appears only when nothing is left.
    std::erase_if(files, [](const DroppedFile& f) { return !backgrounds::isImageFile(f); });
    if (files.empty()) {
        ui::AppNotification::error(this, QStringLiteral("Only JPG, PNG, WebP files are accepted"));
        return;
    }
    spawn(upload(*active, std::move(files)));
}

QCoro::Task<> BackgroundPickerDialog::upload(ImageCollection collection,
                                             std::vector<DroppedFile> files) {
    // The guard for both routes: a drop does not look at uploading_ before it gets here. The check
    // for an empty list also protects files.front() below.
    if (uploading_ || files.empty())
        co_return;
    QPointer<BackgroundPickerDialog> self(this);
    uploading_ = true;
    // Has to be worked out before files is moved into the upload call.
    uploadStatus_ = backgrounds::uploadFirstStatusText(static_cast<int>(files.size()),
                                                       backgrounds::uploadFileName(files.front()));
    rebuild();
    // Progress goes straight to the drop zone, without a rebuild() that would recreate the tiles
    // for each text. It is also kept in uploadStatus_, so that a rebuild() caused by a library
    // change during the upload shows the same text again.
    auto status = [self](const QString& text) {
        if (!self)
            return;
        self->uploadStatus_ = text;
        self->dropZone_->setBusyText(text);
    };
    auto& container = container_;
    QPointer<QWidget> owner(this);
    co_await backgrounds::uploadImageFiles(owner, container, collection.id, std::move(files),
                                           status);
    if (!self)
        co_return;
    uploading_ = false;
    uploadStatus_.reset();
    rebuild();
}

// The image is taken by value: the tile that started this can be replaced while the prompt or the
// deletion is pending.
QCoro::Task<> BackgroundPickerDialog::deleteImage(BackgroundImage image) {
    QPointer<BackgroundPickerDialog> self(this);
    const bool yes = co_await backgrounds::showConfirm(
        this, new backgrounds::ConfirmDialog(
                  QStringLiteral("Delete image?"),
                  QStringLiteral("This image will be removed from the collection."),
                  QStringLiteral("Delete"), this));
    if (!yes || !self)
        co_return;
    auto& container = container_;
    try {
        co_await container.notifier(backgrounds::backgroundLibraryProvider).deleteImage(image);
    } catch (...) {
        // The dialog may have closed during the deletion; then the failure goes unreported, as
        // there is no window to show it in.
        if (self)
            ui::AppNotification::error(self, QStringLiteral("Delete failed"));
        co_return;
    }
    if (!self)
        co_return;
    // The user may have selected something else meanwhile, so only a selection of the deleted
    // image is cleared. The rebuild() after it then disables the use button if nothing is
    // selected.
    if (selectedImage_ && selectedImage_->id == image.id)
        selectedImage_.reset();
    rebuild();
    ui::AppNotification::success(this, QStringLiteral("Image deleted"));
}

void BackgroundPickerDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    ui::paintDialogFace(p, rect());
}

QCoro::Task<std::optional<PickedBackground>> showBackgroundPicker(QWidget* context,
                                                                  state::Container& container) {
    // Without a context the dialog has no parent and opens at its maximum size.
    auto* dialog = new BackgroundPickerDialog(container, context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Not modal to the window system: a modal dialog's outside press is refused
    // by the window system before any filter sees it. The filter takes that
    // press instead, so the window behind still gets no click.
    dialog->setWindowModality(Qt::NonModal);
    new OutsideClickDismiss(dialog);
    std::optional<PickedBackground> result;
    Deferred<void> closed;
    // Capturing result by reference works because it lives in this coroutine's frame, which stays
    // suspended until closed resolves. It is filled before resolve(), since that may resume the
    // coroutine. The dialog's result() hides QDialog's integer one and returns the choice, empty
    // after a cancel.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, &result, closed]() mutable {
        result = dialog->result();
        closed.resolve();
    });
    // Covers a dialog destroyed without finishing, for example together with its parent window;
    // the await below would otherwise never end. The result is then none.
    QObject::connect(dialog, &QObject::destroyed, [closed]() mutable { closed.resolve(); });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    co_await closed;
    co_return result;
}

} // namespace qv::media

#include "moc_background_picker.cpp"
