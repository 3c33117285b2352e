#include "support/drawn_text_recorder.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <optional>

namespace qv::test {

namespace {

// Which widget is painting now: the last one sent a paint event. A widget's
// children are painted after its own paint event has returned, so every call
// between two paint events belongs to the first.
class PaintWatcher : public QObject {
public:
    QPointer<QWidget> current;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            current = static_cast<QWidget*>(watched);
        return false;
    }
};

// Hands every drawing call to a painter on the image, in the painter's own
// state, so the image is what the raster engine would have drawn; text runs
// are noted on the way.
class NotingEngine final : public QPaintEngine {
public:
    NotingEngine(QImage& image, std::vector<DrawnText>& texts, const PaintWatcher& watcher)
        : QPaintEngine(QPaintEngine::AllFeatures), image_(image), texts_(texts), watcher_(watcher) {
    }

    bool begin(QPaintDevice*) override { return inner_.begin(&image_); }
    bool end() override { return inner_.end(); }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& s) override {
        const DirtyFlags f = s.state();
        if (f & DirtyTransform)
            inner_.setTransform(s.transform());
        if (f & DirtyPen)
            inner_.setPen(s.pen());
        if (f & DirtyBrush)
            inner_.setBrush(s.brush());
        if (f & DirtyBrushOrigin)
            inner_.setBrushOrigin(s.brushOrigin());
        if (f & DirtyFont)
            inner_.setFont(s.font());
        if (f & DirtyBackground)
            inner_.setBackground(s.backgroundBrush());
        if (f & DirtyBackgroundMode)
            inner_.setBackgroundMode(s.backgroundMode());
        if (f & DirtyHints) {
            inner_.setRenderHints(inner_.renderHints(), false);
            inner_.setRenderHints(s.renderHints(), true);
        }
        if (f & DirtyCompositionMode)
            inner_.setCompositionMode(s.compositionMode());
        if (f & DirtyOpacity)
            inner_.setOpacity(s.opacity());
        // A clip is given in the units of the transform it was set under,
        // which a painter replaying its clips on restore() hands over without
        // marking the transform changed.
        if (f & DirtyClipRegion) {
            QPainterPath path;
            path.addRegion(s.clipRegion());
            clipWith(s.transform().map(path), s.clipOperation());
        }
        if (f & DirtyClipPath)
            clipWith(s.transform().map(s.clipPath()), s.clipOperation());
        if (f & DirtyClipEnabled) {
            clipEnabled_ = s.isClipEnabled();
            clipChanged_ = true;
        }
    }

