#pragma once

#include "features/display_settings/display_settings.h"
#include "features/verses/models/live_state.h"

#include <QString>

namespace qv::media {

// Where a local video is on the screens now.
struct VideoUse {
    bool live = false;
    bool preview = false;
    bool background = false; // the live screen's background video
    bool any() const { return live || preview || background; }
    bool operator==(const VideoUse&) const = default;
};

VideoUse videoUseOf(const QString& path, const verses::VersesState& verses,
                    const display_settings::DisplaySettings& settings);

// "live", "in preview", "live and in preview", "the live background", ...
QString videoUseText(const VideoUse& use);

} // namespace qv::media
