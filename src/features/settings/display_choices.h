#pragma once

// What the Display section offers: the font families and weights, the size
// presets, and the rules that pick among them.

#include "features/display_settings/display_settings.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace qv::settings {

const QStringList& offeredFontFamilies();

struct WeightOption {
    int weight;
    QString label;
};
const std::vector<WeightOption>& offeredFontWeights();

struct SizePreset {
    QString name;
    double size;
};
const std::vector<SizePreset>& sizePresets();

// The preset closest to size; halfway between two counts as the larger one.
const SizePreset& nearestSizePreset(double size);

// "B": 600 and up turn to 400, anything lighter to 700.
int toggledBoldWeight(int weight);

// Which text style of the working copy the section edits.
enum class StyleTarget { verse, reference };

const display_settings::TextStyleSettings& editedStyle(const display_settings::DisplaySettings& s,
                                                       StyleTarget target);
// The settings with the edited style replaced, everything else kept.
display_settings::DisplaySettings withEditedStyle(const display_settings::DisplaySettings& s,
                                                  StyleTarget target,
                                                  display_settings::TextStyleSettings style);

} // namespace qv::settings
