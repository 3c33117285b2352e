#pragma once

// Stands in for the display settings until they land: only the factory
// colours of the verse and reference text styles, which the word view reads,
// and a notifier to replace them.

#include "platform/state/providers.h"

#include <QColor>

namespace qv::display_settings {

struct TextStyleSettings {
    QColor color;
    bool operator==(const TextStyleSettings&) const = default;
};

struct DisplaySettings {
    TextStyleSettings verse{QColor::fromRgba(0xFFFFFFFF)};
    TextStyleSettings reference{QColor::fromRgba(0xFFFFD007)};
    bool operator==(const DisplaySettings&) const = default;
};

class DisplaySettingsNotifier : public state::Notifier<DisplaySettings> {
public:
    DisplaySettings build(state::Ref& ref) override;
    void update(DisplaySettings settings);
};

extern const state::NotifierProvider<DisplaySettingsNotifier> displaySettingsNotifierProvider;

} // namespace qv::display_settings
