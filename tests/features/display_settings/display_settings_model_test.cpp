/*
 * Checks how display settings, their text styles and the live song text are read from JSON and
 * written back, with no container, service or clock involved. Most cases build a Json value by
 * hand or through parse, give it to a static fromJson and compare the result with literal
 * expectations. What a missing key yields depends on the form of the JSON, flat or with a "verse"
 * object, and neither form gives the factory look. Later cases go from a value through toJson, and
 * also cover copyWith and the weight and shadows derived for drawing.
 */
#include "base/errors.h"
#include "base/json/json.h"
#include "features/display_settings/display_settings.h"
#include "features/display_settings/live_song.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace qv::display_settings {
namespace {

Json parse(const char* text) {
    return parseJson(QByteArray(text));
}

// These are the values of a user with nothing saved, and they are not what fromJson fills in for
// missing keys: the verse weight is 700 here but 400 when read from an empty object, and the
// shadow size 2 against 0.
TEST(DisplaySettingsModel, FactoryDefaults) {
    const DisplaySettings& d = DisplaySettings::defaults();
    EXPECT_EQ(d.bgMode, BackgroundMode::solid);
    EXPECT_EQ(d.bgColor, 0xFF000000u);
    EXPECT_EQ(d.bgVideoDimPct, 35);
    EXPECT_EQ(d.bgFitMode, BgFitMode::fill);
    // Each path is optional, and one set to an empty string would still count as set and fail this
    // line.
    EXPECT_FALSE(d.bgImageUrl || d.bgVideoPath || d.bgVideoPosterPath);
    EXPECT_TRUE(d.showKjvItalics);
    EXPECT_EQ(d.verse.color, 0xFFFFFFFFu);
    EXPECT_EQ(d.verse.fontWeight, 700);
    EXPECT_EQ(d.verse.size, 120);
    EXPECT_EQ(d.verse.shadowColor, 0xFF000000u);
    EXPECT_EQ(d.verse.shadowSize, 2);
    EXPECT_EQ(d.reference.color, 0xFFFFD007u);
    EXPECT_EQ(d.reference.fontWeight, 600);
    EXPECT_EQ(d.reference.size, 100);
    EXPECT_TRUE(d.reference.underline);
    EXPECT_EQ(d.reference.textAlign, TextAlign::right);
    // Colours are alpha first: 0xB3000000 is black with alpha 0xB3, 179 of 255, about 70 percent
    // opaque.
    EXPECT_EQ(d.reference.shadowColor, 0xB3000000u);
    EXPECT_EQ(d.reference.fontFamily, QStringLiteral("Inter"));
}

// The three reading paths, each column of the defaults table.
TEST(DisplaySettingsModel, ReadingPathsGiveTheirOwnDefaults) {
    struct Case {
        const char* json;
        Argb verseColor;
        int verseWeight;
        double verseSize;
        Argb verseShadow;
        double verseShadowSize;
        Argb refColor;
        int refWeight;
        double refSize;
        bool refUnderline;
        TextAlign refAlign;
    };
    // In the flat form the reference line is derived from the verse: size 120 * 0.56 = 67.2 and
    // weight 400 - 100 = 300. Once there is a "verse" object, a missing size becomes 64 instead of
    // 120. The reference then depends on its own object: absent or null gives the fixed look of
    // weight 300 and size 80, while an empty object gives the same values as an empty verse.
    const Case cases[] = {
        // The flat form with every key missing.
        {"{}", 0xFFFFFFFF, 400, 120, 0xB3000000, 0, 0xFF7DD3FC, 300, 120 * 0.56, false,
         TextAlign::center},
        // The current form, no "reference" object.
        {R"({"verse":{}})", 0xFFFFFFFF, 400, 64, 0xB3000000, 0, 0xFF7DD3FC, 300, 80, false,
         TextAlign::center},
        // The current form with both styles' keys missing.
        {R"({"verse":{},"reference":{}})", 0xFFFFFFFF, 400, 64, 0xB3000000, 0, 0xFFFFFFFF, 400, 64,
         false, TextAlign::center},
        // Nulls count as missing.
        {R"({"verse":{"color":null,"size":null},"reference":null})", 0xFFFFFFFF, 400, 64,
         0xB3000000, 0, 0xFF7DD3FC, 300, 80, false, TextAlign::center},
    };
    for (const Case& c : cases) {
        const DisplaySettings s = DisplaySettings::fromJson(parse(c.json));
        SCOPED_TRACE(c.json);
        EXPECT_EQ(s.verse.color, c.verseColor);
        EXPECT_EQ(s.verse.fontWeight, c.verseWeight);
        // The flat reference size comes out of a multiplication, so sizes are compared with a
        // tolerance of a few rounding steps, not bit by bit.
        EXPECT_DOUBLE_EQ(s.verse.size, c.verseSize);
        EXPECT_EQ(s.verse.shadowColor, c.verseShadow);
        EXPECT_EQ(s.verse.shadowSize, c.verseShadowSize);
        EXPECT_EQ(s.verse.fontFamily, QStringLiteral("Inter"));
        EXPECT_EQ(s.reference.color, c.refColor);
        EXPECT_EQ(s.reference.fontWeight, c.refWeight);
        EXPECT_DOUBLE_EQ(s.reference.size, c.refSize);
        EXPECT_EQ(s.reference.underline, c.refUnderline);
        EXPECT_EQ(s.reference.textAlign, c.refAlign);
        EXPECT_EQ(s.bgMode, BackgroundMode::solid);
        EXPECT_EQ(s.bgColor, 0xFF000000u);
        EXPECT_EQ(s.bgVideoDimPct, 35);
        EXPECT_EQ(s.bgFitMode, BgFitMode::fill);
        EXPECT_TRUE(s.showKjvItalics);
    }
}

// The reference weight of the flat form is min(w - 100 when w > 100 else w,
// 400): a bold flat verse gets a regular reference line.
TEST(DisplaySettingsModel, FlatFormWeightsAndSizes) {
    struct Case {
        int weight;
        int referenceWeight;
    };
    // 700 and 900 would give 600 and 800 and are capped at 400; 500 lands exactly on the cap; 250
    // gives 150 untouched by it; 100 is not above 100, so nothing is taken off.
    const Case cases[] = {{700, 400}, {500, 400}, {250, 150}, {100, 100}, {900, 400}};
    for (const Case& c : cases) {
        Json json{{"fontWeight", c.weight},       {"verseSize", 100},
                  {"showKjvItalics", false},      {"verseTextColor", 0xFF112233u},
                  {"verseRefColor", 0xFF445566u}, {"italic", true},
                  {"textAlign", "left"},          {"shadowSize", 3}};
        const DisplaySettings s = DisplaySettings::fromJson(json);
        EXPECT_EQ(s.verse.fontWeight, c.weight);
        EXPECT_EQ(s.reference.fontWeight, c.referenceWeight) << c.weight;
        EXPECT_DOUBLE_EQ(s.verse.size, 100);
        // 100 * 0.56 = 56.
        EXPECT_DOUBLE_EQ(s.reference.size, 56);
        EXPECT_EQ(s.verse.color, 0xFF112233u);
        EXPECT_EQ(s.reference.color, 0xFF445566u);
        // The flat form has a single italic, textAlign and shadowSize, and the reference line
        // takes them over unchanged, unlike size and weight. No vertical alignment is given, so
        // that one falls to middle.
        EXPECT_TRUE(s.reference.italic);
        EXPECT_EQ(s.reference.textAlign, TextAlign::left);
        EXPECT_EQ(s.reference.shadowSize, 3);
        EXPECT_EQ(s.reference.verticalAlign, VerseVerticalAlign::middle);
        // The flat form's own switch is not read.
        EXPECT_TRUE(s.showKjvItalics);
    }
}

// Colours keep the low 32 bits of the integer part; huge numbers are reduced
// before any conversion, numbers that are not finite are refused.
TEST(DisplaySettingsModel, ColoursKeepTheirLow32Bits) {
    struct Case {
        Json value;
        Argb expected;
    };
    // The fraction is cut towards zero before wrapping, so -1.7 becomes -1 and then 2^32 - 1 =
    // 0xFFFFFFFF; rounding down would give 0xFFFFFFFE. 4503599627370501 is 2^52 + 5, and 2^52 is a
    // multiple of 2^32, so 5 is left; its negative leaves -5, which wraps to 0xFFFFFFFB.
    const Case cases[] = {
        {4278190335u, 0xFF0000FF},
        {4294967296.0 + 4278190335.0, 0xFF0000FF},
        {std::uint64_t(0x1234FF00FF00FFull), 0x00FF00FF},
        {-1, 0xFFFFFFFF},
        {-1.7, 0xFFFFFFFF},
        {-4294967296.0, 0},
        {4278190335.9, 0xFF0000FF},
        // Doubles this large are multiples of 2^32.
        {1e300, 0},
        {-1e300, 0},
        {4503599627370501.0, 5},
        {-4503599627370501.0, 0xFFFFFFFB},
    };
    for (const Case& c : cases) {
        const DisplaySettings s = DisplaySettings::fromJson(Json{{"bgColor", c.value}});
        EXPECT_EQ(s.bgColor, c.expected) << c.value.dump();
    }
    // JSON text has no way to write these numbers, so they are put into a Json value directly
    // instead of going through parse.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        // A colour of the settings, a colour of a text style and a plain integer are tried in
        // turn, as all three must refuse such a number.
        EXPECT_THROW(DisplaySettings::fromJson(Json{{"bgColor", bad}}), FormatError);
        EXPECT_THROW(TextStyleSettings::fromJson(Json{{"shadowColor", bad}}), FormatError);
        EXPECT_THROW(DisplaySettings::fromJson(Json{{"bgVideoDimPct", bad}}), FormatError);
    }
    // Whole numbers beyond the integer range saturate instead of wrapping.
    EXPECT_EQ(DisplaySettings::fromJson(Json{{"bgVideoDimPct", 1e20}}).bgVideoDimPct,
              std::numeric_limits<int>::max());
    // The same number given as a colour would wrap to its low 32 bits; a percentage is a quantity,
    // so it stops at the nearest int limit.
    EXPECT_EQ(DisplaySettings::fromJson(Json{{"bgVideoDimPct", -1e20}}).bgVideoDimPct,
              std::numeric_limits<int>::min());
}

