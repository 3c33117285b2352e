#pragma once

#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

namespace qv::db {
class Database;
class DatabaseExecutor;
} // namespace qv::db

namespace qv::bibles {

// The one connection to "bibles.db": every Bible version kept on the device
// and all their verse texts. Opened once per run and never closed; a file of an
// older release is repaired on open (see BiblesDbRepairs).
class BiblesDb {
public:
    static constexpr int kVersion = 7;

    // The shared database. The first call starts the open; every later call
    // gets the same database, or the same failure until the application
    // restarts.
    static QCoro::Task<std::shared_ptr<db::Database>> open();

    // "bibles.db" in the folder "quorvantis" under the application-support
    // directory.
    static QString defaultPath();

    // Opens the file at path with the schema and repair hooks, creating its
    // folder. Not memoised here (the database factory shares one connection
    // per path); open() is the application's way in.
    static QCoro::Task<std::shared_ptr<db::Database>> openAt(QString path);

    // Forgets the shared open, so the next open() starts afresh (tests).
    static void resetForTests();

private:
    static QCoro::Task<> onConfigure(db::DatabaseExecutor& db);
    static QCoro::Task<> onCreate(db::DatabaseExecutor& db, int version);
    static QCoro::Task<> onUpgrade(db::DatabaseExecutor& db, int oldVersion, int newVersion);
};

} // namespace qv::bibles
