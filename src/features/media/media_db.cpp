/*
 * Opens the media library's database and brings its tables to the current version. open works out
 * the path and goes through one process-wide opener, which is given openAt to do the actual work;
 * openAt makes the folder and passes the three callbacks to the database factory. onConfigure sets
 * up the connection and refuses files from a newer version, onCreate builds a new file from the
 * full schema, and onUpgrade alters an older one.
 */
#include "features/media/media_db.h"

#include "base/errors.h"
#include "base/log/debug_print.h"
#include "platform/db/database_factory.h"
#include "platform/db/run_wide_open.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qv::media {

namespace {

// Built at first use and shared by open and resetForTests, so a reset acts on the same object that
// open uses.
db::RunWideOpen& runWideOpen() {
    static db::RunWideOpen open;
    return open;
}

// The table as a new file gets it. A column added later belongs both here and in onUpgrade, as
// collection_id does, or new and upgraded files would differ. The table comes first because the
// indexes need it.
const char* const kSchema[] = {
    "CREATE TABLE media_items ("
    " id TEXT PRIMARY KEY,"
    " display_name TEXT NOT NULL,"
    " file_name TEXT NOT NULL,"
    " rel_path TEXT NOT NULL,"
    " type TEXT NOT NULL,"
    " usage TEXT NOT NULL,"
    " size_bytes INTEGER NOT NULL,"
    " content_hash TEXT NOT NULL,"
    " duration_ms INTEGER,"
    " codec TEXT,"
    " width INTEGER,"
    " height INTEGER,"
    " hwdec_ok INTEGER,"
    " poster_path TEXT,"
    " dim_pct INTEGER NOT NULL DEFAULT 35,"
    " loop_on INTEGER NOT NULL DEFAULT 1,"
    " pending_file_rename TEXT,"
    " collection_id TEXT,"
    " created_at INTEGER NOT NULL)",
    "CREATE INDEX idx_media_type ON media_items(type)",
    "CREATE INDEX idx_media_hash ON media_items(content_hash)",
    "CREATE INDEX idx_media_name ON media_items(display_name)",
};

} // namespace

QString MediaDb::defaultPath() {
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(support).filePath(QStringLiteral("quorvantis/media.db"));
}

QCoro::Task<std::shared_ptr<db::Database>> MediaDb::open() {
    // The path follows the profile the process runs in now.
    const QString path = defaultPath();
    // openAt takes the path by value, so its coroutine keeps a copy of its own even after this
    // lambda is gone.
    const db::RunWideOpen::Opener opener = [path] { return openAt(path); };
    co_return co_await runWideOpen().get(path, opener);
}

void MediaDb::resetForTests() {
    runWideOpen().reset();
}

QCoro::Task<std::shared_ptr<db::Database>> MediaDb::openAt(QString path) {
    const QString folder = QFileInfo(path).absolutePath();
    // SQLite creates a missing file but not a missing folder. mkpath also succeeds when the folder
    // already exists.
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Unable to create the folder %1").arg(folder));
    db::OpenOptions options;
    options.version = kVersion;
    options.onConfigure = &MediaDb::onConfigure;
    options.onCreate = &MediaDb::onCreate;
    options.onUpgrade = &MediaDb::onUpgrade;
    auto database = co_await db::databaseFactory().open(path, std::move(options));
    debugPrint(QStringLiteral("MediaDb opened at: ") + path);
    co_return database;
}

QCoro::Task<> MediaDb::onConfigure(db::DatabaseExecutor& db) {
    // SQLite keeps this setting per connection and ignores it inside a transaction, so it is set
    // at each open and before any other step.
    co_await db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    // Refused here, before any transaction, so a newer file keeps its version.
    const db::Rows rows = co_await db.rawQuery(QStringLiteral("PRAGMA user_version"));
    const qint64 stored = rows.at(0).integer(QStringLiteral("user_version"));
    if (stored > kVersion)
        throw StateError(QStringLiteral("Media DB schema downgrade detected (%1 -> %2). Not "
                                        "supported — back up media.db and reinstall to recover.")
                             .arg(stored)
                             .arg(kVersion));
}

QCoro::Task<> MediaDb::onCreate(db::DatabaseExecutor& db, int) {
    auto batch = db.batch();
    for (const char* statement : kSchema)
        batch.execute(QString::fromLatin1(statement));
    co_await batch.commit();
}

QCoro::Task<> MediaDb::onUpgrade(db::DatabaseExecutor& db, int oldVersion, int) {
    // A version 1 file gains the column, with null in its existing rows; from version 2 on it is
    // already there, and adding it twice would fail.
    if (oldVersion < 2)
        co_await db.execute(
            QStringLiteral("ALTER TABLE media_items ADD COLUMN collection_id TEXT"));
}

} // namespace qv::media
