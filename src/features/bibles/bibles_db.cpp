#include "features/bibles/bibles_db.h"

#include "base/errors.h"
#include "features/bibles/bibles_db_repairs.h"
#include "platform/db/database_factory.h"
#include "platform/db/run_wide_open.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qv::bibles {

namespace {

// The pending (or finished) open, shared by every caller of the run.
db::RunWideOpen& runWideOpen() {
    static db::RunWideOpen open;
    return open;
}

const char* const kSchema[] = {
    "CREATE TABLE bible_versions ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " name TEXT NOT NULL,"
    " abbreviation TEXT NOT NULL,"
    " year INTEGER NOT NULL,"
    " source TEXT NOT NULL,"
    " imported_at INTEGER NOT NULL)",
    "CREATE UNIQUE INDEX idx_bible_versions_abbrev_source"
    " ON bible_versions(abbreviation, source)",
    "CREATE TABLE bible_verses ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " version_id INTEGER NOT NULL REFERENCES bible_versions(id) ON DELETE CASCADE,"
    " book TEXT NOT NULL,"
    " chapter INTEGER NOT NULL,"
    " verse INTEGER NOT NULL,"
    " content TEXT NOT NULL)",
    "CREATE UNIQUE INDEX idx_bible_verses_lookup"
    " ON bible_verses(version_id, book, chapter, verse)",
    "CREATE INDEX idx_bible_verses_book_chapter"
    " ON bible_verses(book, chapter, verse, version_id)",
};

} // namespace

QString BiblesDb::defaultPath() {
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(support).filePath(QStringLiteral("quorvantis/bibles.db"));
}

QCoro::Task<std::shared_ptr<db::Database>> BiblesDb::open() {
    // The path follows the profile the process runs in now.
    const QString path = defaultPath();
    const db::RunWideOpen::Opener opener = [path] { return openAt(path); };
    co_return co_await runWideOpen().get(path, opener);
}

void BiblesDb::resetForTests() {
    runWideOpen().reset();
}

QCoro::Task<std::shared_ptr<db::Database>> BiblesDb::openAt(QString path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Unable to create the folder %1").arg(folder));
    db::OpenOptions options;
    options.version = kVersion;
    options.onConfigure = &BiblesDb::onConfigure;
    options.onCreate = &BiblesDb::onCreate;
    options.onUpgrade = &BiblesDb::onUpgrade;
    co_return co_await db::databaseFactory().open(path, std::move(options));
}

QCoro::Task<> BiblesDb::onConfigure(db::DatabaseExecutor& db) {
    co_await db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    // With write-ahead logging a reader in another program never holds up an
    // import's commits. Where the file system cannot share the log's index the
    // file keeps its rollback journal, and writes wait out readers instead.
    try {
        co_await db.execute(QStringLiteral("PRAGMA journal_mode = WAL"));
    } catch (...) {
    }
}

QCoro::Task<> BiblesDb::onCreate(db::DatabaseExecutor& db, int) {
    for (const char* statement : kSchema)
        co_await db.execute(QString::fromLatin1(statement));
}

QCoro::Task<> BiblesDb::onUpgrade(db::DatabaseExecutor& db, int oldVersion, int newVersion) {
    co_await BiblesDbRepairs::upgrade(db, oldVersion, newVersion);
}

} // namespace qv::bibles
