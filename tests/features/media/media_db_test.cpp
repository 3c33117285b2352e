/*
 * Checks the media database at two levels: opening a file, which creates, upgrades or refuses it
 * by its stored version, and reading and writing items through the repository. Several tests use a
 * second connection to lay down an older or newer file, or to plant rows and triggers the
 * repository would not make, and then look at what the repository does with them. Database calls
 * are coroutines, and qv::test::run drives each to its end before the next step.
 */
#include "base/errors.h"
#include "features/media/media_item.h"
#include "media_fixture.h"

namespace qv::media {
namespace {

using test::MediaDbTest;

// Fills the plain fields and leaves the optional ones unset. The file name ends in .mp4 whatever
// the type, which does no harm here as the type is stored on its own.
MediaItem sampleItem(const QString& id, const QString& name, MediaType type = MediaType::video) {
    MediaItem item;
    item.id = id;
    item.displayName = name;
    item.fileName = name + ".mp4";
    item.relPath = name + ".mp4";
    item.type = type;
    item.sizeBytes = 1234;
    item.contentHash = "1234-abc";
    // The odd 123 milliseconds would show up a time stored in whole seconds, since the round trip
    // compares whole items.
    item.createdAt = QDateTime::fromMSecsSinceEpoch(1700000000123);
    return item;
}

// user_version is a number SQLite keeps in the file for the application's use. Here it carries the
// schema version.
qint64 userVersion(db::Database& db) {
    return qv::test::run(db.rawQuery("PRAGMA user_version")).at(0).integer("user_version");
}

TEST_F(MediaDbTest, NewFileGetsTableThreeIndexesAndVersionTwo) {
    auto db = qv::test::run(MediaDb::openAt(dbPath()));
    EXPECT_EQ(userVersion(*db), 2);
    // Names starting with sqlite_ are left out because SQLite makes an index of its own for the
    // text primary key.
    const db::Rows indexes = qv::test::run(db->rawQuery(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' "
        "ORDER BY name"));
    QStringList names;
    for (const auto& row : indexes)
        names << row.text("name");
    EXPECT_EQ(names, QStringList({"idx_media_hash", "idx_media_name", "idx_media_type"}));
    const db::Rows columns = qv::test::run(db->rawQuery("PRAGMA table_info(media_items)"));
    // Must hold before columns 17 and 18 are read by position.
    ASSERT_EQ(columns.size(), 19u);
    EXPECT_EQ(columns.at(0).text("name"), QString("id"));
    EXPECT_EQ(columns.at(17).text("name"), QString("collection_id"));
    EXPECT_EQ(columns.at(18).text("name"), QString("created_at"));
    // SQLite normally leaves foreign keys off on a new connection, so opening has to switch them
    // on each time.
    EXPECT_EQ(qv::test::run(db->rawQuery("PRAGMA foreign_keys")).at(0).integer("foreign_keys"), 1);
}

TEST_F(MediaDbTest, VersionOneFileGainsCollectionId) {
    {
        auto raw = openRaw(dbPath());
        // The older table has 18 columns; collection_id is the one it lacks.
        qv::test::run(raw->execute(
            "CREATE TABLE media_items (id TEXT PRIMARY KEY, display_name TEXT NOT NULL,"
            " file_name TEXT NOT NULL, rel_path TEXT NOT NULL, type TEXT NOT NULL,"
            " usage TEXT NOT NULL, size_bytes INTEGER NOT NULL, content_hash TEXT NOT NULL,"
            " duration_ms INTEGER, codec TEXT, width INTEGER, height INTEGER, hwdec_ok INTEGER,"
            " poster_path TEXT, dim_pct INTEGER NOT NULL DEFAULT 35,"
            " loop_on INTEGER NOT NULL DEFAULT 1, pending_file_rename TEXT,"
            " created_at INTEGER NOT NULL)"));
        qv::test::run(raw->execute(
            "INSERT INTO media_items (id, display_name, file_name, rel_path, type, usage,"
            " size_bytes, content_hash, created_at) VALUES"
            " ('a', 'Old', 'old.mp4', 'old.mp4', 'video', 'foreground', 5, '5-x', 1)"));
        // Without this the file would report version 0, as a new one does, and the step from
        // version 1 would not be tested.
        qv::test::run(raw->execute("PRAGMA user_version = 1"));
        qv::test::run(raw->close());
    }
    auto repo = makeRepository();
    const auto items = qv::test::run(repo->getAll());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].displayName, "Old");
    // The old row survives, and its new column reads as empty and not as an empty text.
    EXPECT_FALSE(items[0].collectionId.has_value());
    auto db = qv::test::run(MediaDb::openAt(dbPath()));
    EXPECT_EQ(userVersion(*db), 2);
}

