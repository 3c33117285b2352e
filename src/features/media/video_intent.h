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

// The live file that a player found to hold sound alone (no picture will
// ever come), as told by whatever played it: a cast window, the NDI output or
// the console's live card. Kept until another file is found so.
extern const state::StateProvider<std::optional<QString>> soundAloneFileProvider;

// True when the live video is a file known to hold sound alone.
bool liveVideoIsSoundAlone(const std::optional<QString>& liveVideo,
                           const std::optional<QString>& soundAloneFile);

} // namespace qv::media
