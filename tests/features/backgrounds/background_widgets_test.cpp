/*
 * Exercises the widgets for choosing backgrounds: thumbnail tiles, the drop zone, the pill button,
 * the collection column and its prompts. Most tests send Qt events straight to a widget and read
 * its state or count its callbacks; one repeats itself under an X display and types through the
 * window system. The prompt tests share a fixture that joins a window to a library fed by a
 * scripted service, so they can follow a click through the dialog to the request and the new
 * state. Closed dialogs are flushed before the next one is looked up, because lookup goes by type.
 */
#include "backgrounds_fixture.h"
#include "core/ui/app_notification.h"
#include "features/backgrounds/image_cache.h"
#include "features/backgrounds/widgets/bg_image_pill_button.h"
#include "features/backgrounds/widgets/circle_icon_button.h"
#include "features/backgrounds/widgets/collection_list_column.h"
#include "features/backgrounds/widgets/image_drop_zone.h"
#include "features/backgrounds/widgets/image_thumbnail_tile.h"
#include "features/backgrounds/widgets/prompt_dialogs.h"
#include "features/main/global_shortcuts.h"
#include "features/verses/verses_controller.h"
#include "support/dev_background_data.h"
#include "support/fake_time_source.h"
#include "support/task_probe.h"
#include "support/x_display_run.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QWindow>
#include <gtest/gtest.h>

