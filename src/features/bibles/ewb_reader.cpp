/*
 * Opens an EasyWorship Bible file as an SQLite database and unpacks its columns into names, verse
 * positions and book text. EwbFile owns the connection and hands out raw rows; the free functions
 * then decode a row's verse_info records and inflate its stream, needing no open file. Verse
 * slices count units of the decoded QString, so they have to be applied after the UTF-8 step and
 * not to the inflated bytes. Failures travel as exceptions until inspectEwbHeader, which turns
 * them into a reason and an error text.
 */
#include "features/bibles/ewb_reader.h"

#include "platform/db/untrusted_sqlite.h"

#include <atomic>
#include <sqlite3.h>
#include <zlib.h>

namespace qv::bibles {

namespace {

// Process-wide and atomic, so files opened and closed on different threads still add up.
std::atomic<int> g_openFiles{0};

// Assembles the value byte by byte, which gives the same result on any host byte order and
// alignment. Going through unsigned char keeps bytes from 0x80 up from being sign-extended. The
// caller must make sure that four bytes exist from `at` on.
quint32 readLe32(QByteArrayView bytes, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

QString columnText(sqlite3_stmt* stmt, int col) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    if (!text)
        return {};
    // The byte count is asked for after the text call, so it measures the UTF-8 form, and passing
    // it keeps text behind an embedded NUL.
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, col));
}

// The type is checked first because SQLite would otherwise convert a text or number to bytes
// without complaint. An empty blob comes back as a present but empty array, distinct from an
// absent one.
std::optional<QByteArray> columnBlob(sqlite3_stmt* stmt, int col) {
    if (sqlite3_column_type(stmt, col) != SQLITE_BLOB)
        return std::nullopt;
    const void* data = sqlite3_column_blob(stmt, col);
    const int size = sqlite3_column_bytes(stmt, col);
    // This constructor copies the bytes, which is needed because SQLite's pointer does not outlive
    // the next step or the finalise.
    return QByteArray(static_cast<const char*>(data), size);
}

// Finalises a statement on every path.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    // Finalising a null statement is a no-op, so this also holds when the prepare failed.
    ~Statement() { sqlite3_finalize(stmt); }
};

} // namespace

// The low 10 bits are the length (0 to 1023) and the next 19 the offset (0 to 524287); the top
// three are ignored. Bytes 1E 14 00 00 read as 5150 = 5 * 1024 + 30, giving offset 5 and length
// 30.
EwbVerseSlice decodeEwbVersePosition(QByteArrayView bytes) {
    if (bytes.size() < 4)
        throw ArgumentError("verse_info record must be at least 4 bytes");
    const quint32 v = readLe32(bytes, 0);
    return EwbVerseSlice{int((v >> 10) & 0x7FFFF), int(v & 0x3FF)};
}

// Uses the second word of the record: bits 2 to 9 hold the verse and bits 10 to 17 the chapter,
// each 0 to 255. A word of 3136 gives chapter 3 (3136 >> 10) and verse 16 (784 & 0xFF).
EwbVerseId decodeEwbVerseId(QByteArrayView bytes) {
    if (bytes.size() < 8)
        throw ArgumentError("verse_info record must be at least 8 bytes");
    const quint32 w = readLe32(bytes, 4);
    return EwbVerseId{int((w >> 10) & 0xFF), int((w >> 2) & 0xFF)};
}

// The length is checked before anything is decoded, so a 20-byte blob throws instead of yielding
// two records first. An empty blob passes the check and ends at once.
std::optional<EwbVerseRecord> EwbVerseInfo::next() {
    if (blob_.size() % 8 != 0)
        throw ArgumentError(
            QStringLiteral("verse_info length %1 is not a multiple of 8").arg(blob_.size()));
    if (pos_ >= blob_.size())
        return std::nullopt;
    const QByteArrayView record(blob_.constData() + pos_, 8);
    pos_ += 8;
    return EwbVerseRecord{decodeEwbVersePosition(record), decodeEwbVerseId(record)};
}

