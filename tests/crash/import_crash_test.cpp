// Imports killed half-way: a child process runs a song library override, an
// EasyWorship Bible import or sync, or a media import and is killed with
// SIGKILL at a point of it. The databases must then be whole, hold no
// half-written song, Bible version or media item, and running the import again
// must end with exactly the rows of one clean import. QV_CRASH_RUNS sets the
// runs per kill point (2 by default; 20 for a soak); QV_CRASH_RANDOM_KILLS the
// kills at random points of a full-size Bible re-sync (3 by default).

#include "support/ewb_writer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <signal.h>
#include <sqlite3.h>

namespace qv::crash_test {
namespace {

int runsPerPoint() {
    bool ok = false;
    const int runs = qEnvironmentVariableIntValue("QV_CRASH_RUNS", &ok);
    return ok && runs > 0 ? runs : 2;
}

int randomKills() {
    bool ok = false;
    const int runs = qEnvironmentVariableIntValue("QV_CRASH_RANDOM_KILLS", &ok);
    return ok && runs > 0 ? runs : 3;
}

struct ChildRun {
    bool held = false; // reached its kill point and was killed there
    bool done = false; // finished by itself
    QString output;
    // The Bible sync's last line, "<phase>|<message>".
    QString status() const {
        const qsizetype at = output.indexOf(QLatin1String("STATUS "));
        return at < 0 ? QString() : output.mid(at + 7).section(u'\n', 0, 0);
    }
};

// Runs the child; with a kill point, waits until it holds there and kills it.
ChildRun runChild(const QString& mode, const QString& point, const QStringList& args) {
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral(QV_IMPORT_CRASH_CHILD), QStringList{mode, point} + args);
    ChildRun run;
    if (!child.waitForStarted(10'000))
        return run;
    if (point != QLatin1String("-")) {
        QByteArray seen;
        while (!seen.contains("HOLD ") && child.state() == QProcess::Running) {
            child.waitForReadyRead(200);
            seen += child.readAllStandardOutput();
        }
        if (seen.contains("HOLD ")) {
            ::kill(pid_t(child.processId()), SIGKILL);
            run.held = true;
        }
        child.waitForFinished(10'000);
        run.held = run.held && child.exitStatus() == QProcess::CrashExit;
        run.output = QString::fromUtf8(seen + child.readAllStandardOutput());
        return run;
    }
    child.waitForFinished(60'000);
    run.output = QString::fromUtf8(child.readAllStandardOutput());
    run.done = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
               run.output.contains(QLatin1String("DONE"));
    if (!run.done)
        run.output += QString::fromUtf8(child.readAllStandardError());
    return run;
}

// A look at a database the child wrote.
class Peek {
public:
    explicit Peek(const QString& path) {
        // Read-write, as the program's next start opens it: a journal or log
        // left by the killed child is rolled back or replayed first.
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~Peek() { sqlite3_close(db_); }
    Peek(const Peek&) = delete;
    Peek& operator=(const Peek&) = delete;

    std::vector<std::vector<QString>> rows(const char* sql) const {
        std::vector<std::vector<QString>> out;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return out;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<QString> row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                row.push_back(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i))));
            out.push_back(std::move(row));
        }
        sqlite3_finalize(stmt);
        return out;
    }
    QString value(const char* sql) const {
        const auto all = rows(sql);
        return all.empty() || all[0].empty() ? QString() : all[0][0];
    }
    QStringList column(const char* sql) const {
        QStringList out;
        for (const auto& row : rows(sql))
            out << row.at(0);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

void expectWhole(const QString& dbPath) {
    EXPECT_EQ(Peek(dbPath).value("PRAGMA integrity_check"), "ok") << dbPath.toStdString();
}

void copyFresh(const QString& from, const QString& to) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(to + QLatin1String(suffix));
    ASSERT_TRUE(QFile::copy(from, to));
    if (QFile::exists(from + "-wal"))
        ASSERT_TRUE(QFile::copy(from + "-wal", to + "-wal"));
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class ImportCrashTest : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return dir.filePath(relative); }
    QTemporaryDir dir;
};

// ---- Song library override ------------------------------------------------

QByteArray show(const QString& title, int sections) {
    QByteArray slides, order;
    for (int s = 0; s < sections; ++s) {
        slides += QStringLiteral("%1\"s%2\":{\"group\":\"Verse %3\",\"items\":[{\"type\":\"text\","
                                 "\"lines\":[{\"text\":[{\"value\":\"%4 line %3 a\"}]},"
                                 "{\"text\":[{\"value\":\"%4 line %3 b\"}]}]}]}")
                      .arg(s ? "," : "")
                      .arg(s)
                      .arg(s + 1)
                      .arg(title)
                      .toUtf8();
        order += QStringLiteral("%1{\"id\":\"s%2\"}").arg(s ? "," : "").arg(s).toUtf8();
    }
    return "[\"id\",{\"name\":\"" + title.toUtf8() +
           "\",\"category\":\"song\",\"settings\":{\"activeLayout\":\"L\"},\"layouts\":{\"L\":{"
           "\"slides\":[" +
           order + "]}},\"slides\":{" + slides + "}}]";
}

QStringList writeShows(const QString& folder, const QString& prefix, int count) {
    QStringList titles;
    for (int i = 1; i <= count; ++i) {
        const QString title = QStringLiteral("%1 %2").arg(prefix).arg(i);
        writeFile(QDir(folder).filePath(title + ".show"), show(title, 3));
        titles << title;
    }
    titles.sort();
    return titles;
}

// The songs' titles, after checking that each has all its sections and lines
// and that nothing points at a song that is not there.
QStringList wholeSongs(const QString& dbPath) {
    const Peek db(dbPath);
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM songs s WHERE (SELECT COUNT(*) FROM song_sections "
                       "WHERE song_id = s.id) <> 3"),
              "0");
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM song_sections WHERE song_id NOT IN "
                       "(SELECT id FROM songs)"),
              "0");
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM song_lines WHERE CAST(song_id AS INTEGER) NOT IN "
                       "(SELECT id FROM songs)"),
              "0");
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM song_lines"),
              QString::number(db.value("SELECT COUNT(*) FROM songs").toInt() * 6));
    return db.column("SELECT title FROM songs ORDER BY title");
}