namespace qv::backgrounds::test {
namespace {

using display_settings::BackgroundMode;
using display_settings::BgFitMode;
using qv::test::launch;
using qv::test::waitUntil;

// Delivers one left-button event to the centre of the widget, directly and synchronously. On
// release the set of held buttons must be empty, as Qt reports it after the last button went up.
void send(QWidget* w, QEvent::Type type) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void tap(QWidget* w) {
    send(w, QEvent::MouseButtonPress);
    send(w, QEvent::MouseButtonRelease);
}
// Follows Qt's own order for a double click, where the second press arrives as MouseButtonDblClick
// and not as another MouseButtonPress.
void doubleTap(QWidget* w) {
    tap(w);
    send(w, QEvent::MouseButtonDblClick);
    send(w, QEvent::MouseButtonRelease);
}

// Gives every image the same id i1. Tests that need a separate cache entry have to change it.
BackgroundImage imageWith(Json json) {
    json["id"] = "i1";
    json["collection_id"] = "c1";
    return BackgroundImage::fromJson(json);
}

TEST(ImageThumbnailTile, LoadsItsThumbnailOnceUnderItsIdAndFallsBackToTheIcon) {
    FakeService service;
    // The picture is 32 pixels wide, a number used below to recognise it after a load from disk.
    service.on("GET", "/thumbs/*",
               FakeResponse::raw(
                   200, qv::test::DevBackgroundData::generatedPng(32, 18, 0xFF000000, 0xFFFFFFFF),
                   "image/png"));
    QTemporaryDir dir;
    auto cache = std::make_shared<ImageCache>(dir.path());
    auto withThumb = [&](const char* path) {
        return imageWith({{"thumbnail_url", (service.baseUrl() + path).toStdString()},
                          {"width", 1920},
                          {"height", 1080}});
    };
    ImageThumbnailTile first(withThumb("/thumbs/a.png"), false, cache, {});
    ASSERT_TRUE(waitUntil([&] { return first.hasThumbnail(); }));
    // The key is built from the image id and not from the address, which is why the next tile can
    // use a different address.
    EXPECT_TRUE(cache->onDisk("bg-thumb-i1"));
    // Another address for the same image comes from the cache.
    ImageThumbnailTile second(withThumb("/thumbs/b.png?v=2"), false, cache, {});
    // True straight after construction, with no waiting, so a cached picture is set within the
    // constructor.
    EXPECT_TRUE(second.hasThumbnail());
    // A new cache over the same directory has nothing in memory, so a hit must come from the file
    // the first one wrote.
    ImageCache fresh(dir.path());
    // Nothing is expected to answer at this address, so a width of 32 shows that the disk copy was
    // used.
    EXPECT_TRUE(qv::test::run(fresh.load("bg-thumb-i1", "http://127.0.0.1:1/never")).width() == 32);
    // Two tiles and a second cache together cost a single request.
    EXPECT_EQ(service.requests("GET", "/thumbs/*").size(), 1);

    service.on("GET", "/thumbs/missing.png", FakeResponse::status(404));
    BackgroundImage broken = withThumb("/thumbs/missing.png");
    // Under i1 the cached picture would be found and the 404 never seen.
    broken.id = "i2";
    ImageThumbnailTile failing(broken, false, cache, {});
    ASSERT_TRUE(waitUntil([&] { return failing.loadFailed(); }));
    EXPECT_FALSE(failing.hasThumbnail());

    for (const char* url : {"file:///etc/passwd", "data:image/png;base64,AAAA", "ftp://x/a.png"}) {
        BackgroundImage local = imageWith({{"thumbnail_url", url}});
        // The address serves as the id, so no earlier entry, above all the cached i1, can answer
        // for it.
        local.id = QString::fromLatin1(url);
        ImageThumbnailTile refused(local, false, cache, {});
        EXPECT_TRUE(waitUntil([&] { return refused.loadFailed(); })) << url;
    }
    // This image again has the cached id i1 but no address. It shows no thumbnail and no failure,
    // so without an address not even the cache is used.
    ImageThumbnailTile none(imageWith({}), false, cache, {});
    EXPECT_FALSE(none.loadFailed());
    EXPECT_FALSE(none.hasThumbnail());
    EXPECT_EQ(none.tooltipText(), "image");
}

TEST(ImageThumbnailTile, ButtonsAndTaps) {
    int taps = 0, doubles = 0, renames = 0, deletes = 0;
    // A tile without a thumbnail address works without a cache, hence the null pointer.
    ImageThumbnailTile tile(imageWith({}), true, nullptr,
                            {.onTap = [&] { ++taps; },
                             .onDoubleTap = [&] { ++doubles; },
                             .onDelete = [&] { ++deletes; },
                             .onRename = [&] { ++renames; }});
    tile.resize(200, 112);
    tile.show();
    ASSERT_TRUE(tile.renameButton() && tile.deleteButton());
    EXPECT_LT(tile.renameButton()->x(), tile.deleteButton()->x());
    // QRect::right() is x + width - 1, so a gap of 4 pixels in a tile of 200 puts it at 195.
    EXPECT_EQ(tile.deleteButton()->geometry().right(), 200 - 4 - 1);
    tile.renameButton()->click();
    tile.deleteButton()->click();
    doubleTap(&tile);
    // The button clicks do not reach the tile as taps, and a double tap counts as one tap and one
    // double tap, because its second press is not a tap of its own.
    EXPECT_EQ(std::make_tuple(taps, doubles, renames, deletes), std::make_tuple(1, 1, 1, 1));

    ImageThumbnailTile renameOnly(imageWith({}), false, nullptr, {.onRename = [] {}});
    renameOnly.resize(200, 112);
    renameOnly.show();
    // When it is alone, the rename button moves into the corner the delete button would take.
    EXPECT_EQ(renameOnly.renameButton()->geometry().right(), 200 - 4 - 1);
    // A button exists only if its callback was given.
    EXPECT_FALSE(renameOnly.deleteButton());
}

class DropZoneTest : public testing::Test {
protected:
    // The event keeps a pointer to the data and does not copy it, so the caller's QMimeData must
    // live through the call.
    void drag(QMimeData& data) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&zone, &enter);
    }
    void drop(QMimeData& data) {
        QDropEvent e(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&zone, &e);
    }
    // Declared before the zone, so it is built first and destroyed last, and the zone's callback
    // always has a list to write to.
    std::vector<std::vector<DroppedFile>> drops;
    ImageDropZone zone{new QWidget, true,
                       [this](std::vector<DroppedFile> f) { drops.push_back(std::move(f)); },
                       QStringLiteral("Drop image to upload"), std::nullopt};
};