// Missing and null give a default, but a value of another kind is refused, not converted: 1 does
// not pass for true, nor a number for a name.
TEST(DisplaySettingsModel, AValueOfTheWrongKindThrows) {
    // The showKjvItalics case carries a "verse" object because the flat form does not read that
    // key and so would not throw.
    const char* cases[] = {
        R"({"bgColor":"black"})",
        R"({"italic":"yes"})",
        R"({"bgImageUrl":5})",
        R"({"bgMode":1})",
        R"({"verse":{"italic":1}})",
        R"({"verse":{},"reference":{"size":"big"}})",
        R"({"verse":{},"showKjvItalics":"no"})",
        R"({"verseSize":"large"})",
        R"({"verse":{"fontFamily":["Inter"]}})",
    };
    for (const char* c : cases)
        EXPECT_THROW(DisplaySettings::fromJson(parse(c)), FormatError) << c;
}

// A string that names no known choice is of the right kind, so it gives the default and no error.
// Even "Video", with its capital, is not taken for the video mode.
TEST(DisplaySettingsModel, UnknownNamesFallBack) {
    const DisplaySettings s = DisplaySettings::fromJson(parse(
        R"({"bgMode":"Video","bgFitMode":"stretch","verse":{"textAlign":"start",
            "verticalAlign":"centre"}})"));
    EXPECT_EQ(s.bgMode, BackgroundMode::solid);
    EXPECT_EQ(s.bgFitMode, BgFitMode::fill);
    EXPECT_EQ(s.verse.textAlign, TextAlign::center);
    EXPECT_EQ(s.verse.verticalAlign, VerseVerticalAlign::middle);
}

