/*
 * Draws a note by rendering it once, shadows included, into a picture that later paints copy.
 * paint gathers all that shapes the picture into a key and calls rebuild only when the key has
 * changed. rebuild picks a font size from the plain text, scales the rich text's own sizes to
 * match, lays the document out and shrinks whatever still does not fit. It leaves layer_,
 * layerOrigin_ and placement_ behind, which paint needs to put the picture in place.
 */
#include "features/live_output/note_body.h"

#include "core/ui/paint_util.h"
#include "features/verses/widgets/kjv_formatted_text.h"
#include "platform/delta/attribute_values.h"
#include "platform/delta/document.h"
#include "platform/delta/document_layout.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace qv::live_output {

using display_settings::TextStyleSettings;

namespace {

// Margins in the area's own units, taken off both sides: an area 1000 wide leaves 952 for the
// text.
constexpr double kInsetX = 24;
constexpr double kInsetY = 16;

// Measures without drawing: the painter is null and the rectangle gives only a width. Newlines
// become line separators, which break the line within a single run.
double plainTextHeight(const QString& text, const QString& family, int size, double width) {
    QFont font(family);
    font.setFamilies({family});
    font.setPixelSize(std::max(1, size));
    font.setHintingPreference(QFont::PreferNoHinting);
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return verses::kjvPaintRuns(nullptr, QRectF(0, 0, width, 0),
                                {verses::KjvRun{lines, 0, false, false, false}}, font, QColor(),
                                Qt::AlignLeft, kNoteLineHeight);
}

// Takes a JSON number or a string holding one: " 18 " gives 18, while "18px" and "inf" give
// nothing.
std::optional<double> numberOf(const Json& value) {
    if (value.is_number())
        return value.get<double>();
    if (!value.is_string())
        return std::nullopt;
    bool ok = false;
    const double n = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
    return ok && std::isfinite(n) ? std::optional<double>(n) : std::nullopt;
}

delta::Document noteDocument(const notes::NoteDisplay& note, double factor) {
    // A delta that is not an array counts as empty, so the plain text is shown.
    const Json ops = note.delta.is_array() ? scaledNoteOps(note.delta, factor) : Json::array();
    if (ops.empty())
        return delta::Document::fromPlainText(note.plainText);
    try {
        return delta::Document::fromJson(ops);
    } catch (...) {
        // What cannot be read as rich text is shown as its plain text.
        return delta::Document::fromPlainText(note.plainText);
    }
}

} // namespace

// Binary search for the largest whole size whose plain text fits, relying on the height growing
// with the size. Between 20 and 60, with a text that fits up to 45, it tries 40, 50, 45, 47 and 46
// and returns 45. If nothing fits the smallest size is returned, and rebuild scales the layout
// down. A height that is not finite sets no limit.
int noteFontSize(const QString& plainText, const TextStyleSettings& verse, double width,
                 double height) {
    const double largest = verse.size;
    // A verse style smaller than the minimum lowers the minimum to its own size.
    const double smallest = std::min(kNoteMinSize, largest);
    if (!std::isfinite(height))
        return int(std::lround(largest));
    const double w = std::max(1.0, width);
    int low = int(std::lround(smallest));
    int high = int(std::lround(largest));
    int best = int(std::lround(smallest));
    while (low <= high) {
        const int mid = int(std::floor((low + high) / 2.0));
        if (plainTextHeight(plainText, verse.fontFamily, mid, w) > height - 8) {
            high = mid - 1;
        } else {
            best = mid;
            low = mid + 1;
        }
    }
    return best;
}

// Works on copies, so the note's own ops stay as they were. Scaled sizes are written back as
// strings of whole pixels.
Json scaledNoteOps(const Json& ops, double factor) {
    Json out = Json::array();
    for (const Json& op : ops) {
        if (!op.is_object()) {
            out.push_back(op);
            continue;
        }
        Json copy = op;
        const auto found = op.find("attributes");
        // Attributes that are not an object are treated as empty and so dropped below.
        Json attrs = found != op.end() && found->is_object() ? Json(*found) : Json(Json::object());
        if (const auto size = attrs.find("size"); size != attrs.end()) {
            // A size from another device can be any number (1e308): it is
            // drawn at most at the largest size and never rounded past the
            // integer range. Other values stay for the layout to refuse.
            if (const auto n = numberOf(*size); n && *n > 0)
                *size = std::to_string(
                    std::lround(std::min(*n * factor, double(delta::kMaxPixelSize))));
        }
        if (attrs.empty())
            copy.erase("attributes");
        else
            copy["attributes"] = std::move(attrs);
        out.push_back(std::move(copy));
    }
    return out;
}

