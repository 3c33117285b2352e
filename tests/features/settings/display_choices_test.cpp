/*
 * Checks the functions and lists behind the display settings controls without opening a dialog:
 * size presets, the bold toggle, fonts and colours on offer, hex text in both directions, shadow
 * labels, background switches, preview styles and shortcut rows. The tests compare returned
 * values, share no state and can run in any order. The background functions hand back changed
 * settings rather than editing their argument, so calls can be chained and the starting settings
 * used again.
 */
#include "features/settings/color_hex.h"
#include "features/settings/color_picker.h"
#include "features/settings/decoration_controls.h"
#include "features/settings/display_choices.h"
#include "features/settings/display_preview.h"
#include "features/settings/shortcuts_section.h"

#include <gtest/gtest.h>

namespace qv::settings {
namespace {

using display_settings::BackgroundMode;
using display_settings::BgFitMode;
using display_settings::DisplaySettings;

// The presets lie at 80, 100, 120 and 140, which puts the midpoints at 90, 110 and 130. A midpoint
// belongs to the larger preset, so 89 is S and 90 is M. Sizes outside the range stay at S or XL.
TEST(DisplayChoicesTest, TheNearestPresetWinsAndTiesGoUp) {
    const struct {
        double size;
        const char* preset;
    } cases[] = {{0, "S"},   {64, "S"},  {80, "S"},  {89, "S"},   {90, "M"},   {100, "M"},
                 {109, "M"}, {110, "L"}, {129, "L"}, {130, "XL"}, {140, "XL"}, {150, "XL"}};
    for (const auto& c : cases)
        EXPECT_EQ(nearestSizePreset(c.size).name, QLatin1String(c.preset)) << c.size;
}

// In these cases 600 and above count as bold and drop to 400, and lower weights rise to 700.
// Toggling twice need not restore the start: 900 goes to 400 and then to 700.
TEST(DisplayChoicesTest, BoldTurnsSemiboldAndUpToRegularAndLighterToBold) {
    const std::pair<int, int> cases[] = {{600, 400}, {500, 700}, {400, 700},
                                         {300, 700}, {700, 400}, {900, 400}};
    for (auto [from, to] : cases)
        EXPECT_EQ(toggledBoldWeight(from), to) << from;
}

TEST(DisplayChoicesTest, TheOfferedListsAreComplete) {
    EXPECT_EQ(offeredFontFamilies().size(), 21);
    EXPECT_EQ(offeredFontFamilies().front(), "Baloo 2");
    EXPECT_EQ(offeredFontFamilies().back(), "Work Sans");
    // ASSERT stops the test here, since the index 4 below would read past the end of a shorter
    // list.
    ASSERT_EQ(offeredFontWeights().size(), 5u);
    EXPECT_EQ(offeredFontWeights()[4].weight, 900);
    EXPECT_EQ(offeredFontWeights()[4].label, "Black");
    EXPECT_EQ(paletteColors().size(), 32u);
    // Colours are 32-bit values with the opacity in the top byte, followed by red, green and blue.
    EXPECT_EQ(paletteColors()[8], 0xFF7DD3FCu);
    EXPECT_EQ(paletteColors()[31], 0xFF000000u);
}

// Outer blanks and a single leading # are dropped, and exactly six hex digits must remain.
// "+12345" and "12 456" have six characters too, so checking the length and converting leniently
// is not enough.
TEST(DisplayChoicesTest, HexTextGivesAnOpaqueColourOnlyForSixDigits) {
    const struct {
        const char* text;
        std::optional<std::uint32_t> color;
    } cases[] = {{" 0a0b0c ", 0xFF0A0B0Cu}, {"#0A0B0C", 0xFF0A0B0Cu}, {"  #ffffff", 0xFFFFFFFFu},
                 {"000000", 0xFF000000u},   {"abc", std::nullopt},    {"#abc", std::nullopt},
                 {"1234567", std::nullopt}, {"12345G", std::nullopt}, {"##123456", std::nullopt},
                 {"", std::nullopt},        {"+12345", std::nullopt}, {"12 456", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(parseHex(QString::fromUtf8(c.text)), c.color) << c.text;
}

// The top byte is dropped, so a round trip loses translucency: 0xB3000000 shows as #000000, which
// parseHex reads as 0xFF000000.
TEST(DisplayChoicesTest, HexShowsRedGreenBlueWithoutOpacity) {
    EXPECT_EQ(toHex(0xFF0A0B0C), "#0A0B0C");
    EXPECT_EQ(toHex(0xB3000000), "#000000");
    EXPECT_EQ(toHex(0x00ABCDEF), "#ABCDEF");
}

TEST(DisplayChoicesTest, ShadowTextsSayOffAtZeroOrBelow) {
    EXPECT_EQ(shadowSizeText(0), "Off");
    EXPECT_EQ(shadowSizeText(-2), "Off");
    EXPECT_EQ(shadowSizeText(3), "3px");
    // The text rounds to whole pixels, so 2.6 shows as 3px.
    EXPECT_EQ(shadowSizeText(2.6), "3px");
    EXPECT_EQ(shadowTooltip(0), "Shadow — off");
    EXPECT_EQ(shadowTooltip(3), "Shadow — 3px");
}

TEST(DisplayChoicesTest, BackgroundActionsChangeOnlyTheirPart) {
    DisplaySettings s = DisplaySettings::defaults();
    s.bgMode = BackgroundMode::image;
    s.bgImageUrl = QStringLiteral("https://img.example/a.jpg");
    const DisplaySettings solid = withSolidColor(s, 0xFF112233);
    EXPECT_EQ(solid.bgMode, BackgroundMode::solid);
    EXPECT_EQ(solid.bgColor, 0xFF112233u);
    // The image stays, so the image square brings it back without the library.
    EXPECT_EQ(solid.bgImageUrl, s.bgImageUrl);
    EXPECT_EQ(withImageBackground(solid)->bgMode, BackgroundMode::image);
    EXPECT_EQ(withTransparentBackground(s).bgMode, BackgroundMode::transparent);
    // The default is fill, so one toggle gives fit and a second one leads back.
    EXPECT_EQ(withToggledFit(s).bgFitMode, BgFitMode::fit);
    EXPECT_EQ(withToggledFit(withToggledFit(s)).bgFitMode, BgFitMode::fill);
    // With no image address there is nothing to switch to, and the empty result tells the caller
    // so.
    s.bgImageUrl = QString();
    EXPECT_FALSE(withImageBackground(s).has_value());
}

TEST(DisplayChoicesTest, ThePreviewGivesShadowlessTextABlackShadowOnlyWhenTransparent) {
    DisplaySettings s = DisplaySettings::defaults();
    s.verse.shadowSize = 0;
    s.reference.shadowSize = 4;
    s.reference.shadowColor = 0xFF0000FF;
    // The default mode is not transparent, so the settings come back unchanged even though the
    // verse has no shadow. In transparent mode the verse gets a black shadow of 8, while the
    // reference keeps its own blue one of 4.
    EXPECT_EQ(previewStyles(s), s);
    s.bgMode = BackgroundMode::transparent;
    const DisplaySettings drawn = previewStyles(s);
    EXPECT_EQ(drawn.verse.shadowSize, 8);
    EXPECT_EQ(drawn.verse.shadowColor, 0xFF000000u);
    EXPECT_EQ(drawn.reference, s.reference);
}

TEST(DisplayChoicesTest, ShortcutRowsAreExact) {
    const auto& rows = shortcutRows();
    ASSERT_EQ(rows.size(), 7u);
    // Rows 0 and 5 share their keys, as do rows 1 and 6, so keys alone do not identify a row; the
    // action or the scope tells them apart.
    EXPECT_EQ(rows[0].keys, rows[5].keys);
    EXPECT_EQ(rows[1].keys, rows[6].keys);
    EXPECT_NE(rows[0].action, rows[5].action);
    EXPECT_NE(rows[1].scope, rows[6].scope);
    EXPECT_EQ(rows[0].keys, QString::fromUtf8("\u2193 / \u2192"));
    EXPECT_EQ(rows[2].keys, QString::fromUtf8("Shift + \u2191 / \u2193"));
    EXPECT_EQ(rows[4].keys, "Cmd + F  /  Ctrl + F");
    EXPECT_EQ(rows[4].action, QString::fromUtf8("Focus the active panel\u2019s search box (Verses, "
                                                "Songs, Dictionary)"));
    EXPECT_EQ(rows[6].scope, "Word in Preview / Live / Dictionary pane");
}

} // namespace
} // namespace qv::settings