TEST_F(ImportCrashTest, ASongLibraryOverrideKilledAnywhereLeavesTheOldLibraryOrTheNewOne) {
    const QStringList oldTitles = writeShows(path("old"), "Old", 3);
    const QStringList newTitles = writeShows(path("new"), "New", 6);
    const QString baseline = path("baseline/songs.db");
    QDir().mkpath(path("baseline"));
    ASSERT_TRUE(runChild("songs", "-", {baseline, path("old")}).done);
    ASSERT_EQ(wholeSongs(baseline), oldTitles);

    const QString db = path("run/songs.db");
    QDir().mkpath(path("run"));
    for (const char* point : {"row:songs:1", "row:songs:3", "commit:songs:1"}) {
        for (int run = 0; run < runsPerPoint(); ++run) {
            SCOPED_TRACE(testing::Message() << point << " run " << run + 1);
            copyFresh(baseline, db);
            const ChildRun killed = runChild("songs", point, {db, path("new")});
            ASSERT_TRUE(killed.held) << killed.output.toStdString();
            expectWhole(db);
            EXPECT_EQ(wholeSongs(db), oldTitles);

            ASSERT_TRUE(runChild("songs", "-", {db, path("new")}).done);
            expectWhole(db);
            EXPECT_EQ(wholeSongs(db), newTitles);
        }
    }
}

