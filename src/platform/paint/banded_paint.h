#pragma once

#include <QPainter>
#include <QRect>
#include <algorithm>
#include <cmath>

namespace qv::paint {

// Qt's raster engine hands a fill of more than about 96 rows (a large picture
// drawn scaled or in another format, a see-through colour) in pieces to the
// application's global thread pool and waits for them. On the event loop that
// wait lasted hundreds of milliseconds whenever the pool's threads were busy
// decoding pictures or got no core. Bands of at most 64 rows of the device
// each stay on the calling thread, and every pixel comes out as in one call.
inline constexpr int kBandRows = 64;

// The logical rows of one band on this painter's device.
inline int bandRows(const QPainter& painter) {
    const qreal scale = std::abs(painter.deviceTransform().m22());
    return std::max(1, int(std::floor(kBandRows / std::max<qreal>(scale, 1e-3))));
}

// Runs `paint` once per band of `area` (logical coordinates), clipped to it.
// The painter's state is restored after each band.
template <typename Paint> void paintInBands(QPainter& painter, const QRect& area, Paint&& paint) {
    if (area.isEmpty())
        return;
    const int rows = bandRows(painter);
    for (int top = area.top(); top <= area.bottom(); top += rows) {
        painter.save();
        painter.setClipRect(
            QRect(area.left(), top, area.width(), std::min(rows, area.bottom() + 1 - top)),
            painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        paint();
        painter.restore();
    }
}

} // namespace qv::paint
