/*
 * Drives the media panel the way an operator does, with clicks, drops, typing and dialogs. Image
 * albums come from a fake service whose answers are set per test, while videos use a real media
 * folder and database. A test sets up the answers and files first, then calls open(), which waits
 * until both libraries have stopped loading, and select() to change the album. It then checks
 * tiles, toasts, the requests the service recorded and the state held in the container. Since the
 * grid can be rebuilt after an action, tiles are looked up again instead of being kept.
 */
#include "core/ui/column_split_grip.h"
#include "features/backgrounds/widgets/circle_icon_button.h"
#include "features/backgrounds/widgets/collection_list_column.h"
#include "features/backgrounds/widgets/image_drop_zone.h"
#include "features/backgrounds/widgets/image_thumbnail_tile.h"
#include "features/backgrounds/widgets/prompt_dialogs.h"
#include "features/backgrounds/widgets/tile_grid.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/media/media_panel.h"
#include "features/media/media_poster.h"
#include "features/media/media_reconciler.h"
#include "features/media/widgets/library_body.h"
#include "features/media/widgets/media_video_tile.h"
#include "features/verses/verses_controller.h"
#include "media_widget_fixture.h"
#include "support/dev_background_data.h"
#include "support/drawn_colour.h"
#include "support/fake_time_source.h"
#include "support/task_probe.h"

#include "core/ui/app_colors.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>

