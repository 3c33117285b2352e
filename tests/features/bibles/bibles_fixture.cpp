/*
 * Gives the Bible database tests a thin SQLite connection, helpers that build and query the two
 * Bible tables, a recorder of log lines and the setup of a test case. Statements of RawDb all end
 * up in rows, which prepares, binds, steps and collects, while check turns an SQLite error into an
 * exception. The log recorder keeps its lines and the earlier handler in file-level variables, so
 * it is made for one live recorder at a time.
 */
#include "bibles_fixture.h"

#include "platform/db/sqlite_factory.h"

#include <QMutex>
#include <sqlite3.h>
#include <stdexcept>

namespace qv::bibles::test {

namespace {

// SQLITE_ROW and SQLITE_DONE are normal answers of a step, so they pass like SQLITE_OK. For
// anything else the exception text is the statement, or the path when opening, then SQLite's
// message.
void check(int rc, sqlite3* db, const QString& sql) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw std::runtime_error(
            (sql + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db))).toStdString());
}

QMutex logMutex;
QStringList logLines;
QtMessageHandler previousHandler = nullptr;

void captureHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("[bibles]"))) {
        QMutexLocker lock(&logMutex);
        logLines << message;
    }
    // The lock ended with the block above, so the earlier handler runs without holding logMutex.
    // Matching lines are passed on too.
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

RawDb::RawDb(const QString& path) {
    const int rc = sqlite3_open(path.toUtf8().constData(), &db_);
    check(rc, db_, path);
    // As the application's connection does, so deleting a version takes its verses.
    exec("PRAGMA foreign_keys = ON");
}

RawDb::~RawDb() {
    sqlite3_close(db_);
}

QList<QVariantList> RawDb::rows(const QString& sql, const QVariantList& args) {
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    check(sqlite3_prepare_v2(db_, text.constData(), -1, &stmt, nullptr), db_, sql);
    // SQLite numbers parameters from 1, whereas the columns read below start at 0.
    int i = 1;
    for (const QVariant& arg : args) {
        if (arg.isNull())
            sqlite3_bind_null(stmt, i);
        else if (arg.typeId() == QMetaType::QByteArray) {
            const QByteArray b = arg.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once; b is gone before the statement
            // is stepped.
            sqlite3_bind_blob(stmt, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else if (arg.typeId() == QMetaType::QString) {
            const QByteArray s = arg.toString().toUtf8();
            sqlite3_bind_text(stmt, i, s.constData(), int(s.size()), SQLITE_TRANSIENT);
        } else
            sqlite3_bind_int64(stmt, i, arg.toLongLong());
        ++i;
    }
    QList<QVariantList> result;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_NULL:
                row << QVariant();
                break;
            case SQLITE_INTEGER:
                row << QVariant(qint64(sqlite3_column_int64(stmt, c)));
                break;
            case SQLITE_BLOB:
                row << QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                                  sqlite3_column_bytes(stmt, c));
                break;
            // REAL values land here together with text, so a stored 1.5 comes back as the string
            // "1.5".
            default:
                row << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
            }
        }
        result << row;
    }
    // Released before the check, so a failed step does not leave the statement open when check
    // throws. rc still holds the last step's result, SQLITE_DONE after a full read.
    sqlite3_finalize(stmt);
    check(rc, db_, sql);
    return result;
}

void RawDb::exec(const QString& sql, const QVariantList& args) {
    rows(sql, args);
}

QVariant RawDb::scalar(const QString& sql, const QVariantList& args) {
    const auto r = rows(sql, args);
    return r.isEmpty() || r.front().isEmpty() ? QVariant() : r.front().front();
}

void createBibleSchema(RawDb& db) {
    db.exec("CREATE TABLE bible_versions (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT "
            "NULL, abbreviation TEXT NOT NULL, year INTEGER NOT NULL, source TEXT NOT NULL, "
            "imported_at INTEGER NOT NULL)");
    // A second version with the same abbreviation and source makes addVersion throw; the same
    // abbreviation under another source is accepted.
    db.exec("CREATE UNIQUE INDEX idx_bible_versions_abbrev_source ON bible_versions(abbreviation, "
            "source)");
    db.exec("CREATE TABLE bible_verses (id INTEGER PRIMARY KEY AUTOINCREMENT, version_id INTEGER "
            "NOT NULL REFERENCES bible_versions(id) ON DELETE CASCADE, book TEXT NOT NULL, chapter "
            "INTEGER NOT NULL, verse INTEGER NOT NULL, content TEXT NOT NULL)");
    db.exec("CREATE UNIQUE INDEX idx_bible_verses_lookup ON bible_verses(version_id, book, "
            "chapter, verse)");
    db.exec("CREATE INDEX idx_bible_verses_book_chapter ON bible_verses(book, chapter, verse, "
            "version_id)");
}

qint64 addVersion(RawDb& db, const QString& abbreviation, const QString& source) {
    db.exec("INSERT INTO bible_versions (name, abbreviation, year, source, imported_at) VALUES "
            "(?, ?, 2000, ?, 1)",
            {abbreviation + " Bible", abbreviation, source});
    // The last row id belongs to the connection, so it must be asked of the same db before another
    // insert.
    return db.scalar("SELECT last_insert_rowid()").toLongLong();
}

void addVerse(RawDb& db, qint64 versionId, const QString& book, int chapter, int verse,
              const QString& content) {
    db.exec("INSERT INTO bible_verses (version_id, book, chapter, verse, content) VALUES (?, ?, ?, "
            "?, ?)",
            {versionId, book, chapter, verse, content});
}

// A verse that is not there gives an empty string, because the null QVariant of scalar is turned
// into text.
QString verseText(RawDb& db, qint64 versionId, const QString& book, int chapter, int verse) {
    return db
        .scalar("SELECT content FROM bible_verses WHERE version_id = ? AND book = ? AND chapter = "
                "? AND verse = ?",
                {versionId, book, chapter, verse})
        .toString();
}

BiblesLog::BiblesLog() {
    QMutexLocker lock(&logMutex);
    logLines.clear();
    previousHandler = qInstallMessageHandler(captureHandler);
}

BiblesLog::~BiblesLog() {
    qInstallMessageHandler(previousHandler);
}

QStringList BiblesLog::lines() const {
    QMutexLocker lock(&logMutex);
    return logLines;
}

void BiblesDbTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    factory = db::createSqliteFactory();
    db::setDatabaseFactory(factory);
}

void BiblesDbTest::TearDown() {
    // Uninstalled before the fixture drops its own share, so the next test does not find this
    // factory.
    db::setDatabaseFactory(nullptr);
    factory.reset();
}

} // namespace qv::bibles::test