// An override of a library whose files were replaced by as many others, killed
// half-way: the old library stays whole, and the row never calls it "in sync"
// with the files it no longer matches (the counts alone are equal).
TEST_F(ImportCrashTest, ASongOverrideKilledHalfWayIsNotCalledInSync) {
    const QString lib = path("lib");
    writeShows(lib, "Hymn", 4);
    const QString db = path("run/songs.db");
    QDir().mkpath(path("run"));
    ASSERT_TRUE(runChild("song-override", "-", {db, lib}).done);
    ChildRun caption = runChild("song-caption", "-", {db, lib});
    ASSERT_TRUE(caption.done) << caption.output.toStdString();
    EXPECT_TRUE(caption.output.contains("CAPTION In sync · 4 songs"))
        << caption.output.toStdString();

    // The same four file names, each with other words.
    for (int i = 1; i <= 4; ++i)
        writeFile(QDir(lib).filePath(QStringLiteral("Hymn %1.show").arg(i)),
                  show(QStringLiteral("Hymn %1").arg(i), 2));
    const ChildRun killed = runChild("song-override", "row:songs:2", {db, lib});
    ASSERT_TRUE(killed.held) << killed.output.toStdString();
    expectWhole(db);
    EXPECT_EQ(Peek(db).value("SELECT COUNT(*) FROM songs"), "4");
    EXPECT_EQ(Peek(db).value("SELECT COUNT(*) FROM song_sections"), "12") << "the old songs";

    caption = runChild("song-caption", "-", {db, lib});
    ASSERT_TRUE(caption.done) << caption.output.toStdString();
    EXPECT_FALSE(caption.output.contains("In sync")) << caption.output.toStdString();
    EXPECT_TRUE(caption.output.contains("CAPTION 4 files changed on disk"))
        << caption.output.toStdString();

    ASSERT_TRUE(runChild("song-override", "-", {db, lib}).done);
    EXPECT_EQ(Peek(db).value("SELECT COUNT(*) FROM song_sections"), "8") << "the new songs";
    caption = runChild("song-caption", "-", {db, lib});
    EXPECT_TRUE(caption.output.contains("CAPTION In sync · 4 songs"))
        << caption.output.toStdString();
}

// ---- EasyWorship Bible import ---------------------------------------------

qv::test::EwbFixture bible(int books, const QString& word) {
    qv::test::EwbFixture fixture;
    fixture.name = QStringLiteral("Crash Version");
    fixture.abbreviation = QStringLiteral("CRV");
    for (int b = 0; b < books; ++b) {
        qv::test::EwbFixtureBook book{qv::test::canonicalBookOrder().at(size_t(b)), {}};
        for (int v = 1; v <= 10; ++v)
            book.verses.push_back(
                {1, v, QStringLiteral("%1 %2 of book %3. ").arg(word).arg(v).arg(b)});
        fixture.books.push_back(std::move(book));
    }
    return fixture;
}

// The version "CRV" as the program lists it (an import still being written
// beside it is not listed), and the unlisted rows of an unfinished import.
struct BibleState {
    int versions = 0;
    QString name;
    std::map<QString, int> versesByBook;
    int verses = 0;
    QString firstVerse;
    int unfinished = 0;
};

BibleState bibleState(const QString& dbPath) {
    const Peek db(dbPath);
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM bible_verses WHERE version_id NOT IN "
                       "(SELECT id FROM bible_versions)"),
              "0");
    BibleState state;
    state.versions = db.value("SELECT COUNT(*) FROM bible_versions WHERE abbreviation = 'CRV' "
                              "AND source = 'easyworship'")
                         .toInt();
    state.name = db.value("SELECT name FROM bible_versions WHERE abbreviation = 'CRV' AND "
                          "source = 'easyworship'");
    const char* listed = "(SELECT id FROM bible_versions WHERE source = 'easyworship')";
    for (const auto& row :
         db.rows(QStringLiteral("SELECT book, COUNT(*) FROM bible_verses WHERE version_id IN %1 "
                                "GROUP BY book")
                     .arg(listed)
                     .toUtf8()
                     .constData())) {
        state.versesByBook[row.at(0)] = row.at(1).toInt();
        state.verses += row.at(1).toInt();
    }
    state.firstVerse = db.value(QStringLiteral("SELECT content FROM bible_verses WHERE version_id "
                                               "IN %1 ORDER BY id LIMIT 1")
                                    .arg(listed)
                                    .toUtf8()
                                    .constData());
    state.unfinished =
        db.value("SELECT COUNT(*) FROM bible_versions WHERE source LIKE 'importing:%'").toInt();
    return state;
}