TEST_F(DropZoneTest, HoverPulsesAndADropHandsOverTheFilesInOrder) {
    zone.resize(400, 300);
    QMimeData data;
    // The names are deliberately out of alphabetical order, so sorting them would show. The test
    // creates neither file, so the types have to follow from the names.
    data.setUrls({QUrl::fromLocalFile("/tmp/b.png"), QUrl::fromLocalFile("/tmp/a.mp4")});
    drag(data);
    EXPECT_TRUE(zone.hovering());
    // The zone is never shown in this test, so isVisible() would be false for the overlay in any
    // case; isHidden() tells whether the overlay itself was switched on.
    EXPECT_FALSE(zone.overlay()->isHidden());
    QDragLeaveEvent leave;
    QApplication::sendEvent(&zone, &leave);
    EXPECT_FALSE(zone.hovering());
    // Leaving also resets the animation, so no half-finished pulse is left behind.
    EXPECT_EQ(zone.pulse(), 0);
    // The leave ended the first drag, so another one has to enter before the drop.
    drag(data);
    drop(data);
    EXPECT_FALSE(zone.hovering());
    ASSERT_EQ(drops.size(), 1u);
    ASSERT_EQ(drops[0].size(), 2u);
    EXPECT_EQ(drops[0][0].path, "/tmp/b.png");
    EXPECT_EQ(drops[0][0].name, "b.png");
    EXPECT_EQ(drops[0][0].mimeType, "image/png");
    EXPECT_EQ(drops[0][1].mimeType, "video/mp4");

    QMimeData empty;
    drop(empty);
    EXPECT_EQ(drops.size(), 1u);

    zone.setDropEnabled(false);
    EXPECT_FALSE(zone.acceptDrops());
    drop(data);
    EXPECT_EQ(drops.size(), 1u);
}

