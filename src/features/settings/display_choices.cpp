/*
 * Supplies the fixed lists behind the section's menus, and the helpers that read or replace one of
 * the two text styles. Each list is a function-local static, built on first use and shared
 * afterwards, so references and iterators from separate calls belong to the same list. Both style
 * helpers choose by StyleTarget in the same way, which keeps a read and the write that follows on
 * the same style.
 */
#include "features/settings/display_choices.h"

#include <cmath>

namespace qv::settings {

using display_settings::DisplaySettings;
using display_settings::TextStyleSettings;

const QStringList& offeredFontFamilies() {
    static const QStringList families{
        "Baloo 2",    "Bitter",    "Crimson Text", "DM Sans",          "EB Garamond",
        "Inter",      "Lato",      "Lora",         "Manrope",          "Merriweather",
        "Montserrat", "Nunito",    "Open Sans",    "Playfair Display", "Poppins",
        "PT Serif",   "Quicksand", "Raleway",      "Roboto",           "Source Sans 3",
        "Work Sans"};
    return families;
}

const std::vector<WeightOption>& offeredFontWeights() {
    static const std::vector<WeightOption> weights{{400, QStringLiteral("Regular")},
                                                   {600, QStringLiteral("SemiBold")},
                                                   {700, QStringLiteral("Bold")},
                                                   {800, QStringLiteral("ExtraBold")},
                                                   {900, QStringLiteral("Black")}};
    return weights;
}

const std::vector<SizePreset>& sizePresets() {
    static const std::vector<SizePreset> presets{{QStringLiteral("S"), 80},
                                                 {QStringLiteral("M"), 100},
                                                 {QStringLiteral("L"), 120},
                                                 {QStringLiteral("XL"), 140}};
    return presets;
}

const SizePreset& nearestSizePreset(double size) {
    const SizePreset* best = nullptr;
    for (const SizePreset& preset : sizePresets()) {
        // The strict comparison lets a tie pass to the later preset, which is the larger one while
        // the list stays in ascending order. For 90, S and M are both 10 away, so M wins.
        if (best && std::abs(best->size - size) < std::abs(preset.size - size))
            continue;
        best = &preset;
    }
    return *best;
}

// The earlier weight is not remembered: 800 goes to 400, and the next toggle gives 700.
int toggledBoldWeight(int weight) {
    return weight >= 600 ? 400 : 700;
}

// The result points into s, so s must outlive it.
const TextStyleSettings& editedStyle(const DisplaySettings& s, StyleTarget target) {
    return target == StyleTarget::verse ? s.verse : s.reference;
}

DisplaySettings withEditedStyle(const DisplaySettings& s, StyleTarget target,
                                TextStyleSettings style) {
    DisplaySettings next = s;
    (target == StyleTarget::verse ? next.verse : next.reference) = std::move(style);
    return next;
}

} // namespace qv::settings
