/*
 * Turns the text of one realtime frame into its event name, channel and data object, so a
 * malformed payload reaches callers as an empty object, not an error.
 */
#include "core/services/realtime/reverb_frame.h"

namespace qv {

namespace {

Json frameData(const Json& frame) {
    auto it = frame.find("data");
    if (it == frame.end())
        return Json::object();
    if (it->is_object())
        return *it;
    // Data can be JSON text inside the JSON frame and is then parsed a second time; "[1]" parses
    // but still gives {}.
    if (it->is_string()) {
        const auto parsed = tryParseJson(QByteArray::fromStdString(it->get<std::string>()));
        if (parsed && parsed->is_object())
            return *parsed;
    }
    return Json::object();
}

} // namespace

std::optional<ReverbFrame> parseReverbFrame(QByteArrayView text) {
    const auto frame = tryParseJson(text);
    if (!frame || !frame->is_object())
        return std::nullopt;
    return ReverbFrame{jsonString(*frame, "event"), jsonString(*frame, "channel"),
                       frameData(*frame)};
}

} // namespace qv