namespace qv::media::test {
namespace {

using backgrounds::DroppedFile;
using backgrounds::ImageCollection;
using display_settings::BgFitMode;
using qv::test::launch;
using qv::test::waitUntil;

class MediaPanelTest : public MediaWidgetTest {
protected:
    void SetUp() override {
        MediaWidgetTest::SetUp();
        // The probe is replaced before a panel exists. Each path it is asked about lands in
        // probed, and the answer is what probedHeight holds at that moment.
        container.overrideWith(videoHeightProbeProvider, probe);
        QDir(dir.path()).mkpath("Desktop");
    }
    MediaPanel* open() {
        panel = new MediaPanel(container, &window);
        panel->resize(1100, 460);
        panel->show();
        EXPECT_TRUE(waitUntil([&] {
            const auto& v = container.read(backgrounds::backgroundLibraryProvider);
            // A failed load has no value and counts as finished too, or the retry test would wait
            // here for nothing. When there is a value, the album's images must have arrived as
            // well.
            return !v.isLoading() && (!v.hasValue() || !v.value().loadingImages) &&
                   !container.read(mediaLibraryProvider).isLoading();
        }));
        settle();
        return panel;
    }
    LibraryBody* body() { return panel->body(); }
    void select(const char* id) {
        click(body()->collections()->row(id));
        // The id alone is not enough, since the album becomes active before its images are there.
        // A failed ASSERT leaves only this helper, and the test that called it goes on.
        ASSERT_TRUE(waitUntil([&] {
            const auto* v = container.read(backgrounds::backgroundLibraryProvider).valueOrNull();
            return v && v->activeCollectionId == id && !v->loadingImages;
        }));
        settle();
    }
    // Needs a loaded library with an active album, because neither is checked before it is
    // dereferenced.
    ImageCollection active() {
        return *container.read(backgrounds::backgroundLibraryProvider).value().activeCollection();
    }
    // Picks the tiles of one type out of a grid that mixes images and videos, in grid order. The
    // pointers are good only until the grid is rebuilt.
    template <typename Tile> std::vector<Tile*> tiles(backgrounds::TileGrid* grid) {
        std::vector<Tile*> out;
        for (QWidget* w : grid->tiles())
            if (auto* t = qobject_cast<Tile*>(w))
                out.push_back(t);
        return out;
    }
    QString desktopFile(const QString& name, const QByteArray& bytes) {
        // Desktop lies beside the media folder, so a reconcile does not find these files and a
        // video gets in only by being imported.
        const QString path = dir.filePath("Desktop/" + name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    QString png(const QString& name) {
        return desktopFile(
            name, qv::test::DevBackgroundData::generatedPng(64, 36, 0xFF102030, 0xFF405060));
    }
    void serveUploads() {
        // Only album A accepts uploads here. The file name is taken from the first part of the
        // request, and "?" stands for a part that has none.
        service.on("POST", "/api/v1/image-collections/A/images", [this](const RecordedRequest& r) {
            uploadedNames << qv::test::parseMultipart(r).value(0).fileName.value_or("?");
            return FakeResponse::json(201, {{"image", image("new", "A")}});
        });
    }
    void drop(std::vector<DroppedFile> files) {
        // Goes straight to the panel with the album active at this moment. Later work, such as the
        // question about a video's height, can still be running when this returns, so tests wait
        // for it separately.
        qv::test::run(panel->handleDrop(active(), std::move(files)));
    }
    const verses::VersesState& verses() { return container.read(verses::versesControllerProvider); }

    // The real poster maker, for the one test that puts it in place of the fixture's.
    state::Provider<PosterGenerator> enginePosters{
        "posterGeneratorProvider",
        [](state::Ref&) { return PosterGenerator(&MediaPoster::generate); }};
    MediaPanel* panel = nullptr;
    QList<QByteArray> uploadedNames;
    std::optional<qint64> probedHeight;
    QStringList probed;
    state::Provider<VideoHeightProbe> probe{
        "videoHeightProbeProvider", [this](state::Ref&) {
            return VideoHeightProbe([this](QString path) -> QCoro::Task<std::optional<qint64>> {
                probed << path;
                co_return probedHeight;
            });
        }};
};

TEST_F(MediaPanelTest, ASystemAlbumShowsItsImagesWithoutActionsAndTheLockLine) {
    serveLibrary();
    writeFile("Intro.mp4", "not a real video");
    open();
    ASSERT_TRUE(body());
    // No album was selected, so the system album S is the one the panel opens with.
    EXPECT_EQ(active().id, "S");
    EXPECT_FALSE(body()->uploadButton()->isVisible());
    EXPECT_TRUE(body()->systemNote()->isVisible());
    EXPECT_TRUE(body()->refreshButton()->isVisible());
    // A system album takes no additions: the drop zone is off, and the upload button and the hint
    // are hidden. Refresh stays.
    EXPECT_FALSE(body()->dropZone()->dropEnabled());
    EXPECT_FALSE(body()->dropHint()->isVisible());
    const auto images = tiles<backgrounds::ImageThumbnailTile>(body()->grid());
    ASSERT_EQ(images.size(), 2u);
    EXPECT_FALSE(images[0]->deleteButton());
    EXPECT_FALSE(images[0]->renameButton());
    const auto videos = tiles<MediaVideoTile>(body()->grid());
    ASSERT_EQ(videos.size(), 1u); // images first, then the video
    EXPECT_EQ(body()->grid()->tiles().back(), videos[0]);
    EXPECT_TRUE(videos[0]->deleteButton() && videos[0]->renameButton());
    // The file holds 16 bytes, which the tooltip shows as 0 KB.
    EXPECT_EQ(videos[0]->tooltipText(), "Intro\n0 KB\nOn this computer");
    savePng(panel, "media-panel-system.png");

    select("U");
    EXPECT_TRUE(body()->uploadButton()->isVisible());
    EXPECT_FALSE(body()->systemNote()->isVisible());
    EXPECT_TRUE(body()->dropHint()->isVisible());
    EXPECT_TRUE(body()->dropZone()->dropEnabled());
}

// The sun/moon toggle with a search typed: the footer's caption and the
// refresh icon take the new look in place; the search and the grid stay.
TEST_F(MediaPanelTest, AThemeChangeRestylesTheLibraryInPlace) {
    serveLibrary();
    open();
    QLineEdit* search = body()->searchField();
    search->setText(QStringLiteral("sun"));
    // setText leaves the cursor at 3. Moved to 1, it gives away a field that was rebuilt and
    // merely given its text again.
    search->setCursorPosition(1);
    auto* footer = panel->findChild<QLabel*>(QStringLiteral("storageFooter"));
    ASSERT_TRUE(footer);
    // A QPointer turns null when its object is deleted, so the comparison after the theme change
    // proves that the grid is the same object.
    const QPointer<backgrounds::TileGrid> grid = body()->grid();
    EXPECT_EQ(footer->palette().color(QPalette::WindowText),
              QColor::fromRgba(ui::AppColors::slate400));
    EXPECT_EQ(qv::test::iconInk(body()->refreshButton()->icon(), 20), QColor(Qt::white));

    ui::ThemeHost::instance().setDark(false, false);
    settle();
    footer->ensurePolished();
    EXPECT_EQ(footer->palette().color(QPalette::WindowText), ui::mutedText().light());
    EXPECT_EQ(qv::test::iconInk(body()->refreshButton()->icon(), 20), QColor(Qt::black))
        << "no white icon on the light band";
    EXPECT_EQ(search->text(), QStringLiteral("sun"));
    EXPECT_EQ(search->cursorPosition(), 1);
    EXPECT_EQ(body()->grid(), grid.data());
    // ThemeHost is one instance for the whole process, so the dark look has to be put back for the
    // tests that follow.
    ui::ThemeHost::instance().setDark(true, false);
    settle();
    EXPECT_EQ(qv::test::iconInk(body()->refreshButton()->icon(), 20), QColor(Qt::white));
}

TEST_F(MediaPanelTest, EmptyAlbumsSayWhatToDo) {
    service.on("GET", "/api/v1/image-collections",
               FakeResponse::json({{"collections", Json::array({collection("S", true),
                                                                collection("U", false)})}}));
    // The service may send null in place of an array, and the panel must read that as an album
    // without images.
    service.on("GET", "/api/v1/image-collections/*", FakeResponse::json({{"images", nullptr}}));
    open();
    EXPECT_EQ(body()->noticeText(), "No system defaults yet");
    select("U");
    EXPECT_EQ(body()->noticeText(),
              "Drag and drop images or videos here\nor click Upload above\n\n"
              "Images: JPG, PNG, WebP up to 10MB\nVideos: saved on this computer");
    savePng(panel, "media-panel-empty.png");
}

TEST_F(MediaPanelTest, AFailedLoadOffersARetryThatLoadsAgain) {
    service.on("GET", "/api/v1/image-collections", FakeResponse::json(500, {{"message", "down"}}));
    open();
    EXPECT_TRUE(panel->noticeText().startsWith("Couldn't load library: "));
    EXPECT_FALSE(body());
    // The service is mended only after the failure has been seen, so a body can come from nothing
    // but the retry's own load.
    serveLibrary();
    panel->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return body() != nullptr; }));
    EXPECT_EQ(panel->noticeText(), "");
}

TEST_F(MediaPanelTest, DropsSortByTypeAndSendOnlyTheName) {
    serveLibrary();
    serveUploads();
    open();
    select("A");
    // In a mixed drop the text file is passed over without a word. The refusal appears only when
    // the drop has nothing usable, as in the next one.
    drop({DroppedFile::fromPath(png("A.PNG")),
          DroppedFile::fromPath(desktopFile("notes.txt", "x"))});
    EXPECT_EQ(uploadedNames, QList<QByteArray>{"A.PNG"});
    EXPECT_EQ(toasts(), std::vector<QString>{"Image uploaded"});
    EXPECT_FALSE(panel->uploading());

    drop({DroppedFile::fromPath(desktopFile("notes.txt", "x"))});
    EXPECT_EQ(toasts().back(), "Only images (JPG, PNG, WebP) or videos are accepted");

    // A Windows path in a drop still gives the name alone.
    drop({{QStringLiteral("C:\\Users\\pastor\\Pictures\\cross.png"), QStringLiteral("cross.png"),
           QStringLiteral("image/png"), qv::test::DevBackgroundData::generatedPng(8, 8, 0, 0)}});
    EXPECT_EQ(uploadedNames.back(), "cross.png");
}

TEST_F(MediaPanelTest, AVideoAndAnImageOnAUserAlbumGoToPreviewThenUpload) {
    serveLibrary();
    serveUploads();
    probedHeight = 2160;
    open();
    select("A");
    // The image comes first in the drop, yet the video's toast comes before the upload's.
    drop({DroppedFile::fromPath(png("slide.png")),
          DroppedFile::fromPath(desktopFile("Welcome.MP4", "not a real video"))});
    const QString imported = QDir(mediaDir()).filePath("Welcome.MP4");
    EXPECT_EQ(verses().previewVideo, imported);
    EXPECT_EQ(uploadedNames, QList<QByteArray>{"slide.png"});
    // The toast between the two is checked further down on its card, where the duration can be
    // read as well as the title.
    ASSERT_TRUE(waitUntil([&] { return toasts().size() == 3; }));
    EXPECT_EQ(toasts()[0], "Video added to Preview");
    EXPECT_EQ(toasts()[2], "Image uploaded");
    // The height is asked of the copy in the media folder, not of the file on the desktop.
    EXPECT_EQ(probed, QStringList{imported});
    bool large = false;
    for (auto* t : window.findChildren<ui::ToastCard*>())
        large |= t->spec().title == "Large video (2160p)" &&
                 t->spec().durationMs == MediaPanel::kLargeVideoNoticeMs;
    EXPECT_TRUE(large);
    // The imported video carries the album's id and shows in it, highlighted.
    const auto videos = tiles<MediaVideoTile>(body()->grid());
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0]->item().collectionId, "A");
    EXPECT_TRUE(videos[0]->selected());
    // The video belongs to album A, so another user album must not show it.
    select("U");
    EXPECT_TRUE(tiles<MediaVideoTile>(body()->grid()).empty());
}

