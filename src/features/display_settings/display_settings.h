#pragma once

#include "base/json/json.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// How the live screen looks: its background and the text styles of the verse
// (also song lyrics and notes) and of the reference line. Values only; the
// JSON form is the "verses" entry of the user's preference bundle.
namespace qv::display_settings {

// 32-bit ARGB: alpha in the top byte.
using Argb = std::uint32_t;

enum class BackgroundMode { solid, image, transparent, video };
enum class BgFitMode { fill, fit };
enum class VerseVerticalAlign { top, middle, bottom };
enum class TextAlign { left, right, center, justify };

QString backgroundModeName(BackgroundMode mode);
QString bgFitModeName(BgFitMode mode);
QString verticalAlignName(VerseVerticalAlign align);
QString textAlignName(TextAlign align);

struct TextShadow {
    QColor color;
    QPointF offset;
    double blurRadius = 0;
    bool operator==(const TextShadow&) const = default;
};

struct TextStyleSettings {
    Argb color = 0xFFFFFFFF;
    QString fontFamily = QStringLiteral("Inter");
    int fontWeight = 400;
    bool italic = false;
    bool underline = false;
    TextAlign textAlign = TextAlign::center;
    VerseVerticalAlign verticalAlign = VerseVerticalAlign::middle;
    double size = 64;
    Argb shadowColor = 0xB3000000;
    double shadowSize = 0;

    struct Changes {
        std::optional<Argb> color;
        std::optional<QString> fontFamily;
        std::optional<int> fontWeight;
        std::optional<bool> italic;
        std::optional<bool> underline;
        std::optional<TextAlign> textAlign;
        std::optional<VerseVerticalAlign> verticalAlign;
        std::optional<double> size;
        std::optional<Argb> shadowColor;
        std::optional<double> shadowSize;
    };
    // A copy with the given fields replaced; a field not given is kept.
    TextStyleSettings copyWith(const Changes& changes) const;

    // Throws FormatError when a key holds a value of the wrong kind.
    static TextStyleSettings fromJson(const Json& json);
    Json toJson() const;

    // 100, 200 ... 900 as given; any other weight draws as regular.
    QFont::Weight fontWeightValue() const;
    // One shadow 2 px down when shadowSize is above 0, else none.
    std::vector<TextShadow> textShadows() const;

    bool operator==(const TextStyleSettings&) const = default;
};

struct DisplaySettings {
    BackgroundMode bgMode = BackgroundMode::solid;
    Argb bgColor = 0xFF000000;
    std::optional<QString> bgImageUrl;
    std::optional<QString> bgVideoPath;
    std::optional<QString> bgVideoPosterPath;
    int bgVideoDimPct = 35;
    BgFitMode bgFitMode = BgFitMode::fill;
    TextStyleSettings verse;
    TextStyleSettings reference;
    bool showKjvItalics = true;

    // The factory look: white bold verse, yellow underlined reference on the
    // right, black background.
    static const DisplaySettings& defaults();

    struct Changes {
        std::optional<BackgroundMode> bgMode;
        std::optional<Argb> bgColor;
        std::optional<QString> bgImageUrl;
        std::optional<QString> bgVideoPath;
        std::optional<QString> bgVideoPosterPath;
        std::optional<int> bgVideoDimPct;
        std::optional<BgFitMode> bgFitMode;
        std::optional<TextStyleSettings> verse;
        std::optional<TextStyleSettings> reference;
        std::optional<bool> showKjvItalics;
    };
    DisplaySettings copyWith(const Changes& changes) const;

    // Reads the current form (a "verse" object) or the older flat one.
    // Throws FormatError when a key holds a value of the wrong kind.
    static DisplaySettings fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const DisplaySettings&) const = default;
};

// "bgMode=..., hasBgImageUrl=..., urlPrefix=...": the background as the
// publishing and the following device both log it.
QString backgroundSummary(const DisplaySettings& s);

} // namespace qv::display_settings
