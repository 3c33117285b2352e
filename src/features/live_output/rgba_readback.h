#pragma once

#include <QByteArray>
#include <QImage>

namespace qv::live_output {

// The image's pixels as packed R, G, B, A rows with straight (not
// premultiplied) alpha: width * height * 4 bytes. Takes any format; the
// premultiplied 32-bit one the surfaces are drawn in is the fast path.
QByteArray toStraightRgba(const QImage& image);

// Turns premultiplied R, G, B, A pixels into straight ones where they are
// neither opaque nor fully transparent (both read the same either way).
void unpremultiplyRgba(QByteArray& pixels);
void unpremultiplyRgba(uchar* pixels, qsizetype count);

} // namespace qv::live_output
