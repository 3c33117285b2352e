/*
 * Runs the EasyWorship Bible importer from end to end: fixture files go into a scratch folder
 * tree, a sync is run, and the status, the database rows and the reports posted to a fake service
 * are compared with the expected ones. The fixture class holds the shared database, search
 * environment and settings, and builds the state container at the first call of notifier(). What
 * shapes that container, such as the peek flag or databaseFails, must be set before that call.
 * Files may change between runs, and a test that needs a fresh notifier resets the container while
 * the database stays open.
 */
#include "base/text/thousands.h"
#include "core/services/auth/signed_in_session.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "core/settings/app_settings.h"
#include "features/bibles/bible_archives.h"
#include "features/bibles/bible_disk_search.h"
#include "features/bibles/bibles_db.h"
#include "features/bibles/ewb_import_notifier.h"
#include "platform/db/database.h"
#include "platform/db/database_factory.h"
#include "platform/db/sqlite_factory.h"
#include "support/ewb_writer.h"
#include "support/fake_service.h"
#include "support/small_disk.h"
#include "support/test_util.h"
#include "support/zip_writer.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace qv::bibles;
using qv::test::EwbFixture;
using qv::test::EwbFixtureBook;
using qv::test::FakeResponse;

namespace {

// Answers the search's questions about the machine from plain members that a test fills in, so the
// result does not depend on the drives or programs of the computer running it.
class TreeEnvironment final : public BibleSearchEnvironment {
public:
    QStringList roots;
    QStringList publicFolders;
    QHash<QString, QString> variables;
    QStringList driveRoots() const override { return roots; }
    QStringList publicEasyWorshipFolders() const override { return publicFolders; }
    // A name missing from the table gives nullopt, which keeps an unset variable apart from one
    // set to an empty text.
    std::optional<QString> environmentVariable(const QString& name) const override {
        if (!variables.contains(name))
            return std::nullopt;
        return variables.value(name);
    }
};

// Wraps the connection that is already open in a task, the form openDatabase has to return.
// Importer and test therefore work on the same connection, and the test can query it after a run.
QCoro::Task<std::shared_ptr<qv::db::Database>> ready(std::shared_ptr<qv::db::Database> db) {
    co_return db;
}

QCoro::Task<std::shared_ptr<qv::db::Database>> unavailable() {
    throw qv::StateError("database unavailable");
    // Never reached, but a co_return is what makes this function a coroutine: the exception is
    // then stored in the task and thrown at whoever awaits it, not at the call itself.
    co_return std::shared_ptr<qv::db::Database>();
}

// Builds a small Bible of at most three books, the length of names. Each book has three verses in
// chapter 1, so the default of two books gives 6 verses and three books give 9, the totals the
// status messages below are checked against.
EwbFixture bible(const QString& abbreviation, int books = 2) {
    EwbFixture f;
    f.abbreviation = abbreviation;
    f.name = abbreviation + QStringLiteral(" Bible");
    const QString names[] = {QStringLiteral("Genesis"), QStringLiteral("Exodus"),
                             QStringLiteral("Leviticus")};
    for (int b = 0; b < books; ++b)
        f.books.push_back(EwbFixtureBook{names[b],
                                         {{1, 1, QStringLiteral("First verse")},
                                          {1, 2, QStringLiteral(". Second verse")},
                                          {1, 3, QStringLiteral(". Third verse.")}}});
    return f;
}

// Another program's connection to a database file.
class RawConnection {
public:
    explicit RawConnection(const QString& path) {
        // Without SQLITE_OPEN_CREATE a path that does not exist is an error instead of a new,
        // empty database.
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~RawConnection() { sqlite3_close(db_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    bool exec(const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3* db_ = nullptr;
};

// Three books of 150 long verses: more than the free room of a new database.
EwbFixture longBible(const QString& abbreviation) {
    EwbFixture f = bible(abbreviation, 3);
    for (EwbFixtureBook& book : f.books) {
        // Drops the three short verses that bible() put in, which would otherwise share their
        // chapter and verse numbers with the first new ones.
        book.verses.clear();
        for (int v = 0; v < 150; ++v)
            book.verses.push_back(
                {v / 30 + 1, v % 30 + 1,
                 QStringLiteral("Verse %1 of this book, long enough to take some room. ")
                     .arg(v + 1)
                     .repeated(3)});
    }
    return f;
}

// Each test gets its own instance, and with it its own folder, fake service and database. The
// settings and the database factory belong to the process, so SetUp replaces them and TearDown
// puts them back or clears them.
class EwbImportNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        qv::AppSettings settings = qv::appSettings();
        previousSettings = settings;
        settings.apiBaseUrl = service.baseUrl();
        qv::setAppSettings(settings);
        // Runs post their diagnostic report to this address; diagnostics() reads the recorded
        // requests back.
        service.on("POST", "/api/v1/client-errors", FakeResponse::json({}));
        // With this default an ESV file counts as already in the cloud and is not imported. A test
        // that wants it imported calls setCloud({}) first.
        setCloud({"ESV"});

        qv::db::setDatabaseFactory(qv::db::createSqliteFactory());
        database = qv::test::run(BiblesDb::openAt(dir.filePath(QStringLiteral("bibles.db"))));
        // The built-in King James text counts as a local version.
        qv::test::run(database->execute(QStringLiteral(
            "INSERT INTO bible_versions (name, abbreviation, year, source, imported_at) "
            "VALUES ('King James Version', 'KJV', 1611, 'bundled', 1)")));

        publicFolder = dir.filePath(QStringLiteral("Public/Softouch/Easyworship/Plugins/Bibles"));
        env->publicFolders = {publicFolder};
        env->roots = {dir.filePath(QStringLiteral("drive"))};
        // Only the drive root is made here. The public folder appears once writeBible puts a file
        // into it, so tests that leave it alone run without one.
        QDir().mkpath(env->roots[0]);
        clearZipPeekVerdicts();
    }
    void TearDown() override {
        // The order matters: the container goes first because its notifier works with the
        // database, then the connection is closed, and only then are the factory and the settings
        // taken away.
        container.reset();
        qv::test::run(database->close());
        qv::db::setDatabaseFactory(nullptr);
        qv::setAppSettings(previousSettings);
    }

    // Sets the service's list of versions, with ids counted from 1 in the order given. A later
    // call takes the place of the earlier answer, which is how tests empty the list from SetUp.
    void setCloud(const QStringList& abbreviations) {
        qv::Json list = qv::Json::array();
        int id = 1;
        for (const QString& a : abbreviations)
            list.push_back({{"id", id++},
                            {"name", a.toStdString() + " Bible"},
                            {"abbreviation", a.toStdString()},
                            {"year", 2001}});
        service.on("GET", "/api/v1/bible-versions", FakeResponse::json(list));
    }

    // Builds the container on the first call and afterwards returns the same notifier, so peek has
    // an effect only on the call that builds. After container.reset() the next call builds a new
    // one over the same database. A reference obtained before the reset must not be used after it.
    EwbImportNotifier& notifier(bool peek = false) {
        if (!container) {
            container = std::make_unique<qv::state::Container>();
            container->overrideWith(qv::preferencesProvider, preferencesOverride);
            auto deps = std::make_shared<EwbImportDependencies>();
            deps->environment = env;
            // Read once, while the container is built; setting databaseFails later changes nothing
            // for this notifier.
            if (databaseFails)
                deps->openDatabase = [] { return unavailable(); };
            else
                deps->openDatabase = [db = database] { return ready(db); };
            // Off by default, so that no look of the notifier's own runs beside the sync a test
            // starts.
            deps->peekAfterCreation = peek;
            importOverride = std::make_unique<qv::state::NotifierProvider<EwbImportNotifier>>(
                "ewbImportProviderForTest", qv::state::Lifetime::KeepAlive,
                [deps] { return std::make_unique<EwbImportNotifier>(*deps); });
            container->overrideWith(ewbImportProvider, *importOverride);
            // The service's list of versions belongs to a signed-in user.
            container->notifier(qv::signedInSessionProvider).update(QStringLiteral("7"));
            // Keeps the message of each status change, with an empty text where there is none.
            // Tests can thus check progress lines that have long been replaced by the time the run
            // ends.
            subscription = container->listen(ewbImportProvider, [this](const EwbImportStatus& s) {
                messages << s.message.value_or(QString());
            });
        }
        return container->notifier(ewbImportProvider);
    }
    // Reads through the container, so notifier() must have been called before.
    const EwbImportStatus& status() { return container->read(ewbImportProvider); }

    // Makes the folder with its missing parents. Writing the same name again puts the new fixture
    // in place of the old file, which the tests of damaged copies build on.
    void writeBible(const QString& folder, const QString& file, const EwbFixture& fixture) {
        QDir().mkpath(folder);
        qv::test::writeEwbFile(QDir(folder).filePath(file), fixture);
    }
    // Returns the texts of the reports received so far, after waiting for the first one. A test
    // interested in a second run's report has to wait for two requests itself, since the first
    // already satisfies this wait. If none comes, the list is empty and the caller's own checks
    // fail.
    QStringList diagnostics() {
        qv::test::waitUntil(
            [&] { return !service.requests("POST", "/api/v1/client-errors").isEmpty(); });
        QStringList texts;
        for (const auto& r : service.requests("POST", "/api/v1/client-errors")) {
            const qv::Json body = r.json();
            EXPECT_EQ(body.value("error_code", ""), "bibles-002");
            EXPECT_EQ(body.value("context", ""), "bible sync diagnostic");
            texts << QString::fromStdString(body.value("message", ""));
        }
        return texts;
    }
    // COUNT without GROUP BY gives exactly one row, so taking the first is valid even when no
    // version has this source.
    int versionCount(const QString& source) {
        return int(qv::test::run(
                       database->rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM bible_versions "
                                                         "WHERE source = ?"),
                                          qv::db::params(source)))[0]
                       .integer(QStringLiteral("n")));
    }

