// One EasyWorship book row: its compressed text and verse table (the first two
// bytes give the table's length), then the text cleaning of every verse.

#include "features/bibles/ewb_importer.h"
#include "features/bibles/ewb_reader.h"
#include "features/bibles/ewb_verse_text.h"
#include "features/bibles/verse_text_sanitizer.h"
#include "fuzz_input.h"

using namespace qv;
using namespace qv::bibles;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    if (bytes.size() < 2)
        return 0;
    const qsizetype infoSize =
        std::min<qsizetype>(bytes.size() - 2, quint8(bytes[0]) | (quint8(bytes[1]) << 8));
    EwbBookRow row;
    row.bookNum = 1;
    row.bookName = QStringLiteral("Genesis");
    row.verseInfo = bytes.mid(2, infoSize);
    row.stream = bytes.mid(2 + infoSize);
    fuzz::expectOnlyErrors([&] {
        for (const EwbParsedVerse& verse : parseEwbBook(QStringLiteral("Genesis"), row))
            (void)VerseTextSanitizer::sanitize(verse.text, QStringLiteral("NIV"), verse.book,
                                               verse.chapter, verse.verse);
    });

    // The same bytes as text, as a slice of an already inflated book.
    const QString text = QString::fromUtf8(bytes);
    const auto cleaned = cleanEwbVerseText(text, true);
    QString previous = cleaned.carry;
    QString body = scrubEwbVerseBody(cleaned.body);
    (void)repairEwbVerseBoundary(previous, body);
    (void)canonicaliseBookName(text);
    (void)ewbReleaseYear(text);
    for (const char* abbreviation : {"KJV", "NCV", "NIV", "NKJV", "ESV"})
        (void)VerseTextSanitizer::sanitize(text, QString::fromLatin1(abbreviation),
                                           QStringLiteral("John"), 3, 16);
    return 0;
}