TEST_F(DropZoneTest, TheBusyBannerLiesAboveTheOverlay) {
    zone.resize(400, 300);
    // isVisible() on the banner needs a shown parent, so the zone is shown here.
    zone.show();
    zone.setBusyText(QStringLiteral("Uploading a.png…"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/b.png")});
    drag(data);
    const auto children = zone.children();
    // Qt keeps sibling widgets in stacking order, later ones on top. The drag brings up the
    // overlay after the banner was set, and the banner must still end above it.
    EXPECT_GT(children.indexOf(zone.banner()), children.indexOf(zone.overlay()));
    EXPECT_TRUE(zone.banner()->isVisible());
    zone.setBusyText(std::nullopt);
    EXPECT_FALSE(zone.banner()->isVisible());
}

TEST(DroppedFiles, UploadNamesAndTypes) {
    EXPECT_EQ(uploadFileName(DroppedFile::fromPath("/home/pastor/Pictures/A.PNG")), "A.PNG");
    // A path with backslashes must also give the bare file name, not the whole path.
    EXPECT_EQ(uploadFileName({"C:\\Users\\pastor\\cross.jpg", "cross.jpg", {}, {}}), "cross.jpg");
    EXPECT_EQ(uploadFileName({"", "drop.png", {}, QByteArray("x")}), "drop.png");
    // With no type given, the extension decides and its case does not matter; in the next line the
    // name has no extension and the type decides.
    EXPECT_TRUE(isImageFile({"", "X.JPG", {}, {}}));
    EXPECT_TRUE(isVideoFile({"", "clip", QStringLiteral("video/mp4"), {}}));
    EXPECT_FALSE(isImageFile({"", "notes.txt", QStringLiteral("text/plain"), {}}));
    EXPECT_THROW(uploadBytes({"/nonexistent/x.png", "x.png", {}, {}}), ArgumentError);
    // One byte more than the limit is refused even though the data is already in memory. A missing
    // file and a directory raise the same ArgumentError.
    EXPECT_THROW(uploadBytes({"", "x.png", {}, QByteArray(kMaxUploadBytes + 1, 'x')}),
                 ArgumentError);
    QTemporaryDir dir;
    EXPECT_THROW(uploadBytes(DroppedFile::fromPath(dir.path())), ArgumentError);
}

TEST(BgImagePillButton, ActiveSquaresAndTooltips) {
    using S = BgImagePillButton::Square;
    struct Case {
        BackgroundMode mode;
        bool hasImage;
        std::optional<S> active;
    };
    // Image mode without an image marks no square, since there is nothing to show as active. Video
    // mode marks the image square even when hasImage is false.
    const std::vector<Case> cases{{BackgroundMode::transparent, false, S::transparent},
                                  {BackgroundMode::solid, true, S::colour},
                                  {BackgroundMode::image, true, S::image},
                                  {BackgroundMode::image, false, std::nullopt},
                                  {BackgroundMode::video, false, S::image}};
    for (const Case& c : cases) {
        BgImagePillButton pill({.mode = c.mode, .hasImage = c.hasImage}, {});
        EXPECT_EQ(pill.activeSquare(), c.active) << int(c.mode);
        // The fit square follows the image square: it can be used exactly when that one is active,
        // which includes video.
        EXPECT_EQ(pill.fitEnabled(), c.active == S::image);
    }
    BgImagePillButton none({.mode = BackgroundMode::image}, {});
    EXPECT_EQ(none.tooltip(S::image), "Choose a background image");
    EXPECT_EQ(none.tooltip(S::fit), "Select an image first");
    BgImagePillButton fill(
        {.fitMode = BgFitMode::fill, .mode = BackgroundMode::image, .hasImage = true}, {});
    EXPECT_EQ(fill.tooltip(S::image), "Tap to use last image · double-tap or long-press to change");
    EXPECT_EQ(fill.tooltip(S::fit), "Switch to Fit — image fits with blurred backdrop");
    // The tooltip names the mode that a tap would switch to, not the current one, so it changes
    // with the inputs.
    fill.setInputs({.fitMode = BgFitMode::fit, .mode = BackgroundMode::image, .hasImage = true});
    EXPECT_EQ(fill.tooltip(S::fit), "Switch to Fill — image covers the canvas");
}

TEST(BgImagePillButton, TapsDoubleTapsAndLongPresses) {
    using S = BgImagePillButton::Square;
    // Stands in for real time, so the pill's tap and long-press delays pass when the test advances
    // the clock and not by waiting.
    qv::test::FakeTimeSource clock;
    QStringList calls;
    // The name is captured by value because the parameter is gone by the time a callback runs.
    auto log = [&](const char* name) { return [&calls, name] { calls << name; }; };
    BgImagePillButton pill({.mode = BackgroundMode::image}, {.onSolid = log("solid"),
                                                             .onPickColour = log("pick"),
                                                             .onImage = log("image"),
                                                             .onChooseImage = log("choose"),
                                                             .onToggleFit = log("fit"),
                                                             .onTransparent = log("transparent")});
    tap(pill.square(S::fit)); // disabled: nothing
    tap(pill.square(S::transparent));
    tap(pill.square(S::image));
    EXPECT_EQ(calls, QStringList{"transparent"}); // the tap waits for a second one
    // Once the double-click interval has passed without a second tap, the held tap counts as a
    // single one and logs "image".
    clock.advance(QApplication::doubleClickInterval());
    doubleTap(pill.square(S::image));
    // Gives a wrongly kept single tap the time to fire; the expected list has no second "image"
    // after "choose".
    clock.advance(1000);
    send(pill.square(S::colour), QEvent::MouseButtonPress);
    // The product is zero, so this is 500 ms. Held that long, the press picks a colour, and the
    // release that follows must not add "solid".
    clock.advance(BgImagePillButton::kSquare * 0 + 500);
    send(pill.square(S::colour), QEvent::MouseButtonRelease);
    EXPECT_EQ(calls, (QStringList{"transparent", "image", "choose", "pick"}));
    // Video mode enables the fit square that ignored the first tap of this test.
    pill.setInputs({.mode = BackgroundMode::video});
    tap(pill.square(S::fit));
    EXPECT_EQ(calls.back(), "fit");
}

class CollectionPromptsTest : public testing::Test, public BackgroundsFixture {
protected:
    // Starts with A, which the user may change, and the system collection S with 4 images. S is
    // active after the start, being the first system collection, so tapping A is a real change.
    CollectionPromptsTest() {
        service.on("GET", "/api/v1/image-collections",
                   FakeResponse::json(
                       {{"collections",
                         Json::array({collectionJson("A"), collectionJson("S", true, 4)})}}));
        // The wildcard covers the image lists of A, S and any collection created later, each of
        // them empty.
        service.on("GET", "/api/v1/image-collections/*", FakeResponse::json({{"images", nullptr}}));
        window.resize(800, 600);
        window.show();
        startLibrary();
    }
    // Finds a dialog by its type anywhere below the window and gives null if there is none. A
    // closed dialog that still waits for its deletion would be found too, so tests send the
    // DeferredDelete events before opening the next one.
    template <typename D> D* dialog() { return window.findChild<D*>(); }
    std::vector<QString> toasts() {
        std::vector<QString> out;
        for (auto* t : window.findChildren<ui::ToastCard*>())
            out.push_back(t->spec().message);
        return out;
    }
    // Destroyed before the BackgroundsFixture base, so widgets inside it go while the library
    // still exists.
    QWidget window;
};

TEST_F(CollectionPromptsTest, TheColumnMarksTheActiveRowAndLocksSystemRows) {
    CollectionListColumn column(data(), {});
    ASSERT_TRUE(column.row("S"));
    EXPECT_TRUE(column.row("S")->findChild<QWidget*>("collectionLock"));
    EXPECT_FALSE(column.row("S")->findChild<QToolButton*>("collectionRename"));
    EXPECT_EQ(column.row("S")->findChild<QLabel*>("collectionCount")->text(), "4");
    EXPECT_TRUE(column.row("A")->findChild<QToolButton*>("collectionDelete"));
    QStringList selected;
    CollectionListColumn tappable(data(), {.onSelect = [&](QString id) { selected << id; }});
    tap(tappable.row("S"));
    EXPECT_EQ(selected, QStringList{"S"});
    // With no collections there are no rows, but the button for a new one stays.
    CollectionListColumn empty({}, {});
    EXPECT_FALSE(empty.findChild<QWidget*>("collectionRow:A"));
    EXPECT_TRUE(empty.findChild<QPushButton*>("newCollection"));
}

// The actions that the picker and the media tab give their columns: a tap
// activates the collection, each button opens its prompt over the window.
TEST_F(CollectionPromptsTest, TheSharedActionsSelectAndOpenEachPromptOverTheWindow) {
    auto* column = new CollectionListColumn(data(), collectionActions(&window, container), &window);
    column->show();
    tap(column->row("A"));
    // The id changes at once and the images follow later, so both conditions are needed before the
    // requests are counted.
    ASSERT_TRUE(
        waitUntil([&] { return data().activeCollectionId == "A" && !data().loadingImages; }));
    EXPECT_EQ(service.requests("GET", "/api/v1/image-collections/A/images").size(), 1);

    column->findChild<QPushButton*>("newCollection")->click();
    ASSERT_TRUE(waitUntil([&] { return dialog<NewCollectionPrompt>() != nullptr; }));
    EXPECT_EQ(dialog<NewCollectionPrompt>()->parentWidget(), &window);
    dialog<NewCollectionPrompt>()->reject();
    // The dialog is deleted through the event queue. This deletes it now, so the next lookup
    // cannot meet the old one.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    column->row("A")->findChild<QToolButton*>("collectionRename")->click();
    ASSERT_TRUE(waitUntil([&] { return dialog<RenameCollectionPrompt>() != nullptr; }));
    EXPECT_EQ(dialog<RenameCollectionPrompt>()->field()->text(), "Name A");
    dialog<RenameCollectionPrompt>()->reject();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    column->row("A")->findChild<QToolButton*>("collectionDelete")->click();
    ASSERT_TRUE(waitUntil([&] { return dialog<ConfirmDialog>() != nullptr; }));
    EXPECT_EQ(dialog<ConfirmDialog>()->text(), deleteCollectionQuestion("Name A"));
    dialog<ConfirmDialog>()->reject();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The three prompts were opened and rejected, so none of them may have sent its request.
    EXPECT_TRUE(service.requests("POST", "/api/v1/image-collections").isEmpty());
    EXPECT_TRUE(service.requests("PATCH", "/api/v1/image-collections/A").isEmpty());
    EXPECT_TRUE(service.requests("DELETE", "/api/v1/image-collections/A").isEmpty());
    EXPECT_EQ(data().collections.size(), 2u);
}

// A blank name keeps the dialog open and says what is missing (it closed
// without a word, and the keys typed next went to the window behind).
TEST_F(CollectionPromptsTest, CreateTrimsAndABlankNameKeepsTheDialogOpenSayingWhy) {
    service.on("POST", "/api/v1/image-collections",
               FakeResponse::json(201, {{"collection", collectionJson("N")}}));
    auto first = launch(showCreateCollection(&window, container));
    // The prompt is there as soon as launch returns, so no waiting is needed.
    auto* blank = dialog<NewCollectionPrompt>();
    EXPECT_FALSE(blank->emptyNotice()->isVisible());
    // Spaces alone are trimmed to nothing and treated like an empty name.
    blank->field()->setText("   ");
    blank->confirmButton()->click();
    // Lets queued events run, so a dialog that was about to close would have done so before the
    // checks.
    QApplication::processEvents();
    EXPECT_FALSE(first->done) << "a blank name closed the dialog";
    EXPECT_TRUE(blank->isVisible());
    EXPECT_TRUE(blank->emptyNotice()->isVisible());
    EXPECT_EQ(blank->emptyNotice()->text(), "Type a name for the collection.");
    // Focus returns to the field from the button, so the next keys typed go into the name.
    EXPECT_EQ(blank->focusWidget(), blank->field());
    blank->field()->setText("");
    // Enter takes a different way in than the button and must be stopped by the same check.
    emit blank->field()->returnPressed();
    QApplication::processEvents();
    EXPECT_FALSE(first->done) << "Enter on an empty name closed the dialog";
    // Typing hides the line; Cancel still closes with nothing.
    blank->field()->setText("E");
    // setText() does not emit textEdited, which QLineEdit reserves for typing, so the signal is
    // sent by hand.
    emit blank->field()->textEdited("E");
    EXPECT_FALSE(blank->emptyNotice()->isVisible());
    blank->cancelButton()->click();
    ASSERT_TRUE(first->wait());
    EXPECT_TRUE(service.requests("POST", "/api/v1/image-collections").isEmpty());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto second = launch(showCreateCollection(&window, container));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* prompt = dialog<NewCollectionPrompt>();
    EXPECT_EQ(prompt->windowTitle(), "New collection");
    EXPECT_EQ(prompt->field()->placeholderText(), "Collection name");
    prompt->field()->setText("  Easter  ");
    emit prompt->field()->returnPressed();
    ASSERT_TRUE(second->wait());
    const auto posts = service.requests("POST", "/api/v1/image-collections");
    ASSERT_EQ(posts.size(), 1);
    // The spaces around the name are gone before the request is sent.
    EXPECT_EQ(posts[0].json(), (Json{{"name", "Easter"}}));
    EXPECT_EQ(data().collections.back().id, "N");
    // Made to be filled: the new collection is the one open, its images asked for.
    EXPECT_EQ(data().activeCollectionId, "N");
    ASSERT_TRUE(waitUntil([&] { return !data().loadingImages; }));
    EXPECT_EQ(service.requests("GET", "/api/v1/image-collections/N/images").size(), 1);
    // A successful creation shows no message, in contrast to a rename.
    EXPECT_TRUE(toasts().empty());
}

// Through the window system, as the operator types, in a window under the
// shell's shortcuts with an image in preview: Enter on the empty name keeps
// the dialog open with its line, the name typed next lands in the field and
// its Enter creates the collection, and nothing goes live. The dialog closed
// on the first Enter; the name went nowhere and its Enter sent the preview
// live.
TEST_F(CollectionPromptsTest, ThroughTheWindowSystemEnterOnAnEmptyNameKeepsTheDialogOpen) {
    // Without a display the test starts itself again under X and judges that run; the part below
    // runs only in the inner one.
    if (!qv::test::runningUnderX()) {
        const auto run = qv::test::runTestUnderX(
            "CollectionPromptsTest.ThroughTheWindowSystemEnterOnAnEmptyNameKeepsTheDialogOpen");
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        // The test is named by a string that the compiler cannot check. Requiring one passed test
        // catches a name that matches nothing.
        EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
        return;
    }
    Json hymns = collectionJson("N");
    hymns["name"] = "Hymns";
    service.on("POST", "/api/v1/image-collections",
               FakeResponse::json(201, {{"collection", hymns}}));
    const QString image = QStringLiteral("https://example.org/psalm.png");
    // Puts an image in preview, so a stray Enter has something to send live and would be noticed
    // at the end.
    container.notifier(verses::versesControllerProvider).sendLibraryImageToPreview(image);
    auto* content = new QWidget;
    main_shell::GlobalShortcuts shortcuts(container, content);
    auto* column = new CollectionListColumn(data(), collectionActions(content, container), content);
    column->setGeometry(0, 0, 280, 400);
    shortcuts.setGeometry(0, 0, 700, 500);
    shortcuts.show();
    shortcuts.activateWindow();
    // Real input goes to whatever window is on the screen and active, so clicking earlier could
    // miss this one.
    ASSERT_TRUE(waitUntil([&] {
        return shortcuts.windowHandle()->isExposed() && QApplication::activeWindow() == &shortcuts;
    }));
    auto* create = column->findChild<QPushButton*>("newCollection");
    // xdotool works in screen coordinates, hence the mapping from the button's own.
    const QPoint at = create->mapToGlobal(create->rect().center());
    ASSERT_TRUE(qv::test::xdotool(
        {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
    // Becomes null by itself when the dialog is deleted, so the waits below can test it where a
    // plain pointer would dangle.
    QPointer<NewCollectionPrompt> prompt;
    // Waits for the focus as well as the window, because a key sent before the field has focus
    // would go elsewhere.
    ASSERT_TRUE(waitUntil(
        [&] {
            prompt = shortcuts.findChild<NewCollectionPrompt*>();
            return prompt && prompt->windowHandle() && prompt->windowHandle()->isExposed() &&
                   QApplication::focusWidget() == prompt->field();
        },
        30000));

    ASSERT_TRUE(qv::test::xdotool({"key", "Return"}));
    ASSERT_TRUE(waitUntil([&] { return prompt && prompt->emptyNotice()->isVisible(); }, 30000))
        << "Enter on the empty name closed the dialog without a word";
    EXPECT_EQ(QApplication::focusWidget(), prompt->field());
    ASSERT_TRUE(qv::test::xdotool({"type", "--delay", "20", "Hymns"}));
    ASSERT_TRUE(waitUntil([&] { return prompt && prompt->field()->text() == "Hymns"; }, 30000))
        << "the name went elsewhere";
    // Real typing emits textEdited, so here the line disappears without help from the test.
    EXPECT_FALSE(prompt->emptyNotice()->isVisible());
    ASSERT_TRUE(qv::test::xdotool({"key", "Return"}));
    ASSERT_TRUE(waitUntil(
        [&] { return service.requests("POST", "/api/v1/image-collections").size() == 1; }, 30000));
    EXPECT_EQ(service.requests("POST", "/api/v1/image-collections")[0].json(),
              (Json{{"name", "Hymns"}}));
    // The service sees the request before the library has handled the reply, so the state needs a
    // wait of its own.
    ASSERT_TRUE(waitUntil([&] { return data().collections.back().name == "Hymns"; }, 30000));
    const verses::VersesState& s = container.read(verses::versesControllerProvider);
    // Both halves matter: nothing went live, and the preview still holds the image set at the
    // beginning.
    EXPECT_FALSE(s.liveLibraryImage) << "an Enter of the dialog sent the preview live";
    EXPECT_EQ(s.previewLibraryImage, image);
}

TEST_F(CollectionPromptsTest, RenameSendsOnlyARealChange) {
    Json renamed = collectionJson("A");
    renamed["name"] = "Lent";
    // Scripted before the unchanged names are tried, so a needless request would be recorded and
    // counted below.
    service.on("PATCH", "/api/v1/image-collections/A",
               FakeResponse::json({{"collection", renamed}}));
    // A copy, so the prompts get the same old record each time, whatever happens to the state.
    const ImageCollection a = data().collections[0];
    // The same name, with or without spaces around it, is no change: the dialog closes and nothing
    // is sent.
    for (const char* text : {"Name A", "  Name A "}) {
        auto same = launch(showRenameCollection(&window, container, a));
        dialog<RenameCollectionPrompt>()->field()->setText(text);
        dialog<RenameCollectionPrompt>()->confirmButton()->click();
        ASSERT_TRUE(same->wait());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A name emptied stays in the dialog, which says so; Cancel closes it.
    auto emptied = launch(showRenameCollection(&window, container, a));
    dialog<RenameCollectionPrompt>()->field()->setText("");
    dialog<RenameCollectionPrompt>()->confirmButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(emptied->done);
    EXPECT_TRUE(dialog<RenameCollectionPrompt>()->emptyNotice()->isVisible());
    dialog<RenameCollectionPrompt>()->cancelButton()->click();
    ASSERT_TRUE(emptied->wait());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto cancelled = launch(showRenameCollection(&window, container, a));
    // The old name starts out selected, so typing replaces it.
    EXPECT_EQ(dialog<RenameCollectionPrompt>()->field()->selectedText(), "Name A");
    dialog<RenameCollectionPrompt>()->reject();
    ASSERT_TRUE(cancelled->wait());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Covers the attempts so far: two unchanged names, one emptied and one cancelled.
    EXPECT_TRUE(service.requests("PATCH", "/api/v1/image-collections/A").isEmpty());

    auto real = launch(showRenameCollection(&window, container, a));
    dialog<RenameCollectionPrompt>()->field()->setText(" Lent ");
    dialog<RenameCollectionPrompt>()->confirmButton()->click();
    ASSERT_TRUE(real->wait());
    EXPECT_EQ(data().collections[0].name, "Lent");
    EXPECT_EQ(toasts(), std::vector<QString>{"Collection renamed"});
}

TEST_F(CollectionPromptsTest, DeleteAsksWithTheNameAndReportsFailures) {
    // Quotes inside a name are put into the question as they are, without escaping.
    EXPECT_EQ(deleteCollectionQuestion("Easter \"2026\""),
              "Delete \"Easter \"2026\"\"? Every image in it will be removed too.");
    service.on("DELETE", "/api/v1/image-collections/A",
               FakeResponse::json(500, {{"message", "x"}}));
    auto failing = launch(showConfirmDeleteCollection(&window, container, data().collections[0]));
    auto* ask = dialog<ConfirmDialog>();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->windowTitle(), "Delete collection?");
    EXPECT_EQ(ask->text(), "Delete \"Name A\"? Every image in it will be removed too.");
    ask->confirmButton()->click();
    // The task ends normally although the service answered 500; the failure is shown as a message
    // and does not escape from the prompt.
    ASSERT_TRUE(failing->wait());
    EXPECT_EQ(toasts(), std::vector<QString>{"Delete failed"});
    // The collection stays in the list because the service did not delete it.
    EXPECT_EQ(data().collections.size(), 2u);
}

} // namespace
} // namespace qv::backgrounds::test
