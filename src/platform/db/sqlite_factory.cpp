/*
 * Opens databases by path and lets callers of the same path share one database while it is opening
 * or open. open() registers an entry before it first waits, openNew() connects on the worker
 * thread, and migrate() brings the schema to the requested version before a caller gets the
 * database. The entry's deferred then passes the result or the error to callers who came in
 * meanwhile. A failed open or a close removes the entry, so a later open starts afresh.
 */
#include "platform/db/sqlite_factory.h"

#include "base/async/deferred.h"
#include "base/errors.h"
#include "base/log/startup_trace.h"
#include "platform/db/database_factory.h"
#include "platform/db/sqlite_connection.h"
#include "platform/db/sqlite_database.h"
#include "platform/db/sqlite_worker.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace qv::db {

namespace {

QString keyFor(const QString& path) {
    if (path == QLatin1String(":memory:"))
        return path;
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

class SqliteFactory final : public DatabaseFactory {
public:
    QCoro::Task<std::shared_ptr<Database>> open(QString path, OpenOptions options) override;

private:
    // The opening (or opened) database of each path. An entry goes when its
    // open fails or its database is closed.
    struct Entry {
        Deferred<std::shared_ptr<Database>> opened;
    };
    using Registry = QHash<QString, std::shared_ptr<Entry>>;

    static QCoro::Task<std::shared_ptr<SqliteDatabase>>
    openNew(std::shared_ptr<SqliteWorker> worker, QString path, OpenOptions options);
    static QCoro::Task<> migrate(SqliteDatabase& db, const OpenOptions& options);

    // The worker goes last: closing the databases still needs it.
    std::shared_ptr<SqliteWorker> worker_ = std::make_shared<SqliteWorker>();
    std::shared_ptr<Registry> registry_ = std::make_shared<Registry>();
};

QCoro::Task<std::shared_ptr<Database>> SqliteFactory::open(QString path, OpenOptions options) {
    if (path.isEmpty())
        throw ArgumentError(QStringLiteral("empty database path"));
    if (options.version < 0)
        throw ArgumentError(QStringLiteral("negative database version"));
    const QString key = keyFor(path);
    auto registry = registry_;
    // Past the checks above, a later caller's options are ignored: it gets the first caller's
    // database or error.
    if (auto it = registry->constFind(key); it != registry->constEnd()) {
        auto entry = *it;
        co_return co_await entry->opened;
    }

    auto entry = std::make_shared<Entry>();
    registry->insert(key, entry);
    std::shared_ptr<SqliteDatabase> db;
    std::exception_ptr error;
    try {
        db = co_await openNew(worker_, key, std::move(options));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // Removed before the reject, so a waiter that tries again starts a new open instead of
        // finding the failed entry.
        if (registry->value(key) == entry)
            registry->remove(key);
        entry->opened.reject(error);
        std::rethrow_exception(error);
    }
    // Weakly: the entry holds the database, which would otherwise hold its
    // entry back and neither would ever go unless the database was closed.
    db->setOnClosed(
        [weak = std::weak_ptr<Registry>(registry), key, weakEntry = std::weak_ptr<Entry>(entry)] {
            // A lock fails once the registry or the entry is gone, and then there is nothing to
            // forget. The comparison spares an entry made since for the same path.
            auto registry = weak.lock();
            auto entry = weakEntry.lock();
            if (registry && entry && registry->value(key) == entry)
                registry->remove(key);
        });
    startupTrace(QStringLiteral("database opened: ") + QFileInfo(key).fileName());
    // Resolved after the callback is set, so that a waiter which closes at once still clears the
    // entry.
    entry->opened.resolve(db);
    co_return db;
}

QCoro::Task<std::shared_ptr<SqliteDatabase>>
SqliteFactory::openNew(std::shared_ptr<SqliteWorker> worker, QString path, OpenOptions options) {
    // Not inside the co_await: GCC 12 destroys such a lambda temporary twice.
    auto opening = worker->call<std::shared_ptr<SqliteConnection>>(
        [path] { return std::make_shared<SqliteConnection>(path); });
    auto connection = co_await std::move(opening);
    auto db = std::make_shared<SqliteDatabase>(path, worker, std::move(connection));
    std::exception_ptr error;
    try {
        co_await migrate(*db, options);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // Closes the connection before the error goes on, so a retry does not meet one still
        // holding the file.
        co_await db->close();
        std::rethrow_exception(error);
    }
    co_return db;
}

QCoro::Task<> SqliteFactory::migrate(SqliteDatabase& db, const OpenOptions& options) {
    if (options.onConfigure)
        co_await options.onConfigure(db);
    if (options.version == 0)
        co_return;
    const Rows rows = co_await db.rawQuery(QStringLiteral("PRAGMA user_version"));
    const int oldVersion = static_cast<int>(rows.at(0).integer(QStringLiteral("user_version")));
    if (oldVersion == options.version)
        co_return;
    if (oldVersion > options.version)
        throw StateError(QStringLiteral("the database %1 has version %2, newer than %3")
                             .arg(db.path())
                             .arg(oldVersion)
                             .arg(options.version));
    const int version = options.version;
    std::function<QCoro::Task<>(Transaction&)> body = [&options, oldVersion,
                                                       version](Transaction& txn) -> QCoro::Task<> {
        // SQLite reports 0 for a new file. With version 3 asked for, a file at 0 gets
        // onCreate(txn, 3) and one at 2 gets onUpgrade(txn, 2, 3). The new number is written in
        // the same transaction, so a failure leaves schema and number as they were.
        if (oldVersion == 0 && options.onCreate)
            co_await options.onCreate(txn, version);
        else if (oldVersion > 0 && options.onUpgrade)
            co_await options.onUpgrade(txn, oldVersion, version);
        // PRAGMA takes no bound parameters; the version is an int of ours.
        co_await txn.execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
    };
    co_await db.runTransactionWith("BEGIN EXCLUSIVE", std::move(body));
}

} // namespace

std::shared_ptr<DatabaseFactory> createSqliteFactory() {
    return std::make_shared<SqliteFactory>();
}

} // namespace qv::db