TEST_F(ImportCrashTest, ABibleImportKilledAnywhereLeavesWholeBooksAndFinishesOnTheNextRun) {
    qv::test::writeEwbFile(path("old.ewb"), bible(2, QStringLiteral("Old")));
    qv::test::writeEwbFile(path("new.ewb"), bible(3, QStringLiteral("New")));
    const QString baseline = path("baseline/bibles.db");
    QDir().mkpath(path("baseline"));
    ASSERT_TRUE(runChild("ewb", "-", {baseline, path("old.ewb")}).done);
    const BibleState old = bibleState(baseline);
    ASSERT_EQ(old.versions, 1);
    ASSERT_EQ(old.versesByBook.size(), 2u);

    const QString db = path("run/bibles.db");
    QDir().mkpath(path("run"));
    // Inside the first book, inside the second, before the first book's
    // commit and before the last one, as the earlier version is deleted and
    // as the new one takes its place, and just before that commits.
    for (const char* point : {"row:bible_verses:1", "row:bible_verses:15", "commit:bible_verses:1",
                              "commit:bible_verses:3", "delete:bible_versions:1",
                              "update:bible_versions:1", "commit-update:bible_versions:1"}) {
        for (int run = 0; run < runsPerPoint(); ++run) {
            SCOPED_TRACE(testing::Message() << point << " run " << run + 1);
            copyFresh(baseline, db);
            const ChildRun killed = runChild("ewb", point, {db, path("new.ewb")});
            ASSERT_TRUE(killed.held) << killed.output.toStdString();
            expectWhole(db);
            const BibleState after = bibleState(db);
            EXPECT_EQ(after.versions, 1);
            for (const auto& [book, verses] : after.versesByBook)
                EXPECT_EQ(verses, 10) << "half-written book " << book.toStdString();
            // Until the new version is whole, the earlier one stays whole.
            EXPECT_TRUE(after.firstVerse.startsWith(QLatin1String("Old")))
                << after.firstVerse.toStdString();
            EXPECT_EQ(after.versesByBook, old.versesByBook);

            ASSERT_TRUE(runChild("ewb", "-", {db, path("new.ewb")}).done);
            expectWhole(db);
            const BibleState again = bibleState(db);
            EXPECT_EQ(again.versions, 1);
            EXPECT_EQ(again.versesByBook.size(), 3u);
            for (const auto& [book, verses] : again.versesByBook)
                EXPECT_EQ(verses, 10) << book.toStdString();
            EXPECT_TRUE(again.firstVerse.startsWith(QLatin1String("New")))
                << again.firstVerse.toStdString();
        }
    }
}

// ---- Bible sync and re-sync --------------------------------------------------

// A suite of its own: it runs in a process of its own, beside the others.
class BibleSyncCrashTest : public ImportCrashTest {};

// A folder as EasyWorship keeps its Bibles, holding the one file "CRV.ewb".
void putBible(const QString& folder, const qv::test::EwbFixture& fixture) {
    QDir().mkpath(folder);
    qv::test::writeEwbFile(QDir(folder).filePath(QStringLiteral("CRV.ewb")), fixture);
}

// The listed version "CRV" is one whole version: every book of the fixture
// with all its verses, its text the given word's.
void expectWholeBible(const BibleState& state, int books, const QString& word) {
    EXPECT_EQ(state.versions, 1);
    EXPECT_EQ(int(state.versesByBook.size()), books);
    for (const auto& [book, verses] : state.versesByBook)
        EXPECT_EQ(verses, 10) << "half-written book " << book.toStdString();
    EXPECT_TRUE(state.firstVerse.startsWith(word)) << state.firstVerse.toStdString();
}

