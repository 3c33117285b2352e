// The notes replies and the live note as they arrive from the service and
// from other devices: records, the content made ready for editing, the live
// note's JSON and its blocks.

#include "base/json/json.h"
#include "features/notes/note.h"
#include "features/notes/note_blocks.h"
#include "features/notes/note_content.h"
#include "features/notes/note_display_providers.h"
#include "fuzz_input.h"
#include "platform/delta/document.h"

using namespace qv;
using namespace qv::notes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = tryParseJson(fuzz::bytesOf(data, size));
    if (!json)
        return 0;
    fuzz::expectOnlyErrors([&] {
        const Note note = Note::fromJson(*json);
        (void)NoteListItem::fromNote(note).displayTitle();
        const Json ready = validatedDelta(note.content);
        const delta::Document doc = delta::Document::fromJson(ready);
        (void)noteBlockSpans(doc.plainText(), doc.length());
    });
    fuzz::expectOnlyErrors([&] { (void)NoteListItem::fromJson(*json).displayTitle(); });
    fuzz::expectOnlyErrors([&] {
        const NoteDisplay display = NoteDisplay::fromJson(*json);
        (void)display.toJson();
        (void)previewFromDelta(display.delta);
    });
    return 0;
}
