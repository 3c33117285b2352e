#include "features/live_output/rgba_readback.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv::live_output {

namespace {

// Straight channel values for every alpha and premultiplied channel: a
// division per channel made the read-back of a screen full of soft shadows
// the slowest step of a capture.
struct StraightTable {
    StraightTable() {
        for (quint32 a = 1; a < 256; ++a)
            for (quint32 c = 0; c < 256; ++c)
                value[a * 256 + c] = quint8(std::min<quint32>(255, (c * 255 + a / 2) / a));
    }
    std::array<quint8, 256 * 256> value{};
};

const quint8* straightTable() {
    static const StraightTable table;
    return table.value.data();
}

// A little-endian word 0xAABBGGRR holds the bytes R, G, B, A.
inline quint32 straightRgba(quint32 px, const quint8* table) {
    const quint32 a = px >> 24;
    if (a == 255 || a == 0)
        return px;
    const quint8* row = table + a * 256;
    return (a << 24) | (quint32(row[(px >> 16) & 0xFF]) << 16) |
           (quint32(row[(px >> 8) & 0xFF]) << 8) | row[px & 0xFF];
}

} // namespace

void unpremultiplyRgba(uchar* pixels, qsizetype count) {
    const quint8* table = straightTable();
    auto* px = reinterpret_cast<quint32*>(pixels);
    qsizetype i = 0;
#if defined(__SSE2__)
    // Four pixels at a time: a screen is mostly opaque or clear, and such
    // runs are only read.
    const __m128i alphas = _mm_set1_epi32(int(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i));
        const __m128i a = _mm_and_si128(four, alphas);
        const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(a, alphas));
        const int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(a, zero));
        if ((opaque | clear) == 0xFFFF)
            continue;
        for (qsizetype k = i; k < i + 4; ++k)
            px[k] = straightRgba(px[k], table);
    }
#endif
    for (; i < count; ++i)
        px[i] = straightRgba(px[i], table);
}

void unpremultiplyRgba(QByteArray& pixels) {
    unpremultiplyRgba(reinterpret_cast<uchar*>(pixels.data()), pixels.size() / 4);
}

} // namespace qv::live_output