    void drawRects(const QRect* rects, int count) override {
        sync();
        inner_.drawRects(rects, count);
    }
    void drawRects(const QRectF* rects, int count) override {
        sync();
        inner_.drawRects(rects, count);
    }
    void drawLines(const QLine* lines, int count) override {
        sync();
        inner_.drawLines(lines, count);
    }
    void drawLines(const QLineF* lines, int count) override {
        sync();
        inner_.drawLines(lines, count);
    }
    void drawEllipse(const QRectF& r) override {
        sync();
        inner_.drawEllipse(r);
    }
    void drawEllipse(const QRect& r) override {
        sync();
        inner_.drawEllipse(r);
    }
    void drawPath(const QPainterPath& path) override {
        sync();
        inner_.drawPath(path);
    }
    void drawPoints(const QPointF* points, int count) override {
        sync();
        inner_.drawPoints(points, count);
    }
    void drawPoints(const QPoint* points, int count) override {
        sync();
        inner_.drawPoints(points, count);
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        sync();
        polygon(points, count, mode);
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
        sync();
        polygon(points, count, mode);
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override {
        sync();
        inner_.drawPixmap(r, pm, sr);
    }
    void drawTiledPixmap(const QRectF& r, const QPixmap& pm, const QPointF& p) override {
        sync();
        inner_.drawTiledPixmap(r, pm, p);
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr,
                   Qt::ImageConversionFlags flags) override {
        sync();
        inner_.drawImage(r, image, sr, flags);
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        sync();
        note(p, item);
        inner_.drawTextItem(p, item);
    }

private:
    // The painter's clip, kept in device pixels: the inner painter draws
    // within it and within the system clip, which a widget's region sets for
    // each paint event (the part of a scrolled row left in its list).
    void clipWith(const QPainterPath& path, Qt::ClipOperation op) {
        switch (op) {
        case Qt::NoClip:
            clip_.reset();
            break;
        case Qt::ReplaceClip:
            clip_ = path;
            break;
        case Qt::IntersectClip:
            clip_ = clip_ ? clip_->intersected(path) : path;
            break;
        }
        clipEnabled_ = op != Qt::NoClip;
        clipChanged_ = true;
    }

    // The clip the drawing is held to now, in device pixels; none: all of it.
    std::optional<QPainterPath> effectiveClip() const {
        std::optional<QPainterPath> out;
        const QRegion system = systemClip();
        if (!system.isEmpty()) {
            QPainterPath path;
            path.addRegion(system);
            out = path;
        }
        if (clipEnabled_ && clip_)
            out = out ? out->intersected(*clip_) : *clip_;
        return out;
    }

    // The painter's transform and clip now, given to the inner painter
    // before it draws.
    void sync() {
        if (clipChanged_ || systemClip() != lastSystem_) {
            clipChanged_ = false;
            lastSystem_ = systemClip();
            inner_.setTransform(QTransform());
            if (const auto clip = effectiveClip())
                inner_.setClipPath(*clip);
            else
                inner_.setClipping(false);
        }
        if (state && inner_.transform() != state->transform())
            inner_.setTransform(state->transform());
    }

    template <typename Point> void polygon(const Point* points, int count, PolygonDrawMode mode) {
        switch (mode) {
        case PolylineMode:
            inner_.drawPolyline(points, count);
            break;
        case OddEvenMode:
            inner_.drawPolygon(points, count, Qt::OddEvenFill);
            break;
        case WindingMode:
            inner_.drawPolygon(points, count, Qt::WindingFill);
            break;
        case ConvexMode:
            inner_.drawConvexPolygon(points, count);
            break;
        }
    }

    void note(const QPointF& p, const QTextItem& item) {
        const QString text = item.text();
        const QRectF local(p.x(), p.y() - item.ascent(), item.width(),
                           item.ascent() + item.descent());
        const QRectF whole = inner_.transform().mapRect(local);
        QRectF shown = whole & QRectF(image_.rect());
        if (const auto clip = effectiveClip())
            shown &= clip->boundingRect();
        // A scaled drawing (the live screen in a console card) draws its
        // glyphs at the font's size times the transform's vertical scale.
        const QTransform& t = inner_.transform();
        const double pixelSize = QFontInfo(item.font()).pixelSize() * std::hypot(t.m12(), t.m22());
        const int weight = item.font().weight();
        if (!texts_.empty()) {
            // A line drawn in pieces (a symbol from a fallback face, a
            // formatted word): one text, held to the smallest and lightest
            // of its pieces.
            DrawnText& last = texts_.back();
            const bool sameLine = last.widget == watcher_.current &&
                                  std::abs(last.whole.top() - whole.top()) <= 1.5 &&
                                  std::abs(last.whole.bottom() - whole.bottom()) <= 1.5;
            if (sameLine && whole.left() >= last.whole.left() &&
                whole.left() <= last.whole.right() + 2) {
                last.text += text;
                last.whole |= whole;
                last.shown = last.shown.isEmpty()
                                 ? shown
                                 : (shown.isEmpty() ? last.shown : last.shown | shown);
                last.pixelSize = std::min(last.pixelSize, pixelSize);
                last.weight = std::min(last.weight, weight);
                return;
            }
        }
        texts_.push_back(
            {watcher_.current, text, whole, shown, inner_.pen().color(), pixelSize, weight});
    }

    QImage& image_;
    std::vector<DrawnText>& texts_;
    const PaintWatcher& watcher_;
    QPainter inner_;
    std::optional<QPainterPath> clip_;
    bool clipEnabled_ = false;
    bool clipChanged_ = true;
    QRegion lastSystem_;
};

class NotingDevice final : public QPaintDevice {
public:
    NotingDevice(QImage& image, std::vector<DrawnText>& texts, const PaintWatcher& watcher)
        : image_(image), engine_(image, texts, watcher) {}
    ~NotingDevice() override = default;

    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth:
            return image_.width();
        case PdmHeight:
            return image_.height();
        case PdmWidthMM:
            return image_.widthMM();
        case PdmHeightMM:
            return image_.heightMM();
        case PdmNumColors:
            return image_.colorCount();
        case PdmDepth:
            return image_.depth();
        case PdmDpiX:
            return image_.logicalDpiX();
        case PdmDpiY:
            return image_.logicalDpiY();
        case PdmPhysicalDpiX:
            return image_.physicalDpiX();
        case PdmPhysicalDpiY:
            return image_.physicalDpiY();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QImage& image_;
    mutable NotingEngine engine_;
};

} // namespace

QImage renderNotingTexts(QWidget* root, std::vector<DrawnText>& texts) {
    QImage image(root->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(root->palette().color(QPalette::Window));
    PaintWatcher watcher;
    qApp->installEventFilter(&watcher);
    {
        NotingDevice device(image, texts, watcher);
        QPainter painter(&device);
        root->render(&painter);
    }
    qApp->removeEventFilter(&watcher);
    return image;
}

} // namespace qv::test