TEST(DisplaySettingsModel, RoundTripIsEqualAndWritesOnlySetPaths) {
    DisplaySettings s = DisplaySettings::defaults();
    // This holds only if toJson writes the style fields out: a verse weight left out would be read
    // back as 400, not the factory 700.
    EXPECT_EQ(DisplaySettings::fromJson(s.toJson()), s);
    const Json plain = s.toJson();
    // An unset path leaves its key out altogether; it is not written as null.
    EXPECT_FALSE(plain.contains("bgImageUrl"));
    EXPECT_FALSE(plain.contains("bgVideoPath"));
    EXPECT_FALSE(plain.contains("bgVideoPosterPath"));
    std::vector<std::string> keys;
    // The keys are gathered by iteration, so the comparison pins their order as well as their
    // names.
    for (auto it = plain.begin(); it != plain.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"bgMode", "bgColor", "bgVideoDimPct", "bgFitMode",
                                              "verse", "reference", "showKjvItalics"}));

    // The values differ from the factory ones so that a field lost on the way shows up. The null
    // QString sets the image path to an empty one, which must come back as set. 150 shows that the
    // percentage is not limited to 100.
    s = s.copyWith({.bgMode = BackgroundMode::video,
                    .bgImageUrl = QString(),
                    .bgVideoPath = QStringLiteral("/v/a.mp4"),
                    .bgVideoPosterPath = QStringLiteral("/v/a.jpg"),
                    .bgVideoDimPct = 150,
                    .bgFitMode = BgFitMode::fit,
                    .showKjvItalics = false});
    s.verse = s.verse.copyWith({.italic = true,
                                .textAlign = TextAlign::justify,
                                .verticalAlign = VerseVerticalAlign::bottom,
                                .size = 88.5});
    const Json json = s.toJson();
    EXPECT_EQ(json["bgImageUrl"], "");
    EXPECT_EQ(json["bgVideoDimPct"], 150);
    EXPECT_EQ(json["verse"]["textAlign"], "justify");
    EXPECT_EQ(json["verse"]["verticalAlign"], "bottom");
    // Going through text, not just the Json value, also tests how numbers such as 88.5 are printed
    // and parsed.
    const DisplaySettings back = DisplaySettings::fromJson(parseJson(dumpJson(json)));
    EXPECT_EQ(back, s);
    EXPECT_EQ(back.bgVideoDimPct, 150);
    EXPECT_NE(back, DisplaySettings::defaults());
}

