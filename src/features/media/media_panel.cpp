/*
 * Drives the image-library tab as a stack of three pages, a busy bar, an error with a retry button
 * and the library body, and runs the actions the body asks for. State flows one way: a change in
 * the library provider reaches rebuild, which picks the page and hands the body a full set of
 * inputs through pushInputs, and the body answers through callbacks. Actions that change the
 * upload, refresh or selection members call pushInputs themselves. The longer actions are
 * coroutines that may outlive the panel, so they hold a QPointer and test it after a wait before
 * touching members again.
 */
#include "features/media/media_panel.h"

#include "base/async/spawn.h"
#include "base/log/debug_print.h"
#include "core/services/api/api_exception.h"
#include "core/ui/app_notification.h"
#include "core/ui/ink.h"
#include "core/ui/panel_card.h"
#include "features/backgrounds/image_cache.h"
#include "features/backgrounds/image_file_picker.h"
#include "features/backgrounds/image_upload.h"
#include "features/backgrounds/widgets/accent_button.h"
#include "features/backgrounds/widgets/collection_list_column.h"
#include "features/backgrounds/widgets/prompt_dialogs.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/media/album_videos.h"
#include "features/media/import_notices.h"
#include "features/media/media_library.h"
#include "features/media/media_poster.h"
#include "features/media/widgets/library_body.h"
#include "features/presenter/bottom_tabs.h"
#include "features/verses/verses_controller.h"
#include "platform/state/container.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::media {

using backgrounds::BackgroundImage;
using backgrounds::BackgroundLibraryState;
using backgrounds::DroppedFile;
using backgrounds::ImageCollection;
using display_settings::BgFitMode;
using BackgroundsValue = state::AsyncValue<BackgroundLibraryState>;

// Only the function is wrapped here; no player opens until checkLargeVideo calls it. The provider
// is read on each check, so a replacement set in the container is the one that runs.
const state::Provider<VideoHeightProbe>
    videoHeightProbeProvider("videoHeightProbeProvider", [](state::Ref&) {
        return VideoHeightProbe(&MediaPoster::probeHeight);
    });

// The order of addWidget calls fixes the page numbers that rebuild and noticeText rely on: 0 is
// the busy bar, 1 the error, and the body is added later as the third page. A new page put in
// between would break both methods.
MediaPanel::MediaPanel(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("mediaPanel"));
    stack_ = new QStackedWidget;
    auto* loading = new QWidget(stack_);
    auto* loadingColumn = new QVBoxLayout(loading);
    auto* bar = new QProgressBar(loading);
    // Equal minimum and maximum make Qt draw a moving busy bar, since there is no progress figure
    // to show.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 6);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(bar, 0, Qt::AlignCenter);
    loadingColumn->addStretch(1);
    stack_->addWidget(loading);

    auto* failed = new QWidget(stack_);
    auto* failedColumn = new QVBoxLayout(failed);
    failedColumn->addStretch(1);
    errorText_ = new QLabel(failed);
    errorText_->setObjectName(QStringLiteral("mediaPanelError"));
    // Error text can hold characters that look like markup; plain text shows them as they are.
    errorText_->setTextFormat(Qt::PlainText);
    errorText_->setWordWrap(true);
    errorText_->setAlignment(Qt::AlignCenter);
    failedColumn->addWidget(errorText_);
    retry_ = new QPushButton(QStringLiteral("Try again"), failed);
    retry_->setObjectName(QStringLiteral("mediaPanelRetry"));
    backgrounds::styleAccentButton(retry_);
    retry_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A failed load is not for good: a new library fetches afresh.
    connect(retry_, &QPushButton::clicked, this,
            [this] { container_.invalidate(backgrounds::backgroundLibraryProvider); });
    failedColumn->addWidget(retry_, 0, Qt::AlignCenter);
    failedColumn->addStretch(1);
    stack_->addWidget(failed);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new ui::PanelCard({.title = QStringLiteral("Media"), .child = stack_}, this));

    // The page follows each change of the library, but images are fetched ahead only while the
    // Media tab is in front. What is skipped here is caught up by the tab listener below or by the
    // first show.
    container_.listenWhile(this, backgrounds::backgroundLibraryProvider,
                           [this](const BackgroundsValue&) {
                               rebuild();
                               if (mediaTabActive())
                                   prefetch();
                           });
    container_.listenWhile(this, presenter::bottomTabsProvider, [this](presenter::BottomTab tab) {
        if (tab == presenter::BottomTab::media)
            prefetch();
    });
    // Shows whatever the provider holds already, so the panel starts on the right page without
    // waiting for a change.
    rebuild();
}

