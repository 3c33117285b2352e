/*
 * Runs song imports from start to end: files are written to a temporary folder, a notifier taken
 * from the state container finds or reads them, the repository stores the songs in SQLite, and the
 * tests compare status, rows and sync counts. The fixture puts its own repository, preferences and
 * environment into the container before anything is read from it. The folder last found is kept in
 * the preferences, which link a search, a sync and the later check against the files. run() waits
 * for a task to finish, while launch() starts one so that something else can happen meanwhile.
 */
#include "base/text/thousands.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "features/songs/import/freeshow_importer.h"
#include "features/songs/import/song_import_notifier.h"
#include "features/songs/songs_db.h"
#include "features/songs/songs_repository.h"
#include "import_fixtures.h"
#include "platform/db/database.h"
#include "platform/db/database_exception.h"
#include "platform/db/database_factory.h"
#include "platform/db/sqlite_factory.h"
#include "platform/state/container.h"
#include "support/small_disk.h"
#include "support/task_probe.h"
#include "support/test_util.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>

namespace qv::songs {
namespace {

using namespace test;
using qv::test::launch;
using qv::test::run;
using qv::test::waitUntil;

// No home folder (so no default library folder), the test's roots, and a
// clock that moves 50 ms at every look.
class ScratchEnvironment final : public SongImportEnvironment {
public:
    explicit ScratchEnvironment(QStringList roots) : roots_(std::move(roots)) {}
    std::optional<QString> variable(const QString&) const override { return std::nullopt; }
    QStringList driveRoots() const override { return roots_; }
    // Adding to the atomic gives back the new value, so the first look reads 1'000'050 and no two
    // looks read the same time, even from different threads. It is mutable because the interface
    // makes looking at the clock const.
    qint64 nowMs() const override { return clock_ += 50; }

private:
    QStringList roots_;
    mutable std::atomic<qint64> clock_{1'000'000};
};

class SongImportTest : public ::testing::Test {
protected:
    // The overrides go in before listen(), so whatever listening sets up already finds the test's
    // repository, preferences and roots. The repository gets a function that opens the library
    // rather than an open one, and the database factory is in place before that can be called.
    void SetUp() override {
        factory = db::createSqliteFactory();
        db::setDatabaseFactory(factory);
        repository = std::make_shared<SongsRepository>(
            [this] { return SongsDb::openAt(dir.filePath("support/songs.db")); });
        container = std::make_unique<state::Container>();
        container->overrideWith(songsRepositoryProvider, repositoryOverride);
        container->overrideWith(preferencesProvider, preferencesOverride);
        container->overrideWith(songImportEnvironmentProvider, environmentOverride);
        // Just FreeShow's statuses are collected in seen; the tests for other sources read the
        // container directly.
        statuses = container->listen(songImportProvider(SongSource::freeshow),
                                     [this](const SongImportStatus& s) { seen.push_back(s); });
    }
    // Runs against the order of SetUp: the subscription goes before the container it belongs to,
    // and the container before the repository its providers hand out. The database factory is
    // cleared last, once the fixture has let go of what used it.
    void TearDown() override {
        statuses = {};
        container.reset();
        repository.reset();
        db::setDatabaseFactory(nullptr);
    }

    QString path(const QString& relative) const { return dir.filePath(relative); }
    // n show files, of which the first `songs` are songs and the rest talks.
    void writeShows(const QString& folder, int n, int songs) {
        for (int i = 0; i < n; ++i)
            writeFile(path(folder + QString("/show%1.show").arg(i)),
                      freeShowShow(QString("Show %1").arg(i), i < songs ? "song" : "Presentation",
                                   {{"Verse", {QString("Line of show %1").arg(i)}}}));
    }
    SongImportNotifier& importer(SongSource source = SongSource::freeshow) {
        return container->notifier(songImportProvider(source));
    }
    // Reads FreeShow's state whatever source importer() was asked for.
    const SongImportStatus& status() {
        return container->read(songImportProvider(SongSource::freeshow));
    }
    qint64 songCount() { return run(repository->count()); }

