#pragma once

// A generated clip whose every frame shows its own number, so that a picture
// of it on any output tells which frame it is, scaled and compressed: the top
// quarter is sixteen columns, column b white where bit b of the frame's number
// is one and black where it is zero, over a ground of one colour.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <array>
#include <utility>
#include <vector>

namespace qv::test {

inline constexpr int kClipNumberBits = 16;

// Made with ffmpeg (640 by 360, H.264): false when it could not be made.
bool makeNumberedClip(const QString& path, int seconds, int fps, QColor ground);

// Where the middle of bit b's column lies, as fractions of the picture.
inline double clipBitX(int bit) {
    return (bit + 0.5) / kClipNumberBits;
}
inline constexpr double kClipBitY = 0.125;

// The number from the lightness (0-255) at the middle of each column; -1 when
// one of them is neither plainly light nor plainly dark (no clip there).
int clipFrameNumber(const std::array<int, kClipNumberBits>& light);
// The number shown by a picture of the clip that fills `picture` of the image.
int clipFrameNumber(const QImage& image, const QRect& picture);

// One output's pictures of the clip in time order: when each new number
// showed (the steady clock's ns) and the number.
using ClipTimeline = std::vector<std::pair<qint64, int>>;

// For each picture the leading output showed, how long the other took to
// show it or a later one, in ms (0 when it already did). Pictures from before
// the other's first, and those it never caught up with before its timeline
// ends, are left out.
std::vector<double> catchUpMs(const ClipTimeline& leading, const ClipTimeline& other);

} // namespace qv::test