// Page 1 is the error page. The label keeps its old text after a successful retry, so the page has
// to be tested and not the text.
QString MediaPanel::noticeText() const {
    return stack_->currentIndex() == 1 ? errorText_->text() : QString();
}

bool MediaPanel::mediaTabActive() const {
    return container_.read(presenter::bottomTabsProvider) == presenter::BottomTab::media;
}

// Qt sends a show event each time the panel becomes visible, while the work below is wanted once
// per panel; firstShown_ guards it.
void MediaPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (firstShown_)
        return;
    firstShown_ = true;
    // A zero timer runs the work from the event loop, after the show has been handled. With the
    // panel as context object the call is dropped if the panel is destroyed first. The active tab
    // is read when the timer fires, not when it is set.
    QTimer::singleShot(0, this, [this] {
        if (mediaTabActive())
            prefetch();
        // The poster pass does not depend on which tab is in front.
        spawn(container_.notifier(mediaLibraryProvider).ensurePosters());
    });
}

// An error wins over a value: if the provider carries both, the error page is shown. A body made
// earlier is only hidden then, and comes back with its widgets intact once the error is gone.
void MediaPanel::rebuild() {
    const BackgroundsValue& value = container_.read(backgrounds::backgroundLibraryProvider);
    if (value.hasError()) {
        errorText_->setText(QStringLiteral("Couldn't load library: ") + value.errorText());
        stack_->setCurrentIndex(1);
        return;
    }
    if (!value.hasValue()) {
        stack_->setCurrentIndex(0);
        return;
    }
    if (!body_) {
        // The body is built once, on the first value, and is fed through setInputs from then on.
        // The callbacks take their arguments by value, so the coroutines they start do not depend
        // on the body's own copies. The refresh callback passes a handler that drops the
        // exception, because refreshActive rethrows a failure to its caller.
        LibraryBody::Callbacks callbacks{
            .collections =
                backgrounds::collectionActions(this, container_, albumLocalVideos(container_)),
            .onPickAndUpload = [this](ImageCollection c) { spawn(pickAndUpload(c)); },
            .onDropped =
                [this](ImageCollection c, std::vector<DroppedFile> files) {
                    spawn(handleDrop(c, std::move(files)));
                },
            .onRefresh = [this] { spawn(refreshActive(), [](std::exception_ptr) {}); },
            .onImagePreview = [this](BackgroundImage i) { previewImage(i, false); },
            .onImageLive = [this](BackgroundImage i) { previewImage(i, true); },
            .onDeleteImage = [this](BackgroundImage i) { spawn(deleteImage(i)); }};
        body_ =
            new LibraryBody(container_, {.library = value.value()}, std::move(callbacks), stack_);
        stack_->addWidget(body_);
    }
    // Needed for a new body too: its constructor was given only the library, not the upload,
    // refresh and selection state.
    pushInputs();
    stack_->setCurrentWidget(body_);
}

// Sends the complete set each time, so callers just change a member and call this. Before the body
// exists, or while the library has no value, it does nothing; the members keep their values and go
// out with the next rebuild that has one.
void MediaPanel::pushInputs() {
    if (!body_)
        return;
    const auto* library = container_.read(backgrounds::backgroundLibraryProvider).valueOrNull();
    if (!library)
        return;
    body_->setInputs({.library = *library,
                      .uploading = uploading_,
                      .uploadStatus = uploadStatus_,
                      .refreshing = refreshing_,
                      .selectedImageId = selectedImageId_});
}

