/*
 * Runs the background picker from opening to its result, against a scripted service and a real
 * media folder, and checks how a pick becomes display settings. open() starts the picker as a task
 * kept in shown; a test then clicks tiles and buttons, and waits on that task for the pick, or for
 * an empty result when the picker is dismissed. A second fixture sets a media tab beside the
 * picker, to show that the click which closes it does nothing to the tile below. The two tests
 * that need a real pointer run themselves again under an X server.
 */
#include "features/backgrounds/widgets/circle_icon_button.h"
#include "features/backgrounds/widgets/collection_list_column.h"
#include "features/backgrounds/widgets/image_drop_zone.h"
#include "features/backgrounds/widgets/image_thumbnail_tile.h"
#include "features/backgrounds/widgets/prompt_dialogs.h"
#include "features/backgrounds/widgets/tile_grid.h"
#include "features/media/background_picker.h"
#include "features/media/media_panel.h"
#include "features/media/widgets/library_body.h"
#include "features/media/widgets/media_video_tile.h"
#include "features/verses/verses_controller.h"
#include "media_widget_fixture.h"
#include "support/dev_background_data.h"
#include "support/task_probe.h"
#include "support/x_display_run.h"

#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

namespace qv::media::test {
namespace {

using display_settings::BackgroundMode;
using display_settings::BgFitMode;
using display_settings::DisplaySettings;
using qv::test::launch;
using qv::test::waitUntil;

// The relative path equals the file name, which places the video directly in the media folder.
MediaItem video(const char* id, std::optional<QString> collectionId = std::nullopt) {
    MediaItem item;
    item.id = id;
    item.displayName = QStringLiteral("Video %1").arg(id);
    item.fileName = QStringLiteral("%1.mp4").arg(id);
    item.relPath = item.fileName;
    item.type = MediaType::video;
    item.dimPct = 40;
    item.collectionId = collectionId;
    return item;
}

TEST(ApplyPickedBackground, VideosImagesAndFits) {
    const DisplaySettings base = DisplaySettings::defaults();
    MediaItem v = video("v1");
    v.dimPct = 35;
    // A video pick sets the mode, the path and the dim level of the item, and leaves the poster
    // path empty.
    const auto withVideo =
        applyPickedBackground(base, {.mediaItem = v, .videoPath = QStringLiteral("/media/v1.mp4")});
    EXPECT_EQ(withVideo.bgMode, BackgroundMode::video);
    EXPECT_EQ(withVideo.bgVideoPath, "/media/v1.mp4");
    EXPECT_EQ(withVideo.bgVideoPosterPath, "");
    EXPECT_EQ(withVideo.bgVideoDimPct, 35);

    auto picture = backgrounds::BackgroundImage::fromJson(image("i1", "S"));
    const auto fit = applyPickedBackground(base, {.image = picture, .fitHint = "fit"});
    EXPECT_EQ(fit.bgMode, BackgroundMode::image);
    EXPECT_EQ(fit.bgImageUrl, picture.url);
    EXPECT_EQ(fit.bgFitMode, BgFitMode::fit);
    // Starts from the settings that already have "fit", so a missing hint is seen to keep the fit
    // in force. The next check starts there too and shows that a hint of "fill" replaces it.
    const auto keep = applyPickedBackground(fit, {.image = picture, .fitHint = std::nullopt});
    EXPECT_EQ(keep.bgFitMode, BgFitMode::fit);
    EXPECT_EQ(applyPickedBackground(fit, {.image = picture, .fitHint = "fill"}).bgFitMode,
              BgFitMode::fill);
    // An image without an address changes nothing, not even the fit its hint asks for. The
    // settings come back equal to the base, as they do for an empty pick.
    picture.url = QString();
    EXPECT_EQ(applyPickedBackground(base, {.image = picture, .fitHint = "fit"}), base);
    EXPECT_EQ(applyPickedBackground(base, {}), base);
}

// Each test opens the picker over the base fixture's window. The service answers must be in place
// before open(), which loads the library.
class BackgroundPickerTest : public MediaWidgetTest {
protected:
    BackgroundPickerDialog* open() {
        // The task stays unfinished while the picker is open, so it is started and kept rather
        // than waited for.
        shown = launch(showBackgroundPicker(&window, container));
        // Takes the first picker found under the window, so an earlier one still waiting to be
        // deleted has to be flushed before opening another.
        auto* dialog = window.findChild<BackgroundPickerDialog*>();
        EXPECT_NE(dialog, nullptr);
        EXPECT_TRUE(waitUntil([&] {
            const auto& v = container.read(backgrounds::backgroundLibraryProvider);
            // A load that ended without a value also ends the wait, which is what lets the
            // failed-load test get its dialog back.
            return !v.isLoading() && (!v.hasValue() || !v.value().loadingImages) &&
                   !container.read(mediaLibraryProvider).isLoading();
        }));
        settle();
        return dialog;
    }
    // Keeps the grid's order, so index 0 is the first tile of that kind and not always the first
    // in the grid.
    template <typename Tile> std::vector<Tile*> tiles(BackgroundPickerDialog* d) {
        std::vector<Tile*> out;
        for (QWidget* w : d->grid()->tiles())
            if (auto* t = qobject_cast<Tile*>(w))
                out.push_back(t);
        return out;
    }
    void select(BackgroundPickerDialog* d, const char* id) {
        ASSERT_TRUE(d->collections()->row(id));
        click(d->collections()->row(id));
        // The active id changes before the images are there, so both are waited for. Without that,
        // the tiles read next could belong to the collection before.
        ASSERT_TRUE(waitUntil([&] {
            const auto* v = container.read(backgrounds::backgroundLibraryProvider).valueOrNull();
            return v && v->activeCollectionId == id && !v->loadingImages;
        }));
        settle();
    }
    void drop(BackgroundPickerDialog* d, const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        // A drop follows an enter event, as in a real drag. Both events only point at the mime
        // data on the stack, which is fine because sendEvent returns after they are handled.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(d->dropZone(), &enter);
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(d->dropZone(), &dropped);
    }
    QString pngFile(const QString& name) {
        return writeFile(name,
                         qv::test::DevBackgroundData::generatedPng(64, 36, 0xFF112233, 0xFF445566));
    }

