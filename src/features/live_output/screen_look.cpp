/*
 * Works out a screen's colours and text styles from its inputs and the display settings. The steps
 * build on each other: transparency is settled first, the base colour follows from it, and the
 * base colour's luminance picks dark or light text. No state is kept between calls.
 */
#include "features/live_output/screen_look.h"

#include <cmath>

namespace qv::live_output {

using display_settings::BackgroundMode;
using display_settings::TextStyleSettings;

// A field added to the struct must be added here as well, or a change in it alone compares as
// equal.
bool DisplayScreenInputs::operator==(const DisplayScreenInputs& o) const {
    return placeholder == o.placeholder && backgroundOverride == o.backgroundOverride &&
           showPlaceholder == o.showPlaceholder && verse == o.verse && word == o.word &&
           wordPage == o.wordPage && strongs == o.strongs && strongsPage == o.strongsPage &&
           libraryImage == o.libraryImage && song == o.song && note == o.note &&
           aspect16x9 == o.aspect16x9 && transparentForVideo == o.transparentForVideo &&
           edgeToEdge == o.edgeToEdge;
}

namespace {

// Takes an sRGB channel from 0 to 1 to linear light, with a straight line near black; 0.5 becomes
// about 0.214.
double linearised(double channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

double relativeLuminance(const QColor& color) {
    return 0.2126 * linearised(color.redF()) + 0.7152 * linearised(color.greenF()) +
           0.0722 * linearised(color.blueF());
}

TextStyleSettings withDefaultShadow(TextStyleSettings style) {
    if (style.shadowSize > 0)
        return style;
    return style.copyWith({.shadowColor = 0xFF000000u, .shadowSize = 8.0});
}

ScreenLook screenLook(const DisplayScreenInputs& inputs,
                      const display_settings::DisplaySettings& settings) {
    ScreenLook look;
    // An override colour rules out transparency whatever the mode. Video without
    // transparentForVideo falls through to bgColor.
    look.transparent = !inputs.backgroundOverride &&
                       (settings.bgMode == BackgroundMode::transparent ||
                        (settings.bgMode == BackgroundMode::video && inputs.transparentForVideo));
    if (look.transparent)
        look.base = QColor::fromRgba(0x00000000);
    else if (inputs.backgroundOverride)
        look.base = *inputs.backgroundOverride;
    else
        look.base = QColor::fromRgba(settings.bgColor);
    // A transparent screen counts as black and so gets white text. Grey 128 has a luminance of
    // about 0.22 and gets white as well.
    const double luminance = look.transparent ? 0.0 : relativeLuminance(look.base);
    if (luminance >= 0.5) {
        look.text = QColor(0, 0, 0);
        look.muted = QColor(0, 0, 0, 138);
    } else {
        look.text = QColor(255, 255, 255);
        look.muted = QColor(255, 255, 255, 179);
    }
    look.verse = look.transparent ? withDefaultShadow(settings.verse) : settings.verse;
    look.reference = look.transparent ? withDefaultShadow(settings.reference) : settings.reference;
    if (look.transparent)
        look.entryShadows = {verses::EntryTextShadow{QColor(0, 0, 0), QPointF(0, 2), 8}};
    // Other modes may draw over the base, and a translucent base lets something through, so
    // neither counts as plain.
    const bool plain = inputs.backgroundOverride || settings.bgMode == BackgroundMode::solid;
    if (plain && look.base.alpha() == 255)
        look.plainBackdrop = look.base.rgba();
    return look;
}

} // namespace qv::live_output
