#pragma once

// Large text drawn fast. Qt's raster engine caches glyphs only up to 64 px
// and fills every larger glyph as a path on each draw (about 100 ms for a
// long verse at projector sizes); raising its cache limit made such text
// vanish on this platform. Here each glyph is filled as a path once, at the
// device size it is drawn at, and then copied as a picture; shadows are the
// glyph pictures blurred.

#include "features/verses/widgets/entry_canvas.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRawFont>
#include <QTransform>
#include <optional>
#include <vector>

class QPainter;
class QTextLayout;
class QGlyphRun;

namespace qv::live_output {

class GlyphText {
public:
    // Bytes of glyph pictures kept: the least recently drawn go first, never
    // those of the text being drawn. Auto-fit gives nearly every verse a size
    // of its own, so over a service a cache without a bound in bytes keeps
    // pictures of long-gone verses (a picture of a projector-sized glyph
    // takes kilobytes).
    static constexpr qint64 kMaxBytes = 24 << 20;

    // Draws a laid-out text with the layout's origin at `origin` (painter
    // coordinates): the shadows first, then the text in `color`. Painters
    // that rotate or shear fall back to Qt's own drawing.
    void draw(QPainter& painter, const QTextLayout& layout, QPointF origin, const QColor& color,
              const std::vector<verses::EntryTextShadow>& shadows = {});

    int cachedGlyphs() const { return int(glyphs_.size()); }
    qint64 cachedBytes() const;

    // A device rectangle inside which the painter's own clip cuts nothing.
    // Pictures wholly inside it are copied under a plain rectangular clip,
    // which Qt blends many times faster than a shaped one.
    void setOpenArea(std::optional<QRect> area) { openArea_ = area; }

    // The device pixels drawn since resetTouched(); none when a painter
    // that rotates or shears made Qt draw them (anywhere, as far as we know).
    void resetTouched() {
        touched_ = QRect();
        touchedKnown_ = true;
    }
    std::optional<QRect> touched() const {
        return touchedKnown_ ? std::optional<QRect>(touched_) : std::nullopt;
    }

private:
    struct Key {
        int font = 0; // fontId(): engines come and go, the font stays the same
        quint32 glyph = 0;
        int scale = 0;    // device scale in 1/1024
        int subpixel = 0; // quarter pixels of x and y; none for a blurred shadow
        QRgb color = 0;
        int blur = 0; // tenths of a device pixel; 0: the glyph itself
        // Pictures in the target's byte order blend without a conversion.
        QImage::Format format = QImage::Format_ARGB32_Premultiplied;
        bool operator==(const Key& o) const {
            return glyph == o.glyph && scale == o.scale && subpixel == o.subpixel &&
                   color == o.color && blur == o.blur && font == o.font && format == o.format;
        }
        friend size_t qHash(const Key& k, size_t seed = 0) {
            return qHashMulti(seed, k.font, k.glyph, k.scale, k.subpixel, k.color, k.blur,
                              int(k.format));
        }
    };
    struct Picture {
        QImage image;     // premultiplied, empty for blank glyphs
        QPoint offset;    // from the glyph's whole-pixel device position
        quint64 used = 0; // the draw() that last used it
    };

    // The same number for the same face at the same size, whichever font
    // engine Qt made for it this time (it drops unused engines from its cache).
    int fontId(const QRawFont& font);
    const Picture& picture(const Key& key, const QRawFont& font, double scale, QPointF fraction);
    struct Placed {
        QPoint at;
        QImage image; // shared: the cache may rehash or start afresh meanwhile
    };
    void drawPass(QPainter& painter, const QList<QGlyphRun>& runs, QPointF origin,
                  const QTransform& device, const QColor& color, QPointF shift, double blur,
                  QImage::Format format);
    void copyPictures(QPainter& painter);
    // Drops the least recently used pictures until `incoming` more bytes fit.
    void makeRoom(qint64 incoming);

    QHash<Key, Picture> glyphs_;
    qint64 bytes_ = 0;
    quint64 draws_ = 0;
    quint64 allOldGoneAt_ = 0;
    QHash<QString, int> fontIds_;
    std::optional<QRect> openArea_;
    QRect touched_;
    bool touchedKnown_ = true;
    // The pictures of one pass, sorted by whether the open area holds them.
    std::vector<Placed> open_;
    std::vector<Placed> clipped_;
};

} // namespace qv::live_output