QByteArray inflateEwbStream(QByteArrayView compressed, qsizetype maxBytes) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw FormatError("stream: inflate could not start");
    // Declared after inflateInit has succeeded, so zlib's state is freed on the normal return and
    // on every throw below.
    struct End {
        z_stream* zs;
        ~End() { inflateEnd(zs); }
    } end{&zs};

    QByteArray out;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    zs.avail_in = uInt(compressed.size());
    char chunk[64 * 1024];
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof chunk - zs.avail_out);
        // Tested before the append, so `out` does not grow beyond the cap; a text of exactly
        // maxBytes still passes.
        if (out.size() + produced > maxBytes)
            throw FormatError(QStringLiteral("stream inflates past the %1-byte cap").arg(maxBytes));
        out.append(chunk, produced);
        if (rc == Z_STREAM_END)
            return out;
        // A cut stream may first return Z_OK with its input used up. The next call can make no
        // progress and reports Z_BUF_ERROR, which ends the loop here.
        if (rc == Z_BUF_ERROR && zs.avail_in == 0)
            throw FormatError("stream is truncated");
        if (rc != Z_OK)
            throw FormatError(QStringLiteral("stream does not inflate: %1")
                                  .arg(QString::fromUtf8(zs.msg ? zs.msg : "zlib error")));
    }
}

QString decodeEwbBookText(QByteArrayView compressed) {
    // fromUtf8 replaces each malformed sequence with U+FFFD.
    return QString::fromUtf8(inflateEwbStream(compressed));
}

EwbFile::EwbFile(const QString& path)
    : file_(std::make_unique<db::UntrustedSqlite>(path)), path_(path) {
    // Reached once the connection exists. If opening throws, neither this line nor the destructor
    // runs, and the count stays balanced.
    ++g_openFiles;
}

EwbFile::~EwbFile() {
    if (file_) {
        // Closes the connection before lowering the count, so openCount does not report a file as
        // closed while it is still closing.
        file_.reset();
        --g_openFiles;
    }
}

int EwbFile::openCount() {
    return g_openFiles.load();
}

std::optional<EwbFile::RawHeader> EwbFile::readHeaderRow() {
    // Declared ahead of the statement, so it stays in scope until the statement has been
    // finalised.
    const auto charged = file_->charge();
    sqlite3* db = file_->get();
    Statement s;
    if (sqlite3_prepare_v2(db, "SELECT name, abbrev_name FROM header LIMIT 1", -1, &s.stmt,
                           nullptr) != SQLITE_OK)
        throw FormatError(QString::fromUtf8(sqlite3_errmsg(db)));
    const int rc = sqlite3_step(s.stmt);
    if (rc == SQLITE_DONE)
        return std::nullopt;
    if (rc != SQLITE_ROW)
        throw FormatError(QString::fromUtf8(sqlite3_errmsg(db)));
    return RawHeader{columnText(s.stmt, 0), columnText(s.stmt, 1)};
}

// The inner join leaves out a book that has no streams row at all; one whose stream is NULL is
// still returned, with that field absent. Streams stay compressed here, but all rows are held in
// memory together.
std::vector<EwbBookRow> EwbFile::readBooks() {
    const auto charged = file_->charge();
    sqlite3* db = file_->get();
    Statement s;
    if (sqlite3_prepare_v2(
            db,
            "SELECT b.rowid AS book_num, b.name AS book_name, b.verse_info, s.stream "
            "FROM books b JOIN streams s ON s.rowid = b.rowid ORDER BY b.rowid ASC",
            -1, &s.stmt, nullptr) != SQLITE_OK)
        throw FormatError(QString::fromUtf8(sqlite3_errmsg(db)));
    std::vector<EwbBookRow> rows;
    for (;;) {
        const int rc = sqlite3_step(s.stmt);
        if (rc == SQLITE_DONE)
            return rows;
        if (rc != SQLITE_ROW)
            throw FormatError(QString::fromUtf8(sqlite3_errmsg(db)));
        EwbBookRow row;
        row.bookNum = sqlite3_column_int64(s.stmt, 0);
        // Keeps a NULL name apart from an empty one, which columnText alone would not do.
        if (sqlite3_column_type(s.stmt, 1) != SQLITE_NULL)
            row.bookName = columnText(s.stmt, 1);
        row.verseInfo = columnBlob(s.stmt, 2);
        row.stream = columnBlob(s.stmt, 3);
        rows.push_back(std::move(row));
    }
}

