#pragma once

// The colours every layer of a screen starts from: whether it is
// transparent, its base colour, the text and muted colours picked by the base
// colour's luminance, and the text styles with the default shadow that a
// transparent screen gives shadowless text.

#include "features/display_settings/display_settings.h"
#include "features/live_output/display_screen_inputs.h"
#include "features/verses/widgets/entry_canvas.h"

#include <QColor>
#include <optional>
#include <vector>

namespace qv::live_output {

// W3C relative luminance of the colour's red, green and blue (alpha ignored).
double relativeLuminance(const QColor& color);

struct ScreenLook {
    bool transparent = false;
    QColor base;
    QColor text;  // word, Strong's, note, placeholder
    QColor muted; // their secondary text
    display_settings::TextStyleSettings verse;
    display_settings::TextStyleSettings reference;
    // The word and Strong's pages: one black shadow on a transparent screen.
    std::vector<verses::EntryTextShadow> entryShadows;
    // The one opaque colour under the content, when nothing else is drawn
    // there: a shadow of that colour changes no pixel.
    std::optional<QRgb> plainBackdrop;

    bool operator==(const ScreenLook&) const = default;
};

ScreenLook screenLook(const DisplayScreenInputs& inputs,
                      const display_settings::DisplaySettings& settings);

// A style with no shadow of its own gets a black one of blur 8 (transparent
// screens only).
display_settings::TextStyleSettings withDefaultShadow(display_settings::TextStyleSettings style);

} // namespace qv::live_output
