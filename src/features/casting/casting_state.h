#pragma once

#include "features/casting/display_info.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qv::casting {

// What the cast windows do, replaced whole on every change.
struct CastingState {
    // The extended displays of the last refresh, in the host's order.
    std::vector<DisplayInfo> displays;
    // Displays counted as casting, in the order they were switched on.
    QStringList activeDisplayIds;
    bool browserTabActive = false;
    // The casting menu is open (drives the 5 s refresh).
    bool dropdownOpen = false;
    // The last cast video failure, until the go-live panel has shown it.
    std::optional<QString> videoError;

    int activeCount() const {
        return static_cast<int>(activeDisplayIds.size()) + (browserTabActive ? 1 : 0);
    }
    bool hasAnyActive() const { return !activeDisplayIds.isEmpty() || browserTabActive; }

    struct Changes {
        std::optional<std::vector<DisplayInfo>> displays;
        std::optional<QStringList> activeDisplayIds;
        std::optional<bool> browserTabActive;
        std::optional<bool> dropdownOpen;
        std::optional<QString> videoError;
        bool clearVideoError = false;
    };
    CastingState copyWith(const Changes& c) const {
        CastingState next = *this;
        if (c.displays)
            next.displays = *c.displays;
        if (c.activeDisplayIds)
            next.activeDisplayIds = *c.activeDisplayIds;
        if (c.browserTabActive)
            next.browserTabActive = *c.browserTabActive;
        if (c.dropdownOpen)
            next.dropdownOpen = *c.dropdownOpen;
        if (c.clearVideoError)
            next.videoError.reset();
        else if (c.videoError)
            next.videoError = c.videoError;
        return next;
    }

    bool operator==(const CastingState&) const = default;
};

// The playing position one display reports for the cast video.
struct VideoPosition {
    qint64 positionMs = 0;
    qint64 durationMs = 0;
    bool playing = false;

    bool operator==(const VideoPosition&) const = default;
};

} // namespace qv::casting
