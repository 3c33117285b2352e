#pragma once

#include "base/json/json.h"

#include <QString>
#include <optional>

namespace qv {

// One received frame of the realtime protocol, as far as the client reads it.
struct ReverbFrame {
    std::optional<QString> event;
    std::optional<QString> channel;
    // Always an object: a JSON text holding an object, or an object; anything
    // else gives an empty one.
    Json data;
};

// Reads a text frame; nothing when it is not a JSON object (or nests too deep).
std::optional<ReverbFrame> parseReverbFrame(QByteArrayView text);

} // namespace qv
