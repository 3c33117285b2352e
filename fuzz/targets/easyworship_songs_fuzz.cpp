// An EasyWorship song library from disk: "Songs.db" and, when the input holds
// more than it, "SongWords.db" (the first four bytes give the length of
// "Songs.db", little-endian), read through the importer's folder scan and
// count. SQLite may not hold more than 8 MB for it at any time.

#include "features/songs/import/easyworship_importer.h"
#include "fuzz_input.h"

#include <QDir>
#include <sqlite3.h>

using namespace qv;
using namespace qv::songs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    if (bytes.size() < 4)
        return 0;
    const auto* head = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype songsSize =
        std::min<qsizetype>(bytes.size() - 4, qsizetype(head[0] | head[1] << 8 | head[2] << 16 |
                                                        quint32(head[3]) << 24));
    const QString folder = QDir(fuzz::scratchDir()).filePath(QStringLiteral("easyworship"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString base = QStringLiteral("easyworship/");
    (void)fuzz::writeScratch(base + QStringLiteral("Songs.db"), bytes.mid(4, songsSize));
    if (bytes.size() > 4 + songsSize)
        (void)fuzz::writeScratch(base + QStringLiteral("SongWords.db"), bytes.mid(4 + songsSize));

    sqlite3_memory_highwater(1);
    const EasyWorshipImporter importer;
    fuzz::expectOnlyErrors([&] {
        for (const ParsedSong& song : importer.parseFromDirectory(folder).songs)
            if (song.sections.empty() || song.song.title.isEmpty())
                __builtin_trap();
    });
    (void)importer.countFilesAtPath(folder);
    if (sqlite3_memory_highwater(0) > 8 * 1024 * 1024)
        __builtin_trap();
    return 0;
}
