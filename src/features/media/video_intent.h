#pragma once

// Which video the live outputs play now, derived from the live state.

#include "platform/state/providers.h"

#include <QString>
#include <optional>

namespace qv::media {

struct VideoIntent {
    QString path;
    // A background plays dimmed behind the content; live content does not.
    bool isBackground = false;
    bool dimmed = false;

    bool operator==(const VideoIntent&) const = default;
};

// The live video as content when one is live, else none (the display
// settings' background video is not wired in yet).
extern const state::Provider<std::optional<VideoIntent>> videoIntentProvider;

} // namespace qv::media
