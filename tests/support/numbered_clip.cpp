/*
 * Builds the test clip with a single ffmpeg filter graph, reads a frame's number back from sixteen
 * brightness samples, and turns two timelines of such numbers into delays. The image overload of
 * clipFrameNumber only samples the picture; the array overload decides the bits. The column layout
 * drawn here must agree with the sampling points of the header.
 */
#include "support/numbered_clip.h"

#include <QProcess>

namespace qv::test {

bool makeNumberedClip(const QString& path, int seconds, int fps, QColor ground) {
    // The band black, then a white box over column b in the frames n whose
    // bit b is one.
    QString filter = QStringLiteral("color=c=%1:size=640x360:rate=%2:duration=%3,"
                                    "drawbox=x=0:y=0:w=640:h=90:color=black:t=fill")
                         .arg(ground.name().replace(u'#', QStringLiteral("0x")))
                         .arg(fps)
                         .arg(seconds);
    // Sixteen columns of 40 pixels fill the width of 640. Frame 5 is binary 101, so it gets boxes
    // at x=0 and x=80.
    for (int bit = 0; bit < kClipNumberBits; ++bit)
        filter += QStringLiteral(",drawbox=x=%1:y=0:w=40:h=90:color=white:t=fill:"
                                 "enable='mod(floor(n/%2)\\,2)'")
                      .arg(bit * 40)
                      .arg(1 << bit);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), filter,
                  QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                  QStringLiteral("yuv420p"), path});
    // Also false when ffmpeg could not be started or runs longer than two minutes.
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

int clipFrameNumber(const std::array<int, kClipNumberBits>& light) {
    int number = 0;
    for (int bit = 0; bit < kClipNumberBits; ++bit) {
        // From 180 up the bit is one, up to 75 it is zero, and 76 to 179 rejects the whole
        // picture. Light columns 0 and 2 among dark ones give 1 + 4 = 5; an all-black picture
        // reads as 0, not -1.
        if (light[size_t(bit)] >= 180)
            number |= 1 << bit;
        else if (light[size_t(bit)] > 75)
            return -1;
    }
    return number;
}

int clipFrameNumber(const QImage& image, const QRect& picture) {
    std::array<int, kClipNumberBits> light{};
    for (int bit = 0; bit < kClipNumberBits; ++bit) {
        // For a picture of 640 by 360 at the origin, bit 3 is sampled at x=140, y=45.
        const QPoint at(picture.left() + int(clipBitX(bit) * picture.width()),
                        picture.top() + int(kClipBitY * picture.height()));
        if (!image.rect().contains(at))
            return -1;
        light[size_t(bit)] = qGray(image.pixel(at));
    }
    return clipFrameNumber(light);
}

std::vector<double> catchUpMs(const ClipTimeline& leading, const ClipTimeline& other) {
    std::vector<double> out;
    size_t at = 0; // the other's first picture after the leading one's time
    for (const auto& [shownAt, number] : leading) {
        // Before the other showed anything it had not started.
        if (other.empty() || shownAt < other.front().first)
            continue;
        // The index only moves forward, so both timelines must be in time order. Afterwards
        // other[at - 1] is what the other output is showing at shownAt.
        while (at < other.size() && other[at].first <= shownAt)
            ++at;
        if (at > 0 && other[at - 1].second >= number) {
            out.push_back(0);
            continue;
        }
        // If the leader shows 7 at 10 ms and the other shows 6 at 8 ms and 7 at 14 ms, this adds
        // 4. The scan leaves the index alone, as the next leading picture still needs it.
        for (size_t i = at; i < other.size(); ++i)
            if (other[i].second >= number) {
                out.push_back(double(other[i].first - shownAt) / 1e6);
                break;
            }
    }
    return out;
}

} // namespace qv::test
