/*
 * Checks poster generation and height probing on real video files, and on input that is damaged,
 * missing or not a file at all. The success test has ffmpeg make its clips at run time and is
 * skipped when it cannot; the failure test makes its bad input from plain bytes. Both go through
 * qv::test::run to get the result of each asynchronous call, and both find posters by the id
 * passed to generate.
 */
#include "features/media/media_poster.h"
#include "media_fixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

namespace qv::media {
namespace {

class MediaPosterTest : public test::MediaDbTest {
protected:
    // A short H.264 test clip made with ffmpeg.
    QString clip(const QString& name, const QString& size) {
        // An empty path tells the caller to skip its test.
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
            return {};
        const QString path = QDir(mediaDir()).filePath(name);
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc=duration=1:size=" + size + ":rate=10", "-c:v", "libx264",
                                "-preset", "ultrafast", "-pix_fmt", "yuv420p", path});
        ffmpeg.waitForFinished(60000);
        return QFileInfo::exists(path) ? path : QString();
    }
    QString poster(const QString& id) const {
        return QDir(MediaPoster::postersDir()).filePath(id + ".jpg");
    }
};

TEST_F(MediaPosterTest, ClipsGetPostersAndHeights) {
    const QString small = clip("small.mp4", "640x360");
    const QString large = clip("large.mp4", "3840x2160");
    if (small.isEmpty() || large.isEmpty())
        GTEST_SKIP() << "ffmpeg is needed to make the test clips";
    // The width is that of the source clip, so even the 3840 pixel clip must give a poster that is
    // not scaled down.
    const std::vector<std::tuple<QString, QString, int>> cases{{small, "small-id", 640},
                                                               {large, "large-id", 3840}};
    for (const auto& [path, id, width] : cases) {
        const auto written = qv::test::run(MediaPoster::generate(path, id));
        // Has to be an ASSERT, because the next line dereferences the optional.
        ASSERT_EQ(written, std::optional<QString>(poster(id)));
        const QImage image(*written, "JPG");
        EXPECT_EQ(image.width(), width);
    }
    EXPECT_EQ(qv::test::run(MediaPoster::probeHeight(large)), std::optional<qint64>(2160));
    EXPECT_EQ(qv::test::run(MediaPoster::probeHeight(small)), std::optional<qint64>(360));
}

TEST_F(MediaPosterTest, DamagedOrMissingVideosGiveNothingInTime) {
    QByteArray noise(200000, Qt::Uninitialized);
    // A fixed formula gives the same noise on each run: index 0 gives 13, index 1 gives 7932 % 251
    // = 151.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    const QString damaged = writeFile("damaged.mp4", noise);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(qv::test::run(MediaPoster::generate(damaged, "damaged-id")));
    EXPECT_FALSE(qv::test::run(MediaPoster::probeHeight(damaged)));
    // One timer spans both calls above, so the limit is twice 6200 ms, or 12400 ms.
    EXPECT_LT(timer.elapsed(), 2 * 6200);
    EXPECT_FALSE(QFileInfo::exists(poster("damaged-id")));
    EXPECT_FALSE(qv::test::run(MediaPoster::generate(dir.filePath("none.mp4"), "none")));
    // A directory exists as a path but holds no video stream, so it must give an empty result too.
    EXPECT_FALSE(qv::test::run(MediaPoster::probeHeight(mediaDir())));
}

} // namespace
} // namespace qv::media
