#include "features/songs/import/background_job.h"
#include "support/test_util.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace qv::songs {
namespace {

// Jobs that hold a thread each until the test lets them go, or until 5 s.
struct Holds {
    QSemaphore started;
    QSemaphore go;
    std::atomic<int> gaveUp{0};
};

QCoro::Task<> holdAThread(std::shared_ptr<Holds> holds, std::shared_ptr<int> finished) {
    co_await inBackground<bool>([holds] {
        holds->started.release();
        if (!holds->go.tryAcquire(1, 5000))
            ++holds->gaveUp;
        return true;
    });
    ++*finished;
}

// Qt's raster engine splits a large see-through fill across its global pool
// and the painting thread waits for the pieces: with that pool full of song
// imports, a paint on the event loop waited for the imports.
TEST(BackgroundJob, APaintNeverWaitsForJobsInTheBackground) {
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    auto holds = std::make_shared<Holds>();
    auto finished = std::make_shared<int>(0);
    std::vector<QCoro::Task<>> jobs;
    for (int i = 0; i < threads; ++i)
        jobs.push_back(holdAThread(holds, finished));
    holds->started.acquire(threads);

    QImage screen(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::black);
    {
        QPainter painter(&screen);
        painter.fillRect(screen.rect(), QColor(255, 255, 255, 128));
    }
    // Had the paint waited for the pool, the jobs would have given up first.
    EXPECT_EQ(holds->gaveUp.load(), 0);
    EXPECT_EQ(screen.pixelColor(960, 540).red(), 128);

    holds->go.release(threads);
    EXPECT_TRUE(test::waitUntil([&] { return *finished == threads; }));
    EXPECT_EQ(holds->gaveUp.load(), 0);
}

} // namespace
} // namespace qv::songs