// Can be called as often as wanted, since prefetched_ lets through only images not yet asked for.
// The set holds cache keys and not URLs, so an image whose URL changes while its key stays the
// same is not fetched twice.
void MediaPanel::prefetch() {
    const auto* library = container_.read(backgrounds::backgroundLibraryProvider).valueOrNull();
    if (!library)
        return;
    auto cache = container_.read(backgrounds::imageCacheProvider);
    for (const BackgroundImage& image : library->images) {
        if (!image.url || image.url->isEmpty())
            continue;
        const QString key = backgrounds::ImageCache::keyWithoutQuery(*image.url);
        if (prefetched_.contains(key))
            continue;
        // Recorded before the fetch starts, so another call made while it is running does not
        // start a second one.
        prefetched_.insert(key);
        spawn(cache->prefetch(key, *image.url));
    }
}

// Selects the image, settles the fit mode, then sends the image out. The selection is shown even
// for an image without a URL, which stops before the sending.
void MediaPanel::previewImage(const BackgroundImage& image, bool live) {
    selectedImageId_ = image.id;
    pushInputs();
    // The image's own collection decides first, and the active collection only when the image
    // carries no hint. Any text other than "fit" or "fill" leaves fit empty, and the user's
    // setting stays. With the setting at fit, a hint of "fill" changes it to fill, while a second
    // "fit" updates nothing.
    std::optional<QString> hint = image.collectionDefaultFitMode;
    if (!hint)
        if (const auto* library =
                container_.read(backgrounds::backgroundLibraryProvider).valueOrNull())
            if (const auto active = library->activeCollection())
                hint = active->defaultFitMode;
    std::optional<BgFitMode> fit;
    if (hint == QLatin1String("fit"))
        fit = BgFitMode::fit;
    else if (hint == QLatin1String("fill"))
        fit = BgFitMode::fill;
    auto& settings = container_.notifier(display_settings::displaySettingsNotifierProvider);
    if (fit && settings.state().bgFitMode != *fit)
        settings.update(settings.state().copyWith({.bgFitMode = fit}));
    if (!image.url || image.url->isEmpty())
        return;
    auto& verses = container_.notifier(verses::versesControllerProvider);
    // Going live also passes through the preview, so preview and live are both given the same
    // image.
    verses.sendLibraryImageToPreview(*image.url);
    if (live)
        verses.sendLibraryImageToLive(*image.url);
}

// Sorts a drop by type and handles videos before images, one group after the other. For two
// videos, a PNG and a text file, the videos are imported, then the PNG is uploaded, and the text
// file is passed over without a notice. A system collection takes the videos but refuses the
// images.
QCoro::Task<> MediaPanel::handleDrop(ImageCollection collection, std::vector<DroppedFile> files) {
    QPointer<MediaPanel> self(this);
    std::vector<DroppedFile> videos;
    std::vector<DroppedFile> images;
    for (const DroppedFile& f : files) {
        if (backgrounds::isVideoFile(f))
            videos.push_back(f);
        if (backgrounds::isImageFile(f))
            images.push_back(f);
    }
    if (!videos.empty())
        co_await importVideos(std::move(videos), collection.id);
    if (!self)
        co_return;
    if (!images.empty()) {
        if (collection.isSystem)
            ui::AppNotification::error(this,
                                       QStringLiteral("Pick a user collection to add images"));
        else
            co_await uploadImages(collection, std::move(images));
    }
    // The notice is for drops with nothing usable in them; one accepted file is enough to suppress
    // it. The groups above were copied out of files, so the list is still whole here.
    if (self && files.size() > 0 &&
        std::none_of(files.begin(), files.end(), [](const DroppedFile& f) {
            return backgrounds::isVideoFile(f) || backgrounds::isImageFile(f);
        }))
        ui::AppNotification::error(
            this, QStringLiteral("Only images (JPG, PNG, WebP) or videos are accepted"));
}

