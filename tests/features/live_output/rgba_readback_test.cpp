#include "features/live_output/rgba_readback.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The straight value of one premultiplied channel, by plain division.
quint8 straightByDivision(quint8 c, quint8 a) {
    return quint8(std::min(255, (c * 255 + a / 2) / a));
}

// Random premultiplied R, G, B, A pixels: runs of opaque and clear ones as a
// screen has, and soft edges between them.
QByteArray premultipliedPixels(int count, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray out(count * 4, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        const int kind = random.bounded(4);
        const quint8 a = kind == 0 ? 255 : kind == 1 ? 0 : quint8(random.bounded(1, 255));
        for (int ch = 0; ch < 3; ++ch)
            out[i * 4 + ch] = char(a == 0 ? 0 : random.bounded(int(a) + 1));
        out[i * 4 + 3] = char(a);
    }
    return out;
}

TEST(RgbaReadbackTest, StraightensSoftPixelsAndLeavesOpaqueAndClearOnes) {
    // Odd lengths reach the tail after the four-pixel steps.
    for (const int count : {1, 3, 4, 37, 4096 + 3}) {
        SCOPED_TRACE(count);
        const QByteArray before = premultipliedPixels(count, quint32(count));
        QByteArray after = before;
        live_output::unpremultiplyRgba(after);
        ASSERT_EQ(after.size(), before.size());
        for (int i = 0; i < count; ++i) {
            const auto* in = reinterpret_cast<const quint8*>(before.constData()) + i * 4;
            const auto* out = reinterpret_cast<const quint8*>(after.constData()) + i * 4;
            ASSERT_EQ(out[3], in[3]) << i;
            for (int ch = 0; ch < 3; ++ch) {
                const quint8 expected =
                    in[3] == 0 || in[3] == 255 ? in[ch] : straightByDivision(in[ch], in[3]);
                ASSERT_EQ(out[ch], expected) << "pixel " << i << " channel " << ch;
            }
        }
    }
}

} // namespace
} // namespace qv::test
