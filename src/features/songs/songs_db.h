#pragma once

#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

namespace qv::db {
class Database;
class DatabaseExecutor;
} // namespace qv::db

namespace qv::songs {

// The one connection to "songs.db", the local song library with a full-text
// index over every lyric line. Opened on first use and kept for the run.
class SongsDb {
public:
    static constexpr int kVersion = 1;

    // The shared database: concurrent first calls share one open; a failed
    // open fails every later call of the run the same way.
    static QCoro::Task<std::shared_ptr<db::Database>> open();

    // "songs.db" in the folder "quorvantis" under the application-support
    // directory.
    static QString defaultPath();

    // Opens the file at path with the schema hooks, creating its folder.
    static QCoro::Task<std::shared_ptr<db::Database>> openAt(QString path);

    // Forgets the shared open (tests).
    static void resetForTests();
};

} // namespace qv::songs
