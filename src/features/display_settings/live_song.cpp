/*
 * Turns a live song chunk into JSON and back; a missing title is written as null, which the reader
 * takes as missing again.
 */
#include "features/display_settings/live_song.h"

#include "base/errors.h"
#include "features/display_settings/json_reading.h"

namespace qv::display_settings {

Json LiveSong::toJson() const {
    Json json = Json::object();
    json["text"] = toStd(text);
    json["title"] = title ? Json(toStd(*title)) : Json(nullptr);
    json["alignment"] = toStd(alignment);
    return json;
}

// Missing keys are allowed: the text becomes empty and the alignment "middle", so an empty object
// gives a default LiveSong.
LiveSong LiveSong::fromJson(const Json& json) {
    if (!json.is_object())
        throw FormatError("live song: not an object");
    LiveSong song;
    song.text = detail::textAt(json, "text", QString());
    song.title = detail::textAt(json, "title");
    song.alignment = detail::textAt(json, "alignment", QStringLiteral("middle"));
    return song;
}

} // namespace qv::display_settings