TEST_F(MediaDbTest, NewerFileIsRefusedWithTheExactMessageAndKeepsItsVersion) {
    {
        auto raw = openRaw(dbPath());
        // One column is enough, since the file is refused for its version.
        qv::test::run(raw->execute("CREATE TABLE media_items (id TEXT PRIMARY KEY)"));
        qv::test::run(raw->execute("PRAGMA user_version = 3"));
        qv::test::run(raw->close());
    }
    // Caught by hand because the wording is checked as well as the type. FAIL covers the case
    // where nothing is thrown.
    try {
        qv::test::run(MediaDb::openAt(dbPath()));
        FAIL() << "a newer file must not open";
    } catch (const StateError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QString::fromUtf8("Media DB schema downgrade detected (3 -> 2). Not supported "
                                    "— back up media.db and reinstall to recover."));
    }
    auto raw = openRaw(dbPath());
    // The refusal must not have stamped the file with the lower version.
    EXPECT_EQ(userVersion(*raw), 3);
}

TEST_F(MediaDbTest, SharedOpenIsMadeOnceAndItsFailureIsKept) {
    MediaDb::resetForTests();
    // Without a factory the open has to fail.
    db::setDatabaseFactory(nullptr);
    auto first = MediaDb::open();
    auto second = MediaDb::open();
    EXPECT_THROW(qv::test::run(std::move(first)), StateError);
    EXPECT_THROW(qv::test::run(std::move(second)), StateError);
    db::setDatabaseFactory(factory);
    // The factory is back, yet the open still throws: the first failure is kept until a reset.
    EXPECT_THROW(qv::test::run(MediaDb::open()), StateError);
    // Clears the kept failure, which would otherwise reach later tests in the same process.
    MediaDb::resetForTests();
}

TEST_F(MediaDbTest, RowRoundTripAndLooseColumns) {
    MediaItem item = sampleItem("id-1", "Intro");
    // The optional fields all get a value, and loop and dim differ from the table's defaults of 1
    // and 35, so a column lost on the way in or out breaks the comparison.
    item.usage = MediaUsage::background;
    item.durationMs = 5000;
    item.codec = "h264";
    item.width = 1920;
    item.height = 1080;
    item.hwdecOk = false;
    item.posterPath = "/p/id-1.jpg";
    item.dimPct = 50;
    item.loopOn = false;
    item.pendingFileRename = "new.mp4";
    item.collectionId = "c1";
    auto repo = makeRepository();
    qv::test::run(repo->upsert(item));
    EXPECT_EQ(qv::test::run(repo->getById("id-1")), item);
    EXPECT_FALSE(qv::test::run(repo->getById("nope")).has_value());

    auto db = qv::test::run(MediaDb::openAt(dbPath()));
    qv::test::run(db->execute(
        "INSERT INTO media_items (id, display_name, file_name, rel_path, type, usage, size_bytes,"
        " content_hash, hwdec_ok, loop_on, created_at) VALUES"
        " ('b', 'B', 'b', 'b', 'Video', 'other', 1, 'h', 2, 0, 1),"
        " ('c', 'C', 'c', 'c', 'video', 'background', 1, 'h', 1, 1, 1)"));
    const auto b = *qv::test::run(repo->getById("b"));
    // Unknown values fall back without an error: "Video" with a capital is not "video" and reads
    // as an image, and the usage "other" reads as foreground. A hardware flag of 2 is false, while
    // 1 is true.
    EXPECT_EQ(b.type, MediaType::image);
    EXPECT_EQ(b.usage, MediaUsage::foreground);
    EXPECT_EQ(b.hwdecOk, std::optional<bool>(false));
    EXPECT_FALSE(b.loopOn);
    EXPECT_EQ(b.dimPct, 35);
    const auto c = *qv::test::run(repo->getById("c"));
    EXPECT_EQ(c.type, MediaType::video);
    EXPECT_EQ(c.hwdecOk, std::optional<bool>(true));
    EXPECT_TRUE(c.loopOn);

    // SQLite stores text even in an INTEGER column when it cannot convert it. Reading must then
    // throw and not pass off a size of zero.
    qv::test::run(db->execute("UPDATE media_items SET size_bytes = 'x' WHERE id = 'c'"));
    EXPECT_THROW(qv::test::run(repo->getById("c")), FormatError);
}