    // Finishes when the picker closes: with the pick after Use, with an empty optional otherwise.
    std::shared_ptr<qv::test::TaskProbe<std::optional<PickedBackground>>> shown;
};

TEST_F(BackgroundPickerTest, OpensOnTheFirstSystemCollectionWithVideosFirst) {
    serveLibrary();
    writeFile("Intro.mp4", "not really a video");
    auto* d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Background image library");
    EXPECT_FALSE(d->uploadButton()->isVisible());
    EXPECT_FALSE(d->dropZone()->dropEnabled());
    // One video from the folder and the two images of the system collection S.
    ASSERT_EQ(d->grid()->tiles().size(), 3u);
    EXPECT_TRUE(qobject_cast<MediaVideoTile*>(d->grid()->tiles()[0]));
    EXPECT_EQ(qobject_cast<MediaVideoTile*>(d->grid()->tiles()[0])->tooltipText(),
              "Intro (video on this device)");
    const auto images = tiles<backgrounds::ImageThumbnailTile>(d);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0]->image().id, "s1");
    // Images of a system collection can be neither deleted nor renamed, just as nothing can be
    // uploaded into it above.
    EXPECT_FALSE(images[0]->deleteButton());
    EXPECT_FALSE(images[0]->renameButton());
    // Nothing is selected yet, so there is nothing to use.
    EXPECT_FALSE(d->useButton()->isEnabled());
    savePng(d, "background-picker.png");

    // U is a user collection, which turns on both ways to upload.
    select(d, "U");
    EXPECT_TRUE(d->uploadButton()->isVisible());
    EXPECT_TRUE(d->dropZone()->dropEnabled());
    ASSERT_EQ(d->grid()->tiles().size(), 1u); // the folder's video shows in every collection
    d->reject();
    ASSERT_TRUE(shown->wait());
    EXPECT_FALSE(shown->get());
}

