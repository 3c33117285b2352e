#pragma once

#include <QByteArray>

namespace qv::live_output {

// Turns premultiplied R, G, B, A pixels into straight ones where they are
// neither opaque nor fully transparent (both read the same either way).
void unpremultiplyRgba(QByteArray& pixels);
void unpremultiplyRgba(uchar* pixels, qsizetype count);

} // namespace qv::live_output
