#pragma once

// Database files made by other programs (EasyWorship Bibles and songs) are
// read as hostile input: read-only and immutable, schema code not trusted, and
// limits tight enough that a small damaged file cannot make SQLite allocate
// tens of megabytes or parse huge statements.

#include <QString>
#include <QtGlobal>

struct sqlite3;

namespace qv::db {

// Longest text or blob a row may hand out (a compressed Bible book is far less).
inline constexpr int kUntrustedMaxLength = 4 * 1024 * 1024;
// Longest statement, the file's own schema included.
inline constexpr int kUntrustedMaxSqlLength = 16 * 1024;
// Most columns of a table, index or result.
inline constexpr int kUntrustedMaxColumns = 128;
// Most memory SQLite may hold for one untrusted connection at once: its page
// cache, schema, statements and one row's values.
inline constexpr qint64 kUntrustedMaxHeapBytes = 6 * 1024 * 1024;
// Page cache of an untrusted connection, whatever the file's header asks for.
inline constexpr int kUntrustedCacheKiB = 1024;

// The bytes SQLite holds on behalf of one connection. None of SQLite's own
// limits reaches every allocation a damaged file can cause (a record claiming
// a payload of gigabytes makes a cursor allocate a table of its overflow pages
// before any page is read), so the connection's calls are charged here: while
// a Scope is open on a thread, each allocation SQLite makes on that thread
// counts, and one that would pass the limit fails as SQLITE_NOMEM. Other
// threads, and this one outside a scope, are not affected: the program's own
// databases keep the whole heap.
class AllocationBudget {
public:
    explicit AllocationBudget(qint64 limit) : limit_(limit) {}
    AllocationBudget(const AllocationBudget&) = delete;
    AllocationBudget& operator=(const AllocationBudget&) = delete;

    qint64 limit() const { return limit_; }
    qint64 used() const { return used_; }
    // Most bytes held at once so far.
    qint64 peak() const { return peak_; }

    class Scope {
    public:
        explicit Scope(AllocationBudget& budget);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        AllocationBudget* previous_;
    };

    // Called by the allocator only.
    bool charge(qint64 bytes);
    void release(qint64 bytes);

private:
    qint64 limit_;
    qint64 used_ = 0;
    qint64 peak_ = 0;
};

// True when SQLite's allocator counts budgets: it is put in place before
// SQLite starts, so a program that started SQLite first runs without it.
bool allocationBudgetsActive();

// One file opened for reading only, with the limits above in force before its
// schema is read. Every call on the handle belongs inside a charge() scope.
class UntrustedSqlite {
public:
    // Throws FormatError ("cannot open <path>: ...").
    explicit UntrustedSqlite(const QString& path);
    ~UntrustedSqlite();
    UntrustedSqlite(const UntrustedSqlite&) = delete;
    UntrustedSqlite& operator=(const UntrustedSqlite&) = delete;

    sqlite3* get() const { return db_; }
    [[nodiscard]] AllocationBudget::Scope charge() { return AllocationBudget::Scope(budget_); }
    const AllocationBudget& budget() const { return budget_; }

private:
    AllocationBudget budget_{kUntrustedMaxHeapBytes};
    sqlite3* db_ = nullptr;
};

// The limits and defensive settings themselves, for a handle just opened.
void restrictUntrusted(sqlite3* db);

} // namespace qv::db
