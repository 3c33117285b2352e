// A whole EasyWorship Bible file from disk: header peek, the reader's two
// statements and the cutting of every book into verses. SQLite may not hold
// more than 8 MB for it at any time.

#include "features/bibles/ewb_importer.h"
#include "features/bibles/ewb_reader.h"
#include "features/bibles/ewb_verse_text.h"
#include "fuzz_input.h"

#include <sqlite3.h>

using namespace qv;
using namespace qv::bibles;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = fuzz::writeScratch(QStringLiteral("input.ewb"), fuzz::bytesOf(data, size));
    sqlite3_memory_highwater(1);
    (void)peekEwbHeader(path);
    fuzz::expectOnlyErrors([&] {
        EwbFile file(path);
        (void)file.readHeaderRow();
        for (const EwbBookRow& row : file.readBooks()) {
            const QString name = canonicaliseBookName(row.bookName.value_or(QString()));
            fuzz::expectOnlyErrors([&] { (void)parseEwbBook(name, row); });
        }
    });
    if (EwbFile::openCount() != 0)
        __builtin_trap();
    if (sqlite3_memory_highwater(0) > 8 * 1024 * 1024)
        __builtin_trap();
    return 0;
}