    // Declared first and therefore destroyed last, so the folder is removed after the other
    // members are gone.
    QTemporaryDir dir;
    qv::test::FakeService service;
    qv::AppSettings previousSettings;
    std::shared_ptr<qv::db::Database> database;
    std::shared_ptr<TreeEnvironment> env = std::make_shared<TreeEnvironment>();
    QString publicFolder;
    // The lambda names a member declared further down. That works because it reads preferences
    // only when the provider is asked for its value, long after the fixture is constructed.
    qv::state::Provider<std::shared_ptr<qv::Preferences>> preferencesOverride{
        "preferencesForTest", [this](qv::state::Ref&) { return preferences; }};
    std::shared_ptr<qv::MemoryPreferences> preferences = std::make_shared<qv::MemoryPreferences>();
    // Stands before container so that it outlives it: members are destroyed in reverse order, and
    // the container was given this provider as an override.
    std::unique_ptr<qv::state::NotifierProvider<EwbImportNotifier>> importOverride;
    std::unique_ptr<qv::state::Container> container;
    qv::state::Subscription subscription;
    QStringList messages;
    bool databaseFails = false;
};

TEST_F(EwbImportNotifierTest, ImportsTheNewBibleLeavesTheCloudOneAndSaysSoThenIsSynced) {
    writeBible(publicFolder, QStringLiteral("NIV.ewb"), bible(QStringLiteral("NIV")));
    writeBible(publicFolder, QStringLiteral("ESV.ewb"), bible(QStringLiteral("ESV")));
    auto& n = notifier();
    EXPECT_EQ(status().displayText(), "Tap to sync");

    qv::test::run(n.runSync());
    EXPECT_EQ(status().phase, EwbImportPhase::success);
    // Two books of three verses make the 6. The ESV is in the service's list, so it is named but
    // not imported.
    EXPECT_EQ(status().message, "1 imported · 6 verses · 1 in cloud (ESV)");
    EXPECT_EQ(status().importedCount, 1);
    EXPECT_EQ(status().verseCount, 6);
    EXPECT_TRUE(status().finishedAt.has_value());
    EXPECT_EQ(versionCount("easyworship"), 1);
    EXPECT_TRUE(messages.contains("Comparing bibles against cloud + local…"));
    // The progress text carries the book, the number of books and the verses so far: 3 after the
    // first book, 6 after the second.
    EXPECT_TRUE(messages.contains("Importing NIV (1/2 · 3)"));
    EXPECT_TRUE(messages.contains("Importing NIV (2/2 · 6)"));
    const QStringList diag = diagnostics();
    ASSERT_EQ(diag.size(), 1);
    EXPECT_TRUE(diag[0].contains("classified: import=1 cloud=ESV local= unreadable="))
        << diag[0].toStdString();
    EXPECT_TRUE(diag[0].contains("result: imported=1 verses=6 failures="));

    // The file synced before counts, the built-in King James text does not.
    qv::test::run(n.runSync());
    EXPECT_EQ(status().phase, EwbImportPhase::success);
    EXPECT_EQ(status().message, "Already synced · 1 in cloud (ESV)");
    EXPECT_EQ(status().importedCount, 0);
}

// Starts one run, taps again while it is going, and proves by one version and one report that the
// second tap did no work.
TEST_F(EwbImportNotifierTest, TapDuringARunIsIgnored) {
    writeBible(publicFolder, QStringLiteral("NIV.ewb"), bible(QStringLiteral("NIV")));
    auto& n = notifier();
    bool firstDone = false;
    // The lambda captures nothing and takes pointers as parameters. Parameters are copied into the
    // coroutine's frame, while captures would live in the lambda object, which is gone after this
    // statement although the coroutine is still suspended.
    qv::spawn([](EwbImportNotifier* n, bool* done) -> QCoro::Task<> {
        co_await n->runSync();
        *done = true;
    }(&n, &firstDone));
    // The task runs up to its first suspension as soon as it is started, so the run is already
    // marked as going on here.
    ASSERT_TRUE(n.isRunning());
    auto second = n.runSync(); // returns at once
    EXPECT_TRUE(second.isReady());
    // Also keeps firstDone and n in scope until the coroutine, which holds pointers to them, has
    // finished.
    ASSERT_TRUE(qv::test::waitUntil([&] { return firstDone; }, 20000));
    EXPECT_EQ(status().message, "1 imported · 6 verses");
    EXPECT_EQ(versionCount("easyworship"), 1);
    EXPECT_EQ(diagnostics().size(), 1);
}

TEST_F(EwbImportNotifierTest, WholeDiskSearchFindsBiblesInArchivesAndRemembersTheFolder) {
    const QString downloads = QDir(env->roots[0]).filePath(QStringLiteral("Users/a/Downloads"));
    QDir().mkpath(downloads);
    // Written beside the drive folder, not inside it, so the search can come upon this Bible only
    // through the archive made below.
    qv::test::writeEwbFile(dir.filePath(QStringLiteral("web.ewb")),
                           bible(QStringLiteral("WEB"), 1));
    QFile web(dir.filePath(QStringLiteral("web.ewb")));
    ASSERT_TRUE(web.open(QIODevice::ReadOnly));
    qv::test::writeZip(QDir(downloads).filePath(QStringLiteral("bibles.zip")),
                       {{QStringLiteral("Bibles/WEB.ewb"), web.readAll()},
                        {QStringLiteral("readme.txt"), "hello"}});
    auto& n = notifier();
    qv::test::run(n.runSync());
    // The fixture has a single book, hence 3 verses.
    EXPECT_EQ(status().message, "1 imported · 3 verses");
    EXPECT_TRUE(messages.contains("Searching for EasyWorship bibles…"));
    // How many files the search has looked at is left open; only the fixed beginning and the count
    // of matches at the end are compared.
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const QString& m) {
        return m.startsWith("Searching… ") && m.endsWith(" files · 1 matches");
    }));
    // What is remembered is the folder holding the archive, not the temporary one its content was
    // extracted to, which does not survive the run.
    EXPECT_EQ(preferences->getString(EwbImportNotifier::kLastFoundPathKey), downloads);
    const QString diag = diagnostics().value(0);
    EXPECT_TRUE(diag.contains("peek bibles.zip: lists .ewb")) << diag.toStdString();
    EXPECT_TRUE(diag.contains("zip bibles.zip: entries=[Bibles/WEB.ewb,readme.txt] extracted=1"));
    // The extraction folder is gone after the run.
    EXPECT_TRUE(QDir(QDir::tempPath())
                    .entryList({QStringLiteral("quorvantis_ewb_zip_*")}, QDir::Dirs)
                    .isEmpty());
}

