#include "features/songs/songs_db.h"

#include "base/errors.h"
#include "base/log/debug_print.h"
#include "platform/db/database_factory.h"
#include "platform/db/run_wide_open.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qv::songs {

namespace {

db::RunWideOpen& runWideOpen() {
    static db::RunWideOpen open;
    return open;
}

const char* const kSchema[] = {
    "CREATE TABLE songs ( id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, author "
    "TEXT, copyright TEXT, ccli_number TEXT, source TEXT NOT NULL, source_path TEXT, "
    "imported_at INTEGER NOT NULL )",
    "CREATE TABLE song_sections ( id INTEGER PRIMARY KEY AUTOINCREMENT, song_id INTEGER NOT "
    "NULL REFERENCES songs(id) ON DELETE CASCADE, label TEXT, order_index INTEGER NOT NULL, "
    "text TEXT NOT NULL )",
    "CREATE VIRTUAL TABLE song_lines USING fts5( line, song_id UNINDEXED, section_id "
    "UNINDEXED, tokenize='porter unicode61' )",
    "CREATE INDEX idx_songs_title  ON songs(title)",
    "CREATE INDEX idx_songs_source ON songs(source)",
    "CREATE INDEX idx_song_sections_song_id_order ON song_sections(song_id, order_index)",
};

QCoro::Task<> configure(db::DatabaseExecutor& db) {
    co_await db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    // The files each source was last synced from: what tells "in sync" from
    // a library whose files changed since. Made here rather than by a new
    // schema version, so an older release still opens the file.
    // A disk too full to add it leaves the library readable all the same.
    try {
        co_await db.execute(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS song_source_files ( source TEXT NOT NULL, path TEXT NOT "
            "NULL, fingerprint TEXT NOT NULL, PRIMARY KEY (source, path) )"));
    } catch (const std::exception& e) {
        debugPrint(QStringLiteral("[songs] cannot record synced files: ") +
                   QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> create(db::DatabaseExecutor& db, int) {
    auto batch = db.batch();
    for (const char* statement : kSchema)
        batch.execute(QString::fromLatin1(statement));
    co_await batch.commit();
}

// Only version 1 exists; an older stored version cannot be brought forward.
QCoro::Task<> upgrade(db::DatabaseExecutor&, int oldVersion, int newVersion) {
    throw StateError(QStringLiteral("songs.db schema downgrade from version %1 to %2: back up "
                                    "\"songs.db\" and reinstall the application")
                         .arg(oldVersion)
                         .arg(newVersion));
    co_return;
}

} // namespace

QString SongsDb::defaultPath() {
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(support).filePath(QStringLiteral("quorvantis/songs.db"));
}

QCoro::Task<std::shared_ptr<db::Database>> SongsDb::open() {
    // The path follows the profile the process runs in now.
    const QString path = defaultPath();
    const db::RunWideOpen::Opener opener = [path] { return openAt(path); };
    co_return co_await runWideOpen().get(path, opener);
}

void SongsDb::resetForTests() {
    runWideOpen().reset();
}

QCoro::Task<std::shared_ptr<db::Database>> SongsDb::openAt(QString path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Unable to create the folder %1").arg(folder));
    db::OpenOptions options;
    options.version = kVersion;
    options.onConfigure = &configure;
    options.onCreate = &create;
    options.onUpgrade = &upgrade;
    auto database = co_await db::databaseFactory().open(path, std::move(options));
    debugPrint(QStringLiteral("[songs] SongsDb opened at: ") + path);
    co_return database;
}

} // namespace qv::songs
