/*
 * Writes SQLite fixture files with header, books and streams tables, from a fixture filled in by
 * the caller or generated from the King James JSON asset. For each book the verse slices are
 * joined into one text while an 8-byte record per verse notes where its slice lies. The records go
 * to books and the compressed text to streams, under the same rowid. Optional fixture fields
 * replace, extend or cut short this derived data, so that irregular files can be produced too.
 */
#include "support/ewb_writer.h"

#include "features/references/bible_book_maps.h"

#include "base/json/json.h"

#include <QFile>
#include <QRegularExpression>
#include <sqlite3.h>
#include <stdexcept>
#include <zlib.h>

namespace qv::test {

namespace {

void check(sqlite3* db, int rc, const char* what) {
    // SQLITE_DONE and SQLITE_ROW are what a successful sqlite3_step returns, so one check serves
    // exec, prepare and step.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void exec(sqlite3* db, const char* sql) {
    check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), sql);
}

void bindText(sqlite3_stmt* st, int i, const std::optional<QString>& text) {
    // An unset text becomes SQL NULL, which stays distinct from an empty string.
    if (!text) {
        sqlite3_bind_null(st, i);
        return;
    }
    const QByteArray utf8 = text->toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is gone once this
    // function returns.
    sqlite3_bind_text(st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void bindBlob(sqlite3_stmt* st, int i, const QByteArray& blob) {
    // A zero-length blob must still be a blob, not NULL.
    sqlite3_bind_blob(st, i, blob.isEmpty() ? "" : blob.constData(), int(blob.size()),
                      SQLITE_TRANSIENT);
}

} // namespace

// Packs two little-endian 32-bit words: length from bit 0 and offset from bit 10 in the first,
// verse from bit 2 and chapter from bit 10 in the second. Offset 5, length 3, chapter 1 and verse
// 2 give 5123 and 1032, stored as 03 14 00 00 08 04 00 00.
QByteArray ewbVerseRecord(int offset, int length, int chapter, int verse) {
    // Length has 10 bits, so a slice of 1024 characters would spill into the offset and is
    // refused.
    if (offset < 0 || offset > 0x7FFFF || length < 0 || length > 0x3FF || chapter > 0xFF ||
        verse > 0xFF)
        throw std::runtime_error("verse record out of range");
    const quint32 v = quint32(length) | quint32(offset) << 10;
    const quint32 w = quint32(verse) << 2 | quint32(chapter) << 10;
    QByteArray out(8, '\0');
    for (int i = 0; i < 4; ++i) {
        out[i] = char((v >> (8 * i)) & 0xFF);
        out[4 + i] = char((w >> (8 * i)) & 0xFF);
    }
    return out;
}

QByteArray zlibCompress(const QByteArray& data) {
    // compressBound gives the worst case; compress2 overwrites size with the length really used,
    // and the buffer is trimmed to that.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("compress failed");
    out.resize(qsizetype(size));
    return out;
}

void writeEwbFile(const QString& path, const EwbFixture& fixture) {
    // Tables left from an earlier file would make the CREATE TABLE statements fail.
    QFile::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        // A failed open usually still hands back a handle, which has to be closed.
        sqlite3_close(db);
        throw std::runtime_error("cannot create fixture");
    }
    struct Close {
        sqlite3* db;
        ~Close() { sqlite3_close(db); }
    } close{db};

    exec(db, "BEGIN");
    exec(db, "CREATE TABLE header (name TEXT, abbrev_name TEXT, version INTEGER)");
    exec(db, "CREATE TABLE books (name TEXT, verse_info BLOB, chapter_count INTEGER)");
    exec(db, "CREATE TABLE streams (stream BLOB)");

    sqlite3_stmt* st = nullptr;
    // Without headerRow the header table exists but stays empty.
    if (fixture.headerRow) {
        check(db, sqlite3_prepare_v2(db, "INSERT INTO header VALUES (?, ?, 3)", -1, &st, nullptr),
              "prepare header");
        bindText(st, 1, fixture.name);
        bindText(st, 2, fixture.abbreviation);
        check(db, sqlite3_step(st), "insert header");
        sqlite3_finalize(st);
    }

    for (size_t b = 0; b < fixture.books.size(); ++b) {
        const EwbFixtureBook& book = fixture.books[b];
        QString text;
        QByteArray info;
        int maxChapter = 0;
        for (const EwbFixtureVerse& v : book.verses) {
            // Offset and length count UTF-16 units of the joined text, not bytes of the UTF-8
            // stream. The record must be made before the slice is appended: slices of 10 and 7
            // characters get offsets 0 and 10.
            info += ewbVerseRecord(int(text.size()), int(v.slice.size()), v.chapter, v.verse);
            text += v.slice;
            maxChapter = std::max(maxChapter, v.chapter);
        }
        info += book.extraVerseInfo;
        const qint64 rowid = qint64(b) + 1;

        check(db,
              sqlite3_prepare_v2(db,
                                 "INSERT INTO books (rowid, name, verse_info, chapter_count) "
                                 "VALUES (?, ?, ?, ?)",
                                 -1, &st, nullptr),
              "prepare book");
        sqlite3_bind_int64(st, 1, rowid);
        bindText(st, 2, book.name);
        // rawVerseInfo, when set, replaces the built records and the extra bytes alike.
        bindBlob(st, 3, book.rawVerseInfo.value_or(info));
        // This is the highest chapter number, not a count: verses in chapters 1 and 3 store 3, and
        // a book without verses stores 0.
        sqlite3_bind_int(st, 4, maxChapter);
        check(db, sqlite3_step(st), "insert book");
        sqlite3_finalize(st);

        check(db,
              sqlite3_prepare_v2(db, "INSERT INTO streams (rowid, stream) VALUES (?, ?)", -1, &st,
                                 nullptr),
              "prepare stream");
        sqlite3_bind_int64(st, 1, rowid);
        // Cutting the text leaves the verse records unchanged, so they can point past the end of
        // what is stored.
        const QString stored = book.textKept ? text.left(*book.textKept) : text;
        // rawStream is stored as given, without compression.
        const QByteArray stream = book.rawStream.value_or(zlibCompress(stored.toUtf8()));
        if (book.streamAsText)
            sqlite3_bind_text(st, 2, stream.constData(), int(stream.size()), SQLITE_TRANSIENT);
        else
            bindBlob(st, 2, stream);
        check(db, sqlite3_step(st), "insert stream");
        sqlite3_finalize(st);
    }
    exec(db, "COMMIT");
}