    QTemporaryDir dir;
    std::shared_ptr<db::DatabaseFactory> factory;
    std::shared_ptr<SongsRepository> repository;
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    // The function looks at the member when the provider is built, not when the fixture is made.
    // That is how a test can assign another repository after SetUp and still have the import use
    // it, as long as nothing has asked for the provider yet.
    state::Provider<std::shared_ptr<SongsRepository>> repositoryOverride{
        "repository", [this](state::Ref&) { return repository; }};
    state::Provider<std::shared_ptr<Preferences>> preferencesOverride{
        "preferences", [this](state::Ref&) { return std::shared_ptr<Preferences>(preferences); }};
    // The folder "nodrive" is never created, so the search also meets a root that does not exist.
    state::Provider<std::shared_ptr<const SongImportEnvironment>> environmentOverride{
        "environment", [this](state::Ref&) {
            return std::shared_ptr<const SongImportEnvironment>(
                std::make_shared<ScratchEnvironment>(QStringList{path("drive"), path("nodrive")}));
        }};
    std::unique_ptr<state::Container> container;
    state::Subscription statuses;
    std::vector<SongImportStatus> seen;
};

TEST(SongImportTexts, MessagesAndNumbers) {
    EXPECT_EQ(formatThousands(12300), "12,300");
    EXPECT_EQ(formatThousands(999), "999");
    EXPECT_EQ(formatThousands(1234567), "1,234,567");
    // Three files scanned, one song found. The override message below still says 37: the number
    // comes from the count passed in, not from the songs in the result.
    ScanResult found{3, {ParsedSong{}}, std::nullopt};
    EXPECT_EQ(importSuccessMessage(found, SyncMode::add, 1), "+1 new · just now");
    EXPECT_EQ(importSuccessMessage(found, SyncMode::add, 0), "Already up to date · just now");
    EXPECT_EQ(importSuccessMessage(found, SyncMode::override, 37), "37 songs · just now");
    // With no songs in the result a general note stands in; a note set by the scan, as in the next
    // check, takes its place.
    EXPECT_EQ(importSuccessMessage({0, {}, std::nullopt}, SyncMode::add, 0),
              "No songs found in this folder");
    EXPECT_EQ(importSuccessMessage({0, {}, QString("Songs.db not found in this folder")},
                                   SyncMode::override, 0),
              "Songs.db not found in this folder");
    EXPECT_EQ(friendlyImportError(PathAccessError("x")), "No permission to read the folder");
    // A plain Error is recognised by its words, while PathAccessError above is recognised by its
    // type, whatever its text.
    EXPECT_EQ(friendlyImportError(Error("open: Permission denied")),
              "No permission to read the folder");
    EXPECT_EQ(friendlyImportError(SongDatabaseReadError("x")),
              "Database read failed — file may be corrupted or locked");
    EXPECT_EQ(friendlyImportError(Error("boom")), "Sync failed — tap to retry");
    // The song library refusing to store says why.
    EXPECT_EQ(friendlyImportError(db::DatabaseException(13, 13, "database or disk is full")),
              "Sync failed — the disk is full");
    EXPECT_EQ(friendlyImportError(db::DatabaseException(5, 5, "database is locked")),
              "Sync failed — the song library is in use by another program (locked)");
    EXPECT_EQ(friendlyImportError(db::DatabaseException(8, 8, "attempt to write a readonly db")),
              "Sync failed — the song library cannot be written (read-only)");
    // The text speaks of an I/O error, so the codes have to lead to the disk message: 10 | (19 <<
    // 8) is 4874, whose low byte is still 10.
    EXPECT_EQ(friendlyImportError(db::DatabaseException(10, 10 | (19 << 8), "disk I/O error")),
              "Sync failed — the disk is full");
    // These codes match none of the cases above, so the database's own words are passed on. The
    // tests that let a trigger refuse a song expect this same message.
    EXPECT_EQ(friendlyImportError(db::DatabaseException(19, 1811, "refused")),
              "Sync failed — refused");
    // The last argument is the number of changed files. With nothing new the "+0" part is left
    // out, and one file takes the singular.
    EXPECT_EQ(importSuccessMessage(found, SyncMode::add, 0, 2),
              "2 files changed on disk · just now");
    EXPECT_EQ(importSuccessMessage(found, SyncMode::add, 1, 1),
              "+1 new · 1 file changed on disk · just now");
    SourceNotFoundReport searched;
    searched.filesSeen = 12300;
    EXPECT_EQ(notFoundMessage(SongSource::propresenter, searched),
              "No library found · 12,300 files searched");
    // The report still holds 12,300 files seen, but a search error takes precedence over the
    // count.
    searched.searchError = QStringLiteral("Permission denied: /mnt");
    EXPECT_EQ(notFoundMessage(SongSource::propresenter, searched),
              "Drive search failed — Permission denied: /mnt");
    EXPECT_EQ(syncModeText(SyncMode::override), "SyncMode.override");
    EXPECT_EQ(songImportPhaseText(SongImportPhase::success), "SongImportPhase.success");
    EXPECT_THROW(importerFor(SongSource::manual), ArgumentError);
}

TEST_F(SongImportTest, SearchPicksTheFolderWithMostSongFilesAndRemembersIt) {
    writeShows("drive/Church/Five", 5, 5);
    writeShows("drive/Users/Me/Twelve", 12, 12);
    // Each of these two folders holds 30 songs, more than the 12 of the right answer, so entering
    // either one would change the result.
    writeShows("drive/.git/Hidden", 30, 30);
    writeShows("drive/node_modules/pkg", 30, 30);
    // A hidden file in the winning folder: it must add neither to the files seen nor to the
    // matches, which the totals of 18 and 17 below confirm.
    writeFile(path("drive/Users/Me/Twelve/.shadow.show"), "[1]");
    writeFile(path("drive/Users/Me/Twelve/notes.txt"), "hello");

    const auto folder = run(importer().resolveDirectory(false));
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, path("drive/Users/Me/Twelve"));
    EXPECT_EQ(preferences->getString("quorvantis_songs_last_found_path_freeshow"), *folder);
    // Waiting, rather than checking at once, allows for status notices that arrive after the task
    // has ended.
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 3; }));
    EXPECT_EQ(seen.front().message, QString("Searching for FreeShow…"));
    EXPECT_EQ(seen.at(1).message, QString("Searching FreeShow… 1 files · 1 matches"))
        << "the first file reports at once";
    // Files seen: 5 + 12 + notes.txt; the walk reports at most every 200 ms
    // (its clock moves 50 ms per file), then once at the end.
    ASSERT_TRUE(waitUntil([&] {
        return seen.back().message == QString("Searching FreeShow… 18 files · 17 matches");
    }));
    // At 50 ms a file, 200 ms pass every 4 files, so 18 files allow 18 / 4 = 4 timed reports. With
    // the opening message, the first file's report, the closing one and one to spare, the bound is
    // 8.
    EXPECT_LE(seen.size(), 2u + 18 / 4 + 2);
    EXPECT_EQ(status().phase, SongImportPhase::scanning) << "the run replaces the last message";

    // Next time the remembered folder is used without a search.
    seen.clear();
    // seen was emptied just before, so a single new status would show that a search had run again.
    EXPECT_EQ(run(importer().resolveDirectory(false)), folder);
    EXPECT_TRUE(seen.empty());
}