void NoteBody::rebuild(const Key& key) {
    const double width = std::max(1.0, key.area.width() - 2 * kInsetX);
    const double height = key.area.height() - 2 * kInsetY;
    const TextStyleSettings& style = key.style;
    NotePlacement pl;
    pl.fontSize = noteFontSize(key.note.plainText, style, width, height);

    delta::LayoutStyle layoutStyle;
    layoutStyle.fontFamily = style.fontFamily;
    layoutStyle.pixelSize = pl.fontSize;
    layoutStyle.weight = int(style.fontWeightValue());
    layoutStyle.italic = style.italic;
    layoutStyle.textColor = key.text;
    layoutStyle.lineHeight = kNoteLineHeight;
    layoutStyle.spaceAbove = kNoteSpaceAbove;
    layoutStyle.textWidth = width;
    // Sizes in the ops are relative to a 16 pixel base: with a chosen size of 40 the factor is
    // 2.5, and a run of size 24 becomes 60.
    const double factor = pl.fontSize / 16.0;
    const delta::LaidOutDocument doc(noteDocument(key.note, factor), layoutStyle);
    // Searches the serialized delta, so a run whose whole text is that word matches too; this
    // costs only an extra drawing per shadow.
    const bool hasBackgrounds = key.note.delta.dump().find("\"background\"") != std::string::npos;

    pl.layoutSize = doc.size();
    const double docW = std::max(1.0, pl.layoutSize.width());
    const double docH = std::max(1.0, pl.layoutSize.height());
    // The size was chosen from plain text, so rich runs and paragraph spacing can still overflow.
    // A layout of 952 by 625 in a space of 952 by 500 gets 0.8; a small one is never enlarged.
    pl.scale = std::min({1.0, width / docW, std::max(0.0, height) / docH});
    const QSizeF scaled(docW * pl.scale, docH * pl.scale);
    const QRectF inset(kInsetX, kInsetY, width, std::max(0.0, height));
    double top = inset.top();
    switch (key.note.verticalAlign) {
    case notes::NoteVerticalAlign::top:
        break;
    case notes::NoteVerticalAlign::lowerThirds:
        top = inset.bottom() - scaled.height();
        break;
    case notes::NoteVerticalAlign::middle:
    case notes::NoteVerticalAlign::fill:
        top = inset.center().y() - scaled.height() / 2;
        break;
    }
    pl.box = QRectF(QPointF(inset.center().x() - scaled.width() / 2, top), scaled);

    // The picture is made at the size it reaches the device: shadows
    // blurred once, the text filled once.
    const double k = key.deviceScale * pl.scale;
    const std::vector<display_settings::TextShadow> shadows = style.textShadows();
    // Room for the shadows on every side, in device pixels: offset (2, 2) and blur 4 at k = 2 need
    // (2 + 2 + 8) * 2 + 2 = 26. Rounding up to a whole number keeps layerOrigin_ on whole pixels.
    double pad = 2;
    for (const auto& s : shadows)
        pad = std::max(
            pad, (std::abs(s.offset.x()) + std::abs(s.offset.y()) + 2 * s.blurRadius) * k + 2);
    pad = std::ceil(pad);
    const QSize size(int(std::ceil(docW * k + 2 * pad)), int(std::ceil(docH * k + 2 * pad)));
    // The painters below are scaled by k, so this lands pad device pixels in from the corner.
    const QPointF at(pad / k, pad / k);
    QImage text(size, QImage::Format_ARGB32_Premultiplied);
    text.fill(Qt::transparent);
    {
        QPainter tp(&text);
        tp.setRenderHint(QPainter::Antialiasing);
        tp.setRenderHint(QPainter::TextAntialiasing);
        tp.scale(k, k);
        doc.draw(tp, at);
    }
    layer_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    layer_.fill(Qt::transparent);
    QPainter lp(&layer_);
    // Shadows go down in list order and the text last, on top of them. shade may start out sharing
    // its pixels with text; QImage detaches on writing, so text stays intact for the next shadow.
    for (const auto& s : shadows) {
        if (s.color.alpha() == 0)
            continue;
        // The text's own coverage is the shadow's shape, unless runs have
        // backgrounds, which cast none: then the text alone is drawn again.
        QImage shade = hasBackgrounds ? QImage(size, QImage::Format_ARGB32_Premultiplied) : text;
        if (hasBackgrounds) {
            shade.fill(Qt::transparent);
            QPainter sp(&shade);
            sp.setRenderHint(QPainter::Antialiasing);
            sp.setRenderHint(QPainter::TextAntialiasing);
            sp.scale(k, k);
            doc.draw(sp, at, QColor(Qt::black));
        }
        if (s.blurRadius > 0)
            ui::blurAlpha(shade, std::max(1, int(std::lround(s.blurRadius * k / 2.0))));
        QPainter tint(&shade);
        // Keeps the blurred alpha and replaces the colour.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(shade.rect(), s.color);
        tint.end();
        lp.drawImage(s.offset * k, shade);
    }
    lp.drawImage(0, 0, text);
    lp.end();
    // Moves the picture back by its margin, so that the text's corner and not the picture's falls
    // on the box.
    layerOrigin_ = QPointF(-pad, -pad);
    placement_ = pl;
}

void NoteBody::paint(QPainter& p, const QRectF& area, const notes::NoteDisplay& note,
                     const ScreenLook& look) {
    const QTransform t = p.transform();
    // True for an even, positive scale without rotation or shear; only then can the picture be
    // made at device size.
    const bool plainScale =
        t.type() <= QTransform::TxScale && std::abs(t.m11() - t.m22()) < 1e-9 && t.m11() > 0;
    // Holds the area's size but not its position, so a note that only moves reuses its picture.
    Key key{note, look.verse, look.text, area.size(), plainScale ? t.m11() : 1.0};
    if (!key_ || !(*key_ == key)) {
        rebuild(key);
        // Stored after rebuild: if that throws, the old key stays and the next paint tries again.
        key_ = std::move(key);
    }
    const QRectF box = placement_.box.translated(area.topLeft());
    p.save();
    if (plainScale) {
        // Copied at whole device pixels; the clip stays as it was set.
        const QPointF device = t.map(box.topLeft());
        p.resetTransform();
        p.drawImage(QPointF(std::round(device.x()), std::round(device.y())) + layerOrigin_, layer_);
    } else {
        // Made at the note's own scale: the painter's transform does the rest.
        p.translate(box.topLeft());
        p.drawImage(layerOrigin_, layer_);
    }
    p.restore();
}

} // namespace qv::live_output