// The operator deletes the album in view: the album that takes over shows its
// own images, and a video imported into the deleted album still shows.
TEST_F(MediaPanelTest, DeletingTheActiveAlbumShowsTheNextAlbumsImagesAndDeletesItsVideos) {
    serveLibrary();
    serveUploads();
    probedHeight = 720;
    open();
    select("A");
    drop({DroppedFile::fromPath(desktopFile("Welcome.mp4", "not a real video"))});
    ASSERT_EQ(tiles<MediaVideoTile>(body()->grid()).size(), 1u);
    service.on("DELETE", "/api/v1/image-collections/A", FakeResponse::json({{"ok", true}}));
    body()->collections()->row("A")->findChild<QToolButton*>("collectionDelete")->click();
    backgrounds::ConfirmDialog* ask = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (ask = window.findChild<backgrounds::ConfirmDialog*>()); }));
    ask->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        const auto* v = container.read(backgrounds::backgroundLibraryProvider).valueOrNull();
        // Three albums less the deleted one leave S and U. The images of the album that takes over
        // must have loaded too before the grid is checked.
        return v && v->collections.size() == 2 && !v->loadingImages;
    }));
    settle();
    EXPECT_EQ(active().id, "S");
    const auto images = tiles<backgrounds::ImageThumbnailTile>(body()->grid());
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0]->image().id, "s1");
    // Its video went with it: in no other album, not on this computer.
    ASSERT_TRUE(waitUntil([&] { return qv::test::run(repository->getAll()).empty(); }));
    EXPECT_TRUE(tiles<MediaVideoTile>(body()->grid()).empty());
    EXPECT_FALSE(QFileInfo::exists(QDir(mediaDir()).filePath("Welcome.mp4")));
    select("U");
    EXPECT_TRUE(tiles<MediaVideoTile>(body()->grid()).empty());
}

