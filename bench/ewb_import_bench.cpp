// End-to-end import of a full-size EasyWorship Bible (66 books, 31,102 verses):
// reading, inflating and cleaning every book and writing it into a fresh Bible
// database, one transaction per book; and the same over an earlier import.
#include "features/bibles/bibles_db.h"
#include "features/bibles/ewb_importer.h"
#include "platform/db/database.h"
#include "platform/db/database_factory.h"
#include "platform/db/sqlite_factory.h"
#include "support/ewb_writer.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

namespace {

// Wraps an open database in a coroutine that finishes at once, the form in which the importers'
// opener lambdas return it. The pointer comes in by value, so the coroutine holds its own
// reference to the database and not one into its caller.
QCoro::Task<std::shared_ptr<qv::db::Database>> ready(std::shared_ptr<qv::db::Database> db) {
    co_return db;
}

// Times importFile alone: opening the database, checking the result and closing all happen while
// the clock is paused.
void BM_ImportFullBible(benchmark::State& state) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("bench.ewb"));
    qv::test::writeEwbFile(source, qv::test::generatedFullBible(QStringLiteral("BEN"),
                                                                QStringLiteral("Bench Version")));
    // Set before the first openAt and put back to null at the end, so this choice of database does
    // not outlast the benchmark.
    qv::db::setDatabaseFactory(qv::db::createSqliteFactory());

    int run = 0;
    qint64 verses = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The counter gives each iteration its own file, bibles0.db, bibles1.db and so on, so no
        // run meets the rows of an earlier one.
        auto db = QCoro::waitFor(
            qv::bibles::BiblesDb::openAt(dir.filePath(QStringLiteral("bibles%1.db").arg(run++))));
        qv::bibles::EwbImporter importer([db] { return ready(db); });
        state.ResumeTiming();

        const auto result = QCoro::waitFor(importer.importFile(source));

        state.PauseTiming();
        verses = result.versesImported;
        // An import that dropped text would only look faster, so a wrong count becomes an error
        // and not a good time.
        if (verses != 31'102 || result.booksSkipped != 0)
            state.SkipWithError("the import lost verses or books");
        QCoro::waitFor(db->close());
        state.ResumeTiming();
    }
    state.counters["verses"] = double(verses);
    // The work of all iterations over the measured time: three runs make 3 x 31,102 = 93,306
    // verses.
    state.counters["verses_per_s"] = benchmark::Counter(double(verses) * double(state.iterations()),
                                                        benchmark::Counter::kIsRate);
    qv::db::setDatabaseFactory(nullptr);
}
BENCHMARK(BM_ImportFullBible)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same file imported again over its earlier import: the new text is
// written beside the earlier one and replaces it in one last transaction
// (which also deletes the earlier 31,102 verses).
void BM_ReimportFullBible(benchmark::State& state) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("bench.ewb"));
    qv::test::writeEwbFile(source, qv::test::generatedFullBible(QStringLiteral("BEN"),
                                                                QStringLiteral("Bench Version")));
    qv::db::setDatabaseFactory(qv::db::createSqliteFactory());
    auto db = QCoro::waitFor(qv::bibles::BiblesDb::openAt(dir.filePath(QStringLiteral("r.db"))));
    qv::bibles::EwbImporter importer([db] { return ready(db); });
    // An untimed first import, so that even the first timed one has earlier verses to replace.
    QCoro::waitFor(importer.importFile(source));

    qint64 verses = 0;
    for (auto _ : state) {
        const auto result = QCoro::waitFor(importer.importFile(source));
        verses = result.versesImported;
        if (verses != 31'102 || result.booksSkipped != 0)
            state.SkipWithError("the import lost verses or books");
    }
    // Checked once, outside the timed loop. With three iterations the file has been imported four
    // times, so text that piled up would show 124,408 rows here, not 31,102.
    const auto rows =
        QCoro::waitFor(db->rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM bible_verses")));
    if (rows.at(0).integer(QStringLiteral("n")) != 31'102)
        state.SkipWithError("the earlier verses were not replaced");
    QCoro::waitFor(db->close());
    state.counters["verses_per_s"] = benchmark::Counter(double(verses) * double(state.iterations()),
                                                        benchmark::Counter::kIsRate);
    qv::db::setDatabaseFactory(nullptr);
}
BENCHMARK(BM_ReimportFullBible)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
