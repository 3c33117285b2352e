/*
 * Converts the display settings to JSON and back and makes changed copies of them. Reading accepts
 * a nested or a flat entry, while writing gives the nested one, so a flat entry that is read and
 * saved comes out nested. The name functions and the parse functions are two halves of one
 * mapping: a new enum value needs both, or it reads back as the fallback.
 */
#include "features/display_settings/display_settings.h"

#include "base/errors.h"
#include "features/display_settings/json_reading.h"

#include <algorithm>

namespace qv::display_settings {

using namespace detail;

namespace {

// Names are matched exactly, case included. Any other name, "solid" among them, gives solid, so an
// unknown mode does not make the whole entry fail.
BackgroundMode parseBgMode(const QString& name) {
    if (name == QLatin1String("image"))
        return BackgroundMode::image;
    if (name == QLatin1String("transparent"))
        return BackgroundMode::transparent;
    if (name == QLatin1String("video"))
        return BackgroundMode::video;
    return BackgroundMode::solid;
}

BgFitMode parseBgFitMode(const QString& name) {
    return name == QLatin1String("fit") ? BgFitMode::fit : BgFitMode::fill;
}

// The fallback is the same as the field's initial value in TextStyleSettings, so an unknown name
// and an untouched style agree.
TextAlign parseTextAlign(const QString& name) {
    if (name == QLatin1String("left"))
        return TextAlign::left;
    if (name == QLatin1String("right"))
        return TextAlign::right;
    if (name == QLatin1String("justify"))
        return TextAlign::justify;
    return TextAlign::center;
}

VerseVerticalAlign parseVerticalAlign(const QString& name) {
    if (name == QLatin1String("top"))
        return VerseVerticalAlign::top;
    if (name == QLatin1String("bottom"))
        return VerseVerticalAlign::bottom;
    return VerseVerticalAlign::middle;
}

// Tests whether a value was given, not what it is: false, 0 or an empty string still replaces the
// field.
template <typename T> void take(T& field, const std::optional<T>& given) {
    if (given)
        field = *given;
}

// The reference line of a current-form entry that has no "reference" object.
TextStyleSettings fixedReference() {
    TextStyleSettings s;
    s.color = 0xFF7DD3FC;
    s.fontWeight = 300;
    s.size = 80;
    return s;
}

// Builds both styles from the older flat entry.
void readFlatStyles(const Json& json, DisplaySettings& out) {
    // No vertical alignment is read from a flat entry, so both styles keep the initial middle.
    TextStyleSettings verse;
    verse.color = colorAt(json, "verseTextColor", 0xFFFFFFFF);
    verse.fontFamily = textAt(json, "fontFamily", QStringLiteral("Inter"));
    verse.fontWeight = wholeAt(json, "fontWeight", 400);
    verse.italic = boolAt(json, "italic", false);
    verse.underline = boolAt(json, "underline", false);
    verse.textAlign = parseTextAlign(textAt(json, "textAlign", {}));
    verse.size = realAt(json, "verseSize", 120);
    verse.shadowColor = colorAt(json, "shadowColor", 0xB3000000);
    verse.shadowSize = realAt(json, "shadowSize", 0);

    // Starts as a copy of the verse, so font, italic, underline, alignment and shadow carry over;
    // colour, weight and size are then set apart.
    TextStyleSettings reference = verse;
    reference.color = colorAt(json, "verseRefColor", 0xFF7DD3FC);
    const int w = verse.fontWeight;
    // One step lighter than the verse and at most 400; a weight of 100 or less is not lowered. So
    // 700 gives 600, capped to 400; 400 gives 300; 100 stays 100.
    reference.fontWeight = std::min(w > 100 ? w - 100 : w, 400);
    // A verse size of 120 gives 67.2.
    reference.size = verse.size * 0.56;
    out.verse = verse;
    out.reference = reference;
    // Set outright: a "showKjvItalics" key in a flat entry has no effect.
    out.showKjvItalics = true;
}

} // namespace

// The strings are stored in the JSON and must match those parseBgMode compares with. Solid leaves
// the switch for the last return, which also names a value outside the enum.
QString backgroundModeName(BackgroundMode mode) {
    switch (mode) {
    case BackgroundMode::image:
        return QStringLiteral("image");
    case BackgroundMode::transparent:
        return QStringLiteral("transparent");
    case BackgroundMode::video:
        return QStringLiteral("video");
    case BackgroundMode::solid:
        break;
    }
    return QStringLiteral("solid");
}

QString bgFitModeName(BgFitMode mode) {
    return mode == BgFitMode::fit ? QStringLiteral("fit") : QStringLiteral("fill");
}

QString verticalAlignName(VerseVerticalAlign align) {
    switch (align) {
    case VerseVerticalAlign::top:
        return QStringLiteral("top");
    case VerseVerticalAlign::bottom:
        return QStringLiteral("bottom");
    case VerseVerticalAlign::middle:
        break;
    }
    return QStringLiteral("middle");
}

QString textAlignName(TextAlign align) {
    switch (align) {
    case TextAlign::left:
        return QStringLiteral("left");
    case TextAlign::right:
        return QStringLiteral("right");
    case TextAlign::justify:
        return QStringLiteral("justify");
    case TextAlign::center:
        break;
    }
    return QStringLiteral("center");
}

TextStyleSettings TextStyleSettings::copyWith(const Changes& c) const {
    TextStyleSettings next = *this;
    take(next.color, c.color);
    take(next.fontFamily, c.fontFamily);
    take(next.fontWeight, c.fontWeight);
    take(next.italic, c.italic);
    take(next.underline, c.underline);
    take(next.textAlign, c.textAlign);
    take(next.verticalAlign, c.verticalAlign);
    take(next.size, c.size);
    take(next.shadowColor, c.shadowColor);
    take(next.shadowSize, c.shadowSize);
    return next;
}

// DisplaySettings::fromJson passes only objects, so the throw concerns other callers. The
// fallbacks repeat the struct's initial values; change both together, or an empty object will no
// longer read as a default style.
TextStyleSettings TextStyleSettings::fromJson(const Json& json) {
    if (!json.is_object())
        throw FormatError("display settings: a text style is not an object");
    TextStyleSettings s;
    s.color = colorAt(json, "color", 0xFFFFFFFF);
    s.fontFamily = textAt(json, "fontFamily", QStringLiteral("Inter"));
    s.fontWeight = wholeAt(json, "fontWeight", 400);
    s.italic = boolAt(json, "italic", false);
    s.underline = boolAt(json, "underline", false);
    s.textAlign = parseTextAlign(textAt(json, "textAlign", {}));
    s.verticalAlign = parseVerticalAlign(textAt(json, "verticalAlign", {}));
    s.size = realAt(json, "size", 64);
    s.shadowColor = colorAt(json, "shadowColor", 0xB3000000);
    s.shadowSize = realAt(json, "shadowSize", 0);
    return s;
}

// Colours are written as plain numbers, alpha included: 0xFFFFFFFF becomes 4294967295. The keys
// must stay equal to those fromJson reads.
Json TextStyleSettings::toJson() const {
    Json json = Json::object();
    json["color"] = color;
    json["fontFamily"] = toStd(fontFamily);
    json["fontWeight"] = fontWeight;
    json["italic"] = italic;
    json["underline"] = underline;
    json["textAlign"] = toStd(textAlignName(textAlign));
    json["verticalAlign"] = toStd(verticalAlignName(verticalAlign));
    json["size"] = size;
    json["shadowColor"] = shadowColor;
    json["shadowSize"] = shadowSize;
    return json;
}

QFont::Weight TextStyleSettings::fontWeightValue() const {
    // QFont::Weight uses the same numbers for the nine standard weights, so the cast needs no
    // table: 700 is Bold, while 650 or 1000 falls through to Normal.
    if (fontWeight >= 100 && fontWeight <= 900 && fontWeight % 100 == 0)
        return static_cast<QFont::Weight>(fontWeight);
    return QFont::Normal;
}

std::vector<TextShadow> TextStyleSettings::textShadows() const {
    // The negated test also catches NaN, for which every comparison is false.
    if (!(shadowSize > 0))
        return {};
    return {TextShadow{QColor::fromRgba(shadowColor), QPointF(0, 2), shadowSize}};
}

const DisplaySettings& DisplaySettings::defaults() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Fields not set here keep their initial values. A plain DisplaySettings is not this
    // look: its verse has weight 400 and size 64.
    static const DisplaySettings value = [] {
        DisplaySettings d;
        d.verse.fontWeight = 700;
        d.verse.size = 120;
        d.verse.shadowColor = 0xFF000000;
        d.verse.shadowSize = 2;
        d.reference.color = 0xFFFFD007;
        d.reference.fontWeight = 600;
        d.reference.underline = true;
        d.reference.textAlign = TextAlign::right;
        d.reference.size = 100;
        return d;
    }();
    return value;
}