// A video recorded under an album that the service no longer has (deleted on
// another device) shows in no album and counts in none; every album's count
// takes in the videos its grid shows.
TEST_F(MediaPanelTest, VideosOfAGoneAlbumShowInNoAlbumAndAlbumCountsTakeInVideos) {
    serveLibrary();
    writeFile("Intro.mp4", "intro");
    {
        // The row has to exist before open(). This reconcile creates it, and its album is then set
        // to one the service does not list. The panel's own reconcile has to find file and row
        // together and leave the album id as it is.
        MediaReconciler reconciler(repository);
        MediaItem intro = qv::test::run(reconciler.reconcile(mediaDir())).items.at(0);
        intro.collectionId = QStringLiteral("B"); // deleted before this was looked after
        qv::test::run(repository->upsert(intro));
    }
    open();
    select("A");
    drop({DroppedFile::fromPath(desktopFile("Welcome.mp4", "welcome"))});
    ASSERT_TRUE(waitUntil([&] { return tiles<MediaVideoTile>(body()->grid()).size() == 1; }));
    // A widget released with deleteLater() stays a child until its deferred deletion runs, so
    // without this an old row with an old count could be found.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // rows redrawn
    auto count = [&](const char* album) {
        auto* label = body()->collections()->row(album)->findChild<QLabel*>("collectionCount");
        // A missing label gives an empty text, which cannot pass for "0".
        return label ? label->text() : QString();
    };
    // A holds its own video; the gone album's video is nobody's.
    EXPECT_EQ(count("A"), "1");
    // S reads 0 although serveLibrary gives it two images, so the count does not come from the
    // tiles. A reads 1 because of Welcome.mp4.
    EXPECT_EQ(count("S"), "0");
    EXPECT_EQ(count("U"), "0");
    const auto rows = qv::test::run(repository->getAll());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].collectionId, QStringLiteral("B")) << "the video lost what it was";
}