TEST_F(EwbImportNotifierTest, NothingAnywhereFailsWithNoBiblesFound) {
    auto& n = notifier();
    qv::test::run(n.runSync());
    EXPECT_EQ(status().phase, EwbImportPhase::fail);
    EXPECT_EQ(status().message, "No EasyWorship bibles found");
    // A run that finds nothing still sends its report.
    EXPECT_EQ(diagnostics().size(), 1);
}

// Puts five files side by side: two copies of the same version, one Bible with a damaged book, one
// without its book table and one that is no database. The good ones must be imported and each of
// the others accounted for in the same message.
TEST_F(EwbImportNotifierTest, BrokenFilesAmongGoodOnesAndDuplicates) {
    writeBible(publicFolder, QStringLiteral("A_NIV.ewb"), bible(QStringLiteral("NIV")));
    writeBible(publicFolder, QStringLiteral("B_NIV.ewb"), bible(QStringLiteral("NIV")));
    EwbFixture oneBad = bible(QStringLiteral("NLT"), 3);
    // Replaces the stored text of Exodus, the second of three books, so the NLT can give only 6 of
    // its 9 verses.
    oneBad.books[1].rawStream = QByteArray("garbage");
    writeBible(publicFolder, QStringLiteral("C_NLT.ewb"), oneBad);
    // A readable header but no book tables: the import itself fails.
    const QString noBooks = QDir(publicFolder).filePath(QStringLiteral("D_ASV.ewb"));
    qv::test::writeEwbFile(noBooks, bible(QStringLiteral("ASV")));
    // An .ewb file is itself an SQLite database, so its table can be dropped over a plain
    // connection. The version data stays readable, and the file passes the first look before the
    // import fails.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(noBooks).constData(), &raw), SQLITE_OK);
    sqlite3_exec(raw, "DROP TABLE books", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    QFile text(QDir(publicFolder).filePath(QStringLiteral("E_notes.ewb")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some text");
    text.close();

    auto& n = notifier();
    qv::test::run(n.runSync());
    EXPECT_EQ(status().phase, EwbImportPhase::fail);
    // The NLT is imported but not whole: never the colour of a whole import,
    // and the book it lacks is named; the failed file says why.
    const QString message = status().message.value_or(QString());
    // The 12 verses are 6 from one NIV copy and 6 from the NLT's two readable books. Only the
    // start is compared here, as the reason for the ASV failure follows.
    EXPECT_TRUE(message.startsWith("2 imported · 12 verses · NLT: 1 of 3 books unreadable "
                                   "(Exodus) · D_ASV.ewb failed: "))
        << message.toStdString();
    EXPECT_TRUE(message.contains("books")) << "the reason of the failure is said";
    EXPECT_TRUE(message.endsWith(
        " · E_notes.ewb could not be read: it is not a Bible file (not a database)"))
        << message.toStdString();
    // The list holds the files that gave nothing. The NLT, imported without one book, is told in
    // the message but is not an entry here.
    ASSERT_EQ(status().failures.size(), 2u);
    EXPECT_EQ(status().failures[0].file, "D_ASV.ewb");
    EXPECT_EQ(status().failures[1].file, "E_notes.ewb");
    // One NIV and the NLT: the second NIV copy was skipped as a duplicate, and the ASV left no
    // version behind.
    EXPECT_EQ(versionCount("easyworship"), 2);
    const QString diag = diagnostics().value(0);
    EXPECT_TRUE(diag.contains("dup NIV skipped: ")) << diag.toStdString();
    EXPECT_TRUE(diag.contains("unreadable=E_notes.ewb")) << diag.toStdString();
}

// With all three books damaged there is nothing to import, so the file counts as a failure where a
// partly readable one would count as an import.
TEST_F(EwbImportNotifierTest, AFileWhoseBooksAllFailToReadIsReportedAsFailed) {
    EwbFixture damaged = bible(QStringLiteral("NLT"), 3);
    for (EwbFixtureBook& book : damaged.books)
        book.rawStream = QByteArray("does not inflate");
    writeBible(publicFolder, QStringLiteral("NLT.ewb"), damaged);
    auto& n = notifier();
    qv::test::run(n.runSync());
    EXPECT_EQ(status().phase, EwbImportPhase::fail);
    EXPECT_EQ(status().message, "NLT.ewb failed: .ewb yielded no verse (3 of 3 books unreadable)");
    EXPECT_EQ(status().importedCount, 0);
    ASSERT_EQ(status().failures.size(), 1u);
    EXPECT_EQ(status().failures[0].file, "NLT.ewb");
    EXPECT_TRUE(status().failures[0].error.startsWith(".ewb yielded no verse"))
        << status().failures[0].error.toStdString();
    // No version row may remain without verses, or the Bible would look imported.
    EXPECT_EQ(versionCount("easyworship"), 0);
}

TEST_F(EwbImportNotifierTest, AFailureOutsideAnyFileEndsTheRunAsFailedAndReportsIt) {
    writeBible(publicFolder, QStringLiteral("NIV.ewb"), bible(QStringLiteral("NIV")));
    // Has to come before notifier(), which chooses the openDatabase function from this flag.
    databaseFails = true;
    auto& n = notifier();
    qv::test::run(n.runSync());
    EXPECT_EQ(status().phase, EwbImportPhase::fail);
    EXPECT_EQ(status().message, "Sync failed — tap to retry");
    // The running mark must be cleared after an exception too; otherwise later taps would be
    // ignored like the second tap of a run in progress.
    EXPECT_FALSE(n.isRunning());
    const QString diag = diagnostics().value(0);
    EXPECT_TRUE(diag.contains("UNHANDLED: database unavailable")) << diag.toStdString();
}

// A file that cannot be read is a failure of the run, named with its reason
// on the line and in the details, beside the files found already synced
// (counted without the built-in King James text).
TEST_F(EwbImportNotifierTest, AFileThatCannotBeReadFailsTheRunWithItsReason) {
    writeBible(publicFolder, QStringLiteral("NIV.ewb"), bible(QStringLiteral("NIV")));
    auto& n = notifier();
    qv::test::run(n.runSync());
    ASSERT_EQ(status().message, "1 imported · 6 verses");

    // The suffix makes the search pick the file up, while its content is no SQLite database.
    QFile text(QDir(publicFolder).filePath(QStringLiteral("notes.ewb")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some text");
    text.close();
    qv::test::run(n.runSync());
    const QString unreadable =
        QStringLiteral("notes.ewb could not be read: it is not a Bible file (not a database)");
    EXPECT_EQ(status().phase, EwbImportPhase::fail);
    EXPECT_EQ(status().message, QStringLiteral("1 already synced · ") + unreadable);
    EXPECT_EQ(status().details, (QStringList{QStringLiteral("1 already synced"), unreadable}));
    ASSERT_EQ(status().failures.size(), 1u);
    EXPECT_EQ(status().failures[0].file, "notes.ewb");
    // The failure entry keeps SQLite's own words; the status line above carries the reason put for
    // the user.
    EXPECT_EQ(status().failures[0].error, "file is not a database");
    EXPECT_EQ(status().importedCount, 0);
    // The first run has already sent a report, so diagnostics() alone would not wait for the
    // second.
    ASSERT_TRUE(qv::test::waitUntil(
        [&] { return service.requests("POST", "/api/v1/client-errors").size() >= 2; }));
    const QString diag = diagnostics().join(u'\n');
    EXPECT_TRUE(diag.contains("unreadable notes.ewb: file is not a database"))
        << diag.toStdString();

    // Alone, it is the whole notice.
    QFile::remove(QDir(publicFolder).filePath(QStringLiteral("NIV.ewb")));
    qv::test::run(n.runSync());
    EXPECT_EQ(status().phase, EwbImportPhase::fail);
    EXPECT_EQ(status().message, unreadable);
}

// "Already synced" counts the Bible files found whose version is imported:
// neither the built-in King James text nor a version whose file is gone.
TEST_F(EwbImportNotifierTest, AlreadySyncedCountsTheFilesFoundOnly) {
    const QString folder = QDir(env->roots[0]).filePath(QStringLiteral("Church/Bibles"));
    for (const char* abbreviation : {"NIV", "NLT", "ASV"})
        writeBible(folder, QStringLiteral("%1.ewb").arg(abbreviation), bible(abbreviation));
    setCloud({});
    auto& n = notifier();
    qv::test::run(n.runSync());
    ASSERT_EQ(status().message, "3 imported · 18 verses");
    // Each step removes one file but no version from the database: three files give "All 3", two
    // give "All 2", and a single one gives the plain "Already synced", even though three imported
    // versions are still stored.
    qv::test::run(n.runSync());
    EXPECT_EQ(status().message, "All 3 bibles already synced");
    QFile::remove(QDir(folder).filePath(QStringLiteral("ASV.ewb")));
    qv::test::run(n.runSync());
    EXPECT_EQ(status().message, "All 2 bibles already synced");
    EXPECT_EQ(status().phase, EwbImportPhase::success);
    QFile::remove(QDir(folder).filePath(QStringLiteral("NLT.ewb")));
    qv::test::run(n.runSync());
    EXPECT_EQ(status().message, "Already synced");
}

TEST_F(EwbImportNotifierTest, OverrideImportsEveryBibleAgainFromTheWholeDisk) {
    const QString folder = QDir(env->roots[0]).filePath(QStringLiteral("Church/Bibles"));
    writeBible(folder, QStringLiteral("NIV.ewb"), bible(QStringLiteral("NIV")));
    writeBible(folder, QStringLiteral("ESV.ewb"), bible(QStringLiteral("ESV")));
    // Without this the ESV file would be left to the cloud, and only one Bible would be imported.
    setCloud({});
    auto& n = notifier();
    qv::test::run(n.runSync());
    EXPECT_EQ(status().message, "2 imported · 12 verses");
    const auto before = qv::test::run(database->rawQuery(
        QStringLiteral("SELECT id FROM bible_versions WHERE source = 'easyworship' ORDER BY id")));

    qv::test::run(n.runOverride());
    EXPECT_EQ(status().message, "2 imported · 12 verses");
    const auto after = qv::test::run(database->rawQuery(
        QStringLiteral("SELECT id FROM bible_versions WHERE source = 'easyworship' ORDER BY id")));
    ASSERT_EQ(after.size(), 2u);
    // The smallest new id is above the largest old one, so both versions were written anew and
    // neither old row was kept.
    EXPECT_GT(after[0].integer(QStringLiteral("id")), before[1].integer(QStringLiteral("id")));
    // The built-in version has another source and must come through the re-import untouched.
    EXPECT_EQ(versionCount("bundled"), 1);
}

// The long press re-imports every Bible found, but deletes nothing ahead of
// the imports: a version whose file fails keeps its earlier import, and one
// whose file is not found any more stays.
TEST_F(EwbImportNotifierTest, OverrideLeavesEveryVersionItCannotReplace) {
    const QString folder = QDir(env->roots[0]).filePath(QStringLiteral("Church/Bibles"));
    writeBible(folder, QStringLiteral("NIV.ewb"), bible(QStringLiteral("NIV")));
    writeBible(folder, QStringLiteral("NLT.ewb"), bible(QStringLiteral("NLT")));
    writeBible(folder, QStringLiteral("ASV.ewb"), bible(QStringLiteral("ASV")));
    setCloud({});
    auto& n = notifier();
    qv::test::run(n.runSync());
    ASSERT_EQ(status().message, "3 imported · 18 verses");

    // Sets up three cases for the second run: the NIV file is still good, the NLT file has no
    // readable book, and the ASV file is deleted.
    EwbFixture damaged = bible(QStringLiteral("NLT"));
    for (EwbFixtureBook& book : damaged.books)
        book.rawStream = QByteArray("does not inflate");
    writeBible(folder, QStringLiteral("NLT.ewb"), damaged);
    QFile::remove(QDir(folder).filePath(QStringLiteral("ASV.ewb")));
    qv::test::run(n.runOverride());
    EXPECT_EQ(status().phase, EwbImportPhase::fail);
    EXPECT_EQ(status().message,
              "1 imported · 6 verses · NLT.ewb failed: .ewb yielded no verse (2 of 2 books "
              "unreadable)");
    // Grouping by version id, not by abbreviation, makes a leftover second copy of a version
    // appear as an entry of its own, for example a second NIV in the list.
    const auto rows = qv::test::run(database->rawQuery(
        QStringLiteral("SELECT v.abbreviation, COUNT(*) AS n FROM bible_versions v JOIN "
                       "bible_verses b ON b.version_id = v.id WHERE v.source = 'easyworship' "
                       "GROUP BY v.id ORDER BY v.abbreviation")));
    QStringList kept;
    for (const auto& row : rows)
        kept << QStringLiteral("%1:%2")
                    .arg(row.text(QStringLiteral("abbreviation")))
                    .arg(row.integer(QStringLiteral("n")));
    // The NIV has its 6 verses from the new import; the ASV and the NLT still have theirs from the
    // first run.
    EXPECT_EQ(kept, (QStringList{"ASV:6", "NIV:6", "NLT:6"}));
}

// A file that would replace a version with fewer books keeps the earlier
// version, and the status line says which books could not be read.
TEST_F(EwbImportNotifierTest, AFragmentNeverReplacesAWholeVersionAndTheStatusNamesTheBooks) {
    const QString folder = QDir(env->roots[0]).filePath(QStringLiteral("Church/Bibles"));
    writeBible(folder, QStringLiteral("NLT.ewb"), bible(QStringLiteral("NLT"), 3));
    auto& n = notifier();
    qv::test::run(n.runSync());
    ASSERT_EQ(status().message, "1 imported · 9 verses");

    // Two kinds of damage in one file: Exodus has unusable text and Leviticus unusable verse
    // information. Both must count as unreadable books, which leaves one good book of three.
    EwbFixture fragment = bible(QStringLiteral("NLT"), 3);
    fragment.books[1].rawStream = QByteArray("does not inflate");
    fragment.books[2].rawVerseInfo = QByteArray("1234567");
    writeBible(folder, QStringLiteral("NLT.ewb"), fragment);
    qv::test::run(n.runOverride());
    EXPECT_EQ(status().phase, EwbImportPhase::fail);
    EXPECT_EQ(status().message, "NLT kept: 2 of 3 books unreadable (Exodus, Leviticus)");
    ASSERT_EQ(status().failures.size(), 1u);
    EXPECT_EQ(status().failures[0].file, "NLT.ewb");
    EXPECT_EQ(status().importedCount, 0);
    // All 9 verses of the first import are still there. The join counts every version of that
    // abbreviation, so a fragment stored beside the old one would raise the number.
    EXPECT_EQ(qv::test::run(
                  database->rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM bible_verses v JOIN "
                                                    "bible_versions b ON b.id = v.version_id "
                                                    "WHERE b.abbreviation = 'NLT'")))[0]
                  .integer(QStringLiteral("n")),
              9);
    // Waits for the report of the second run, as the one from the first is already there.
    ASSERT_TRUE(qv::test::waitUntil(
        [&] { return service.requests("POST", "/api/v1/client-errors").size() >= 2; }));
    const QString diag = diagnostics().join(u'\n');
    EXPECT_TRUE(diag.contains("kept NLT: missing Exodus,Leviticus")) << diag.toStdString();
}

// An import cut short (the program killed while it wrote) is announced by the
// quiet look and run again by the next tap, which then reports it imported.
TEST_F(EwbImportNotifierTest, AnImportCutShortIsAnnouncedAndFinishedByTheNextSync) {
    writeBible(publicFolder, QStringLiteral("NIV.ewb"), bible(QStringLiteral("NIV")));
    {
        // The braces end the life of the reference n before the container it belongs to is reset
        // below.
        auto& n = notifier();
        qv::test::run(n.runSync());
        ASSERT_EQ(status().message, "1 imported · 6 verses");
    }
    // What a killed re-import leaves: the earlier version and, unlisted, the
    // first book of the new one.
    qv::test::run(database->execute(
        QStringLiteral("INSERT INTO bible_versions (name, abbreviation, year, source, imported_at) "
                       "VALUES ('NIV Bible', 'NIV', 1978, 'importing:easyworship', 2)")));
    // MAX(id) picks the version row inserted just before, because the ids grow with each insert.
    qv::test::run(database->execute(
        QStringLiteral("INSERT INTO bible_verses (version_id, book, chapter, verse, content) "
                       "SELECT MAX(id), 'Genesis', 1, 1, 'First verse' FROM bible_versions")));
    // Acts as a restart of the program: the notifier and its status are gone, while the database
    // keeps its rows.
    container.reset();

    notifier(/*peek=*/true);
    // The look starts by itself once the notifier is created, so the test can only wait for its
    // outcome.
    ASSERT_TRUE(qv::test::waitUntil([&] { return status().phase == EwbImportPhase::diff; }));
    EXPECT_EQ(status().message, "1 new bible to sync (NIV)");
    qv::test::run(container->notifier(ewbImportProvider).runSync());
    EXPECT_EQ(status().message, "1 imported · 6 verses");
    // The finished version replaced the earlier one instead of joining it, and the row with the
    // importing mark is gone as well.
    EXPECT_EQ(versionCount("easyworship"), 1);
    EXPECT_EQ(versionCount("importing:easyworship"), 0);
    qv::test::run(container->notifier(ewbImportProvider).runSync());
    EXPECT_EQ(status().message, "Already synced");
}

// A version holding fewer books than its file (what an older release left
// when it was killed half-way) is not "already synced": the quiet look
// announces it and the next tap imports it whole.
TEST_F(EwbImportNotifierTest, AVersionMissingBooksOfItsFileIsSyncedAgain) {
    writeBible(publicFolder, QStringLiteral("NIV.ewb"), bible(QStringLiteral("NIV"), 3));
    {
        auto& n = notifier();
        qv::test::run(n.runSync());
        ASSERT_EQ(status().message, "1 imported · 9 verses");
    }
    // No version is named, yet only the NIV is hit: the built-in row was inserted without verses.
    // Genesis remains, one book of three.
    qv::test::run(database->execute(
        QStringLiteral("DELETE FROM bible_verses WHERE book IN ('Exodus', 'Leviticus')")));
    container.reset();

    // The version row itself is intact, so the look has to compare the books stored with those of
    // the file to see that something is missing.
    notifier(/*peek=*/true);
    ASSERT_TRUE(qv::test::waitUntil([&] { return status().phase == EwbImportPhase::diff; }));
    EXPECT_EQ(status().message, "1 new bible to sync (NIV)");
    qv::test::run(container->notifier(ewbImportProvider).runSync());
    EXPECT_EQ(status().message, "1 imported · 9 verses");
    // The first sync sent one report already; the line about the incomplete version comes with the
    // second.
    ASSERT_TRUE(qv::test::waitUntil(
        [&] { return service.requests("POST", "/api/v1/client-errors").size() >= 2; }));
    const QString diag = diagnostics().join(u'\n');
    EXPECT_TRUE(diag.contains("incomplete NIV: 1 of 3 books")) << diag.toStdString();
    qv::test::run(container->notifier(ewbImportProvider).runSync());
    EXPECT_EQ(status().message, "Already synced");
}

// A copy of a whole Bible whose text is cut short (books 1 to 60 point past
// the end of it, the text still inflates), synced again over the whole
// version: the whole version stays, and the notice names all 60 books, in
// the failure style, with every book in the details.
TEST_F(EwbImportNotifierTest, ABibleCutShortKeepsTheWholeVersionAndNamesEveryBook) {
    const EwbFixture whole =
        qv::test::generatedFullBible(QStringLiteral("TSB"), QStringLiteral("Test Study Bible"));
    const QString folder = QDir(env->roots[0]).filePath(QStringLiteral("Church/Bibles"));
    writeBible(folder, QStringLiteral("TSB.ewb"), whole);
    auto& n = notifier();
    qv::test::run(n.runSync(), 60'000);
    // A full Bible takes much longer than the small fixtures, hence the longer time limit here and
    // for the override below.
    ASSERT_EQ(status().message, "1 imported · 31,102 verses");
    ASSERT_EQ(status().phase, EwbImportPhase::success);

    EwbFixture cut = whole;
    QStringList cutBooks;
    // Damages indices 0 to 59 of 66 and collects their names in the same order, so the expected
    // message can be built from the list instead of being written out.
    for (size_t b = 0; b < 60; ++b) {
        cut.books[b].textKept = 1000;
        cutBooks << qv::test::canonicalBookOrder().at(b);
    }
    writeBible(folder, QStringLiteral("TSB.ewb"), cut);
    qv::test::run(n.runOverride(), 60'000);
    EXPECT_EQ(status().phase, EwbImportPhase::fail);
    const QString expected = QStringLiteral("TSB kept: 60 of 66 books unreadable (%1)")
                                 .arg(cutBooks.join(QStringLiteral(", ")));
    // Compared as standard strings so that a mismatch in this very long line is printed readably.
    EXPECT_EQ(status().message.value_or(QString()).toStdString(), expected.toStdString());
    EXPECT_EQ(status().details, QStringList{expected});
    EXPECT_EQ(status().importedCount, 0);
    // The count equals that of the first import, so not one verse was lost or doubled by the
    // refused copy.
    EXPECT_EQ(qv::test::run(database->rawQuery(QStringLiteral(
                  "SELECT COUNT(*) AS n FROM bible_verses v JOIN bible_versions b ON b.id = "
                  "v.version_id WHERE b.abbreviation = 'TSB' AND b.source = 'easyworship'")))[0]
                  .integer(QStringLiteral("n")),
              31'102);
    // The copy that was refused leaves no half-written version behind.
    EXPECT_EQ(versionCount("importing:easyworship"), 0);
}

// The same file as a first import: what can be read is imported, but the
// sync is not shown as a whole import, and it names the books it could not
// read whole.
TEST_F(EwbImportNotifierTest, AFirstImportOfADamagedBibleIsAFailureNamingTheBooks) {
    EwbFixture cut =
        qv::test::generatedFullBible(QStringLiteral("TSB"), QStringLiteral("Test Study Bible"));
    QStringList cutBooks;
    for (size_t b = 0; b < 60; ++b) {
        cut.books[b].textKept = 1000;
        cutBooks << qv::test::canonicalBookOrder().at(b);
    }
    writeBible(publicFolder, QStringLiteral("TSB.ewb"), cut);
    auto& n = notifier();
    qv::test::run(n.runSync(), 60'000);
    // Nothing was there to keep, so the readable part is imported, and importedCount is 1 although
    // the phase is fail. Phase and count have to be read together.
    EXPECT_EQ(status().phase, EwbImportPhase::fail);
    ASSERT_EQ(status().details.size(), 2);
    // The exact number of verses that survive the cut is left open, so only the end of the text is
    // checked.
    EXPECT_TRUE(status().details[0].endsWith(" verses")) << status().details[0].toStdString();
    EXPECT_EQ(status().details[1].toStdString(),
              QStringLiteral("TSB: 60 of 66 books unreadable (%1)")
                  .arg(cutBooks.join(QStringLiteral(", ")))
                  .toStdString());
    // The status line is nothing but the details joined by a separator; the two cannot tell
    // different stories.
    EXPECT_EQ(status().message, status().details.join(QStringLiteral(" · ")));
    EXPECT_EQ(status().importedCount, 1);
}

// A sync that cannot write says why, in words: the disk is full, or another
// program holds the Bible database. The earlier versions stay as they were.
TEST_F(EwbImportNotifierTest, AFailedImportSaysWhyTheDatabaseRefusedIt) {
    writeBible(publicFolder, QStringLiteral("TSB.ewb"), longBible(QStringLiteral("TSB")));
    // Taken after the built-in version was inserted, so the cap set next is the size the file has
    // now. Only free room inside its pages is left, and the long Bible needs more than that.
    const qint64 pages =
        qv::test::run(database->rawQuery(QStringLiteral("PRAGMA page_count")))[0].integer(
            QStringLiteral("page_count"));
    // The database may grow by no page: SQLite's own "database or disk is full".
    qv::test::run(database->execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
    auto& n = notifier();
    qv::test::run(n.runSync());
    EXPECT_EQ(status().phase, EwbImportPhase::fail);
    EXPECT_EQ(status().message, "TSB.ewb failed: the disk is full");
    ASSERT_EQ(status().failures.size(), 1u);
    EXPECT_TRUE(status().failures[0].error.contains("database or disk is full"))
        << status().failures[0].error.toStdString();
    // Lifts the cap again, so that the next failure can come only from the lock.
    qv::test::run(database->execute(QStringLiteral("PRAGMA max_page_count = 1073741823")));

    // Another program holding a write lock on the file.
    RawConnection other(dir.filePath(QStringLiteral("bibles.db")));
    // BEGIN IMMEDIATE takes the write lock at once, without changing anything, and holds it until
    // the ROLLBACK.
    ASSERT_TRUE(other.exec("BEGIN IMMEDIATE"));
    // The limit leaves room for a run that waits some time for the lock before it gives up.
    qv::test::run(n.runSync(), 30'000);
    EXPECT_EQ(status().phase, EwbImportPhase::fail);
    EXPECT_EQ(status().message,
              "TSB.ewb failed: the Bible database is in use by another program (locked)");
    EXPECT_EQ(versionCount("easyworship"), 0);
    ASSERT_TRUE(other.exec("ROLLBACK"));

    // With cap and lock gone the same file goes in over the same connection, all 3 × 150 verses of
    // it. The earlier failures must therefore not have left a transaction open.
    qv::test::run(n.runSync());
    EXPECT_EQ(status().phase, EwbImportPhase::success);
    EXPECT_EQ(status().message, "1 imported · 450 verses");
}

// The same on a disk that is really full (a small file system of its own).
TEST_F(EwbImportNotifierTest, AFullDiskFailsTheImportWithItsReason) {
    qv::test::SmallDisk disk(2048);
    // A machine where the small file system cannot be mounted skips the test instead of failing
    // it.
    if (!disk.mounted())
        GTEST_SKIP() << disk.error().toStdString();
    auto onDisk = qv::test::run(BiblesDb::openAt(disk.filePath(QStringLiteral("bibles.db"))));
    qv::test::run(onDisk->execute(
        QStringLiteral("INSERT INTO bible_versions (name, abbreviation, year, source, imported_at) "
                       "VALUES ('King James Version', 'KJV', 1611, 'bundled', 1)")));
    // Swaps the fixture's database for the one on the small disk. This must happen before
    // notifier(), which captures the pointer when it builds; TearDown then closes the new
    // connection, so the old one is closed here.
    qv::test::run(database->close());
    database = onDisk;
    writeBible(publicFolder, QStringLiteral("TSB.ewb"), longBible(QStringLiteral("TSB")));
    // Filled only after the schema and the built-in version are written, so that the import is the
    // first to run out of room. The Bible file lies in the scratch folder, not on this disk.
    ASSERT_TRUE(disk.fill());
    auto& n = notifier();
    qv::test::run(n.runSync());
    EXPECT_EQ(status().phase, EwbImportPhase::fail);
    EXPECT_EQ(status().message, "TSB.ewb failed: the disk is full");
    EXPECT_EQ(versionCount("easyworship"), 0);
    EXPECT_EQ(versionCount("bundled"), 1);
}

TEST_F(EwbImportNotifierTest, QuietLookAfterCreationAnnouncesNewBibles) {
    writeBible(publicFolder, QStringLiteral("NIV.ewb"), bible(QStringLiteral("NIV")));
    writeBible(publicFolder, QStringLiteral("ESV.ewb"), bible(QStringLiteral("ESV")));
    writeBible(publicFolder, QStringLiteral("NLT.ewb"), bible(QStringLiteral("NLT")));
    notifier(/*peek=*/true);
    ASSERT_TRUE(qv::test::waitUntil([&] { return status().phase == EwbImportPhase::diff; }));
    // Three files are there, but the ESV is in the cloud list and does not count as new.
    EXPECT_EQ(status().message, "2 new bibles to sync");
    EXPECT_EQ(versionCount("easyworship"), 0); // a look never imports
}

TEST_F(EwbImportNotifierTest, QuietLookNamesASingleNewBible) {
    writeBible(publicFolder, QStringLiteral("NIV.ewb"), bible(QStringLiteral("NIV")));
    notifier(/*peek=*/true);
    ASSERT_TRUE(qv::test::waitUntil([&] { return status().phase == EwbImportPhase::diff; }));
    // With a single new Bible the message uses the singular and adds the abbreviation, while
    // several are only counted.
    EXPECT_EQ(status().message, "1 new bible to sync (NIV)");
}

TEST(EwbImportTextsTest, ThousandsAndClippedDiagnostics) {
    EXPECT_EQ(qv::formatThousands(0), "0");
    EXPECT_EQ(qv::formatThousands(999), "999");
    EXPECT_EQ(qv::formatThousands(1000), "1,000");
    EXPECT_EQ(qv::formatThousands(31102), "31,102");
    EXPECT_EQ(qv::formatThousands(1234567), "1,234,567");
    // The text is 4500 characters long and the last 3500 are kept, so exactly the run of a's is
    // cut off and replaced by the mark in front.
    const QString long_ = QString(1000, u'a') + QString(3500, u'b');
    EXPECT_EQ(clipEwbDiagnostics(long_), QStringLiteral("[clipped]…") + QString(3500, u'b'));
    EXPECT_EQ(clipEwbDiagnostics(QStringLiteral("short")), "short");
}

TEST(EwbImportTextsTest, StatusLineAndBusyPhases) {
    EwbImportStatus s;
    // Without a message the status falls back to the invitation to tap; once one is set, it is
    // shown unchanged.
    EXPECT_EQ(s.displayText(), "Tap to sync");
    EXPECT_FALSE(s.isBusy());
    s.phase = EwbImportPhase::importing;
    s.message = QStringLiteral("Importing NIV (3/66 · 1,234)  bible 1/2");
    EXPECT_TRUE(s.isBusy());
    EXPECT_EQ(s.displayText(), "Importing NIV (3/66 · 1,234)  bible 1/2");
    // The folder name is given in capitals and with backslashes, and the path must still be taken
    // for part of the EasyWorship tree.
    EXPECT_TRUE(isEwTreePath(QStringLiteral("C:\\ProgramData\\SOFTOUCH\\x")));
    EXPECT_FALSE(isEwTreePath(QStringLiteral("C:\\Users\\a\\Downloads")));
}

} // namespace