// Uses the same join and order as readBooks, so for an unchanged file entry i here names row i
// there.
std::vector<std::optional<QString>> EwbFile::readBookNames() {
    const auto charged = file_->charge();
    sqlite3* db = file_->get();
    Statement s;
    if (sqlite3_prepare_v2(db,
                           "SELECT b.name AS book_name FROM books b JOIN streams s "
                           "ON s.rowid = b.rowid ORDER BY b.rowid ASC",
                           -1, &s.stmt, nullptr) != SQLITE_OK)
        throw FormatError(QString::fromUtf8(sqlite3_errmsg(db)));
    std::vector<std::optional<QString>> names;
    for (;;) {
        const int rc = sqlite3_step(s.stmt);
        if (rc == SQLITE_DONE)
            return names;
        if (rc != SQLITE_ROW)
            throw FormatError(QString::fromUtf8(sqlite3_errmsg(db)));
        if (sqlite3_column_type(s.stmt, 0) == SQLITE_NULL)
            names.emplace_back();
        else
            names.emplace_back(columnText(s.stmt, 0));
    }
}

namespace {

// Why a file's header could not be read, in the operator's words. The reader
// passes SQLite's own message on, which for these codes is its fixed text.
QString unreadableReason(const QString& error) {
    // Looks for the code's fixed message inside the error text, since the numeric code is no
    // longer at hand by this point.
    const auto says = [&error](int code) {
        return error.contains(QString::fromUtf8(sqlite3_errstr(code)));
    };
    if (says(SQLITE_CORRUPT))
        return QStringLiteral("the file is damaged or cut short");
    if (says(SQLITE_NOTADB))
        return QStringLiteral("it is not a Bible file (not a database)");
    if (says(SQLITE_CANTOPEN))
        return QStringLiteral("the file cannot be opened");
    if (says(SQLITE_NOMEM))
        return QStringLiteral("the file is damaged (it asks for far more memory than a Bible "
                              "needs)");
    // These messages carry the name of the missing table or column, so they are matched by their
    // opening words instead of by a code.
    if (error.contains(QLatin1String("no such table")) ||
        error.contains(QLatin1String("no such column")))
        return QStringLiteral("it holds no Bible header (not an EasyWorship Bible)");
    if (says(SQLITE_IOERR))
        return QStringLiteral("the disk could not read it");
    return error;
}

} // namespace

EwbHeaderPeek inspectEwbHeader(const QString& path) {
    try {
        EwbFile file(path);
        const auto raw = file.readHeaderRow();
        if (!raw)
            return {std::nullopt, QStringLiteral("its header row is missing"),
                    QStringLiteral(".ewb missing header row")};
        // Trimming comes before the blank test, so a name made up of spaces is refused as well.
        EwbHeader header{raw->abbreviation.trimmed(), raw->name.trimmed()};
        if (header.abbreviation.isEmpty() || header.name.isEmpty())
            return {std::nullopt, QStringLiteral("its header has no name or abbreviation"),
                    QStringLiteral(".ewb header has blank name/abbreviation")};
        return {std::move(header), {}, {}};
    } catch (const std::exception& e) {
        // "cannot open <path>: <why>": the name is said by the caller.
        QString error = QString::fromUtf8(e.what());
        // Once the prefix is gone, words in the path itself cannot match one of the phrases
        // unreadableReason searches for.
        const QString prefix = QStringLiteral("cannot open %1: ").arg(path);
        if (error.startsWith(prefix))
            error = error.mid(prefix.size());
        return {std::nullopt, unreadableReason(error), error};
    } catch (...) {
        return {std::nullopt, QStringLiteral("the file cannot be read"),
                QStringLiteral("unknown error")};
    }
}

std::optional<EwbHeader> peekEwbHeader(const QString& path) {
    return inspectEwbHeader(path).header;
}

} // namespace qv::bibles
