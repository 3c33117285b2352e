#include "platform/db/untrusted_sqlite.h"

#include "base/errors.h"

#include <QUrl>
#include <algorithm>
#include <sqlite3.h>

namespace qv::db {

namespace {

sqlite3_mem_methods g_base{};
thread_local AllocationBudget* t_budget = nullptr;

void* budgetedMalloc(int bytes) {
    AllocationBudget* budget = t_budget;
    if (!budget)
        return g_base.xMalloc(bytes);
    if (!budget->charge(g_base.xRoundup(bytes)))
        return nullptr;
    void* p = g_base.xMalloc(bytes);
    if (!p)
        budget->release(g_base.xRoundup(bytes));
    return p;
}

void budgetedFree(void* p) {
    if (AllocationBudget* budget = t_budget; budget && p)
        budget->release(g_base.xSize(p));
    g_base.xFree(p);
}

void* budgetedRealloc(void* p, int bytes) {
    AllocationBudget* budget = t_budget;
    if (!budget)
        return g_base.xRealloc(p, bytes);
    const qint64 before = p ? g_base.xSize(p) : 0;
    const qint64 after = g_base.xRoundup(bytes);
    if (after > before && !budget->charge(after - before))
        return nullptr;
    void* q = g_base.xRealloc(p, bytes);
    if (!q) {
        if (after > before)
            budget->release(after - before);
    } else if (after < before) {
        budget->release(before - after);
    }
    return q;
}

int budgetedSize(void* p) {
    return g_base.xSize(p);
}

int budgetedRoundup(int bytes) {
    return g_base.xRoundup(bytes);
}

int budgetedInit(void*) {
    return g_base.xInit(g_base.pAppData);
}

void budgetedShutdown(void*) {
    g_base.xShutdown(g_base.pAppData);
}

// SQLite takes a new allocator only before it starts, so this runs when the
// library is loaded.
bool installBudgetedAllocator() {
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &g_base) != SQLITE_OK || !g_base.xMalloc)
        return false;
    static sqlite3_mem_methods budgeted{budgetedMalloc,   budgetedFree,    budgetedRealloc,
                                        budgetedSize,     budgetedRoundup, budgetedInit,
                                        budgetedShutdown, nullptr};
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &budgeted) == SQLITE_OK;
}

const bool g_budgetsActive = installBudgetedAllocator();

} // namespace

AllocationBudget::Scope::Scope(AllocationBudget& budget) : previous_(t_budget) {
    t_budget = &budget;
}

AllocationBudget::Scope::~Scope() {
    t_budget = previous_;
}

bool AllocationBudget::charge(qint64 bytes) {
    if (used_ + bytes > limit_)
        return false;
    used_ += bytes;
    peak_ = std::max(peak_, used_);
    return true;
}

void AllocationBudget::release(qint64 bytes) {
    // Memory from before the first scope (SQLite's own start-up) may be freed
    // inside one.
    used_ = std::max<qint64>(0, used_ - bytes);
}

bool allocationBudgetsActive() {
    return g_budgetsActive;
}

void restrictUntrusted(sqlite3* db) {
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kUntrustedMaxLength);
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, kUntrustedMaxSqlLength);
    sqlite3_limit(db, SQLITE_LIMIT_COLUMN, kUntrustedMaxColumns);
    sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, 100);
    sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, 8);
    sqlite3_limit(db, SQLITE_LIMIT_VDBE_OP, 25'000);
    sqlite3_limit(db, SQLITE_LIMIT_FUNCTION_ARG, 8);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 100);
    sqlite3_limit(db, SQLITE_LIMIT_TRIGGER_DEPTH, 1);
    // A sorting helper thread would allocate outside the connection's budget.
    sqlite3_limit(db, SQLITE_LIMIT_WORKER_THREADS, 0);
    // Views, triggers and defaults in the file may not call functions with
    // side effects, and nothing may write to the file's internals.
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_exec(db, "PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr);
    // The file's header may ask for any cache size; this reads its schema,
    // and a damaged one fails again, with its message, at the first statement.
    const QByteArray cache = "PRAGMA cache_size=-" + QByteArray::number(kUntrustedCacheKiB);
    sqlite3_exec(db, cache.constData(), nullptr, nullptr, nullptr);
}

UntrustedSqlite::UntrustedSqlite(const QString& path) {
    auto scope = charge();
    // immutable=1: no locks, no journal, no side files; the file stays untouched.
    const QByteArray uri =
        QUrl::fromLocalFile(path).toEncoded(QUrl::FullyEncoded) + QByteArrayLiteral("?immutable=1");
    const int rc =
        sqlite3_open_v2(uri.constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw FormatError(QStringLiteral("cannot open %1: %2").arg(path, msg));
    }
    restrictUntrusted(db_);
}

UntrustedSqlite::~UntrustedSqlite() {
    auto scope = charge();
    sqlite3_close_v2(db_);
}

} // namespace qv::db
