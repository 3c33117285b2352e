// Bulk insert through the database layer's batch: the path that seeds the
// built-in Bible (31,102 verses).
#include "bench_await.h"
#include "platform/db/database_factory.h"
#include "platform/db/sqlite_factory.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <exception>

using namespace qv::db;

namespace {

using qv::bench::await;

constexpr auto kCreateVerses =
    "CREATE TABLE bible_verses (id INTEGER PRIMARY KEY AUTOINCREMENT, version_id INTEGER NOT "
    "NULL, book TEXT NOT NULL, chapter INTEGER NOT NULL, verse INTEGER NOT NULL, content TEXT "
    "NOT NULL)";
// Every insert also has to update this index, so its upkeep is part of the measured cost. It is
// also what makes a repeated version, book, chapter and verse a conflict.
constexpr auto kCreateLookup =
    "CREATE UNIQUE INDEX idx_lookup ON bible_verses (version_id, book, chapter, verse)";

std::shared_ptr<Database> openVerses(DatabaseFactory& factory, const QTemporaryDir& dir) {
    OpenOptions options;
    options.version = 1;
    options.onCreate = [](DatabaseExecutor& txn, int) -> QCoro::Task<> {
        co_await txn.execute(QString::fromLatin1(kCreateVerses));
        co_await txn.execute(QString::fromLatin1(kCreateLookup));
    };
    return await(factory.open(dir.filePath(QStringLiteral("bench.db")), options));
}

const QString kContent = QStringLiteral(
    "And God said, Let there be light: and there was light. And God saw the light, that it "
    "was good.");

// Derives a distinct key from the row number: row 500 becomes Book 1, chapter 17, verse 21.
// Chapters run on across books, so no two rows of a pass collide and Replace has nothing to
// replace.
void addVerse(Batch& batch, int i) {
    batch.insert(QStringLiteral("bible_verses"),
                 {{QStringLiteral("version_id"), qint64(1)},
                  {QStringLiteral("book"), QStringLiteral("Book %1").arg(i / 471)},
                  {QStringLiteral("chapter"), qint64(i / 30 + 1)},
                  {QStringLiteral("verse"), qint64(i % 30 + 1)},
                  {QStringLiteral("content"), kContent}},
                 ConflictAlgorithm::Replace);
}

// All rows in one batch (its own transaction).
void BM_BatchInsertVerses(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    auto factory = createSqliteFactory();
    auto db = openVerses(*factory, dir);
    for (auto _ : state) {
        state.PauseTiming();
        // Without emptying the table, a later pass would meet the same keys and time replacements
        // instead of plain inserts.
        await(db->execute(QStringLiteral("DELETE FROM bible_verses")));
        state.ResumeTiming();

        // Building the rows is timed together with the commit.
        auto batch = db->batch();
        for (int i = 0; i < rows; ++i)
            addVerse(batch, i);
        await(batch.commit());
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
    // Closed while the temporary directory still exists; the directory goes at the end of the
    // scope.
    await(db->close());
}
BENCHMARK(BM_BatchInsertVerses)
    ->Arg(1000)
    ->Arg(31102)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The seeder's shape: 31,102 rows as 66 transactions, each holding one batch.
void BM_BatchPerBookTransaction(benchmark::State& state) {
    constexpr int kRows = 31102;
    constexpr int kBooks = 66;
    QTemporaryDir dir;
    auto factory = createSqliteFactory();
    auto db = openVerses(*factory, dir);
    for (auto _ : state) {
        state.PauseTiming();
        await(db->execute(QStringLiteral("DELETE FROM bible_verses")));
        state.ResumeTiming();

        for (int book = 0; book < kBooks; ++book) {
            // The coroutine reads its captured book number from this closure, so the closure is a
            // named local that outlives the await below.
            auto body = [book](Transaction& txn) -> QCoro::Task<> {
                auto batch = txn.batch();
                // Multiplying before dividing spreads the remainder: book 0 takes rows 0 to 470,
                // book 4 takes 1884 to 2355, and the last range ends exactly at 31,102.
                // Neighbouring ranges share their bound, so no row is skipped or repeated. These
                // ranges set the transactions only; the book name comes from addVerse and can
                // differ by a few rows.
                for (int i = book * kRows / kBooks; i < (book + 1) * kRows / kBooks; ++i)
                    addVerse(batch, i);
                co_await batch.commit();
            };
            await(db->transaction(body));
        }
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
    await(db->close());
}
BENCHMARK(BM_BatchPerBookTransaction)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
