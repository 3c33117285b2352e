/*
 * Provides the fixture of the database tests and the SQL functions with which a test can look into
 * and hold up the thread that runs its statements. Installing registers an automatic extension, so
 * connections opened later in the process get the functions. A blocked call and the test releasing
 * it meet through one mutex, condition variable and flag shared by the whole process.
 */
#include "db_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sqlite3.h>
#include <thread>

#include "platform/db/sqlite_factory.h"

namespace qv::db::test {

namespace {
std::mutex blockMutex;
std::condition_variable blockWake;
bool released = false;
std::atomic<int> blocked{0};

void currentThreadId(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_int64(ctx, threadTag());
}

// Takes the release flag back on waking, so one release frees one call even though all waiters are
// notified. A release given before any call waits is kept and lets the next one pass at once.
void blockWorker(sqlite3_context* ctx, int, sqlite3_value**) {
    std::unique_lock lock(blockMutex);
    ++blocked;
    blockWake.wait(lock, [] { return released; });
    released = false;
    --blocked;
    sqlite3_result_int(ctx, 1);
}

int registerFunctions(sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_create_function_v2(db, "current_thread_id", 0, SQLITE_UTF8, nullptr, &currentThreadId,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "block_worker", 0, SQLITE_UTF8, nullptr, &blockWorker, nullptr,
                               nullptr, nullptr);
    return SQLITE_OK;
}
} // namespace

qint64 threadTag() {
    // Dropping one bit of the 64-bit hash keeps the value in the positive range of qint64.
    return static_cast<qint64>(std::hash<std::thread::id>{}(std::this_thread::get_id()) >> 1);
}

void installTestFunctions() {
    // The static's initializer runs once per process, however many tests call this.
    static const bool once = [] {
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&registerFunctions));
        return true;
    }();
    (void)once;
}

void releaseWorker() {
    {
        std::lock_guard lock(blockMutex);
        released = true;
    }
    blockWake.notify_all();
}

int blockedWorkers() {
    return blocked.load();
}

int openHandles(const QString& path) {
    // Empty for a file that does not exist; the loop then counts nothing.
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const auto fds = QDir(QStringLiteral("/proc/self/fd"))
                         .entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden);
    for (const QFileInfo& fd : fds)
        if (!target.isEmpty() && fd.symLinkTarget() == target)
            ++count;
    return count;
}

void DatabaseTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    installTestFunctions();
    factory = createSqliteFactory();
    setDatabaseFactory(factory);
}

void DatabaseTest::TearDown() {
    setDatabaseFactory(nullptr);
    factory.reset();
}

} // namespace qv::db::test
