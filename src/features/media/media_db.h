#pragma once

#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

namespace qv::db {
class Database;
class DatabaseExecutor;
} // namespace qv::db

namespace qv::media {

// The one connection to "media.db", opened on first use and kept for the run.
class MediaDb {
public:
    static constexpr int kVersion = 2;

    // Every caller shares the first opening, and its failure for the rest of the run.
    static QCoro::Task<std::shared_ptr<db::Database>> open();
    // "media.db" in the folder "quorvantis" under the application-support directory.
    static QString defaultPath();
    // Opens the file at path with the schema hooks (not remembered).
    static QCoro::Task<std::shared_ptr<db::Database>> openAt(QString path);
    static void resetForTests();

private:
    static QCoro::Task<> onConfigure(db::DatabaseExecutor& db);
    static QCoro::Task<> onCreate(db::DatabaseExecutor& db, int version);
    static QCoro::Task<> onUpgrade(db::DatabaseExecutor& db, int oldVersion, int newVersion);
};

} // namespace qv::media
