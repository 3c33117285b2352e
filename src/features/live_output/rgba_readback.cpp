#include "features/live_output/rgba_readback.h"

#include <algorithm>
#include <cstring>

namespace qv::live_output {

namespace {

inline quint32 unpremultiplied(quint32 argb) {
    const quint32 a = argb >> 24;
    if (a == 255) {
        return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
    }
    if (a == 0)
        return 0;
    const auto channel = [a](quint32 c) { return std::min<quint32>(255, (c * 255 + a / 2) / a); };
    const quint32 r = channel((argb >> 16) & 0xFF);
    const quint32 g = channel((argb >> 8) & 0xFF);
    const quint32 b = channel(argb & 0xFF);
    return (a << 24) | (b << 16) | (g << 8) | r;
}

} // namespace

QByteArray toStraightRgba(const QImage& source) {
    const QImage image = source.format() == QImage::Format_ARGB32_Premultiplied
                             ? source
                             : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    QByteArray out(qsizetype(w) * h * 4, Qt::Uninitialized);
    auto* dst = reinterpret_cast<quint32*>(out.data());
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
        quint32* to = dst + qsizetype(y) * w;
        // Little-endian: the word 0xAABBGGRR is the bytes R, G, B, A.
        for (int x = 0; x < w; ++x)
            to[x] = unpremultiplied(row[x]);
    }
    return out;
}

namespace {

inline quint32 straightRgba(quint32 px) {
    const quint32 a = px >> 24; // the bytes R, G, B, A of a little-endian word
    if (a == 255 || a == 0)
        return px;
    const auto channel = [a](quint32 c) { return std::min<quint32>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (channel((px >> 16) & 0xFF) << 16) | (channel((px >> 8) & 0xFF) << 8) |
           channel(px & 0xFF);
}

} // namespace

void unpremultiplyRgba(QByteArray& pixels) {
    // Two pixels at a time: a screen is mostly opaque or clear.
    constexpr quint64 kAlphas = 0xFF000000FF000000ull;
    auto* pairs = reinterpret_cast<quint64*>(pixels.data());
    const qsizetype n = pixels.size() / 8;
    for (qsizetype i = 0; i < n; ++i) {
        const quint64 alphas = pairs[i] & kAlphas;
        if (alphas == kAlphas || alphas == 0)
            continue;
        const quint64 w = pairs[i];
        pairs[i] =
            quint64(straightRgba(quint32(w))) | (quint64(straightRgba(quint32(w >> 32))) << 32);
    }
    if (pixels.size() % 8) {
        auto* last = reinterpret_cast<quint32*>(pixels.data() + n * 8);
        *last = straightRgba(*last);
    }
}

} // namespace qv::live_output