// Imports the files that have a path and reports the outcome; entries without one are left out,
// and a list with no paths ends silently. The paths list must keep its order, because
// importFailureNotices is given it together with the results, which come in input order.
QCoro::Task<> MediaPanel::importVideos(std::vector<DroppedFile> files,
                                       std::optional<QString> collectionId) {
    QPointer<MediaPanel> self(this);
    auto& container = container_;
    QStringList paths;
    for (const DroppedFile& f : files)
        if (!f.path.isEmpty())
            paths << f.path;
    if (paths.isEmpty())
        co_return;
    std::vector<ImportResult> results;
    // An exception here means there are no results per file, so one notice covers the whole batch:
    // the quoted file name for a single path, or a count such as "3 files".
    try {
        results =
            co_await container.notifier(mediaLibraryProvider).importFiles(paths, collectionId);
    } catch (...) {
        // The copy may be in the folder; its record could not be written.
        const QString which =
            paths.size() == 1 ? QStringLiteral("\"%1\"").arg(QFileInfo(paths.front()).fileName())
                              : QStringLiteral("%1 files").arg(paths.size());
        if (self)
            ui::AppNotification::error(
                self, QStringLiteral("%1 could not be added: %2")
                          .arg(which, importFailureReason(std::current_exception())));
        co_return;
    }
    if (!self)
        co_return;
    const auto imported = std::count_if(results.begin(), results.end(), [](const ImportResult& r) {
        return r.status == ImportStatus::imported;
    });
    // Besides the status this asks for an item, since the path is taken from it. With results
    // failed, imported A, imported B, imported is 2 and first is A: only A goes to the preview,
    // and the notice says "2 videos added".
    const auto first = std::find_if(results.begin(), results.end(), [](const ImportResult& r) {
        return r.status == ImportStatus::imported && r.item;
    });
    if (first != results.end()) {
        // The item stores a path relative to the media folder. With folder "/m" and "clip.mp4" the
        // preview gets "/m/clip.mp4"; without a known folder the relative path is passed as it is.
        const auto* media = container.read(mediaLibraryProvider).valueOrNull();
        const QString path = media && media->folderPath
                                 ? QDir(*media->folderPath).filePath(first->item->relPath)
                                 : first->item->relPath;
        container.notifier(verses::versesControllerProvider).sendVideoToPreview(path);
        ui::AppNotification::success(this, imported == 1
                                               ? QStringLiteral("Video added to Preview")
                                               : QStringLiteral("%1 videos added").arg(imported));
        // Started without waiting, so the failure notices below are not held up by the probe.
        spawn(checkLargeVideo(path));
    }
    // Each failure says why, in words.
    for (const ImportNotice& notice : importFailureNotices(paths, results))
        ui::AppNotification::error(this, notice.message, {.title = notice.title});
}

// Purely advisory, as the video is already in the preview. Exactly 1080 gives no notice, 1081
// does, and a height that cannot be told counts as no reason to warn.
QCoro::Task<> MediaPanel::checkLargeVideo(QString path) {
    QPointer<MediaPanel> self(this);
    auto probe = container_.read(videoHeightProbeProvider);
    const auto height = co_await probe(path);
    if (!self || !height || *height <= 1080)
        co_return;
    ui::AppNotification::info(
        self,
        QStringLiteral("This video is above 1080p. It will play, but for perfectly smooth "
                       "playback, especially with the projector and NDI running together, 720p "
                       "or 1080p versions are recommended."),
        {.title = QStringLiteral("Large video (%1p)").arg(*height),
         .durationMs = kLargeVideoNoticeMs});
}

