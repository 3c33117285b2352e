#include "features/live_output/glyph_text.h"

#include "core/ui/paint_util.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace qv::live_output {

namespace {

// The quarter pixels of a device coordinate's fraction.
int quarters(double v) {
    return int(std::floor((v - std::floor(v)) * 4)) & 3;
}

} // namespace

int GlyphText::fontId(const QRawFont& font) {
    const QString name = font.familyName() + QLatin1Char('|') + font.styleName() +
                         QLatin1Char('|') + QString::number(font.pixelSize(), 'g', 10) +
                         QLatin1Char('|') + QString::number(font.weight()) + QLatin1Char('|') +
                         QString::number(int(font.style()));
    const auto it = fontIds_.constFind(name);
    if (it != fontIds_.constEnd())
        return *it;
    const int id = int(fontIds_.size()) + 1;
    fontIds_.insert(name, id);
    return id;
}

qint64 GlyphText::cachedBytes() const {
    qint64 total = 0;
    for (const Picture& p : glyphs_)
        total += p.image.sizeInBytes();
    return total;
}

void GlyphText::makeRoom(qint64 incoming) {
    // A text larger than the bound alone keeps all its pictures, and once
    // everything older is gone this draw has nothing more to look for.
    if (bytes_ + incoming <= kMaxBytes || allOldGoneAt_ == draws_)
        return;
    std::vector<std::pair<quint64, Key>> old;
    for (auto it = glyphs_.cbegin(); it != glyphs_.cend(); ++it)
        if (it->used < draws_)
            old.emplace_back(it->used, it.key());
    std::sort(old.begin(), old.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // Down to three quarters, so that the next few new glyphs do not prune again.
    for (const auto& [used, key] : old) {
        if (bytes_ + incoming <= kMaxBytes * 3 / 4)
            break;
        bytes_ -= glyphs_.value(key).image.sizeInBytes();
        glyphs_.remove(key);
    }
    if (bytes_ + incoming > kMaxBytes * 3 / 4)
        allOldGoneAt_ = draws_;
}

const GlyphText::Picture& GlyphText::picture(const Key& key, const QRawFont& font, double scale,
                                             QPointF fraction) {
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) {
        it->used = draws_;
        return *it;
    }
    QPainterPath path = font.pathForGlyph(key.glyph);
    Picture out;
    if (!path.isEmpty()) {
        path = QTransform::fromScale(scale, scale).map(path);
        path.translate(fraction);
        const double blur = key.blur / 10.0;
        const int pad = key.blur > 0 ? int(std::ceil(blur)) + 2 : 1;
        const QRect box = path.boundingRect().toAlignedRect().adjusted(-pad, -pad, pad, pad);
        // Filled in the raster engine's native order: in the RGBA order of a
        // capture its fills take a generic path, handed out to worker
        // threads, about four times slower (some 0.1 ms a glyph, and a new
        // verse at a new size makes a hundred).
        out.image = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
        out.image.fill(Qt::transparent);
        {
            QPainter p(&out.image);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(-box.topLeft());
            p.fillPath(path, key.blur > 0 ? QColor(Qt::black) : QColor::fromRgba(key.color));
        }
        if (key.blur > 0) {
            // As the entry slides do it: the alpha blurred, then tinted.
            ui::blurAlpha(out.image, std::max(1, int(std::lround(blur / 2.0))));
            QPainter p(&out.image);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(out.image.rect(), QColor::fromRgba(key.color));
        }
        // An image keeps the paint engine it was drawn with (kilobytes with
        // its buffers) for as long as it lives; the copy kept has none.
        out.image = out.image.format() == key.format ? out.image.copy()
                                                     : out.image.convertToFormat(key.format);
        out.offset = box.topLeft();
    }
    out.used = draws_;
    makeRoom(out.image.sizeInBytes());
    bytes_ += out.image.sizeInBytes();
    // Inserting may move the other pictures; callers copy what they need at once.
    return *glyphs_.insert(key, std::move(out));
}

