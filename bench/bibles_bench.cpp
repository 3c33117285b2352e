// The Bible store on a real SQLite file: the first-start seed of the whole
// built-in King James text (one transaction per book), and chapter reads.
#include "core/services/persistence/preferences.h"
#include "features/bibles/bibles_db.h"
#include "features/bibles/kjv_asset.h"
#include "features/bibles/kjv_seeder.h"
#include "features/bibles/local_bibles_repository.h"
#include "platform/db/database.h"
#include "platform/db/database_factory.h"
#include "platform/db/sqlite_factory.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

namespace {

using namespace qv;

// QCoro::waitFor never returns for a task that throws: fail loudly instead.
template <typename T> T waitOrAbort(QCoro::Task<T>&& task) {
    // Stays empty until the coroutine below fills it, so T needs no default constructor.
    std::optional<T> result;
    QCoro::waitFor([&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(task));
        } catch (const std::exception& e) {
            // qFatal ends the process, so after a std::exception the empty optional is never
            // dereferenced.
            qFatal("benchmark task failed: %s", e.what());
        }
    }());
    return std::move(*result);
}

// One open database on a file in its own temporary directory. The directory is the first member,
// so it is removed last, after the handle and the factory are gone.
struct Store {
    QTemporaryDir dir;
    std::shared_ptr<db::DatabaseFactory> factory = db::createSqliteFactory();
    std::shared_ptr<db::Database> db;

    Store() {
        // The factory is process-wide and must be set first, because openAt is given only a path.
        db::setDatabaseFactory(factory);
        db = waitOrAbort(bibles::BiblesDb::openAt(dir.filePath("quorvantis/bibles.db")));
    }
    ~Store() {
        db.reset();
        db::setDatabaseFactory(nullptr);
    }
};

void BM_SeedWholeKjv(benchmark::State& state) {
    std::int64_t verses = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The seeder writes only if needed, so each pass gets a new file and new preferences, made
        // while the timer is paused.
        auto store = std::make_unique<Store>();
        MemoryPreferences prefs;
        state.ResumeTiming();
        const bool wrote =
            waitOrAbort(bibles::KjvSeeder::seedIfNeeded(*store->db, prefs, bibles::kKjvAssetPath));
        if (!wrote)
            state.SkipWithError("the seed wrote nothing");
        state.PauseTiming();
        // A fixed count per pass, not one read back: three passes give 93,306 verses, which the
        // rate counter divides by the elapsed time.
        verses += 31102;
        store.reset();
        state.ResumeTiming();
    }
    state.counters["verses/s"] = benchmark::Counter(double(verses), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SeedWholeKjv)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ReadChapter(benchmark::State& state) {
    Store store;
    MemoryPreferences prefs;
    waitOrAbort(bibles::KjvSeeder::seedIfNeeded(*store.db, prefs, bibles::kKjvAssetPath));
    // The lambda keeps its own shared pointer and hands the repository the database that was just
    // seeded.
    bibles::LocalBiblesRepository repository(
        [db = store.db]() -> QCoro::Task<std::shared_ptr<db::Database>> { co_return db; });
    const auto versions = waitOrAbort(repository.listVersions());
    // Needs a non-empty list whose first entry has an id, which the seed above has to provide.
    const qint64 kjv = *versions.front().id;
    for (auto _ : state) {
        // The longest chapter of the book.
        const auto chapter = waitOrAbort(repository.fetchChapter("Psalms", 119, kjv));
        if (chapter.size() != 176)
            state.SkipWithError("Psalms 119 should have 176 verses");
        benchmark::DoNotOptimize(chapter);
    }
}
BENCHMARK(BM_ReadChapter)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