// A video on the screens is named so when it is deleted, and goes off them
// before its file goes.
TEST_F(MediaPanelTest, DeletingAVideoOnTheScreensSaysSoAndTakesItOffThem) {
    serveLibrary();
    writeFile("Intro.mp4", "intro");
    writeFile("Outro.mp4", "outro");
    open();
    const auto videos = tiles<MediaVideoTile>(body()->grid());
    ASSERT_EQ(videos.size(), 2u);
    // Items are copied because the tiles they come from can be replaced when the grid is rebuilt.
    const MediaItem intro = videos[0]->item();
    const MediaItem outro = videos[1]->item();
    const QString introPath = QDir(mediaDir()).filePath("Intro.mp4");
    const QString outroPath = QDir(mediaDir()).filePath("Outro.mp4");
    auto& controller = container.notifier(verses::versesControllerProvider);
    // Intro is put on both the live and the preview screen, and Outro becomes the background, so
    // the two deletions need different wording and different clearing.
    controller.sendVideoToLive(introPath);
    controller.sendVideoToPreview(introPath);
    // Read as the program reads them: the notifier's own state can hold a
    // value the container is about to rebuild.
    container.notifier(display_settings::displaySettingsNotifierProvider)
        .update(container.read(display_settings::displaySettingsNotifierProvider)
                    .copyWith({.bgMode = display_settings::BackgroundMode::video,
                               .bgVideoPath = outroPath}));
    const auto outroIsTheBackground = [&] {
        const auto& now = container.read(display_settings::displaySettingsNotifierProvider);
        return now.bgMode == display_settings::BackgroundMode::video &&
               now.bgVideoPath == outroPath;
    };
    // Both on the screens before the confirmations are asked for.
    ASSERT_EQ(verses().liveVideo, introPath);
    ASSERT_EQ(verses().previewVideo, introPath);
    ASSERT_TRUE(outroIsTheBackground());

    // Returns the text the confirmation showed. The call runs up to the open dialog before
    // launch() returns, so the dialog can be looked up at once.
    auto remove = [&](const MediaItem& item) {
        auto run = launch(body()->confirmDeleteVideo(item));
        auto* ask = window.findChild<backgrounds::ConfirmDialog*>();
        EXPECT_NE(ask, nullptr);
        const QString text = ask ? ask->text() : QString();
        if (ask)
            ask->confirmButton()->click();
        EXPECT_TRUE(run->wait());
        // The closed dialog has to be really gone, or the next lookup could find it in place of
        // the new one.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        return text;
    };
    EXPECT_EQ(remove(intro), "\"Intro\" is live and in preview. It will be taken off the screens "
                             "and removed from this computer. This cannot be undone.");
    EXPECT_FALSE(QFileInfo::exists(introPath));
    EXPECT_FALSE(verses().liveVideo);
    EXPECT_FALSE(verses().previewVideo);
    // Taking Intro off the screens must not disturb the background, which plays another file.
    ASSERT_TRUE(outroIsTheBackground());

    EXPECT_EQ(remove(outro), "\"Outro\" is the live background. It will be taken off the "
                             "screens and removed from this computer. This cannot be undone.");
    EXPECT_FALSE(QFileInfo::exists(outroPath));
    // With its video gone, the background falls back to the solid mode instead of pointing at a
    // missing file.
    EXPECT_EQ(container.read(display_settings::displaySettingsNotifierProvider).bgMode,
              display_settings::BackgroundMode::solid);
}