const std::vector<QString>& canonicalBookOrder() {
    static const std::vector<QString> books(qv::references::bibleBooks().begin(),
                                            qv::references::bibleBooks().end());
    return books;
}

EwbFixture generatedFullBible(const QString& abbreviation, const QString& name) {
    // The verse layout (chapters and verse counts) of the built-in King James text,
    // filled with that text written the way these files write it: supplied words
    // between asterisks, a chapter:verse marker in front of each verse, and the
    // closing mark of each verse carried into the next verse's slice.
    QFile asset(QStringLiteral(QV_SOURCE_DIR "/assets/data/kjv.json"));
    if (!asset.open(QIODevice::ReadOnly))
        throw std::runtime_error("kjv asset missing");
    const Json kjv = parseJson(asset.readAll());
    static const QRegularExpression brackets(QStringLiteral("\\[([^\\]]*)\\]"));

    EwbFixture fixture;
    fixture.abbreviation = abbreviation;
    fixture.name = name;
    for (const auto& [bookName, chapters] : kjv.items()) {
        EwbFixtureBook book;
        book.name = QString::fromStdString(bookName);
        QString pendingCarry;
        for (const auto& [chapterKey, verses] : chapters.items()) {
            for (const auto& [verseKey, text] : verses.items()) {
                QString body = QString::fromStdString(text.get<std::string>());
                // Turns "[was]" into "*was*".
                body.replace(brackets, QStringLiteral("*\\1*"));
                QString carry;
                // Only the last character is carried: if verse 1:3 ends in "light." its slice
                // keeps "light", and the next slice begins ". \1:4\".
                if (!body.isEmpty() && QStringLiteral(".,;:?!").contains(body.back())) {
                    carry = body.back();
                    body.chop(1);
                }
                const QString marker =
                    QStringLiteral("\\%1:%2\\")
                        .arg(QString::fromStdString(chapterKey), QString::fromStdString(verseKey));
                book.verses.push_back(EwbFixtureVerse{
                    std::stoi(chapterKey), std::stoi(verseKey),
                    pendingCarry + (pendingCarry.isEmpty() ? QString() : QStringLiteral(" ")) +
                        marker + body});
                pendingCarry = carry;
            }
        }
        // The last verse of a book has no successor, so its mark goes back onto its own slice and
        // never crosses into the next book.
        if (!pendingCarry.isEmpty())
            book.verses.back().slice += pendingCarry;
        fixture.books.push_back(std::move(book));
    }
    return fixture;
}

} // namespace qv::test
