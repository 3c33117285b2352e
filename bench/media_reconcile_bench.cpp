// Reconciling a media folder of 2,000 files in which some were renamed, some
// moved in under new names and some are new: the library's load and refresh.
#include "bench_await.h"
#include "features/media/media_db.h"
#include "features/media/media_reconciler.h"
#include "platform/db/database_factory.h"
#include "platform/db/sqlite_factory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <exception>

using namespace qv::media;
using qv::bench::await;

namespace {

void writeClip(const QString& path, int n) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // 200 KiB each, so a fingerprint reads a separate head and tail.
    QByteArray bytes(200 * 1024, char(n % 251));
    bytes.replace(0, 8, QByteArray::number(n).leftJustified(8, ' '));
    file.write(bytes);
}

void BM_ReconcileTwoThousandFiles(benchmark::State& state) {
    constexpr int kFiles = 2000;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto factory = qv::db::createSqliteFactory();
        qv::db::setDatabaseFactory(factory);
        const QString folder = dir.filePath("Media");
        QDir().mkpath(folder);
        for (int i = 0; i < kFiles; ++i)
            writeClip(QDir(folder).filePath(QString("clip %1.mp4").arg(i)), i);
        const QString dbPath = dir.filePath("media.db");
        auto repository =
            std::make_shared<MediaRepository>([dbPath] { return MediaDb::openAt(dbPath); });
        MediaReconciler reconciler(repository);
        await(reconciler.reconcile(folder));
        // 100 renamed in place, 100 moved out and back under new names, 100 new.
        for (int i = 0; i < 100; ++i) {
            QFile::rename(QDir(folder).filePath(QString("clip %1.mp4").arg(i)),
                          QDir(folder).filePath(QString("renamed %1.mov").arg(i)));
            QFile::rename(QDir(folder).filePath(QString("clip %1.mp4").arg(100 + i)),
                          QDir(folder).filePath(QString("moved %1.mkv").arg(i)));
            writeClip(QDir(folder).filePath(QString("new %1.webm").arg(i)), kFiles + i);
        }
        state.ResumeTiming();
        const auto result = await(reconciler.reconcile(folder));
        benchmark::DoNotOptimize(result.items.size());
        state.PauseTiming();
        repository.reset();
        qv::db::setDatabaseFactory(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReconcileTwoThousandFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
