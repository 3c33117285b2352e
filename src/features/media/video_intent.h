#pragma once

// Which video the live outputs play now, derived from the live state.

#include "platform/state/providers.h"

#include <QString>
#include <optional>

namespace qv::media {

struct VideoIntent {
    QString path;
    // The display settings' background rather than live content.
    bool isBackground = false;
    // Per cent of black over a background video; 0 for live content.
    int dimPct = 0;

    bool operator==(const VideoIntent&) const = default;
};

// The live video as content when one is live; else the display settings'
// background video when that mode is on with a path; else none.
extern const state::Provider<std::optional<VideoIntent>> videoIntentProvider;

} // namespace qv::media