void GlyphText::drawPass(QPainter& painter, const QList<QGlyphRun>& runs, QPointF origin,
                         const QTransform& device, const QColor& color, QPointF shift, double blur,
                         QImage::Format format) {
    const double scale = device.m11();
    const int scaleKey = int(std::lround(scale * 1024));
    const int blurKey = int(std::lround(blur * scale * 10));
    for (const QGlyphRun& run : runs) {
        const QRawFont font = run.rawFont();
        const int id = fontId(font);
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            const QPointF at = device.map(origin + positions[i] + shift);
            // A blurred shadow hides a fraction of a pixel: placed at the
            // nearest whole one, each glyph's shadow is made once per size
            // rather than once for each of the sixteen fractions its copies
            // in a verse (and the next verses' lines) land on.
            const bool blurred = blurKey > 0;
            const QPointF whole = blurred ? QPointF(std::round(at.x()), std::round(at.y()))
                                          : QPointF(std::floor(at.x()), std::floor(at.y()));
            const int qx = blurred ? 0 : quarters(at.x());
            const int qy = blurred ? 0 : quarters(at.y());
            const Key key{id, indexes[i], scaleKey, qx * 4 + qy, color.rgba(), blurKey, format};
            const Picture& pic = picture(key, font, scale, QPointF(qx / 4.0, qy / 4.0));
            if (pic.image.isNull())
                continue;
            const Placed placed{whole.toPoint() + pic.offset, pic.image};
            touched_ |= QRect(placed.at, pic.image.size());
            if (openArea_ && openArea_->contains(QRect(placed.at, pic.image.size())))
                open_.push_back(placed);
            else
                clipped_.push_back(placed);
        }
        if (run.underline() && !positions.isEmpty()) {
            // Under the run from its first glyph to the end of its box.
            const QRectF box = run.boundingRect();
            const double y = positions.first().y() + font.underlinePosition();
            const QRectF line(box.left(), y, box.width(), std::max(1.0, font.lineThickness()));
            const QRectF bar = device.mapRect(line.translated(origin + shift));
            touched_ |= bar.toAlignedRect();
            painter.fillRect(bar, color);
        }
    }
}

void GlyphText::copyPictures(QPainter& painter) {

    // Within one pass every picture has the same colour, so their order
    // does not change the result.
    if (!open_.empty()) {
        painter.save();
        painter.setClipRect(*openArea_, Qt::ReplaceClip);
        for (const Placed& p : open_)
            painter.drawImage(p.at, p.image);
        painter.restore();
    }
    for (const Placed& p : clipped_)
        painter.drawImage(p.at, p.image);
    open_.clear();
    clipped_.clear();
}

void GlyphText::draw(QPainter& painter, const QTextLayout& layout, QPointF origin,
                     const QColor& color, const std::vector<verses::EntryTextShadow>& shadows) {
    const QTransform t = painter.transform();
    if (t.type() > QTransform::TxScale || std::abs(t.m11() - t.m22()) > 1e-9 || t.m11() <= 0) {
        touchedKnown_ = false;
        for (const auto& s : shadows) {
            painter.save();
            painter.translate(s.offset);
            painter.setPen(s.color);
            layout.draw(&painter, origin);
            painter.restore();
        }
        painter.setPen(color);
        layout.draw(&painter, origin);
        return;
    }
    // Pictures are copied in device pixels; the clip stays as it was set.
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    if (QPaintDevice* device = painter.device(); device && device->devType() == QInternal::Image) {
        const QImage::Format target = static_cast<QImage*>(device)->format();
        if (target == QImage::Format_RGBA8888_Premultiplied || target == QImage::Format_RGBA8888 ||
            target == QImage::Format_RGBX8888)
            format = QImage::Format_RGBA8888_Premultiplied;
    }
    ++draws_;
    // Laid out once for every pass: Qt builds the runs anew on each call.
    const QList<QGlyphRun> runs = layout.glyphRuns();
    painter.save();
    painter.resetTransform();
    for (const auto& s : shadows) {
        if (s.color.alpha() > 0) {
            drawPass(painter, runs, origin, t, s.color, s.offset, s.blurRadius, format);
            copyPictures(painter);
        }
    }
    drawPass(painter, runs, origin, t, color, QPointF(), 0, format);
    copyPictures(painter);
    painter.restore();
}

} // namespace qv::live_output
