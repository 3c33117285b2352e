// Lyric texts as song libraries keep them: RTF bodies and HTML entities.

#include "features/songs/import/rtf_text.h"
#include "fuzz_input.h"

using namespace qv;
using namespace qv::songs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    fuzz::expectOnlyErrors([&] {
        const QString plain = stripRtf(text);
        // Blank lines are dropped and blanks collapsed.
        if (plain.contains(QStringLiteral("\n\n")) || plain.startsWith(u'\n'))
            __builtin_trap();
    });
    fuzz::expectOnlyErrors([&] { (void)decodeHtmlEntities(text); });
    return 0;
}