TEST_F(BackgroundPickerTest, APressOutsideClosesItWithNoChoice) {
    serveLibrary();
    auto* d = open();
    click(d->grid()->tiles().at(0));
    // A selection is made first and does not close the picker by itself. The empty result below
    // therefore shows that the outside press discards the choice, not that there was none.
    ASSERT_TRUE(d->selectedImage());
    EXPECT_FALSE(shown->done);
    click(&window);
    ASSERT_TRUE(shown->wait());
    EXPECT_FALSE(shown->get());
}

// The press comes from the X server's pointer, so it meets the window
// system's modality rules before the picker's outside-press filter sees it.
TEST_F(BackgroundPickerTest, AnOutsideClickThroughTheWindowSystemClosesIt) {
    // Without an X server the test starts itself again under one and reports that run's result;
    // the inner run takes the path below. The name given must match this test exactly. The output
    // is checked as well as the exit code, since a filter that matches no test can still exit with
    // 0.
    if (!qv::test::runningUnderX()) {
        const auto run = qv::test::runTestUnderX(
            "BackgroundPickerTest.AnOutsideClickThroughTheWindowSystemClosesIt");
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
        return;
    }
    serveLibrary();
    window.setGeometry(0, 0, 1200, 800);
    // A window that is not yet exposed is not on screen, and the click would miss it.
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle()->isExposed(); }));
    auto* d = open();
    ASSERT_TRUE(waitUntil([&] { return d->windowHandle() && d->windowHandle()->isExposed(); }));
    settle();
    // A point near the left edge of the main window. The asserts make sure it lies in that window
    // and clear of the picker, so the click is truly an outside one.
    const QPoint outside(30, 400);
    ASSERT_TRUE(window.frameGeometry().contains(outside));
    ASSERT_FALSE(d->frameGeometry().contains(outside));
    // The numbers repeat the point checked above and have to change together with it.
    ASSERT_TRUE(qv::test::xdotool({"mousemove", "30", "400", "click", "1"}));
    ASSERT_TRUE(shown->wait(30000)) << "the picker stayed open after a click outside it";
    EXPECT_FALSE(shown->get());
}

TEST_F(BackgroundPickerTest, EmptyCollectionsSayWhy) {
    service.on("GET", "/api/v1/image-collections",
               FakeResponse::json({{"collections", Json::array({collection("S", true),
                                                                collection("U", false)})}}));
    // One pattern answers for the images of both collections, and a null list is treated as an
    // empty one.
    service.on("GET", "/api/v1/image-collections/*", FakeResponse::json({{"images", nullptr}}));
    auto* d = open();
    // S is opened first, and as a system collection it offers no upload. U, selected next, shows
    // how to add images instead.
    EXPECT_EQ(d->noticeText(), "No system defaults yet");
    select(d, "U");
    EXPECT_EQ(d->noticeText(),
              "Drag and drop images here\nor tap Upload above\n\nJPG, PNG, WebP up to 10MB");
}

TEST_F(BackgroundPickerTest, WithoutCollectionsThereIsNothingToUploadInto) {
    // A null list of collections is a valid answer, not an error: the picker opens with a dash for
    // a heading.
    service.on("GET", "/api/v1/image-collections", FakeResponse::json({{"collections", nullptr}}));
    auto* empty = open();
    EXPECT_EQ(empty->noticeText(), "No images");
    EXPECT_EQ(empty->findChild<QLabel*>("pickerHeading")->text(), "—");
    EXPECT_FALSE(empty->uploadButton()->isVisible());
}

TEST_F(BackgroundPickerTest, AFailedLoadShowsTheError) {
    service.on("GET", "/api/v1/image-collections", FakeResponse::json(500, {{"message", "down"}}));
    auto* d = open();
    // The notice joins the picker's own words with the message the service sent.
    EXPECT_TRUE(d->noticeText().startsWith("Couldn't load library: "));
    EXPECT_TRUE(d->noticeText().contains("down"));
}