TEST_F(MediaDbTest, GetAllFiltersAndOrdersByLowerNameThenAge) {
    auto repo = makeRepository();
    MediaItem older = sampleItem("1", "beta");
    MediaItem newer = sampleItem("2", "Beta");
    newer.createdAt = older.createdAt.addSecs(10);
    // The newer item goes in first, so insertion order alone cannot give the expected result. The
    // two names are equal in lower case, and age decides between them.
    qv::test::run(repo->upsert(newer));
    qv::test::run(repo->upsert(older));
    qv::test::run(repo->upsert(sampleItem("3", "alpha", MediaType::image)));
    QStringList ids;
    for (const auto& item : qv::test::run(repo->getAll()))
        ids << item.id;
    EXPECT_EQ(ids, QStringList({"3", "1", "2"}));
    const auto videos = qv::test::run(repo->getAll(MediaType::video));
    ASSERT_EQ(videos.size(), 2u);
    EXPECT_EQ(videos[0].type, MediaType::video);
}

TEST_F(MediaDbTest, NameTestUpdatesAndDelete) {
    auto repo = makeRepository();
    qv::test::run(repo->upsert(sampleItem("1", "Sunday Intro")));
    EXPECT_TRUE(qv::test::run(repo->displayNameExists("  sunday INTRO ")));
    // The second argument leaves out the item itself, so keeping its own name is no clash.
    EXPECT_FALSE(qv::test::run(repo->displayNameExists("sunday intro", QString("1"))));
    EXPECT_FALSE(qv::test::run(repo->displayNameExists("other")));
    qv::test::run(repo->updateDisplayName("1", " Renamed "));
    qv::test::run(repo->updatePoster("1", "/posters/1.jpg"));
    // Updating an unknown id changes nothing and is no error; the second removal below behaves the
    // same way.
    qv::test::run(repo->updateDisplayName("missing", "x"));
    const auto item = *qv::test::run(repo->getById("1"));
    // Spaces are ignored only when names are compared. The name is stored as it was given.
    EXPECT_EQ(item.displayName, " Renamed ");
    EXPECT_EQ(item.posterPath, std::optional<QString>("/posters/1.jpg"));
    qv::test::run(repo->remove("1"));
    qv::test::run(repo->remove("1"));
    EXPECT_TRUE(qv::test::run(repo->getAll()).empty());
}

TEST_F(MediaDbTest, ReconciliationWritesAllOrNothing) {
    bool opened = false;
    MediaRepository lazy([&opened]() -> QCoro::Task<std::shared_ptr<db::Database>> {
        opened = true;
        co_return std::shared_ptr<db::Database>();
    });
    // An empty list must return before the database is asked for; this opener would hand back a
    // null pointer.
    qv::test::run(lazy.applyReconciliation({}));
    EXPECT_FALSE(opened);

    auto repo = makeRepository();
    std::vector<MediaItem> items{sampleItem("1", "good"), sampleItem("2", "fine")};
    qv::test::run(repo->applyReconciliation(items));
    EXPECT_EQ(qv::test::run(repo->getAll()).size(), 2u);

    // A refused second row leaves the first unwritten too.
    auto db = qv::test::run(MediaDb::openAt(dbPath()));
    // RAISE(ABORT) undoes only the statement that hit the trigger. That x1 is gone as well
    // therefore shows that the whole batch was rolled back.
    qv::test::run(db->execute("CREATE TRIGGER no_x BEFORE INSERT ON media_items"
                              " WHEN NEW.id = 'x2' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The accepted item comes first, so there is something to undo when the second is refused.
    std::vector<MediaItem> failing{sampleItem("x1", "one"), sampleItem("x2", "two")};
    EXPECT_ANY_THROW(qv::test::run(repo->applyReconciliation(failing)));
    EXPECT_FALSE(qv::test::run(repo->getById("x1")).has_value());
}

} // namespace
} // namespace qv::media