// A search of the drives that found nothing says so, and says where it
// looked, instead of going back to how it was before.
TEST_F(SongImportTest, NothingFoundSaysWhereItLooked) {
    // A count of 0 writes nothing at all; the two text files below are what the search gets to
    // see.
    writeShows("drive/Music", 0, 0);
    writeFile(path("drive/Music/readme.txt"), "no songs here");
    writeFile(path("drive/Music/notes.txt"), "none here either");
    EXPECT_FALSE(run(importer().resolveDirectory(true)));
    EXPECT_EQ(status().phase, SongImportPhase::fail);
    EXPECT_EQ(status().message, QString("No library found · 2 files searched"));
    EXPECT_TRUE(status().at);
    EXPECT_FALSE(status().path);
    SourceNotFoundReport expected;
    // The root that does not exist is left out of the report, so the user is told just where the
    // search really looked.
    expected.searchedRoots = {path("drive")};
    expected.filesSeen = 2;
    EXPECT_EQ(importer().lastNotFound(), expected);
    // A source without an importer is refused with an exception, not reported as a library that
    // was not found.
    EXPECT_THROW(run(importer(SongSource::manual).resolveDirectory(false)), ArgumentError);
}

TEST_F(SongImportTest, AddRunStoresNewSongsAndCountsTheSkippedFiles) {
    writeShows("lib", 10, 7);
    // runSync() is handed its folder, but the sync status asked for below is not: it has the
    // remembered folder to go by.
    preferences->setString("quorvantis_songs_last_found_path_freeshow", path("lib"));
    run(importer().runSync(path("lib")));
    EXPECT_EQ(status().phase, SongImportPhase::success);
    EXPECT_EQ(status().scanned, 10);
    EXPECT_EQ(status().inserted, 7);
    EXPECT_EQ(status().message, QString("+7 new · just now"));
    EXPECT_EQ(status().path, path("lib"));
    EXPECT_TRUE(status().at);
    EXPECT_EQ(preferences->getInt("quorvantis_songs_last_skipped_freeshow"), 3);
    EXPECT_EQ(run(state::future(*container, songsCountProvider)), 7);
    // In order: songs stored, files in the folder, files skipped, files that differ. Here 7 + 3 =
    // 10, so every file is accounted for and the source counts as level.
    EXPECT_EQ(run(state::future(*container, sourceSyncStatusProvider(SongSource::freeshow))),
              (SourceSyncStatus{7, 10, 3, 0}));

    run(importer().runSync(path("lib")));
    EXPECT_EQ(status().inserted, 0);
    EXPECT_EQ(status().message, QString("Already up to date · just now"));
    EXPECT_EQ(songCount(), 7);
}