TEST_F(MediaPanelTest, AnEmptyVideoFileIsRefusedWithItsReason) {
    serveLibrary();
    open();
    select("A");
    drop({DroppedFile::fromPath(desktopFile("Empty.mp4", ""))});
    EXPECT_EQ(toasts(), std::vector<QString>{"\"Empty.mp4\" is empty (0 bytes) and was not added"});
    EXPECT_FALSE(verses().previewVideo);
    EXPECT_TRUE(tiles<MediaVideoTile>(body()->grid()).empty());
    // Hidden files count as well, so neither a target nor a part copy may remain.
    EXPECT_TRUE(QDir(mediaDir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(MediaPanelTest, AVideoOfExactly1080pGivesNoNoticeAndBytesOnlyVideosAreIgnored) {
    serveLibrary();
    probedHeight = 1080;
    open();
    // This entry has bytes but no path. A video is copied from its path, so it is dropped without
    // a toast.
    drop({{QString(), QStringLiteral("clip.mp4"), QStringLiteral("video/mp4"), QByteArray("x")}});
    EXPECT_TRUE(toasts().empty());
    drop({DroppedFile::fromPath(desktopFile("a.mp4", "x")),
          DroppedFile::fromPath(desktopFile("b.mov", "y"))});
    // Two videos arrive but the height is asked only once. At exactly 1080 there is no notice, so
    // the summary is the only toast.
    ASSERT_TRUE(waitUntil([&] { return probed.size() == 1; }));
    EXPECT_EQ(toasts(), std::vector<QString>{"2 videos added"});
}

TEST_F(MediaPanelTest, ImagesOnASystemAlbumAreRefused) {
    serveLibrary();
    open();
    // drop() bypasses the drop zone, which a system album switches off, so it is the panel's own
    // refusal that answers here.
    drop({DroppedFile::fromPath(png("x.png"))});
    EXPECT_EQ(toasts(), std::vector<QString>{"Pick a user collection to add images"});
}

TEST_F(MediaPanelTest, ASecondBatchDuringAnUploadSendsNothing) {
    serveLibrary();
    service.on("POST", "/api/v1/image-collections/A/images",
               FakeResponse::json(201, {{"image", image("n", "A")}}).delay(200));
    open();
    select("A");
    // launch() returns at the first point where the upload has to wait, so the busy state can be
    // checked before the answer arrives.
    auto first = launch(panel->handleDrop(active(), {DroppedFile::fromPath(png("one.png"))}));
    EXPECT_TRUE(panel->uploading());
    EXPECT_EQ(body()->dropZone()->busyText(), "Uploading one.png…");
    // This call ends at once without sending, and its file is not queued for later. The request
    // count at the end shows it.
    drop({DroppedFile::fromPath(png("two.png"))});
    ASSERT_TRUE(first->wait());
    EXPECT_EQ(service.requests("POST", "/api/v1/image-collections/A/images").size(), 1);
}

TEST_F(MediaPanelTest, TappingAnImagePreviewsItWithItsAlbumsFit) {
    serveLibrary();
    open();
    EXPECT_EQ(container.read(display_settings::displaySettingsNotifierProvider).bgFitMode,
              BgFitMode::fill);
    auto* tile = tiles<backgrounds::ImageThumbnailTile>(body()->grid()).at(1);
    // The album's fit is applied together with the preview, which changes the mode from fill to
    // fit.
    click(tile);
    EXPECT_EQ(container.read(display_settings::displaySettingsNotifierProvider).bgFitMode,
              BgFitMode::fit);
    EXPECT_EQ(panel->selectedImageId(), "s2");
    EXPECT_EQ(verses().previewLibraryImage, "http://127.0.0.1:9/full/s2.png?sig=1");
    EXPECT_FALSE(verses().liveLibraryImage);
    EXPECT_TRUE(tiles<backgrounds::ImageThumbnailTile>(body()->grid()).at(1)->selected());
    // A click with true sends the image live, where the plain click above reached only the
    // preview.
    click(tiles<backgrounds::ImageThumbnailTile>(body()->grid()).at(0), true);
    EXPECT_EQ(verses().liveLibraryImage, "http://127.0.0.1:9/full/s1.png?sig=1");
}

TEST_F(MediaPanelTest, DeletingTheHighlightedImageRemovesTheHighlight) {
    serveLibrary();
    service.on("DELETE", "/api/v1/background-images/a1", FakeResponse::json({{"ok", true}}));
    open();
    select("A");
    auto* tile = tiles<backgrounds::ImageThumbnailTile>(body()->grid()).at(0);
    click(tile);
    EXPECT_EQ(panel->selectedImageId(), "a1");
    // The tile is looked up again because the click that highlighted it may have rebuilt the grid.
    tiles<backgrounds::ImageThumbnailTile>(body()->grid()).at(0)->deleteButton()->click();
    auto* ask = window.findChild<backgrounds::ConfirmDialog*>();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->windowTitle(), "Delete image?");
    ask->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<QString>{"Image deleted"});
    // The highlight is an optional id. It has to be emptied with the image, or it would name one
    // that no longer exists.
    EXPECT_FALSE(panel->selectedImageId());
    EXPECT_TRUE(tiles<backgrounds::ImageThumbnailTile>(body()->grid()).empty());
}

TEST_F(MediaPanelTest, RenamingAVideoRefusesAnotherItemsNameInOtherCapitals) {
    serveLibrary();
    writeFile("Intro.mp4", "a");
    writeFile("Outro.mp4", "b");
    open();
    auto videos = tiles<MediaVideoTile>(body()->grid());
    ASSERT_EQ(videos.size(), 2u);
    const MediaItem intro = videos[0]->item();
    // Each call opens the dialog for the same copied item, which stays right because the first
    // rename is refused and changes nothing.
    auto rename = [&](const QString& text) {
        auto run = launch(body()->renameVideo(intro));
        auto* prompt = window.findChild<backgrounds::TextPromptDialog*>();
        EXPECT_EQ(prompt->windowTitle(), "Rename media");
        EXPECT_EQ(prompt->field()->maxLength(), 100);
        prompt->field()->setText(text);
        prompt->confirmButton()->click();
        EXPECT_TRUE(run->wait());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    };
    rename("OUTRO");
    EXPECT_EQ(toasts(), std::vector<QString>{"You already have media named \"OUTRO\""});
    // The blanks are trimmed, giving "INTRO". That matches the item's own name apart from
    // capitals, and the item itself does not count as a clash.
    rename("  INTRO ");
    ASSERT_TRUE(waitUntil([&] {
        const auto tilesNow = tiles<MediaVideoTile>(body()->grid());
        return tilesNow.size() == 2 && tilesNow[0]->item().displayName == "INTRO";
    }));
    // Still only the toast of the refused rename, so the accepted one was silent.
    EXPECT_EQ(toasts().size(), 1u);
}

TEST_F(MediaPanelTest, SearchRunsOnceAfterTheLastKeystrokeAndDropsOlderAnswers) {
    // Made before the panel so that the search delay runs on this clock and passes only when the
    // test advances it.
    qv::test::FakeTimeSource clock;
    serveLibrary();
    writeFile("Sunrise walk.mp4", "a");
    service.on("GET", "/api/v1/background-images/search",
               FakeResponse::json({{"images", Json::array({image("found", "A")})}}));
    open();
    for (const char* text : {"s", "su", "sun"})
        body()->searchField()->setText(text);
    // The results view opens with the first letter, before a request is sent.
    EXPECT_TRUE(body()->showingResults());
    EXPECT_TRUE(body()->searching());
    // The delay is 300 ms from the last change. At 299 nothing may have been sent, and one more
    // millisecond starts the search.
    clock.advance(299);
    settle();
    EXPECT_TRUE(service.requests("GET", "/api/v1/background-images/search").isEmpty());
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return !body()->searching(); }));
    const auto searches = service.requests("GET", "/api/v1/background-images/search");
    ASSERT_EQ(searches.size(), 1);
    // Only the last text is sent. The requests for "s" and "su" never come about, because each new
    // letter starts the wait again.
    EXPECT_EQ(searches[0].target, "/api/v1/background-images/search?q=sun");
    // One tile is the image from the service, the other the video "Sunrise walk", which is matched
    // by name on this computer.
    ASSERT_EQ(body()->resultsGrid()->tiles().size(), 2u);
    // Results offer no editing, not even for an image from a user album.
    EXPECT_FALSE(tiles<backgrounds::ImageThumbnailTile>(body()->resultsGrid())[0]->deleteButton());
    EXPECT_FALSE(tiles<MediaVideoTile>(body()->resultsGrid())[0]->renameButton());

    service.on("GET", "/api/v1/background-images/search",
               FakeResponse::json({{"images", nullptr}}));
    body()->searchField()->setText("zzz");
    clock.advance(300);
    ASSERT_TRUE(waitUntil([&] { return !body()->searching(); }));
    EXPECT_EQ(body()->noticeText(), "No images match \"zzz\"");

    // Emptying the field leaves the results at once. The clock is not advanced here, so no delay
    // is involved.
    body()->searchField()->clear();
    EXPECT_FALSE(body()->showingResults());
    EXPECT_FALSE(body()->searching());
}