DisplaySettings DisplaySettings::copyWith(const Changes& c) const {
    DisplaySettings next = *this;
    take(next.bgMode, c.bgMode);
    take(next.bgColor, c.bgColor);
    // An address or path given as none keeps the old one.
    if (c.bgImageUrl)
        next.bgImageUrl = c.bgImageUrl;
    if (c.bgVideoPath)
        next.bgVideoPath = c.bgVideoPath;
    if (c.bgVideoPosterPath)
        next.bgVideoPosterPath = c.bgVideoPosterPath;
    take(next.bgVideoDimPct, c.bgVideoDimPct);
    take(next.bgFitMode, c.bgFitMode);
    // A style is replaced as a whole; to change one field of it, pass the result of the style's
    // own copyWith.
    take(next.verse, c.verse);
    take(next.reference, c.reference);
    take(next.showKjvItalics, c.showKjvItalics);
    return next;
}

DisplaySettings DisplaySettings::fromJson(const Json& json) {
    if (!json.is_object())
        throw FormatError("display settings: the entry is not an object");
    DisplaySettings s;
    s.bgMode = parseBgMode(textAt(json, "bgMode", {}));
    s.bgColor = colorAt(json, "bgColor", 0xFF000000);
    s.bgImageUrl = textAt(json, "bgImageUrl");
    s.bgVideoPath = textAt(json, "bgVideoPath");
    s.bgVideoPosterPath = textAt(json, "bgVideoPosterPath");
    s.bgVideoDimPct = wholeAt(json, "bgVideoDimPct", 35);
    s.bgFitMode = parseBgFitMode(textAt(json, "bgFitMode", {}));
    // A "verse" object marks the nested form. With "verse" missing or of another kind, the flat
    // reader takes over and a "reference" object is ignored.
    auto verse = json.find("verse");
    if (verse != json.end() && verse->is_object()) {
        s.verse = TextStyleSettings::fromJson(*verse);
        auto reference = json.find("reference");
        s.reference = reference != json.end() && reference->is_object()
                          ? TextStyleSettings::fromJson(*reference)
                          : fixedReference();
        s.showKjvItalics = boolAt(json, "showKjvItalics", true);
    } else {
        readFlatStyles(json, s);
    }
    return s;
}