TEST(DisplaySettingsModel, CopyWithKeepsWhatIsNotGiven) {
    const DisplaySettings s =
        DisplaySettings::defaults().copyWith({.bgImageUrl = QStringLiteral("https://x/y.png")});
    // In copyWith std::nullopt means "not given", the same as leaving the field out, so it cannot
    // clear a path that is set.
    const DisplaySettings kept = s.copyWith({.bgColor = 0xFF0000FF, .bgImageUrl = std::nullopt});
    EXPECT_EQ(kept.bgImageUrl, QStringLiteral("https://x/y.png"));
    EXPECT_EQ(kept.bgColor, 0xFF0000FFu);
    EXPECT_EQ(kept.verse, s.verse);
}

TEST(DisplaySettingsModel, WeightsAndShadows) {
    TextStyleSettings style;
    for (int w : {100, 200, 300, 400, 500, 600, 700, 800, 900}) {
        style.fontWeight = w;
        EXPECT_EQ(int(style.fontWeightValue()), w);
    }
    // A weight outside the nine hundreds steps gives Normal and is not moved to the nearest step:
    // 1000 does not become 900, and 450 becomes 400 only because that is Normal.
    for (int w : {450, 0, -100, 1000}) {
        style.fontWeight = w;
        EXPECT_EQ(style.fontWeightValue(), QFont::Normal) << w;
    }
    // A size of zero or below means no shadow at all, whatever the colour.
    for (double size : {0.0, -1.0}) {
        style.shadowSize = size;
        EXPECT_TRUE(style.textShadows().empty());
    }
    style.shadowSize = 4;
    style.shadowColor = 0x80102030;
    const auto shadows = style.textShadows();
    ASSERT_EQ(shadows.size(), 1u);
    // QColor::fromRgba keeps the alpha 0x80; the QColor constructor that takes the same number
    // would make the colour opaque.
    EXPECT_EQ(shadows[0].color, QColor::fromRgba(0x80102030));
    EXPECT_EQ(shadows[0].offset, QPointF(0, 2));
    EXPECT_EQ(shadows[0].blurRadius, 4);
}

TEST(LiveSongTest, ReadsWritesAndRefusesWrongKinds) {
    const LiveSong empty = LiveSong::fromJson(Json::object());
    EXPECT_EQ(empty.text, QString());
    EXPECT_FALSE(empty.title);
    EXPECT_EQ(empty.alignment, QStringLiteral("middle"));

    // The alignment is kept as plain text, so an unknown word such as "sideways" survives reading
    // and writing, unlike the alignments of a text style, which fall back.
    const LiveSong song{QStringLiteral("Line one\nLine two"), QStringLiteral("Hymn"),
                        QStringLiteral("sideways")};
    const Json json = song.toJson();
    // Comparing bytes pins the key order and the escaped line break too.
    EXPECT_EQ(dumpJson(json), QByteArray(R"({"text":"Line one\nLine two","title":"Hymn",)"
                                         R"("alignment":"sideways"})"));
    EXPECT_EQ(LiveSong::fromJson(json), song);
    EXPECT_EQ(LiveSong{}.toJson()["title"], nullptr);

    for (const char* bad : {R"({"text":1})", R"({"title":true})", R"({"alignment":[]})"})
        EXPECT_THROW(LiveSong::fromJson(parse(bad)), FormatError) << bad;
}

} // namespace
} // namespace qv::display_settings