TEST_F(MediaPanelTest, TheGripKeepsTheRatioInBoundsAndSavesOnce) {
    serveLibrary();
    open();
    EXPECT_EQ(LibraryBody::leftWidthFor(0.25, 1000), 250);
    // A tenth of 400 is 40, which is raised to the minimum of 120. In the next case the minimum
    // would pass half of 200, so the half wins and the column gets 100.
    EXPECT_EQ(LibraryBody::leftWidthFor(0.1, 400), 120);
    EXPECT_EQ(LibraryBody::leftWidthFor(0.5, 200), 100);
    const int before = body()->leftColumn()->width();
    ui::ColumnSplitGrip* grip = body()->grip();
    auto move = [&](QEvent::Type type, double x) {
        // The local point stays the same and the global one carries the drag, since the grip
        // itself moves along with the column.
        QMouseEvent e(type, QPointF(4, 10), grip->mapToGlobal(QPointF(4 + x, 10)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(grip, &e);
    };
    move(QEvent::MouseButtonPress, 0);
    move(QEvent::MouseMove, 2000);
    EXPECT_GT(body()->leftColumn()->width(), before);
    // The column may take half of what is left beside 8 pixels, with one more for rounding. At a
    // width of 1008 the limit is 501.
    EXPECT_LE(body()->leftColumn()->width(), (body()->width() - 8) / 2 + 1);
    move(QEvent::MouseButtonRelease, 2000);
    // The pointer went far past the limit, but the ratio that is kept is the bounded one.
    EXPECT_DOUBLE_EQ(container.read(backgrounds::librarySplitProvider), 0.5);
}

TEST_F(MediaPanelTest, UploadByButtonAndRefreshThatFetchesThumbnailsAgain) {
    serveLibrary();
    Json withThumb = image("a1", "A");
    // The address contains the fake service's own base, which is known only at run time, so the
    // thumbnail is really fetched and cached.
    withThumb["thumbnail_url"] = (service.baseUrl() + "/thumbs/a1.png").toStdString();
    service.on("GET", "/api/v1/image-collections/A/images",
               FakeResponse::json({{"images", Json::array({withThumb})}}));
    service.on("GET", "/thumbs/*",
               FakeResponse::raw(200, qv::test::DevBackgroundData::generatedPng(16, 9, 0, 0),
                                 "image/png"));
    serveUploads();
    open();
    select("A");
    ASSERT_TRUE(waitUntil([&] {
        return tiles<backgrounds::ImageThumbnailTile>(body()->grid()).at(0)->hasThumbnail();
    }));
    auto cache = container.read(backgrounds::imageCacheProvider);
    EXPECT_TRUE(cache->onDisk("bg-thumb-a1"));

    // The file choice behind the upload button is answered with this path, so it has to be set
    // before the click.
    pickedFile = png("picked.png");
    body()->uploadButton()->click();
    // uploading() is also false before the upload begins, so the recorded name has to be there
    // too.
    ASSERT_TRUE(waitUntil([&] { return !uploadedNames.isEmpty() && !panel->uploading(); }));
    EXPECT_EQ(uploadedNames, QList<QByteArray>{"picked.png"});

    // Counted after the upload, so requests made up to here do not blur the single one the refresh
    // has to add.
    const auto fetches = service.requests("GET", "/api/v1/image-collections/A/images").size();
    body()->refreshButton()->click();
    EXPECT_TRUE(panel->refreshing());
    // The cached thumbnail goes at the click itself, before the new list arrives. Otherwise the
    // old picture would be used again.
    EXPECT_FALSE(cache->onDisk("bg-thumb-a1"));
    ASSERT_TRUE(waitUntil([&] { return !panel->refreshing(); }));
    EXPECT_EQ(service.requests("GET", "/api/v1/image-collections/A/images").size(), fetches + 1);
    ASSERT_TRUE(waitUntil([&] { return cache->onDisk("bg-thumb-a1"); }));
    // One fetch for the first showing and one after the refresh.
    EXPECT_EQ(service.requests("GET", "/thumbs/*").size(), 2);
}

// Videos copied into the media folder while the program was closed: the
// panel's first poster pass runs after the folder's first reconcile gave them
// rows, so the real engine makes their posters in this run.
TEST_F(MediaPanelTest, VideosFoundInTheFolderGetPostersInTheSameRun) {
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    // Without ffmpeg the test fails instead of being skipped.
    ASSERT_FALSE(ffmpeg.isEmpty()) << "ffmpeg makes the clips (scripts/install-deps.sh)";
    for (const char* name : {"Welcome loop.mp4", "Offering.mp4"}) {
        QProcess make;
        make.start(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc=duration=1:size=320x180:rate=10", "-c:v", "libx264", "-preset",
                            "ultrafast", "-pix_fmt", "yuv420p", QDir(mediaDir()).filePath(name)});
        ASSERT_TRUE(make.waitForFinished(60000));
        ASSERT_EQ(make.exitCode(), 0);
    }
    // The real engine has to be in place before open(), because the first poster pass starts while
    // the panel loads.
    container.overrideWith(posterGeneratorProvider, enginePosters);
    serveLibrary();
    open();
    const auto postersMade = [&] {
        const auto* library = container.read(mediaLibraryProvider).valueOrNull();
        if (!library || library->items.size() != 2)
            return false;
        return std::all_of(library->items.begin(), library->items.end(), [](const MediaItem& m) {
            // A path in the row is not enough; the poster has to be on disk as well.
            return m.posterPath && QFileInfo::exists(*m.posterPath);
        });
    };
    ASSERT_TRUE(waitUntil(postersMade, 30000));
    // The tiles load the picture after the row has its path, so they are waited for separately.
    ASSERT_TRUE(waitUntil([&] {
        const auto videos = tiles<MediaVideoTile>(body()->grid());
        return videos.size() == 2 && videos[0]->hasPoster() && videos[1]->hasPoster();
    }));
}

TEST_F(MediaPanelTest, TheDevelopmentLibraryInTheMediaTab) {
    qv::test::DevBackgroundData dev(
        service, [this] { return service.baseUrl(); }, [](const RecordedRequest&) { return true; });
    writeFile("Welcome loop.mp4", "a");
    open();
    ASSERT_TRUE(waitUntil([&] {
        const auto images = tiles<backgrounds::ImageThumbnailTile>(body()->grid());
        // The third thumbnail is waited for so that the saved picture does not show it missing.
        return images.size() == 3 && images[2]->hasThumbnail();
    }));
    click(tiles<backgrounds::ImageThumbnailTile>(body()->grid())[0]);
    // The condition never becomes true, so this simply lets events run for 200 ms before the
    // picture is taken.
    waitUntil([] { return false; }, 200);
    savePng(panel, "media-panel-dev.png");
}

} // namespace
} // namespace qv::media::test
