#pragma once

#include "base/json/json.h"

#include <QString>
#include <optional>

namespace qv::display_settings {

// One lyric chunk as a screen shows it. `alignment` is "top", "middle",
// "lowerThirds" or "fill"; another text is kept and drawn centred.
struct LiveSong {
    QString text;
    std::optional<QString> title;
    QString alignment = QStringLiteral("middle");

    Json toJson() const;
    // Throws FormatError when a key holds a value of the wrong kind.
    static LiveSong fromJson(const Json& json);

    bool operator==(const LiveSong&) const = default;
};

} // namespace qv::display_settings
