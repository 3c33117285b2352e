// A ZIP archive from disk: the ".ewb" peek and the extraction of its Bible
// entries, whose names must never leave the output folder.

#include "features/bibles/bible_archives.h"
#include "fuzz_input.h"

#include <QDirIterator>

using namespace qv;
using namespace qv::bibles;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = fuzz::writeScratch(QStringLiteral("input.zip"), fuzz::bytesOf(data, size));
    const QString outDir = QDir(fuzz::scratchDir()).filePath(QStringLiteral("out"));
    QDir(outDir).removeRecursively();
    QDir().mkpath(outDir);
    clearZipPeekVerdicts();
    (void)zipListsEwb(path);
    QStringList diag;
    const auto written = extractBiblesFromZip(path, outDir, diag, false);
    const QString root = QDir(outDir).canonicalPath() + QLatin1Char('/');
    for (const QString& file : written)
        if (!QFileInfo(file).canonicalFilePath().startsWith(root))
            __builtin_trap();
    // Nothing may appear beside the output folder either.
    QDirIterator beside(fuzz::scratchDir(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    while (beside.hasNext()) {
        const QString name = QFileInfo(beside.next()).fileName();
        if (name != QLatin1String("input.zip") && name != QLatin1String("out") &&
            name != QLatin1String("input.ewb"))
            __builtin_trap();
    }
    QDir(outDir).removeRecursively();
    return 0;
}
