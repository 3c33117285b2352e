// A rich-text operation list as a note's content or a live note arrives: read
// as a change and as a document, cut into lines and blocks, sliced, and edited.

#include "base/json/json.h"
#include "fuzz_input.h"
#include "platform/delta/document.h"

using namespace qv;
using namespace qv::delta;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = tryParseJson(fuzz::bytesOf(data, size));
    if (!json)
        return 0;
    fuzz::expectOnlyErrors([&] {
        const Delta change = Delta::fromJson(*json);
        (void)change.slice(1, change.length() / 2 + 1);
        const Document base = Document::fromPlainText(QStringLiteral("abc\ndef\n"));
        (void)base.compose(change);
    });
    fuzz::expectOnlyErrors([&] {
        const Document doc = Document::fromJson(*json);
        (void)doc.lines();
        (void)doc.blocks();
        const qsizetype n = doc.length();
        (void)doc.slice(n / 3, n - 1);
        const Document edited = doc.compose(formatChange(0, n - 1, Json{{"bold", nullptr}}));
        (void)edited.compose(replaceChange(n / 2, 1, Delta().insert(QStringLiteral("x"))));
        (void)edited.toJson().dump();
    });
    return 0;
}
