// A ".show" file of a show library from disk, read as the importer reads it.
// Nesting past the depth limit is refused before anything is parsed.

#include "base/json/json.h"
#include "features/songs/import/freeshow_importer.h"
#include "fuzz_input.h"

using namespace qv;
using namespace qv::songs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString path = fuzz::writeScratch(QStringLiteral("input.show"), bytes);
    if (jsonNestsDeeperThan(bytes)) {
        try {
            (void)FreeShowImporter::parseShow(path);
        } catch (const FormatError&) {
            return 0;
        }
        __builtin_trap();
    }
    fuzz::expectOnlyErrors([&] {
        const auto song = FreeShowImporter::parseShow(path);
        if (song && (song->sections.empty() || song->song.title.isEmpty()))
            __builtin_trap();
    });
    return 0;
}
