// What the media library works out of a file it is given: its type, display
// name and part-file status from the name (the input's first line), and its
// fingerprint from the content (the rest).

#include "features/media/media_importer.h"
#include "features/media/media_probe.h"
#include "fuzz_input.h"

#include <QRegularExpression>

using namespace qv;
using namespace qv::media;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const qsizetype cut = bytes.indexOf('\n');
    const QString name = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));
    (void)MediaProbe::typeForPath(name);
    (void)MediaProbe::isPartFile(name);
    (void)MediaProbe::displayNameFromFileName(name);

    const QString path = fuzz::writeScratch(QStringLiteral("input.bin"),
                                            cut < 0 ? QByteArray() : bytes.mid(cut + 1));
    fuzz::expectOnlyErrors([&] {
        static const QRegularExpression shape(QStringLiteral("^\\d+-[0-9a-f]{64}$"));
        if (!shape.match(MediaProbe::fingerprintNow(path)).hasMatch())
            __builtin_trap();
    });
    // A name never leads out of the folder it is made unique in.
    if (!name.contains(u'/') && !name.isEmpty() && name != QLatin1String(".") &&
        name != QLatin1String("..")) {
        const QString unique = MediaImporter::uniqueFileName(fuzz::scratchDir(), name);
        if (unique.contains(u'/'))
            __builtin_trap();
    }
    return 0;
}
