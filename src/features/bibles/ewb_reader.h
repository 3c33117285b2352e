#pragma once

#include "base/errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace qv::db {
class UntrustedSqlite;
}

namespace qv::bibles {

// Where one verse's text lies in its book text, in UTF-16 code units.
struct EwbVerseSlice {
    int offset = 0;
    int length = 0;
    friend bool operator==(const EwbVerseSlice&, const EwbVerseSlice&) = default;
};

struct EwbVerseId {
    int chapter = 0;
    int verse = 0;
    friend bool operator==(const EwbVerseId&, const EwbVerseId&) = default;
};

struct EwbVerseRecord {
    EwbVerseSlice slice;
    EwbVerseId id;
    friend bool operator==(const EwbVerseRecord&, const EwbVerseRecord&) = default;
};

// The version's names from a file's header row, both trimmed.
struct EwbHeader {
    QString abbreviation;
    QString name;
};

// A book's inflated text is never allowed to grow past this: the verse table can
// only address about half a million code units, so a larger stream is damage or
// a decompression bomb.
inline constexpr qsizetype kEwbMaxBookTextBytes = 16 * 1024 * 1024;

// Decode one 8-byte verse_info record (the first 4 bytes, respectively all 8).
EwbVerseSlice decodeEwbVersePosition(QByteArrayView bytes);
EwbVerseId decodeEwbVerseId(QByteArrayView bytes);

// The records of one verse_info blob, decoded one at a time. A blob whose length
// is not a multiple of 8 fails (ArgumentError) on the first advance.
class EwbVerseInfo {
public:
    explicit EwbVerseInfo(QByteArray blob) : blob_(std::move(blob)) {}

    // The next record, or nothing at the end.
    std::optional<EwbVerseRecord> next();

    class iterator {
    public:
        using value_type = EwbVerseRecord;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        explicit iterator(EwbVerseInfo* owner) : owner_(owner) { ++*this; }
        const EwbVerseRecord& operator*() const { return *current_; }
        const EwbVerseRecord* operator->() const { return &*current_; }
        iterator& operator++() {
            current_ = owner_->next();
            return *this;
        }
        bool operator==(const iterator& other) const {
            return !current_.has_value() && !other.current_.has_value();
        }

    private:
        EwbVerseInfo* owner_ = nullptr;
        std::optional<EwbVerseRecord> current_;
    };
    iterator begin() { return iterator(this); }
    iterator end() { return iterator(); }

private:
    QByteArray blob_;
    qsizetype pos_ = 0;
};

inline EwbVerseInfo decodeEwbVerseInfo(QByteArray blob) {
    return EwbVerseInfo(std::move(blob));
}

// Inflates a zlib (RFC 1950) stream. Throws FormatError when the stream is not
// valid zlib data, is cut short, or would inflate past maxBytes.
QByteArray inflateEwbStream(QByteArrayView compressed, qsizetype maxBytes = kEwbMaxBookTextBytes);

// The book text of a compressed stream: inflated, then decoded as UTF-8 with every
// malformed sequence replaced by U+FFFD.
QString decodeEwbBookText(QByteArrayView compressed);

// One row of the books statement. A column that is not a blob (or a name that is
// NULL) reads as absent.
struct EwbBookRow {
    qint64 bookNum = 0;
    std::optional<QString> bookName;
    std::optional<QByteArray> verseInfo;
    std::optional<QByteArray> stream;
};

// One ".ewb" file opened read-only; closed when destroyed. The file is never
// written: it is opened as immutable, so not even a journal or lock file is made.
class EwbFile {
public:
    // Throws FormatError when the file cannot be opened.
    explicit EwbFile(const QString& path);
    ~EwbFile();
    EwbFile(const EwbFile&) = delete;
    EwbFile& operator=(const EwbFile&) = delete;

    // The untrimmed name and abbreviation of the first header row, or nothing
    // when the table is empty. Throws FormatError on any SQLite failure (not a
    // database, no such table or column).
    struct RawHeader {
        QString name;
        QString abbreviation;
    };
    std::optional<RawHeader> readHeaderRow();

    // Every book row, in book order. Throws FormatError on any SQLite failure.
    std::vector<EwbBookRow> readBooks();
    // The names of the same rows (absent where NULL), without their texts.
    std::vector<std::optional<QString>> readBookNames();

    // Number of connections to ".ewb" files open right now in this process (for
    // checks that every path closes its file).
    static int openCount();

private:
    std::unique_ptr<db::UntrustedSqlite> file_;
    QString path_;
};

// What a look at a file's header found: the header, or why there is none.
struct EwbHeaderPeek {
    std::optional<EwbHeader> header;
    // Empty when the header was read. `reason` in the operator's words ("the
    // file is damaged or cut short"), `error` as the reader met it.
    QString reason;
    QString error;
};

// The trimmed header of a file, or why it cannot be had: no header row, a
// blank name or abbreviation, or a file that cannot be read at all. Never
// throws; the file is closed on every path.
EwbHeaderPeek inspectEwbHeader(const QString& path);

// The header of inspectEwbHeader, without the reason.
std::optional<EwbHeader> peekEwbHeader(const QString& path);

} // namespace qv::bibles
