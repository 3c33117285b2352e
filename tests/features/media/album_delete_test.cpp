// Deleting an album from the media tab takes its videos with it: the question
// counts them, their files and rows go, and no other album's count changes.

#include "features/backgrounds/widgets/collection_list_column.h"
#include "features/backgrounds/widgets/prompt_dialogs.h"
#include "features/backgrounds/widgets/tile_grid.h"
#include "features/media/media_panel.h"
#include "features/media/widgets/library_body.h"
#include "features/media/widgets/media_video_tile.h"
#include "media_widget_fixture.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace qv::media::test {
namespace {

using backgrounds::DroppedFile;
using qv::test::waitUntil;

// Drives a real MediaPanel: albums and images come from the scripted service, videos from files in
// the media folder and rows in the repository. The panel is null until openPanel() has run, and
// the helpers that drop, count or delete need it.
class AlbumDeleteTest : public MediaWidgetTest {
protected:
    // Albums A (user, one image), B (user, empty on the service) and S
    // (system, two images); B is deleted on the service when asked.
    void serveAlbums() {
        // The counts given here, 1 for A and 2 for S, agree with the image lists served below, so
        // an album shows the same number before and after its images are loaded.
        service.on("GET", "/api/v1/image-collections",
                   FakeResponse::json(
                       {{"collections",
                         Json::array({collection("A", false, nullptr, 1), collection("B", false),
                                      collection("S", true, "fit", 2)})}}));
        service.on("GET", "/api/v1/image-collections/A/images",
                   FakeResponse::json({{"images", Json::array({image("a1", "A")})}}));
        service.on("GET", "/api/v1/image-collections/B/images",
                   FakeResponse::json({{"images", Json::array()}}));
        service.on(
            "GET", "/api/v1/image-collections/S/images",
            FakeResponse::json({{"images", Json::array({image("s1", "S"), image("s2", "S")})}}));
        // B is the one album with a scripted delete, so a test can delete no other.
        service.on("DELETE", "/api/v1/image-collections/B", FakeResponse::json({{"ok", true}}));
        // Creating an album answers with N, which has no images. Its count can then come only from
        // videos.
        service.on("POST", "/api/v1/image-collections",
                   FakeResponse::json(201, {{"collection", collection("N", false)}}));
        service.on("GET", "/api/v1/image-collections/N/images",
                   FakeResponse::json({{"images", Json::array()}}));
    }
    void openPanel() {
        panel = new MediaPanel(container, &window);
        panel->resize(1100, 460);
        panel->show();
        // Waits for the collections, the active album's images and the video library, as the
        // counts draw on all three. A failed ASSERT in a helper ends the helper, not the test that
        // called it.
        ASSERT_TRUE(waitUntil([&] {
            const auto& v = container.read(backgrounds::backgroundLibraryProvider);
            return !v.isLoading() && v.hasValue() && !v.value().loadingImages &&
                   !container.read(mediaLibraryProvider).isLoading();
        }));
    }
    void activate(const char* id) {
        qv::test::run(container.notifier(backgrounds::backgroundLibraryProvider)
                          .selectCollection(QString::fromLatin1(id)));
        settle();
    }
    backgrounds::ImageCollection albumOf(const char* id) {
        for (const auto& c :
             container.read(backgrounds::backgroundLibraryProvider).value().collections)
            if (c.id == QLatin1String(id))
                return c;
        ADD_FAILURE() << "no album " << id;
        return {};
    }
    // Dropped from the desktop into the active album.
    void dropVideo(const QString& name) {
        const QString path = dir.filePath("Desktop/" + name);
        QDir().mkpath(dir.filePath("Desktop"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The content carries the name, so two dropped videos differ in their bytes too.
        f.write("video " + name.toUtf8());
        f.close();
        // The drop goes into whichever album is active, so activate() has to come first. The
        // panel's handler is called directly, without a drag event.
        const auto* v = container.read(backgrounds::backgroundLibraryProvider).valueOrNull();
        ASSERT_TRUE(v && v->activeCollection());
        qv::test::run(panel->handleDrop(*v->activeCollection(), {DroppedFile::fromPath(path)}));
    }
    QString countOf(const char* album) {
        // Rows waiting for deleteLater are removed first, or the search could find an old row with
        // an old count. An album without a row or a count label gives an empty string.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        QWidget* row = panel->body()->collections()->row(QString::fromLatin1(album));
        auto* label = row ? row->findChild<QLabel*>("collectionCount") : nullptr;
        return label ? label->text() : QString();
    }
    // The delete button of the album's row, then the question's answer.
    QString deleteAlbum(const char* album) {
        QWidget* row = panel->body()->collections()->row(QString::fromLatin1(album));
        // ASSERT cannot be used in a function that returns a value, so the check is followed by an
        // early return.
        EXPECT_NE(row, nullptr);
        if (!row)
            return {};
        row->findChild<QToolButton*>("collectionDelete")->click();
        // The wait's condition also stores the dialog it finds, so the pointer is set once the
        // wait succeeds.
        backgrounds::ConfirmDialog* ask = nullptr;
        EXPECT_TRUE(
            waitUntil([&] { return (ask = window.findChild<backgrounds::ConfirmDialog*>()); }));
        if (!ask)
            return {};
        // Read before the answer, since the click may close and destroy the dialog.
        const QString question = ask->text();
        ask->confirmButton()->click();
        // Ends as soon as the album has left the library state. Files and rows may still be on
        // their way out, so the tests wait for those separately.
        EXPECT_TRUE(waitUntil([&] {
            const auto* v = container.read(backgrounds::backgroundLibraryProvider).valueOrNull();
            return v && std::none_of(v->collections.begin(), v->collections.end(),
                                     [&](const auto& c) { return c.id == QLatin1String(album); });
        }));
        return question;
    }
    int videoTilesShown() {
        int n = 0;
        for (QWidget* w : panel->body()->grid()->tiles())
            n += qobject_cast<MediaVideoTile*>(w) ? 1 : 0;
        return n;
    }

    MediaPanel* panel = nullptr;
};

TEST_F(AlbumDeleteTest, DeletingAnAlbumWithVideosChangesNoOtherAlbumsCount) {
    serveAlbums();
    writeFile("Intro.mp4", "a video of no album"); // shows in every album
    openPanel();
    activate("B");
    dropVideo("Walk in.mp4");
    dropVideo("Offering.mp4");
    ASSERT_TRUE(waitUntil([&] { return videoTilesShown() == 3; }));
    // Intro.mp4 adds one to each album: A has 1 image + 1 = 2, B has 0 images + 2 dropped videos +
    // 1 = 3, and S has 2 images + 1 = 3.
    EXPECT_EQ(countOf("A"), "2");
    EXPECT_EQ(countOf("B"), "3");
    EXPECT_EQ(countOf("S"), "3");

    const QString question = deleteAlbum("B");
    // The question says 2 videos although B shows 3, because Intro.mp4 belongs to no album and
    // stays.
    EXPECT_EQ(question, "Delete \"Album B\"? Every image and video in it will be removed too: 0 "
                        "images, and 2 videos from this computer.");
    // Three rows become one, that of Intro.mp4.
    ASSERT_TRUE(waitUntil([&] { return qv::test::run(repository->getAll()).size() == 1; }));
    // The same numbers as before. Had the deleted videos lost their album instead of their rows,
    // they would show everywhere and A would read 4.
    EXPECT_EQ(countOf("A"), "2");
    EXPECT_EQ(countOf("S"), "3");
    EXPECT_EQ(QDir(mediaDir()).entryList(QDir::Files), QStringList{"Intro.mp4"});
    EXPECT_TRUE(waitUntil([&] {
        const auto ts = toasts();
        return std::find(ts.begin(), ts.end(), QStringLiteral("Collection deleted")) != ts.end();
    }));

    // A new album holds only the video of no album.
    qv::test::run(container.notifier(backgrounds::backgroundLibraryProvider)
                      .createCollection(QStringLiteral("Album N")));
    // No images and the one video without an album give 1.
    EXPECT_EQ(countOf("N"), "1");
    activate("N");
    EXPECT_EQ(videoTilesShown(), 1);
}

TEST_F(AlbumDeleteTest, AVideoThatCannotBeDeletedStaysOutOfOtherAlbumsAndIsNamed) {
    serveAlbums();
    openPanel();
    activate("B");
    dropVideo("Walk in.mp4");
    ASSERT_TRUE(waitUntil([&] { return videoTilesShown() == 1; }));
    // Something holds the file's place that cannot be removed like a file.
    const QString file = QDir(mediaDir()).filePath("Walk in.mp4");
    // A folder with another folder inside takes the video's name. Removing it as a file fails, and
    // so does removing it as an empty folder, without relying on file permissions.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file + "/held"));

    deleteAlbum("B");
    ASSERT_TRUE(waitUntil([&] {
        const auto ts = toasts();
        return std::find(ts.begin(), ts.end(),
                         QStringLiteral("\"Album B\" was deleted, but 1 of its videos could not be "
                                        "removed from this computer. They stay in the media "
                                        "folder, where the Media tab's search finds them.")) !=
               ts.end();
    }));
    const auto rows = qv::test::run(repository->getAll());
    // The row is kept because its file could not be removed, and it still names B. That link to a
    // missing album is what keeps the video out of the others.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].collectionId, QStringLiteral("B"));
    activate("A");
    EXPECT_EQ(videoTilesShown(), 0);
    // Only A's own image is counted. With its album cleared, the leftover video would make this 2.
    EXPECT_EQ(countOf("A"), "1");
}

} // namespace
} // namespace qv::media::test