TEST_F(BackgroundPickerTest, AnImageTakesTheFitOfTheActiveCollection) {
    serveLibrary();
    auto* d = open();
    // The second image is clicked, so a picker that simply returned the first would fail here.
    click(tiles<backgrounds::ImageThumbnailTile>(d)[1]);
    EXPECT_EQ(d->selectedImage()->id, "s2");
    EXPECT_TRUE(d->useButton()->isEnabled());
    d->useButton()->click();
    ASSERT_TRUE(shown->wait());
    const auto picked = shown->get();
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->image->id, "s2");
    // The hint comes from the collection the image was picked in, and applying the pick below
    // turns it into the fit setting.
    EXPECT_EQ(picked->fitHint, "fit");
    const auto settings = applyPickedBackground(DisplaySettings::defaults(), *picked);
    EXPECT_EQ(settings.bgFitMode, BgFitMode::fit);
    // The address of the full image, with its query kept.
    EXPECT_EQ(settings.bgImageUrl, "http://127.0.0.1:9/full/s2.png?sig=1");
}

TEST_F(BackgroundPickerTest, TheLastSelectionWinsAndAVideoGivesItsPath) {
    serveLibrary();
    writeFile("Intro.mp4", "not really a video");
    auto* d = open();
    // An image is selected first and then a video. The second click has to clear the image, or the
    // pick would hold both.
    click(tiles<backgrounds::ImageThumbnailTile>(d)[0]);
    click(tiles<MediaVideoTile>(d)[0]);
    EXPECT_FALSE(d->selectedImage());
    ASSERT_TRUE(d->selectedVideo());
    d->useButton()->click();
    ASSERT_TRUE(shown->wait());
    const auto picked = shown->get();
    ASSERT_TRUE(picked && picked->mediaItem);
    // The pick carries the full path in the media folder, not just the file name.
    EXPECT_EQ(picked->videoPath, QDir(mediaDir()).filePath("Intro.mp4"));
    const auto settings = applyPickedBackground(DisplaySettings::defaults(), *picked);
    EXPECT_EQ(settings.bgMode, BackgroundMode::video);
    EXPECT_EQ(settings.bgVideoPosterPath, "");
    EXPECT_EQ(settings.bgVideoDimPct, 35);
}

TEST_F(BackgroundPickerTest, DropsUploadOnlyImagesByTheirNameAlone) {
    serveLibrary();
    QList<QByteArray> names;
    // Records the file name sent with each upload. A request without a part or a name gives "?"
    // instead of failing in the handler.
    service.on("POST", "/api/v1/image-collections/A/images", [&](const RecordedRequest& r) {
        const auto parts = qv::test::parseMultipart(r);
        names << parts.value(0).fileName.value_or("?");
        return FakeResponse::json(201, {{"image", image("new", "A")}});
    });
    auto* d = open();
    select(d, "A");
    const QString png = pngFile("A.PNG");
    const QString text = writeFile("notes.txt", "hello");
    // Of the two files only the PNG is sent, its upper-case ending accepted, and the text file is
    // passed over without a notice.
    drop(d, {png, text});
    // Waiting for the end of the upload alone could succeed before it has begun, so a recorded
    // name is required too.
    ASSERT_TRUE(waitUntil([&] { return !d->uploading() && !names.isEmpty(); }));
    EXPECT_EQ(names, QList<QByteArray>{"A.PNG"});
    EXPECT_EQ(toasts(), std::vector<QString>{"Image uploaded"});
    // The image the album already had and the new one, which is placed first.
    ASSERT_EQ(tiles<backgrounds::ImageThumbnailTile>(d).size(), 2u);
    EXPECT_EQ(tiles<backgrounds::ImageThumbnailTile>(d)[0]->image().id, "new");

    // With no usable file in the drop, the notice appears at once and no request is made: the
    // number of names stays at 1.
    drop(d, {text});
    EXPECT_EQ(toasts().back(), "Only JPG, PNG, WebP files are accepted");
    EXPECT_EQ(names.size(), 1);
}

