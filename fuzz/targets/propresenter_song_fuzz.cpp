// A ".pro" presentation file from disk: the song check, the schema-less walk
// over its wire format and the reading of its slide texts.

#include "features/songs/import/pp_wire_walker.h"
#include "features/songs/import/propresenter_importer.h"
#include "fuzz_input.h"

using namespace qv;
using namespace qv::songs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    (void)ProPresenterImporter::isSongFile(bytes);
    (void)PpWireWalker::scanTopLevel(bytes);
    PpWireWalker walker;
    walker.onText = [](int, const QString& text) {
        if (text.isEmpty())
            return;
    };
    walker.walk(bytes);
    const QString path = fuzz::writeScratch(QStringLiteral("input.pro"), bytes);
    fuzz::expectOnlyErrors([&] {
        const auto song = ProPresenterImporter::parsePro(path);
        if (song && song->sections.empty())
            __builtin_trap();
    });
    return 0;
}
