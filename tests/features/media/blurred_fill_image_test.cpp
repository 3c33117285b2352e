/*
 * Checks how a picture is painted into an area by fit mode, how the blur beneath it behaves, and
 * how pictures are loaded from the web or from disk. The drawing tests paint onto a transparent
 * image and sample single pixels, so colour shows what landed there and alpha shows whether
 * anything did. The cache tests work asynchronously against a fake web service: a first request
 * starts the load, the test waits until that key is ready or failed, and a later request reads the
 * outcome.
 */
#include "features/media/blurred_fill_image.h"
#include "features/media/image_cache.h"
#include "support/fake_service.h"
#include "support/test_util.h"

#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace qv::test {
namespace {

using display_settings::BgFitMode;

// A wide picture: left half red, right half blue.
QImage halves(QSize size = QSize(800, 200)) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    // The blue part takes what the red part leaves, so an odd width has no unpainted column: a
    // width of 5 gives 2 red and 3 blue.
    p.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), Qt::blue);
    return image;
}

QImage draw(BgFitMode mode, const QImage& picture, QSize area = QSize(400, 400)) {
    QImage out(area, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Clearing it lets a test read alpha 0 as "nothing was
    // painted here".
    out.fill(Qt::transparent);
    QPainter p(&out);
    media::BlurredFillImage fill;
    fill.paint(p, QRectF(QPointF(0, 0), QSizeF(area)), picture, mode);
    return out;
}

TEST(BlurredFillImageTest, FillCoversTheAreaCroppedAndCentred) {
    const QImage out = draw(BgFitMode::fill, halves());
    // Scaled to 1600 by 400 and centred: only the middle of the picture shows,
    // red on the left half, blue on the right.
    EXPECT_EQ(out.pixelColor(10, 200), QColor(Qt::red));
    // With 600 columns cropped on the left, x 389 is column 989 of the scaled picture, past the
    // colour change at 800.
    EXPECT_EQ(out.pixelColor(389, 10), QColor(Qt::blue));
    EXPECT_EQ(out.pixelColor(10, 399).alpha(), 255);
}

TEST(BlurredFillImageTest, FitShowsTheWholePictureOverBlurredBandsOfItself) {
    const QImage out = draw(BgFitMode::fit, halves());
    // The whole picture, 400 by 100, in the middle band.
    EXPECT_EQ(out.pixelColor(5, 200), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(395, 200), QColor(Qt::blue));
    // Above and below: the same picture blurred, opaque, red and blue mixed
    // near the middle, pure far from it.
    const QColor band = out.pixelColor(200, 40);
    // The sharp picture spans rows 150 to 250, so at row 40 any opacity must come from the
    // backdrop.
    EXPECT_EQ(band.alpha(), 255);
    // The colours meet at x 200. Without blur one of these two channels would be zero here.
    EXPECT_GT(band.red(), 40);
    EXPECT_GT(band.blue(), 40);
    EXPECT_GT(out.pixelColor(5, 40).red(), 200);
    EXPECT_GT(out.pixelColor(395, 360).blue(), 200);
}

TEST(BlurredFillImageTest, ANullImageDrawsNothing) {
    const QImage out = draw(BgFitMode::fit, QImage());
    EXPECT_EQ(out.pixelColor(200, 200).alpha(), 0);
}

TEST(BlurredFillImageTest, TheBlurIsGaussianLikeAndKeepsFlatAreasFlat) {
    QImage step(400, 100, QImage::Format_ARGB32_Premultiplied);
    step.fill(Qt::black);
    // The temporary painter ends with this statement, so the image is no longer being painted on
    // when it is blurred.
    QPainter(&step).fillRect(200, 0, 200, 100, Qt::white);
    const QImage blurred = media::gaussianBlurred(step, 32);
    EXPECT_EQ(blurred.size(), step.size());
    // Half-way at the edge, a soft ramp over about two standard deviations.
    EXPECT_NEAR(blurred.pixelColor(200, 50).red(), 128, 30);
    // x 150 is 50 pixels from the edge, about 1.6 deviations of 32. A Gaussian ramp has reached
    // some 6 percent of white there, near 15 of 255, which lies within both bounds.
    EXPECT_LT(blurred.pixelColor(150, 50).red(), 70);
    EXPECT_GT(blurred.pixelColor(150, 50).red(), 5);
    // These two samples sit 5 pixels from the image border. A blur that mixed in black or
    // transparency from outside would darken the white side.
    EXPECT_LT(blurred.pixelColor(5, 50).red(), 5);
    EXPECT_GT(blurred.pixelColor(395, 50).red(), 250);
}

QByteArray pngBytes(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ImageCacheTest : public ::testing::Test {
protected:
    // ASSERT_TRUE leaves only this helper, so after a timeout the calling test is marked failed
    // but still runs on.
    void waitSettled(const QString& key) {
        ASSERT_TRUE(waitUntil([&] {
            return cache.status(key) == media::ImageCache::Status::ready ||
                   cache.status(key) == media::ImageCache::Status::failed;
        }));
    }
    // Declared before the cache and so destroyed after it: the service is still there while the
    // cache shuts down.
    FakeService service;
    media::ImageCache cache;
};

TEST_F(ImageCacheTest, LoadsAWebImageOnceAndTellsWhenItIsThere) {
    service.on("GET", "/bg.png", FakeResponse::raw(200, pngBytes(QSize(64, 32)), "image/png"));
    const QString address = service.baseUrl() + QStringLiteral("/bg.png");
    QStringList settled;
    // Connected before the first request, so that no signal is missed.
    QObject::connect(&cache, &media::ImageCache::settled, [&](const QString& k) { settled << k; });
    EXPECT_TRUE(cache.network(address).isNull());
    waitSettled(address);
    EXPECT_EQ(cache.network(address).size(), QSize(64, 32));
    EXPECT_EQ(settled, QStringList{address});
    // network was called twice, but the second call was answered from what the first had loaded.
    EXPECT_EQ(service.requests("GET", QStringLiteral("/bg.png")).size(), 1);
}

TEST_F(ImageCacheTest, OnlyWebAddressesAreFetched) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(pngBytes(QSize(8, 8)));
    file.flush();
    for (const QString& address : {QUrl::fromLocalFile(file.fileName()).toString(), file.fileName(),
                                   QStringLiteral("data:image/png;base64,") +
                                       QString::fromLatin1(pngBytes(QSize(4, 4)).toBase64()),
                                   QStringLiteral("ftp://example.com/a.png"), QString()}) {
        // There is no wait here: such addresses must be refused within the call itself. The local
        // file and the data address hold valid PNGs, so the kind of address is what fails them,
        // not the content.
        EXPECT_TRUE(cache.network(address).isNull()) << address.left(40).toStdString();
        EXPECT_EQ(cache.status(address), media::ImageCache::Status::failed);
    }
}

TEST_F(ImageCacheTest, FailuresAndOversizedBodiesDrawNothing) {
    service.on("GET", "/missing.png", FakeResponse::status(404));
    service.on("GET", "/junk.png", FakeResponse::raw(200, "not a picture", "image/png"));
    service.on(
        "GET", "/huge.png",
        FakeResponse::raw(200, QByteArray(media::ImageCache::kMaxBytes + 1024, 'x'), "image/png"));
    for (const char* path : {"/missing.png", "/junk.png", "/huge.png"}) {
        const QString address = service.baseUrl() + QString::fromLatin1(path);
        // The returned image is ignored, as this call only starts the load.
        cache.network(address);
        waitSettled(address);
        EXPECT_EQ(cache.status(address), media::ImageCache::Status::failed) << path;
        EXPECT_TRUE(cache.network(address).isNull());
    }
}

TEST_F(ImageCacheTest, ALocalPosterIsReadAndAMissingOneFails) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(pngBytes(QSize(16, 9)));
    // Pushes the buffered bytes to disk, because the cache opens the file by its name and not
    // through this object.
    file.flush();
    cache.localFile(file.fileName());
    // Local files are tracked under the key made by localFileKey, so a status has to be asked for
    // with that key and not with the plain path.
    waitSettled(media::localFileKey(file.fileName()));
    EXPECT_EQ(cache.localFile(file.fileName()).size(), QSize(16, 9));
    cache.localFile(QStringLiteral("/nowhere/poster.png"));
    waitSettled(media::localFileKey(QStringLiteral("/nowhere/poster.png")));
    EXPECT_EQ(cache.status(media::localFileKey(QStringLiteral("/nowhere/poster.png"))),
              media::ImageCache::Status::failed);
}

// A poster path can come from another device: only regular files are read,
// never a device that does not end or a pipe that never answers.
TEST_F(ImageCacheTest, APosterPathThatIsNoRegularFileFailsWithoutBeingRead) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("poster.png"));
    // The owner may read and write the pipe, so a failure cannot be put down to missing
    // permission. Opening it to read would block, as nobody writes to it.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const QString& path : {QStringLiteral("/dev/zero"), fifo}) {
        cache.localFile(path);
        waitSettled(media::localFileKey(path));
        EXPECT_EQ(cache.status(media::localFileKey(path)), media::ImageCache::Status::failed)
            << path.toStdString();
    }
}

} // namespace
} // namespace qv::test
