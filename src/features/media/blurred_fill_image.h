#pragma once

// A background image drawn over a whole area in one of the two fit modes:
// fill covers the area (cropped, centred); fit shows the whole image centred
// over a blurred copy that covers the area. Drawing is a painting function so
// that every screen (widget or capture) shares it; the composed picture is
// cached per image, size and mode, since a capture may redraw every 67 ms.

#include "features/display_settings/display_settings.h"

#include <QImage>
#include <QRectF>
#include <QSize>

class QPainter;
class QPainterPath;

namespace qv::media {

// The Gaussian standard deviation every caller passes.
inline constexpr double kBackgroundBlur = 32;

// The image blurred with a Gaussian of that standard deviation (in pixels of
// the image), computed on a reduced copy; edges are extended, not darkened.
QImage gaussianBlurred(const QImage& image, double sigma);

class BlurredFillImage {
public:
    // Draws image over area; a null image draws nothing. With a clip the
    // picture fills only that shape, its edges anti-aliased.
    void paint(QPainter& painter, const QRectF& area, const QImage& image,
               display_settings::BgFitMode mode, double blur = kBackgroundBlur,
               const QPainterPath* clip = nullptr);

    // The picture as drawn at a pixel size (cached).
    const QImage& composed(const QImage& image, QSize pixels, display_settings::BgFitMode mode,
                           double blur);

private:
    qint64 imageKey_ = 0;
    QSize size_;
    display_settings::BgFitMode mode_ = display_settings::BgFitMode::fill;
    double blur_ = 0;
    QImage composed_;
};

} // namespace qv::media
