#include "platform/paint/banded_paint.h"

#include "support/held_thread_pool.h"

#include <QImage>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

// A picture whose every pixel differs from its neighbours, with see-through
// ones, so that a band drawn from the wrong source place shows.
QImage bandsSource(QSize size, QImage::Format format) {
    QImage image(size, QImage::Format_RGBA8888);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y,
                                QColor(x % 256, y % 256, (x * 7 + y * 3) % 256, (x + 2 * y) % 256));
    return image.convertToFormat(format);
}

struct BandsCase {
    const char* name;
    QImage::Format target;
    qreal ratio;
    std::function<void(QPainter&, const QImage&)> draw;
};

// What the outputs draw on the event loop (a screen-sized picture in another
// format, one scaled up or down, a see-through colour over the screen): in
// bands it needs none of Qt's pool threads, and every pixel is the one a
// single call with the pool gives.
TEST(BandedPaint, DrawsWithoutQtsPoolWhatOneCallDrawsWithIt) {
    const QImage screenRgba = bandsSource({1920, 1080}, QImage::Format_RGBA8888);
    const QImage screenRgbx = bandsSource({1920, 1080}, QImage::Format_RGBX8888);
    const QImage small = bandsSource({160, 90}, QImage::Format_RGBA8888);
    const std::vector<BandsCase> cases = {
        {"a screen-sized RGBA picture", QImage::Format_RGB32, 1.0,
         [&](QPainter& p, const QImage&) { p.drawImage(0, 0, screenRgba); }},
        {"a screen-sized RGBX picture onto RGBA", QImage::Format_RGBA8888_Premultiplied, 1.0,
         [&](QPainter& p, const QImage&) { p.drawImage(0, 0, screenRgbx); }},
        {"a small picture scaled up, smooth", QImage::Format_RGB32, 1.0,
         [&](QPainter& p, const QImage& out) {
             p.setRenderHint(QPainter::SmoothPixmapTransform);
             p.drawImage(QRect(0, 152, out.width(), 720), small);
         }},
        {"a screen scaled down, smooth, at twice the pixels", QImage::Format_ARGB32_Premultiplied,
         2.0,
         [&](QPainter& p, const QImage&) {
             p.setRenderHint(QPainter::SmoothPixmapTransform);
             p.drawImage(QRect(0, 100, 640, 360), screenRgba);
         }},
        {"a see-through black over everything", QImage::Format_RGB32, 1.0,
         [&](QPainter& p, const QImage& out) {
             p.drawImage(0, 0, screenRgba);
             p.fillRect(QRect(QPoint(), out.deviceIndependentSize().toSize()), QColor(0, 0, 0, 77));
         }},
    };
    for (const BandsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto blank = [&] {
            QImage out(QSize(1280, 1024) * c.ratio, c.target);
            out.setDevicePixelRatio(c.ratio);
            out.fill(Qt::darkGreen);
            return out;
        };
        QImage whole = blank();
        {
            QPainter p(&whole);
            c.draw(p, whole);
        }
        QImage banded = blank();
        {
            HeldThreadPool held;
            {
                QPainter p(&banded);
                paint::paintInBands(p, QRect(0, 0, 1280, 1024), [&] { c.draw(p, banded); });
            }
            EXPECT_FALSE(held.expired()) << "the paint waited for Qt's pool threads";
        }
        EXPECT_TRUE(banded == whole) << "the bands drew other pixels than one call";
    }
}

} // namespace
} // namespace qv::test