TEST_F(BackgroundPickerTest, AFailedFileShowsItsOwnNoticeAndTheTotalCountsOnlyStoredOnes) {
    serveLibrary();
    int calls = 0;
    // The second request is refused, and the first and third store n1 and n3.
    service.on("POST", "/api/v1/image-collections/A/images", [&](const RecordedRequest&) {
        if (++calls == 2)
            return FakeResponse::json(422, {{"message", "Too large."}});
        return FakeResponse::json(201, {{"image", image(calls == 1 ? "n1" : "n3", "A")}});
    });
    auto* d = open();
    select(d, "A");
    QStringList statuses;
    // Connected before the drop, so the first status text is not missed.
    QObject::connect(d->dropZone(), &backgrounds::ImageDropZone::busyTextChanged,
                     [&](const QString& text) { statuses << text; });
    drop(d, {pngFile("one.png"), pngFile("two.png"), pngFile("three.png")});
    ASSERT_TRUE(waitUntil([&] { return !d->uploading(); }));
    // A first text without a file name, then one for each file, then an empty text at the end. The
    // refused second file does not stop the third.
    EXPECT_EQ(statuses,
              (QStringList{"Uploading 1 of 3…", "Uploading 1 of 3 (one.png)…",
                           "Uploading 2 of 3 (two.png)…", "Uploading 3 of 3 (three.png)…", ""}));
    // The failure is named after its file, and the total is 3 files less 1 refused = 2.
    EXPECT_EQ(toasts(), (std::vector<QString>{"two.png: Too large.", "2 images uploaded"}));
    EXPECT_FALSE(d->dropZone()->busyText());
}

TEST_F(BackgroundPickerTest, DeletingTheSelectedImageClearsTheSelection) {
    serveLibrary();
    service.on("DELETE", "/api/v1/background-images/a1", FakeResponse::json({{"ok", true}}));
    auto* d = open();
    select(d, "A");
    auto* tile = tiles<backgrounds::ImageThumbnailTile>(d).at(0);
    click(tile);
    // A is a user collection, so its tiles have the delete button that those of S lack.
    ASSERT_TRUE(tile->deleteButton());
    tile->deleteButton()->click();
    auto* confirm = d->findChild<backgrounds::ConfirmDialog*>();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text(), "This image will be removed from the collection.");
    confirm->confirmButton()->click();
    // Clearing the selection also turns Use off, so an image that is gone cannot be handed back as
    // the pick.
    ASSERT_TRUE(waitUntil([&] { return !d->selectedImage(); }));
    EXPECT_FALSE(d->useButton()->isEnabled());
    EXPECT_EQ(toasts().back(), "Image deleted");
}

TEST_F(BackgroundPickerTest, TheDevelopmentLibraryCanBeClickedThrough) {
    // Takes over the service's answers, with a check that accepts each request.
    qv::test::DevBackgroundData dev(
        service, [this] { return service.baseUrl(); }, [](const RecordedRequest&) { return true; });
    auto* d = open();
    ASSERT_TRUE(waitUntil([&] {
        const auto images = tiles<backgrounds::ImageThumbnailTile>(d);
        // The size is tested first, which keeps the indexes below it in range.
        return images.size() == 3 && images[0]->hasThumbnail() && images[2]->hasThumbnail();
    }));
    // The condition is never true, so this is a plain pause of 200 ms and its result is ignored.
    qv::test::waitUntil([] { return false; }, 200); // the fade
    savePng(d, "background-picker-dev.png");
}

// The media tab's video tiles beside the picker: the click that closes the
// picker must not also act on the tile it lands on.
class PickerOverMediaTabTest : public BackgroundPickerTest {
protected:
    void SetUp() override {
        BackgroundPickerTest::SetUp();
        serveLibrary();
        writeFile("Intro.mp4", "not really a video");
        // The tab's window to the left, the picker over its own window to the right.
        tab.setGeometry(0, 0, 690, 460);
        // The tab covers x from 0 to 689 and this window starts at 700, so the two do not overlap.
        window.setGeometry(700, 0, 560, 500);
        panel = new MediaPanel(container, &tab);
        panel->resize(690, 460);
        tab.show();
        ASSERT_TRUE(waitUntil([&] {
            const auto* v = container.read(backgrounds::backgroundLibraryProvider).valueOrNull();
            // The tile does not exist until the panel has built its body and the video library has
            // been read.
            return v && !v->loadingImages && videoTile();
        }));
        settle();
    }
    void TearDown() override {
        // The panel works on the base fixture's container, so it is deleted before the base is
        // torn down. Deleting it also takes it out of the tab, which lives on as a member.
        delete panel;
        tab.hide();
        BackgroundPickerTest::TearDown();
    }
    // Null while there is no body or no video tile. The tile is looked up anew for each use, as
    // the grid may have replaced it.
    MediaVideoTile* videoTile() {
        if (!panel->body())
            return nullptr;
        for (QWidget* w : panel->body()->grid()->tiles())
            if (auto* t = qobject_cast<MediaVideoTile*>(w))
                return t;
        return nullptr;
    }
    // Long enough for a single tap that waits for a second one to fire.
    static void waitPastDoubleClick() {
        // The condition is never met, so the full time passes: with an interval of 400 ms that is
        // 700 ms.
        waitUntil([] { return false; }, QApplication::doubleClickInterval() + 300);
    }
    const verses::VersesState& verses() { return container.read(verses::versesControllerProvider); }