// One upload at a time: a call made during another returns without a notice. The flag is set
// before the first co_await, so no other call can slip in between the test and the setting.
QCoro::Task<> MediaPanel::uploadImages(ImageCollection collection, std::vector<DroppedFile> files) {
    if (uploading_ || files.empty())
        co_return;
    QPointer<MediaPanel> self(this);
    auto& container = container_;
    uploading_ = true;
    uploadStatus_ = backgrounds::uploadFirstStatusText(static_cast<int>(files.size()),
                                                       backgrounds::uploadFileName(files.front()));
    pushInputs();
    // Holds the QPointer instead of this, because progress may be reported after the panel has
    // gone.
    auto status = [self](const QString& text) {
        if (!self)
            return;
        self->uploadStatus_ = text;
        self->pushInputs();
    };
    QPointer<QWidget> owner(this);
    co_await backgrounds::uploadImageFiles(owner, container, collection.id, std::move(files),
                                           status);
    if (!self)
        co_return;
    // Both members are reset before the single push, so the body never sees a finished upload with
    // an old status text.
    uploading_ = false;
    uploadStatus_.reset();
    pushInputs();
}

QCoro::Task<> MediaPanel::pickAndUpload(ImageCollection collection) {
    // Tested before the picker opens, so nobody chooses a file that would be turned away.
    // uploadImages tests uploading_ again, since a drop may have started an upload while the
    // picker was open.
    if (uploading_ || collection.isSystem)
        co_return;
    QPointer<MediaPanel> self(this);
    auto picker = container_.read(backgrounds::imageFilePickerProvider);
    const auto file = co_await picker(this);
    if (!file || !self)
        co_return;
    std::vector<DroppedFile> files{DroppedFile::fromPath(*file)};
    co_await uploadImages(collection, std::move(files));
}

// Asks first, and touches the library only after a yes. The image is a copy held by the coroutine,
// so it stays valid while the dialog is open and the list changes.
QCoro::Task<> MediaPanel::deleteImage(BackgroundImage image) {
    QPointer<MediaPanel> self(this);
    auto& container = container_;
    auto* ask = new backgrounds::ConfirmDialog(
        QStringLiteral("Delete image?"),
        QStringLiteral("This image will be removed from the collection."), QStringLiteral("Delete"),
        window());
    const bool yes = co_await backgrounds::showConfirm(this, ask);
    if (!yes || !self)
        co_return;
    try {
        co_await container.notifier(backgrounds::backgroundLibraryProvider).deleteImage(image);
    } catch (...) {
        if (self)
            ui::AppNotification::error(self, QStringLiteral("Delete failed"));
        co_return;
    }
    if (!self)
        co_return;
    // Another image may have been selected during the waits; only a selection that still points to
    // the deleted image is cleared.
    if (selectedImageId_ == image.id) {
        selectedImageId_.reset();
        pushInputs();
    }
    ui::AppNotification::success(this, QStringLiteral("Image deleted"));
}

QCoro::Task<> MediaPanel::refreshActive() {
    const auto* library = container_.read(backgrounds::backgroundLibraryProvider).valueOrNull();
    if (refreshing_ || !library)
        co_return;
    QPointer<MediaPanel> self(this);
    auto& container = container_;
    refreshing_ = true;
    pushInputs();
    // The failure is kept and rethrown at the end, so refreshing_ is cleared on both paths and the
    // caller still learns of it.
    std::exception_ptr failure;
    try {
        // Thumbnails are evicted before the refresh, so they are not served from the old cache
        // entries afterwards. The library pointer is used only up to the co_await, as the refresh
        // may replace the state it points into.
        auto cache = container.read(backgrounds::imageCacheProvider);
        for (const BackgroundImage& image : library->images)
            if (image.thumbnailUrl && !image.thumbnailUrl->isEmpty())
                cache->evict(backgrounds::ImageCache::thumbnailKey(image.id));
        co_await container.notifier(backgrounds::backgroundLibraryProvider).refreshActive();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        refreshing_ = false;
        pushInputs();
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace qv::media

#include "moc_media_panel.cpp"
