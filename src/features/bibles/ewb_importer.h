#pragma once

#include "base/errors.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace qv::db {
class Database;
class Transaction;
} // namespace qv::db

namespace qv::bibles {

struct EwbImportProgress {
    QString abbreviation;
    int bookIndex = 0;  // 1-based number of the book just handled
    int totalBooks = 0; // book rows in the file
    int versesSoFar = 0;
};

struct EwbBookRow;

// One verse cut from a book, ready to store (text before sanitising).
struct EwbParsedVerse {
    QString book;
    int chapter = 0;
    int verse = 0;
    QString text;
};

// Cuts one book row into verses. Throws a qv::Error when the row lacks its text
// or verse table, or either is damaged. `versesPastText` (when given) counts
// the records that point past the end of the book's text: their verses are
// lost (a text cut short).
std::vector<EwbParsedVerse> parseEwbBook(const QString& bookName, const EwbBookRow& row,
                                         int* versesPastText = nullptr);

struct EwbImportResult {
    QString abbreviation;
    int versesImported = 0;
    int booksSkipped = 0;
    // Named books that could not be read whole, in file order: skipped as
    // damaged, or with verses pointing past the end of their text.
    QStringList damagedBooks{};
    // Distinct named books of the file.
    int namedBooks = 0;
};

// How many books a file names: the distinct canonical names of its book rows,
// blank ones left out (their texts are not read). Nothing when the file cannot
// be read.
std::optional<int> ewbBookCount(const QString& path);

// A book of the earlier version the new text holds less of.
struct EwbBookShortfall {
    QString book;
    int missingVerses = 0; // verses of the earlier version the new text lacks
    int earlierVerses = 0;
    bool operator==(const EwbBookShortfall&) const = default;
};

// A file that yields less than the version it would replace (a book, or a
// verse of a book, the earlier version has): that version stays as it was
// and the new text is dropped. Names every book the file did not give whole.
class EwbEarlierVersionKept : public FormatError {
public:
    EwbEarlierVersionKept(QString abbreviation, std::vector<EwbBookShortfall> shortfalls,
                          int earlierBooks);

    QString abbreviation;
    QStringList missingBooks; // in the earlier version's book order
    std::vector<EwbBookShortfall> shortfalls;
    int earlierBooks = 0;
};

// Turns one EasyWorship Bible file into a local version with source
// "easyworship", replacing an earlier import of the same abbreviation. The file
// is only read. The new version is written beside the earlier one, unlisted,
// and takes its place in one transaction once every book is in: an import cut
// short at any point leaves the earlier version whole, and its unlisted rows
// mark it as unfinished until the file is imported again.
class EwbImporter {
public:
    using Opener = std::function<QCoro::Task<std::shared_ptr<db::Database>>()>;
    using ProgressCallback = std::function<void(const EwbImportProgress&)>;

    // opener gives the Bible database (BiblesDb::open unless a test names a file).
    explicit EwbImporter(Opener opener = {});

    // Fails (nothing written) when the file cannot be read, has no usable
    // header or yields no verse at all; a book that cannot be read is skipped
    // and counted instead. Fails with EwbEarlierVersionKept when the file
    // yields less than the earlier import of the same abbreviation (compared
    // verse by verse), and with the database's error when a book cannot be
    // written (a book is never dropped for the database's sake); the earlier
    // import then stays.
    QCoro::Task<EwbImportResult> importFile(QString path, ProgressCallback onProgress = {});

private:
    QCoro::Task<std::shared_ptr<db::Database>> database();

    Opener opener_;
};

} // namespace qv::bibles