TEST_F(SongImportTest, OverrideReplacesTheSourceButKeepsItWhenTheFolderHasNoSongs) {
    writeShows("lib", 9, 9);
    run(importer().runSync(path("lib")));
    ASSERT_EQ(songCount(), 9);

    QDir().mkpath(path("empty"));
    // An override replaces what is stored, so a folder without songs would wipe the library if it
    // were taken literally. The run ends as a success with a note instead.
    run(importer().runOverride(path("empty")));
    EXPECT_EQ(status().phase, SongImportPhase::success);
    EXPECT_EQ(status().message, QString("No songs found in this folder"));
    EXPECT_EQ(songCount(), 9) << "the library is kept";

    // The four new titles also occur among the nine old songs, but under other paths. A count of 4
    // shows that the old rows went and nothing was merged.
    writeShows("newer", 4, 4);
    run(importer().runOverride(path("newer")));
    EXPECT_EQ(status().message, QString("4 songs · just now"));
    EXPECT_EQ(songCount(), 4);
}

TEST_F(SongImportTest, AFailedOverrideLeavesTheLibraryAsItWas) {
    writeShows("lib", 3, 3);
    run(importer().runSync(path("lib")));
    // The store refuses one song of the new folder halfway through.
    auto db = run(SongsDb::openAt(dir.filePath("support/songs.db")));
    // The trigger is stored in the database file, so it also binds the repository's own writes.
    // Refusing "Show 2" out of five lets the override fail with some of its work possibly done,
    // which must then be undone.
    run(db->execute("CREATE TRIGGER refuse BEFORE INSERT ON songs WHEN NEW.title = 'Show 2' "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    writeShows("other", 5, 5);
    run(importer().runOverride(path("other")));
    EXPECT_EQ(status().phase, SongImportPhase::fail);
    EXPECT_EQ(status().message, QString("Sync failed — refused"));
    EXPECT_EQ(songCount(), 3);
    // The count alone would not tell old rows from new ones; the path shows that the stored songs
    // are still those of the first folder.
    const auto paths = run(repository->sourcePathsForSource(SongSource::freeshow));
    EXPECT_TRUE(paths.contains(path("lib/show0.show")));
}

// The song library cannot grow (SQLite's own "database or disk is full"):
// the sync fails and says the disk is full; the library is as it was.
TEST_F(SongImportTest, AFullStoreFailsTheSyncSayingTheDiskIsFull) {
    // Songs of many lines: more than the free room of a new library.
    for (int i = 0; i < 40; ++i) {
        QStringList lines;
        for (int l = 0; l < 20; ++l)
            lines << QString("Line %1 of hymn %2, long enough to take its room").arg(l).arg(i);
        writeFile(path(QString("lib/hymn%1.show").arg(i)),
                  freeShowShow(QString("Hymn %1").arg(i), "song", {{"Verse", lines}}));
    }
    auto db = run(SongsDb::openAt(dir.filePath("support/songs.db")));
    // Taking the present page count as the limit leaves no room for a new page, so the store is
    // full as soon as the file would have to grow.
    const qint64 pages =
        run(db->rawQuery("PRAGMA page_count"))[0].integer(QStringLiteral("page_count"));
    // The limit holds for this connection: the library uses it.
    run(db->execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
    // The repository must use this very connection, since one opened afresh would not carry the
    // limit. It is assigned before the run first asks for it.
    repository = std::make_shared<SongsRepository>(
        [db]() -> QCoro::Task<std::shared_ptr<db::Database>> { co_return db; });
    run(importer().runSync(path("lib")));
    EXPECT_EQ(status().phase, SongImportPhase::fail);
    EXPECT_EQ(status().message, QString("Sync failed — the disk is full"));
    EXPECT_EQ(status().path, path("lib"));
    EXPECT_EQ(songCount(), 0);
}

// The same on a disk that is really full: a small file system of its own.
TEST_F(SongImportTest, ASyncOnAFullDiskFailsSayingTheDiskIsFull) {
    qv::test::SmallDisk disk(1024);
    // Mounting a file system may not be possible where the tests run; the test is then skipped,
    // not failed.
    if (!disk.mounted())
        GTEST_SKIP() << disk.error().toStdString();
    repository = std::make_shared<SongsRepository>(
        [&disk] { return SongsDb::openAt(disk.filePath("songs.db")); });
    EXPECT_EQ(run(repository->count()), 0); // the library exists before the disk fills
    // The song files go to the ordinary temporary folder, so reading them works and just the
    // library meets the full disk.
    for (int i = 0; i < 40; ++i) {
        QStringList lines;
        for (int l = 0; l < 20; ++l)
            lines << QString("Line %1 of hymn %2, long enough to take its room").arg(l).arg(i);
        writeFile(path(QString("lib/hymn%1.show").arg(i)),
                  freeShowShow(QString("Hymn %1").arg(i), "song", {{"Verse", lines}}));
    }
    ASSERT_TRUE(disk.fill());
    run(importer().runSync(path("lib")));
    EXPECT_EQ(status().phase, SongImportPhase::fail);
    EXPECT_EQ(status().message, QString("Sync failed — the disk is full"));
    EXPECT_EQ(run(repository->count()), 0);
}

// "In sync" means the library holds what its files hold: a file changed since
// the sync makes the source differ, adding never hides that (it leaves stored
// songs as they were), and an override brings the library level again.
TEST_F(SongImportTest, TheLibraryIsInSyncOnlyWithTheFilesItCameFrom) {
    writeShows("lib", 5, 5);
    preferences->setString("quorvantis_songs_last_found_path_freeshow", path("lib"));
    const auto syncStatus = [&] {
        // Without this the container could give back the status it worked out before the files
        // changed.
        container->invalidate(sourceSyncStatusProvider(SongSource::freeshow));
        return run(state::future(*container, sourceSyncStatusProvider(SongSource::freeshow)));
    };
    run(importer().runSync(path("lib")));
    EXPECT_EQ(syncStatus(), (SourceSyncStatus{5, 5, 0, 0}));

    // The same content written again: nothing differs once a sync has looked.
    writeFile(path("lib/show1.show"),
              freeShowShow("Show 1", "song", {{"Verse", {"Line of show 1"}}}));
    QFile touched(path("lib/show1.show"));
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // Moving the time five seconds ahead makes it differ from the recorded one even if both writes
    // fell within the same tick of the file system's clock.
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                    QFileDevice::FileModificationTime));
    touched.close();
    // The file counts as differing by its changed time alone. The next sync compares the song
    // itself, finds it equal and brings the record up to date, so the count returns to 0 with
    // nothing inserted.
    EXPECT_EQ(syncStatus().differing, 1);
    run(importer().runSync(path("lib")));
    EXPECT_EQ(status().message, QString("Already up to date · just now"));
    EXPECT_EQ(syncStatus().differing, 0);

    // New words in one file, and one file gone.
    writeFile(path("lib/show2.show"),
              freeShowShow("Show 2", "song", {{"Verse", {"A new line of show 2"}}}));
    QFile::remove(path("lib/show4.show"));
    // Five songs are stored and four files remain. The two that differ are the rewritten show2 and
    // the deleted show4, and the message below counts the deleted one as changed too.
    EXPECT_EQ(syncStatus(), (SourceSyncStatus{5, 4, 0, 2}));
    run(importer().runSync(path("lib")));
    EXPECT_EQ(status().message, QString("2 files changed on disk · just now"));
    EXPECT_EQ(syncStatus().differing, 2) << "adding leaves the stored songs as they were";

    run(importer().runOverride(path("lib")));
    EXPECT_EQ(status().message, QString("4 songs · just now"));
    EXPECT_EQ(syncStatus(), (SourceSyncStatus{4, 4, 0, 0}));
}

// An override that fails after the files changed leaves the old library
// whole, and after a restart the source is not "in sync" with the new files,
// though there are as many songs as files.
TEST_F(SongImportTest, AnOverrideThatFailedLeavesTheSourceDifferingFromItsFiles) {
    writeShows("lib", 6, 6);
    preferences->setString("quorvantis_songs_last_found_path_freeshow", path("lib"));
    run(importer().runSync(path("lib")));
    ASSERT_EQ(songCount(), 6);
    // All six files are rewritten under their old names, so songs and files stay at six each and
    // only the differing count can give the failure away.
    for (int i = 0; i < 6; ++i)
        writeFile(path(QString("lib/show%1.show").arg(i)),
                  freeShowShow(QString("Show %1").arg(i), "song",
                               {{"Verse", {QString("The second edition of show %1").arg(i)}}}));
    auto db = run(SongsDb::openAt(dir.filePath("support/songs.db")));
    run(db->execute("CREATE TRIGGER refuse BEFORE INSERT ON songs WHEN NEW.title = 'Show 3' "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    run(importer().runOverride(path("lib")));
    ASSERT_EQ(status().phase, SongImportPhase::fail);
    EXPECT_EQ(songCount(), 6);

    // A new container stands for a restart: nothing held in memory survives, so the answer has to
    // come from the database, the preferences and the files.
    statuses = {};
    container = std::make_unique<state::Container>();
    container->overrideWith(songsRepositoryProvider, repositoryOverride);
    container->overrideWith(preferencesProvider, preferencesOverride);
    container->overrideWith(songImportEnvironmentProvider, environmentOverride);
    EXPECT_EQ(run(state::future(*container, sourceSyncStatusProvider(SongSource::freeshow))),
              (SourceSyncStatus{6, 6, 0, 6}));
}

// A library stored before its files were recorded cannot be said to match
// them until a sync has compared the songs; then it can.
TEST_F(SongImportTest, SongsWithoutARecordOfTheirFilesAreCheckedByTheNextSync) {
    writeShows("lib", 3, 3);
    preferences->setString("quorvantis_songs_last_found_path_freeshow", path("lib"));
    // Scans and stores without the notifier, so the songs get in as a library without file records
    // would have them; the nullopt passed to importSongs() stands for that missing record.
    const ScanResult scan = FreeShowImporter().parseFromDirectory(path("lib"));
    std::vector<SongWithSections> songs;
    for (const ParsedSong& parsed : scan.songs)
        songs.push_back({parsed.sections, parsed.song});
    run(repository->importSongs(std::move(songs), std::nullopt));
    // No value means "not known", which is kept apart from 0, "nothing differs". The sync below
    // inserts nothing but leaves the record that turns the one into the other.
    EXPECT_EQ(run(state::future(*container, sourceSyncStatusProvider(SongSource::freeshow))),
              (SourceSyncStatus{3, 3, 0, std::nullopt}));
    run(importer().runSync(path("lib")));
    EXPECT_EQ(status().message, QString("Already up to date · just now"));
    EXPECT_EQ(run(state::future(*container, sourceSyncStatusProvider(SongSource::freeshow))),
              (SourceSyncStatus{3, 3, 0, 0}));
}

// EasyWorship keeps every song in one pair of files: a song edited there
// makes the library differ until an override; one only added does not.
TEST_F(SongImportTest, AnEasyWorshipLibraryDiffersWhenASongChangedThere) {
    const QString data = path("Softouch/Easyworship/Databases/Data");
    writeEasyWorshipLibrary(data, {{1, QString("u1"), "Grace", rtf({"Amazing grace"})}});
    preferences->setString("quorvantis_songs_last_found_path_easyworship", data);
    auto& ew = importer(SongSource::easyworship);
    const auto differing = [&] {
        container->invalidate(sourceSyncStatusProvider(SongSource::easyworship));
        return run(state::future(*container, sourceSyncStatusProvider(SongSource::easyworship)))
            .differing;
    };
    run(ew.runSync(data));
    EXPECT_EQ(differing(), 0);

    // The folder is removed first, so the databases are written from nothing and hold just the
    // songs listed here.
    QDir(data).removeRecursively();
    writeEasyWorshipLibrary(data, {{1, QString("u1"), "Grace", rtf({"Amazing grace"})},
                                   {2, QString("u2"), "Holy", rtf({"Holy holy"})}});
    // The added song changes the shared files, so the source differs until a sync has stored it.
    // The first song is unchanged, which lets that sync end at 0.
    EXPECT_EQ(differing(), 1);
    run(ew.runSync(data));
    EXPECT_EQ(container->read(songImportProvider(SongSource::easyworship)).message,
              QString("+1 new · just now"));
    EXPECT_EQ(differing(), 0);

    QDir(data).removeRecursively();
    writeEasyWorshipLibrary(data, {{1, QString("u1"), "Grace", rtf({"Amazing grace, new words"})},
                                   {2, QString("u2"), "Holy", rtf({"Holy holy"})}});
    // Song u1 is already known, so an add run leaves its stored words alone and reports the
    // change; the count stays at 1 until the override.
    run(ew.runSync(data));
    EXPECT_EQ(container->read(songImportProvider(SongSource::easyworship)).message,
              QString("1 file changed on disk · just now"));
    EXPECT_EQ(differing(), 1);
    run(ew.runOverride(data));
    EXPECT_EQ(differing(), 0);
}

TEST_F(SongImportTest, AFolderDeletedAfterItWasFound) {
    run(importer().runSync(path("gone")));
    EXPECT_EQ(status().phase, SongImportPhase::fail);
    EXPECT_EQ(status().message, QString("Folder no longer exists — long-press to re-find"));
    EXPECT_EQ(status().path, path("gone"));
    // The folder was missing before any file could be read, so there is no scan count, not a count
    // of 0. The path is kept in the status so that it still names the folder.
    EXPECT_FALSE(status().scanned);
}

TEST_F(SongImportTest, ASecondRunWhileOneIsUnderWayInsertsNothingTwice) {
    writeShows("lib", 6, 6);
    auto first = launch(importer().runSync(path("lib")));
    // Started without waiting for the first. The final status still says 6 inserted, so the second
    // run must neither store the songs again nor replace the result with its own 0.
    auto second = launch(importer().runSync(path("lib")));
    ASSERT_TRUE(first->wait());
    ASSERT_TRUE(second->wait());
    EXPECT_EQ(songCount(), 6);
    EXPECT_EQ(status().inserted, 6);
}

// Disposing the songs state (the program closing, a test ending) while a run
// reads its files: the run ends without touching the notifier that went.
TEST_F(SongImportTest, ARunWhoseNotifierWentEndsWithoutIt) {
    // Forty files make it likely that the run is still reading when the container goes.
    writeShows("lib", 40, 40);
    auto probe = launch(importer().runSync(path("lib")));
    // The same order as in TearDown, which later finds both already empty.
    statuses = {};
    container.reset();
    ASSERT_TRUE(probe->wait());
    EXPECT_FALSE(probe->error);
}

TEST_F(SongImportTest, EasyWorshipSecondAddRecognisesRowPaths) {
    const QString data = path("Softouch/Easyworship/Databases/Data");
    writeEasyWorshipLibrary(data, {{1, QString(""), "Grace", rtf({"Amazing grace"})},
                                   {2, QString("u2"), "Holy", rtf({"Holy holy"})}});
    auto& ew = importer(SongSource::easyworship);
    // The first run gets the outer folder and the second the Data folder inside it. Both must
    // arrive at the same path for each song, or the second would insert the two again.
    run(ew.runSync(path("Softouch")));
    EXPECT_EQ(container->read(songImportProvider(SongSource::easyworship)).inserted, 2);
    run(ew.runSync(data));
    EXPECT_EQ(container->read(songImportProvider(SongSource::easyworship)).inserted, 0);
    const auto paths = run(repository->sourcePathsForSource(SongSource::easyworship));
    // The stored path is built from the folder holding Songs.db and the row's id, though the first
    // run was given a folder further up.
    EXPECT_TRUE(paths.contains(data + "/Songs.db#rowid:1"));
}

} // namespace
} // namespace qv::songs
