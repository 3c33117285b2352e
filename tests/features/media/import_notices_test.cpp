// A video that could not be added says why, in words, in the failure style:
// above all a disk without room, with what the copy needs and what is free.

#include "features/media/import_notices.h"
#include "features/media/media_panel.h"
#include "features/verses/verses_controller.h"
#include "media_widget_fixture.h"
#include "platform/db/database_exception.h"
#include "support/small_disk.h"

namespace qv::media::test {
namespace {

using backgrounds::DroppedFile;
using qv::test::waitUntil;

// The sizes stay empty unless given, which is how the table below states a failure whose figures
// are unknown.
ImportResult failedWith(ImportStatus status, std::optional<qint64> needed = std::nullopt,
                        std::optional<qint64> free = std::nullopt) {
    return {status, std::nullopt, needed, free};
}

TEST(ImportFailureNotices, EachFailureIsToldWithItsReason) {
    // Paths and results belong together by position: in the three-file case the plain failure in
    // the middle is the one told as b.mp4. An empty result list beside some paths stands for a
    // media folder that could not be opened.
    struct Case {
        const char* name;
        QStringList paths;
        std::vector<ImportResult> results;
        std::vector<ImportNotice> notices;
    };
    // Sizes are counted in units of 1024, so 315 of these must read as "315.0 MB".
    const qint64 mb = 1048576;
    // The figures gain precision until they differ. 2,089,500 and 2,050,000 bytes are 1.993 and
    // 1.955 MB, both 2.0 with one decimal, so two are used: 1.99 and 1.96. 2,100,000 and 2,099,999
    // are both 2.00 even then, so whole bytes are given. Files without room share one notice;
    // there the free figure is the 1500 bytes of c.mp4, shown as 1 KB, and not the 4096 reported
    // for a.mp4.
    const std::vector<Case> cases{
        {"no room, with sizes",
         {"/d/Sermon.mp4"},
         {failedWith(ImportStatus::notEnoughSpace, 315 * mb, 20 * mb)},
         {{"Not enough space", "\"Sermon.mp4\" was not added: not enough space on the disk of "
                               "the media folder (it needs 315.0 MB, 20.0 MB free)."}}},
        {"just over the limit: the figures differ",
         {"/d/Sermon.mp4"},
         {failedWith(ImportStatus::notEnoughSpace, 2'089'500, 2'050'000)},
         {{"Not enough space", "\"Sermon.mp4\" was not added: not enough space on the disk of "
                               "the media folder (it needs 1.99 MB, 1.96 MB free)."}}},
        {"a byte short",
         {"/d/Sermon.mp4"},
         {failedWith(ImportStatus::notEnoughSpace, 2'100'000, 2'099'999)},
         {{"Not enough space", "\"Sermon.mp4\" was not added: not enough space on the disk of "
                               "the media folder (it needs 2,100,000 bytes, 2,099,999 bytes "
                               "free)."}}},
        {"no room, sizes unknown",
         {"/d/Sermon.mp4"},
         {failedWith(ImportStatus::notEnoughSpace)},
         {{"Not enough space",
           "\"Sermon.mp4\" was not added: not enough space on the disk of the media folder."}}},
        {"two without room, one failed plainly",
         {"/d/a.mp4", "/d/b.mp4", "/d/c.mp4"},
         {failedWith(ImportStatus::notEnoughSpace, 2048, 4096), ImportResult{},
          failedWith(ImportStatus::notEnoughSpace, 3 * mb, 1500)},
         {{"", "\"b.mp4\" was not added: the file could not be read or copied into the media "
               "folder."},
          {"Not enough space", "2 files were not added: not enough space on the disk of the "
                               "media folder (they need 3.0 MB, 1 KB free)."}}},
        {"empty and a short copy",
         {"/d/Empty.mp4", "/d/Half.mp4"},
         {failedWith(ImportStatus::emptyFile), failedWith(ImportStatus::verifyFailed)},
         {{"", "\"Half.mp4\" was not added: the copy came out a different size than the file "
               "(is it still being written?)."},
          {"", "\"Empty.mp4\" is empty (0 bytes) and was not added"}}},
        {"no media folder",
         {"/d/a.mp4", "/d/b.mp4"},
         {},
         {{"", "2 files could not be added: the "
               "media folder could not be opened "
               "or created."}}},
    };
    for (const Case& c : cases) {
        std::vector<ImportNotice> got = importFailureNotices(c.paths, c.results);
        std::vector<ImportNotice> want = c.notices;
        // Both lists are sorted by message because the order of the notices is not part of what is
        // checked. The comparison afterwards still covers the titles.
        auto byMessage = [](const ImportNotice& a, const ImportNotice& b) {
            return a.message < b.message;
        };
        std::sort(got.begin(), got.end(), byMessage);
        std::sort(want.begin(), want.end(), byMessage);
        EXPECT_EQ(got, want) << c.name;
    }
    // An import that succeeded gives no notice at all.
    EXPECT_TRUE(importFailureNotices({"/d/a.mp4"}, {ImportResult::imported(MediaItem{})}).empty());
    // A record that could not be written, in words (SQLite's "full" is 13).
    EXPECT_EQ(importFailureReason(std::make_exception_ptr(
                  db::DatabaseException(13, 13, QStringLiteral("database or disk is full")))),
              QStringLiteral("the disk is full"));
}

// Runs the real panel with an importer whose free space is a number set by the test, so a full
// disk can be played without filling one. The override is in place before a test builds its panel.
class ImportNoticePanelTest : public MediaWidgetTest {
protected:
    void SetUp() override {
        MediaWidgetTest::SetUp();
        container.overrideWith(mediaImporterProvider, importerOverride);
    }
    // The importer's query reads this at the moment it asks, so a test can set it after the panel
    // is up, just before the drop.
    std::optional<qint64> freeBytes;
    state::Provider<std::shared_ptr<MediaImporter>> importerOverride{
        "mediaImporterProvider", [this](state::Ref& ref) {
            // Only the question about free space is replaced; the repository is the one the
            // container provides.
            return std::make_shared<MediaImporter>(
                ref.read(mediaRepositoryProvider),
                [this](QString) -> QCoro::Task<std::optional<qint64>> { co_return freeBytes; });
        }};
};

TEST_F(ImportNoticePanelTest, AVideoTooLargeForTheDiskSaysSoWithTheSizes) {
    serveLibrary();
    auto* panel = new MediaPanel(container, &window);
    panel->resize(1100, 460);
    panel->show();
    // Both libraries must have loaded before the drop: the active collection is dereferenced
    // below, and that needs a value.
    ASSERT_TRUE(waitUntil([&] {
        const auto& v = container.read(backgrounds::backgroundLibraryProvider);
        return !v.isLoading() && v.hasValue() && !container.read(mediaLibraryProvider).isLoading();
    }));
    QDir().mkpath(dir.filePath("Desktop"));
    const QString video = dir.filePath("Desktop/Sermon.mp4");
    {
        // The inner scope closes the file, so its full size is on disk before it is dropped.
        QFile f(video);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(300 * 1024, 'v'));
    }
    // The video is 300 KB and the importer asks for 1.05 times that, 315 KB, so 20 KB is far too
    // little.
    freeBytes = 20 * 1024;
    const auto collection =
        *container.read(backgrounds::backgroundLibraryProvider).value().activeCollection();
    // Runs the drop to its end, so the notice is already up when the toasts are collected.
    qv::test::run(panel->handleDrop(collection, {DroppedFile::fromPath(video)}));
    std::vector<ui::ToastSpec> shown;
    for (auto* t : window.findChildren<ui::ToastCard*>())
        shown.push_back(t->spec());
    // ASSERT and not EXPECT, since the lines below index the first entry. Exactly one toast also
    // means the failure is not told twice.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Not enough space");
    EXPECT_EQ(shown[0].message, "\"Sermon.mp4\" was not added: not enough space on the disk of "
                                "the media folder (it needs 315 KB, 20 KB free).");
    EXPECT_EQ(shown[0].kind, ui::ToastKind::error);
    // Hidden files are listed too, so a partial copy left under a dotted name would be noticed.
    EXPECT_TRUE(QDir(mediaDir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A video just over what the disk can spare: the notice's two figures differ,
// so that it says why.
TEST_F(ImportNoticePanelTest, AVideoJustOverTheSpareRoomGivesFiguresThatDiffer) {
    serveLibrary();
    auto* panel = new MediaPanel(container, &window);
    panel->resize(1100, 460);
    panel->show();
    ASSERT_TRUE(waitUntil([&] {
        const auto& v = container.read(backgrounds::backgroundLibraryProvider);
        return !v.isLoading() && v.hasValue() && !container.read(mediaLibraryProvider).isLoading();
    }));
    QDir().mkpath(dir.filePath("Desktop"));
    const QString video = dir.filePath("Desktop/Sermon.mp4");
    {
        QFile f(video);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A decimal two million, chosen so that the needed size lands just above the free space
        // set below.
        f.write(QByteArray(2'000'000, 'v'));
    }
    // 1.05 times the video is 2,100,000 bytes: both round to 2.0 MB.
    freeBytes = 2'090'000;
    const auto collection =
        *container.read(backgrounds::backgroundLibraryProvider).value().activeCollection();
    qv::test::run(panel->handleDrop(collection, {DroppedFile::fromPath(video)}));
    std::vector<ui::ToastSpec> shown;
    for (auto* t : window.findChildren<ui::ToastCard*>())
        shown.push_back(t->spec());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Not enough space");
    // 2,100,000 bytes are 2.003 MB and 2,090,000 are 1.993 MB, so the second decimal is the first
    // that tells them apart.
    EXPECT_EQ(shown[0].message, "\"Sermon.mp4\" was not added: not enough space on the disk of "
                                "the media folder (it needs 2.00 MB, 1.99 MB free).");
    EXPECT_TRUE(QDir(mediaDir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The media folder on a small disk of its own, nearly full, as the operator's
// disk was: the importer asks the real volume and the notice gives its figures.
using ImportOnAFullDiskTest = MediaWidgetTest;

TEST_F(ImportOnAFullDiskTest, AVideoDroppedOnAFullDiskSaysNotEnoughSpaceWithTheDisksFigures) {
    qv::test::SmallDisk disk(2048);
    // Where the small disk cannot be mounted the test is skipped with the reason, as that says
    // nothing about the importer.
    if (!disk.mounted())
        GTEST_SKIP() << disk.error().toStdString();
    const QString folder = disk.filePath(QStringLiteral("Media"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The folder is set before the panel exists, so the import goes to the small disk from the
    // start.
    prefs->setString(MediaFolder::kPreferenceKey, folder);
    ASSERT_TRUE(disk.fill(512 * 1024));
    // Measured after the filling and before the drop, because the message has to give the volume's
    // real figure, which cannot be written down in advance.
    const qint64 free = disk.freeBytes();
    serveLibrary();
    auto* panel = new MediaPanel(container, &window);
    panel->show();
    ASSERT_TRUE(waitUntil([&] {
        const auto& v = container.read(backgrounds::backgroundLibraryProvider);
        return !v.isLoading() && v.hasValue() && !container.read(mediaLibraryProvider).isLoading();
    }));
    QDir().mkpath(dir.filePath("Desktop"));
    const QString video = dir.filePath("Desktop/Sermon.mp4");
    {
        QFile f(video);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 2 MB times 1.05 gives the 2.1 MB expected in the message.
        f.write(QByteArray(2 * 1048576, 'v'));
    }
    const auto collection =
        *container.read(backgrounds::backgroundLibraryProvider).value().activeCollection();
    qv::test::run(panel->handleDrop(collection, {DroppedFile::fromPath(video)}));
    std::vector<ui::ToastSpec> shown;
    for (auto* t : window.findChildren<ui::ToastCard*>())
        shown.push_back(t->spec());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, ui::ToastKind::error);
    EXPECT_EQ(shown[0].title, "Not enough space");
    EXPECT_EQ(shown[0].message, QStringLiteral("\"Sermon.mp4\" was not added: not enough space on "
                                               "the disk of the media folder (it needs 2.1 MB, "
                                               "%1 free).")
                                    .arg(byteCountText(free)));
    // Looks in the folder on the small disk, where the import was aimed, and not in the fixture's
    // usual one.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // A drop that failed must not leave its video in the preview either.
    EXPECT_FALSE(container.read(verses::versesControllerProvider).previewVideo);
}

} // namespace
} // namespace qv::media::test