Json DisplaySettings::toJson() const {
    Json json = Json::object();
    json["bgMode"] = toStd(backgroundModeName(bgMode));
    json["bgColor"] = bgColor;
    // An optional without a value leaves its key out instead of writing null.
    if (bgImageUrl)
        json["bgImageUrl"] = toStd(*bgImageUrl);
    if (bgVideoPath)
        json["bgVideoPath"] = toStd(*bgVideoPath);
    if (bgVideoPosterPath)
        json["bgVideoPosterPath"] = toStd(*bgVideoPosterPath);
    json["bgVideoDimPct"] = bgVideoDimPct;
    json["bgFitMode"] = toStd(bgFitModeName(bgFitMode));
    json["verse"] = verse.toJson();
    json["reference"] = reference.toJson();
    json["showKjvItalics"] = showKjvItalics;
    return json;
}

QString backgroundSummary(const DisplaySettings& s) {
    // An empty address counts as none. Only the first 40 characters of a longer one are logged;
    // without one the line ends in "hasBgImageUrl=false, urlPrefix=null".
    const bool hasUrl = s.bgImageUrl && !s.bgImageUrl->isEmpty();
    return QStringLiteral("bgMode=") + backgroundModeName(s.bgMode) +
           QStringLiteral(", hasBgImageUrl=") +
           (hasUrl ? QStringLiteral("true") : QStringLiteral("false")) +
           QStringLiteral(", urlPrefix=") +
           (hasUrl ? s.bgImageUrl->left(40) : QStringLiteral("null"));
}

} // namespace qv::display_settings
