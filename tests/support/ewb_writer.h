#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace qv::test {

// Builds ".ewb" fixtures from the file format: an SQLite file with the tables
// header, books and streams, each book's text zlib-compressed and located by an
// 8-byte verse_info record per verse. Fixtures can be damaged on purpose.

struct EwbFixtureVerse {
    int chapter = 1;
    int verse = 1;
    // The verse's slice of the book text exactly as stored (markers, carry-over
    // from the previous verse and all).
    QString slice;
};

struct EwbFixtureBook {
    // Absent stores NULL.
    std::optional<QString> name;
    std::vector<EwbFixtureVerse> verses;
    // Damage: raw bytes stored instead of the compressed book text / verse table.
    std::optional<QByteArray> rawStream;
    std::optional<QByteArray> rawVerseInfo;
    // Damage: the stream column holds text instead of a blob.
    bool streamAsText = false;
    // Extra records appended to the verse table (e.g. slices beyond the text).
    QByteArray extraVerseInfo;
    // Damage: the book's text cut to its first characters (a file cut short:
    // the text still inflates, its verse table points past the end).
    std::optional<int> textKept;
};

struct EwbFixture {
    QString name = QStringLiteral("Fixture Version");
    QString abbreviation = QStringLiteral("FIX");
    bool headerRow = true;
    std::vector<EwbFixtureBook> books;
};

// One verse_info record.
QByteArray ewbVerseRecord(int offset, int length, int chapter, int verse);
// zlib (RFC 1950) compression.
QByteArray zlibCompress(const QByteArray& data);

// Writes the fixture to path (replacing any file there). Throws std::runtime_error
// on failure.
void writeEwbFile(const QString& path, const EwbFixture& fixture);

// A whole Bible of 66 books and 31,102 verses (the King James verse counts per
// chapter), with generated text carrying the markers and carry-over a real file
// has. Verse texts are deterministic.
EwbFixture generatedFullBible(const QString& abbreviation, const QString& name);

// Canonical English names of the 66 books, in order.
const std::vector<QString>& canonicalBookOrder();

} // namespace qv::test
