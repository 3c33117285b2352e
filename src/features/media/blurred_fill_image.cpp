#include "features/media/blurred_fill_image.h"

#include "platform/paint/banded_paint.h"
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace qv::media {

namespace {

using display_settings::BgFitMode;

// One box pass along rows (horizontal) of a premultiplied 32-bit image, with
// the edge pixels repeated.
void boxPass(QImage& image, int radius, bool horizontal) {
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    std::vector<quint32> line(length);
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> quint32& {
            return horizontal ? reinterpret_cast<quint32*>(image.scanLine(l))[i]
                              : reinterpret_cast<quint32*>(image.scanLine(i))[l];
        };
        for (int i = 0; i < length; ++i)
            line[i] = at(i);
        int sum[4] = {0, 0, 0, 0};
        auto add = [&](quint32 p, int sign) {
            for (int c = 0; c < 4; ++c)
                sum[c] += sign * int((p >> (8 * c)) & 0xFF);
        };
        for (int i = -radius; i <= radius; ++i)
            add(line[std::clamp(i, 0, length - 1)], 1);
        for (int i = 0; i < length; ++i) {
            quint32 out = 0;
            for (int c = 0; c < 4; ++c)
                out |= quint32((sum[c] + window / 2) / window) << (8 * c);
            at(i) = out;
            add(line[std::clamp(i - radius, 0, length - 1)], -1);
            add(line[std::clamp(i + radius + 1, 0, length - 1)], 1);
        }
    }
}

QRectF coverRect(QSizeF image, const QRectF& area) {
    const double scale = std::max(area.width() / image.width(), area.height() / image.height());
    const QSizeF size = image * scale;
    return QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

QRectF containRect(QSizeF image, const QRectF& area) {
    const double scale = std::min(area.width() / image.width(), area.height() / image.height());
    const QSizeF size = image * scale;
    return QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

} // namespace

QImage gaussianBlurred(const QImage& source, double sigma) {
    if (source.isNull() || sigma <= 0)
        return source;
    // Reduce so that the blur works with a standard deviation of about 4
    // pixels; three box passes of radius 4 come close to that Gaussian.
    const double factor = std::max(1.0, sigma / 4.0);
    const QSize reduced(std::max(1, int(std::lround(source.width() / factor))),
                        std::max(1, int(std::lround(source.height() / factor))));
    QImage small = source.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int radius = std::max(1, int(std::lround(sigma / factor)));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(small, radius, true);
        boxPass(small, radius, false);
    }
    return small.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

const QImage& BlurredFillImage::composed(const QImage& image, QSize pixels, BgFitMode mode,
                                         double blur) {
    if (imageKey_ == image.cacheKey() && size_ == pixels && mode_ == mode && blur_ == blur &&
        !composed_.isNull())
        return composed_;
    imageKey_ = image.cacheKey();
    size_ = pixels;
    mode_ = mode;
    blur_ = blur;
    // Into the picture composed before when nobody else holds it: a fresh
    // 8 MB one cost its page faults on the event loop at each change.
    if (composed_.size() != pixels || !composed_.isDetached())
        composed_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    composed_.fill(Qt::transparent);
    QPainter p(&composed_);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area(QPointF(0, 0), QSizeF(pixels));
    const QRectF cover = coverRect(image.size(), area);
    // In bands: drawn whole, a picture of the screen's size waited on the
    // event loop for Qt's pool threads.
    if (mode == BgFitMode::fill) {
        paint::paintInBands(p, composed_.rect(), [&] { p.drawImage(cover, image); });
        return composed_;
    }
    // The blurred copy is made at the size it is drawn, so the blur is in
    // the area's pixels.
    const QImage covered = image.scaled(cover.size().toSize().expandedTo(QSize(1, 1)),
                                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage blurred = gaussianBlurred(covered, blur);
    paint::paintInBands(p, composed_.rect(), [&] {
        p.drawImage(cover.topLeft(), blurred);
        p.drawImage(containRect(image.size(), area), image);
    });
    return composed_;
}

void BlurredFillImage::paint(QPainter& painter, const QRectF& area, const QImage& image,
                             BgFitMode mode, double blur, const QPainterPath* clip) {
    if (image.isNull() || area.isEmpty())
        return;
    // Composed at the pixel size the painter draws the area at.
    const QRectF device = painter.transform().mapRect(area);
    const QSize pixels(std::max(1, int(std::ceil(device.width()))),
                       std::max(1, int(std::ceil(device.height()))));
    const double scale = device.width() / area.width();
    const QImage& picture = composed(image, pixels, mode, blur * scale);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (clip) {
        // The picture as a brush: one pixel of it per device pixel.
        QBrush brush(picture);
        brush.setTransform(QTransform::fromScale(1 / scale, 1 / scale) *
                           QTransform::fromTranslate(area.left(), area.top()));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(*clip, brush);
    } else {
        painter.drawImage(area, picture);
    }
    painter.restore();
}

} // namespace qv::media
