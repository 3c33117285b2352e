// The notes panel's place in the preference bundle ("notes"), read as any
// JSON value and written back: what is written reads back the same.

#include "base/json/json.h"
#include "features/notes/notes_panel_layout.h"
#include "fuzz_input.h"

#include <cmath>

using namespace qv;
using namespace qv::notes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = tryParseJson(fuzz::bytesOf(data, size));
    if (!json)
        return 0;
    const NotesPanelLayout layout = NotesPanelLayout::fromJson(*json);
    if (!std::isfinite(layout.listWidth))
        __builtin_trap();
    const Json written = layout.toJson();
    if (NotesPanelLayout::fromJson(written) != layout)
        __builtin_trap();
    // And through the text the bundle travels as.
    if (NotesPanelLayout::fromJson(parseJson(dumpJson(written))) != layout)
        __builtin_trap();
    return 0;
}