// The long press re-imports every Bible found; killed at any point of it, the
// earlier version stays whole and listed, and the next tap on sync finishes
// an import that had begun to write (and says so), or finds nothing to do.
TEST_F(BibleSyncCrashTest, ABibleResyncKilledAtEveryPointKeepsTheEarlierVersionUntilSyncFinishes) {
    constexpr int kBooks = 66;
    putBible(path("drive/Bibles"), bible(kBooks, QStringLiteral("Old")));
    const QString baseline = path("baseline/bibles.db");
    QDir().mkpath(path("baseline"));
    const ChildRun first = runChild("sync", "-", {baseline, path("drive/Bibles")});
    ASSERT_TRUE(first.done) << first.output.toStdString();
    ASSERT_EQ(first.status(), "success|1 imported · 660 verses");
    expectWholeBible(bibleState(baseline), kBooks, QStringLiteral("Old"));
    putBible(path("drive/Bibles"), bible(kBooks, QStringLiteral("New")));

    struct Point {
        const char* point;
        const char* where;
        bool begunToWrite; // the unlisted new version holds at least one book
    };
    const Point points[] = {
        {"stmt:bible_versions:1", "before the versions are read (where a wipe would be)", false},
        {"row:bible_versions:1", "as the first version row is written", false},
        {"committed:bible_verses:10", "after the first book", true},
        {"committed:bible_verses:330", "between two books in the middle", true},
        {"committed:bible_verses:660", "after the last book", true},
        {"update:bible_versions:1", "as the new version takes its place", true},
        {"commit-update:bible_versions:1", "just before the swap commits", true},
    };
    const QString db = path("run/bibles.db");
    QDir().mkpath(path("run"));
    for (const Point& p : points) {
        for (int run = 0; run < runsPerPoint(); ++run) {
            SCOPED_TRACE(testing::Message() << p.point << " (" << p.where << ") run " << run + 1);
            copyFresh(baseline, db);
            const ChildRun killed = runChild("override", p.point, {db, path("drive")});
            ASSERT_TRUE(killed.held) << killed.output.toStdString();
            expectWhole(db);
            const BibleState after = bibleState(db);
            expectWholeBible(after, kBooks, QStringLiteral("Old"));
            EXPECT_EQ(after.unfinished > 0, p.begunToWrite);

            const ChildRun sync = runChild("sync", "-", {db, path("drive/Bibles")});
            ASSERT_TRUE(sync.done) << sync.output.toStdString();
            expectWhole(db);
            const BibleState synced = bibleState(db);
            EXPECT_EQ(synced.unfinished, 0);
            if (p.begunToWrite) {
                EXPECT_EQ(sync.status(), "success|1 imported · 660 verses");
                expectWholeBible(synced, kBooks, QStringLiteral("New"));
            } else {
                EXPECT_EQ(sync.status(), "success|Already synced");
                expectWholeBible(synced, kBooks, QStringLiteral("Old"));
            }
        }
    }
}

// The first sync of a Bible killed between its books lists nothing of it;
// the peek and the next sync see it as still to import and bring it whole.
TEST_F(BibleSyncCrashTest, AFirstBibleSyncKilledBetweenBooksListsNothingAndTheNextSyncImportsIt) {
    putBible(path("ew"), bible(66, QStringLiteral("New")));
    const QString db = path("run/bibles.db");
    QDir().mkpath(path("run"));
    for (const char* point : {"committed:bible_verses:10", "committed:bible_verses:330",
                              "commit-update:bible_versions:1"}) {
        for (int run = 0; run < runsPerPoint(); ++run) {
            SCOPED_TRACE(testing::Message() << point << " run " << run + 1);
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                QFile::remove(db + QLatin1String(suffix));
            const ChildRun killed = runChild("sync", point, {db, path("ew")});
            ASSERT_TRUE(killed.held) << killed.output.toStdString();
            expectWhole(db);
            const BibleState after = bibleState(db);
            EXPECT_EQ(after.versions, 0);
            EXPECT_EQ(after.verses, 0);
            EXPECT_GT(after.unfinished, 0);

            const ChildRun sync = runChild("sync", "-", {db, path("ew")});
            ASSERT_TRUE(sync.done) << sync.output.toStdString();
            EXPECT_EQ(sync.status(), "success|1 imported · 660 verses");
            const BibleState synced = bibleState(db);
            expectWholeBible(synced, 66, QStringLiteral("New"));
            EXPECT_EQ(synced.unfinished, 0);
        }
    }
}