    QWidget tab;
    MediaPanel* panel = nullptr;
};

TEST_F(PickerOverMediaTabTest, TheClickThatClosesThePickerNeverReachesTheTileUnderIt) {
    // A single click on a tile previews its video and a double click puts it live, so both kinds
    // are tried as the closing click.
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "a double click" : "a click");
        // The picker of the round before may still be a child of the window, and open() would find
        // that one instead of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the last picker
        open();
        click(videoTile(), twice);
        ASSERT_TRUE(shown->wait());
        EXPECT_FALSE(shown->get());
        // Without this pause the checks could pass merely because the tile's single tap had not
        // fired yet.
        waitPastDoubleClick();
        EXPECT_FALSE(verses().previewVideo) << "the closing click previewed the video";
        EXPECT_FALSE(verses().liveVideo) << "the closing click put the video live";
    }
    // The next click is the operator's own again.
    click(videoTile());
    // The counter-check: the same click on the same tile does preview the video once no picker is
    // open, so the silence above was not a tile that ignores clicks or a wait that is too short.
    waitPastDoubleClick();
    EXPECT_EQ(verses().previewVideo, QDir(mediaDir()).filePath("Intro.mp4"));
}

// The press comes from the X server's pointer, and its release and a second
// click follow as the window system sends them.
TEST_F(PickerOverMediaTabTest, ThroughTheWindowSystemTheClosingClickStopsAtThePicker) {
    // Runs itself again under an X server when there is none, as the other pointer test does.
    if (!qv::test::runningUnderX()) {
        const auto run = qv::test::runTestUnderX(
            "PickerOverMediaTabTest.ThroughTheWindowSystemTheClosingClickStopsAtThePicker");
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
        return;
    }
    ASSERT_TRUE(waitUntil([&] { return tab.windowHandle()->isExposed(); }));
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "a double click" : "a click");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the last picker
        auto* d = open();
        ASSERT_TRUE(waitUntil([&] { return d->windowHandle() && d->windowHandle()->isExposed(); }));
        settle();
        MediaVideoTile* tile = videoTile();
        // The pointer tool needs screen coordinates, so the tile's centre is mapped to them in
        // each round.
        const QPoint at = tile->mapToGlobal(tile->rect().center());
        ASSERT_FALSE(d->frameGeometry().contains(at)) << "the tile lies under the picker";
        QStringList args{"mousemove", QString::number(at.x()), QString::number(at.y()), "click"};
        // Two clicks 80 ms apart, close enough to count as a double click. The first closes the
        // picker, so the second can arrive when nothing covers the tab any more.
        if (twice)
            args << "--repeat"
                 << "2"
                 << "--delay"
                 << "80";
        // The button number comes last, after the options of the click command.
        args << "1";
        ASSERT_TRUE(qv::test::xdotool(args));
        ASSERT_TRUE(shown->wait(30000)) << "the picker stayed open after a click outside it";
        EXPECT_FALSE(shown->get());
        // A tap that had slipped through would fire within this time and show up in the two checks
        // below.
        waitPastDoubleClick();
        EXPECT_FALSE(verses().previewVideo) << "the closing click previewed the video";
        EXPECT_FALSE(verses().liveVideo) << "the closing click put the video live";
    }
}

} // namespace
} // namespace qv::media::test