// The bytes of a database and its write-ahead log: they grow as a run writes,
// and their growth is the same at the same point of the run however fast the
// machine runs it.
qint64 databaseBytes(const QString& db) {
    return QFileInfo(db).size() + QFileInfo(db + QStringLiteral("-wal")).size();
}

// Runs the child and kills it once the database has grown by growthBytes
// (at once when that is 0; never when it is negative), unless it ends before.
// The most it saw the database grow goes to peak.
ChildRun runChildKilledAtGrowth(const QString& mode, const QStringList& args, const QString& db,
                                qint64 growthBytes, qint64* peak = nullptr) {
    const qint64 before = databaseBytes(db);
    qint64 most = 0;
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral(QV_IMPORT_CRASH_CHILD), QStringList{mode, "-"} + args);
    ChildRun run;
    if (!child.waitForStarted(10'000))
        return run;
    while (child.state() == QProcess::Running) {
        const qint64 grown = databaseBytes(db) - before;
        most = std::max(most, grown);
        if (growthBytes >= 0 && grown >= growthBytes) {
            ::kill(pid_t(child.processId()), SIGKILL);
            run.held = true;
            break;
        }
        child.waitForFinished(1);
    }
    child.waitForFinished(120'000);
    if (run.held && child.exitStatus() == QProcess::NormalExit) {
        // It had ended just before the kill.
        run.held = false;
    }
    if (peak)
        *peak = most;
    run.output = QString::fromUtf8(child.readAllStandardOutput());
    run.done = !run.held && child.exitCode() == 0 && run.output.contains(QLatin1String("DONE"));
    return run;
}

// A full-size Bible re-synced over its earlier import and killed at a random
// point of the run (once the database and its log have grown by a share,
// drawn at random, of the most they grew in a whole run; a fifth of the kills
// come at its start):
// after each restart the earlier or the new version is listed whole, and the
// next sync never reports a partial version as synced.
TEST_F(BibleSyncCrashTest, AFullBibleResyncKilledAtRandomMomentsNeverLeavesAPartialVersion) {
    auto oldBible = qv::test::generatedFullBible(QStringLiteral("CRV"), QStringLiteral("Old Text"));
    auto newBible = qv::test::generatedFullBible(QStringLiteral("CRV"), QStringLiteral("New Text"));
    putBible(path("drive/Bibles"), oldBible);
    const QString baseline = path("baseline/bibles.db");
    QDir().mkpath(path("baseline"));
    ASSERT_TRUE(runChild("sync", "-", {baseline, path("drive/Bibles")}).done);
    putBible(path("drive/Bibles"), newBible);

    const auto wholeFull = [](const BibleState& state) {
        return state.versions == 1 && state.versesByBook.size() == 66 && state.verses == 31'102;
    };
    // How much one whole re-sync writes: the kills fall anywhere in it.
    const QString db = path("run/bibles.db");
    QDir().mkpath(path("run"));
    copyFresh(baseline, db);
    qint64 wholeRunBytes = 0;
    ASSERT_TRUE(
        runChildKilledAtGrowth("override", {db, path("drive")}, db, -1, &wholeRunBytes).done);
    ASSERT_GT(wholeRunBytes, 0);
    ASSERT_TRUE(wholeFull(bibleState(db)));
    ASSERT_EQ(bibleState(db).name, "New Text");

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<qint64> point(-wholeRunBytes / 4, wholeRunBytes);
    // Where the kills fell: before the new text was written, while it was
    // (the earlier version listed), after it took its place, or too late.
    std::map<QString, int> outcomes;
    for (int run = 0; run < randomKills(); ++run) {
        const qint64 growth = std::max<qint64>(0, point(random));
        SCOPED_TRACE(testing::Message() << "killed at " << growth << " of " << wholeRunBytes
                                        << " bytes written, run " << run + 1);
        copyFresh(baseline, db);
        const ChildRun killed = runChildKilledAtGrowth("override", {db, path("drive")}, db, growth);
        ASSERT_TRUE(killed.held || killed.done) << killed.output.toStdString();
        expectWhole(db);
        const BibleState after = bibleState(db);
        EXPECT_TRUE(wholeFull(after)) << after.versions << " versions, " << after.verses
                                      << " verses in " << after.versesByBook.size() << " books";
        EXPECT_TRUE(after.name == "Old Text" || after.name == "New Text")
            << after.name.toStdString();

        const ChildRun sync = runChild("sync", "-", {db, path("drive/Bibles")});
        ASSERT_TRUE(sync.done) << sync.output.toStdString();
        const BibleState synced = bibleState(db);
        EXPECT_TRUE(wholeFull(synced));
        EXPECT_EQ(synced.unfinished, 0);
        if (after.unfinished > 0) {
            EXPECT_EQ(sync.status(), "success|1 imported · 31,102 verses");
            EXPECT_EQ(synced.name, "New Text");
        } else {
            EXPECT_EQ(sync.status(), "success|Already synced");
            EXPECT_EQ(synced.name, after.name);
        }
        ++outcomes[killed.done                ? QStringLiteral("finished")
                   : after.unfinished > 0     ? QStringLiteral("while writing")
                   : after.name == "Old Text" ? QStringLiteral("before writing")
                                              : QStringLiteral("after the swap")];
    }
    QStringList summary;
    for (const auto& [where, count] : outcomes)
        summary << QStringLiteral("%1 %2").arg(count).arg(where);
    std::printf("random kills over %lld bytes written: %s\n", wholeRunBytes,
                qPrintable(summary.join(", ")));
}

// Another program holds a read transaction on the Bible database for 2 s
// while a Bible is imported: the import waits or writes beside it, and no
// book is lost.
TEST_F(BibleSyncCrashTest, AnotherProgramReadingTheBibleDatabaseCostsTheImportNoBook) {
    qv::test::writeEwbFile(path("old.ewb"), bible(66, QStringLiteral("Old")));
    qv::test::writeEwbFile(path("new.ewb"), bible(66, QStringLiteral("New")));
    const QString db = path("run/bibles.db");
    QDir().mkpath(path("run"));
    ASSERT_TRUE(runChild("ewb", "-", {db, path("old.ewb")}).done);

    QProcess reader;
    reader.setProcessChannelMode(QProcess::SeparateChannels);
    reader.start(QStringLiteral(QV_IMPORT_CRASH_CHILD), {"hold-read", "2000", db});
    QByteArray seen;
    while (!seen.contains("READING") && reader.state() != QProcess::NotRunning) {
        reader.waitForReadyRead(200);
        seen += reader.readAllStandardOutput();
    }
    ASSERT_TRUE(seen.contains("READING")) << seen.toStdString();
    const ChildRun imported = runChild("ewb", "-", {db, path("new.ewb")});
    reader.waitForFinished(10'000);
    seen += reader.readAllStandardOutput();
    EXPECT_TRUE(seen.contains("DONE")) << seen.toStdString();
    ASSERT_TRUE(imported.done) << imported.output.toStdString();
    expectWholeBible(bibleState(db), 66, QStringLiteral("New"));
}

// ---- Media import -----------------------------------------------------------

QStringList filesIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

TEST_F(ImportCrashTest, AMediaImportKilledDuringItsCopyShowsNothingAndCopiesWholeOnTheNextRun) {
    QByteArray content(3 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char((i * 7919) >> 3);
    writeFile(path("source/Sunday Intro.mp4"), content);
    const QString source = path("source/Sunday Intro.mp4");

    for (int run = 0; run < runsPerPoint(); ++run) {
        SCOPED_TRACE(testing::Message() << "copy run " << run + 1);
        const QString folder = path(QStringLiteral("media%1").arg(run));
        const QString db = path(QStringLiteral("db%1/media.db").arg(run));
        QDir().mkpath(folder);
        QDir().mkpath(QFileInfo(db).absolutePath());
        const ChildRun killed = runChild("media", "copy", {db, folder, source});
        ASSERT_TRUE(killed.held) << killed.output.toStdString();
        EXPECT_EQ(filesIn(folder), QStringList{"Sunday Intro.mp4.part"}) << "killed mid-copy";
        if (QFile::exists(db)) {
            expectWhole(db);
            EXPECT_EQ(Peek(db).value("SELECT COUNT(*) FROM media_items"), "0");
        }
        // The library does not show the half-copied file.
        const ChildRun library = runChild("library", "-", {db, folder});
        ASSERT_TRUE(library.done) << library.output.toStdString();
        EXPECT_TRUE(library.output.contains(QLatin1String("ITEMS 0")))
            << library.output.toStdString();

        ASSERT_TRUE(runChild("media", "-", {db, folder, source}).done);
        expectWhole(db);
        EXPECT_EQ(filesIn(folder), QStringList{"Sunday Intro.mp4"}) << "no stray part file";
        QFile copied(QDir(folder).filePath("Sunday Intro.mp4"));
        ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
        EXPECT_TRUE(copied.readAll() == content);
        EXPECT_EQ(Peek(db).column("SELECT file_name FROM media_items"),
                  QStringList{"Sunday Intro.mp4"});
        const ChildRun shown = runChild("library", "-", {db, folder});
        EXPECT_TRUE(shown.output.contains(QLatin1String("ITEMS 1"))) << shown.output.toStdString();
    }
}

// Killed once the copy is whole: as the row is written (and rolled back) and
// just after the row was committed, before the file has its name. The next
// library refresh shows the item under the name and album the import gives
// it, or shows nothing and a second import brings exactly one item; a copied
// file is never adopted as another item.
TEST_F(ImportCrashTest, AMediaImportKilledAfterItsCopyEndsWithTheItemOfOneCleanImport) {
    QByteArray content(1024 * 1024, '\0');
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char((i * 7919) >> 3);
    writeFile(path("source/Sunday Intro.mp4"), content);
    const QString source = path("source/Sunday Intro.mp4");
    const QString expected = QStringLiteral("ITEM Sunday Intro.mp4|Sunday Intro|album-1");

    int step = 0;
    for (const char* point : {"row:media_items:1", "committed:media_items:1"}) {
        for (int run = 0; run < runsPerPoint(); ++run, ++step) {
            SCOPED_TRACE(testing::Message() << point << " run " << run + 1);
            const QString folder = path(QStringLiteral("media%1").arg(step));
            const QString db = path(QStringLiteral("db%1/media.db").arg(step));
            QDir().mkpath(folder);
            QDir().mkpath(QFileInfo(db).absolutePath());
            const ChildRun killed = runChild("media", point, {db, folder, source, "album-1"});
            ASSERT_TRUE(killed.held) << killed.output.toStdString();
            expectWhole(db);

            const ChildRun library = runChild("library", "-", {db, folder});
            ASSERT_TRUE(library.done) << library.output.toStdString();
            if (library.output.contains(QLatin1String("ITEMS 0"))) {
                ASSERT_TRUE(runChild("media", "-", {db, folder, source, "album-1"}).done);
            } else {
                EXPECT_TRUE(library.output.contains(QLatin1String("ITEMS 1")))
                    << library.output.toStdString();
                EXPECT_TRUE(library.output.contains(expected)) << library.output.toStdString();
            }
            expectWhole(db);
            EXPECT_EQ(filesIn(folder), QStringList{"Sunday Intro.mp4"}) << "one whole copy";
            QFile copied(QDir(folder).filePath("Sunday Intro.mp4"));
            ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
            EXPECT_TRUE(copied.readAll() == content);
            EXPECT_EQ(Peek(db)
                          .column("SELECT file_name || '|' || display_name || '|' || "
                                  "IFNULL(collection_id, '') FROM media_items")
                          .join(u';')
                          .toStdString(),
                      "Sunday Intro.mp4|Sunday Intro|album-1");
            const ChildRun shown = runChild("library", "-", {db, folder});
            EXPECT_TRUE(shown.output.contains(QLatin1String("ITEMS 1")) &&
                        shown.output.contains(expected))
                << shown.output.toStdString();
        }
    }
}

} // namespace
} // namespace qv::crash_test
