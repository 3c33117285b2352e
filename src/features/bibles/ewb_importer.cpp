/*
 * Imports one EasyWorship Bible file into the Bibles database without disturbing an earlier import
 * until the new one proves at least as complete. The file is read whole into memory, then each
 * book is parsed into verses and written in its own transaction to a version row stored under a
 * separate "importing" source. Once the books are through, a last transaction compares that staged
 * version with the listed ones of the same abbreviation and either promotes or deletes it. The
 * staged id ties the steps together: it is empty until a book yields verses and is passed to every
 * later write and to the swap.
 */
#include "features/bibles/ewb_importer.h"

#include "base/errors.h"
#include "base/log/debug_print.h"
#include "base/time/time_source.h"
#include "features/bibles/bible_version.h"
#include "features/bibles/bibles_db.h"
#include "features/bibles/ewb_reader.h"
#include "features/bibles/ewb_verse_text.h"
#include "features/bibles/local_bibles_repository.h"
#include "features/bibles/verse_text_sanitizer.h"
#include "platform/db/database.h"

#include <QSet>
#include <optional>
#include <utility>
#include <vector>

namespace qv::bibles {

using db::params;

// Moves EasyWorship's spill-over across verse boundaries back where it belongs.
std::vector<EwbParsedVerse> parseEwbBook(const QString& bookName, const EwbBookRow& row,
                                         int* versesPastText) {
    // importFile filters out such rows before calling, so this guards other callers. On a throw,
    // versesPastText is left untouched.
    if (!row.stream || !row.verseInfo)
        throw FormatError("book row without its text or verse table");
    const QString text = decodeEwbBookText(*row.stream);
    std::vector<EwbParsedVerse> verses;
    int pastText = 0;
    for (const EwbVerseRecord& record : decodeEwbVerseInfo(*row.verseInfo)) {
        // The sum is taken in qsizetype so that a large offset plus length doesn't overflow a
        // narrower type. A slice may end exactly at the end: with 100 characters of text, offset
        // 80 and length 20 is kept, while offset 90 and length 20 is counted and dropped whole
        // rather than cut short.
        if (qsizetype(record.slice.offset) + record.slice.length > text.size()) {
            ++pastText;
            continue;
        }
        const bool first = record.id.chapter == 1 && record.id.verse == 1;
        auto [carry, body] =
            cleanEwbVerseText(text.mid(record.slice.offset, record.slice.length), first);
        // The carry belongs to the last verse kept, so it is appended before the empty-body check
        // below; a record holding nothing but carry still completes its predecessor. With no verse
        // kept yet, the carry is dropped.
        if (!carry.isEmpty() && !verses.empty())
            verses.back().text = trimRight(verses.back().text + carry);
        if (body.isEmpty())
            continue;
        // Works on both texts in place, so it has to run before the push, after which back() would
        // be the new verse itself.
        if (!verses.empty())
            repairEwbVerseBoundary(verses.back().text, body);
        verses.push_back({bookName, record.id.chapter, record.id.verse, std::move(body)});
    }
    if (versesPastText)
        *versesPastText = pastText;
    return verses;
}

namespace {

// What the version's database row takes from the file, apart from its source and import time. The
// abbreviation, together with the source, is what finds earlier rows.
struct VersionRow {
    QString abbreviation;
    QString name;
    int year = 0;
};

// Starts the unlisted version the books are written to, dropping what an
// earlier import of the same file left unfinished. Gives its id.
QCoro::Task<qint64> startStagedVersion(db::Transaction& txn, const VersionRow& version) {
    const QString staging = importingSourceName(BibleVersionSource::easyworship);
    // Matching on the importing source as well as the abbreviation leaves the finished import of
    // the same Bible alone.
    co_await txn.execute(
        QStringLiteral("DELETE FROM bible_versions WHERE abbreviation = ? AND source = ?"),
        params(version.abbreviation, staging));
    db::Columns row{{QStringLiteral("name"), version.name},
                    {QStringLiteral("abbreviation"), version.abbreviation},
                    {QStringLiteral("year"), qint64(version.year)},
                    {QStringLiteral("source"), staging},
                    {QStringLiteral("imported_at"), nowMs()}};
    co_return co_await txn.insert(QStringLiteral("bible_versions"), std::move(row));
}

// Queues one insert per verse and sends them together on commit, within the caller's transaction.
// The verses are taken by reference, so the caller must keep them alive until the task has
// finished.
QCoro::Task<> insertVerses(db::Transaction& txn, qint64 versionId, QString abbreviation,
                           const std::vector<EwbParsedVerse>& verses) {
    db::Batch batch = txn.batch();
    for (const EwbParsedVerse& v : verses) {
        batch.insert(
            QStringLiteral("bible_verses"),
            {{QStringLiteral("version_id"), versionId},
             {QStringLiteral("book"), v.book},
             {QStringLiteral("chapter"), qint64(v.chapter)},
             {QStringLiteral("verse"), qint64(v.verse)},
             {QStringLiteral("content"),
              VerseTextSanitizer::sanitize(v.text, abbreviation, v.book, v.chapter, v.verse)}},
            db::ConflictAlgorithm::Replace);
    }
    co_await batch.commit();
}

// Writes one book's verses to the unlisted version, starting it with the first
// book that holds verses, so a file that yields nothing writes nothing. Gives
// the unlisted version's id.
QCoro::Task<qint64> writeBook(db::Transaction& txn, std::optional<qint64> stagedId,
                              const VersionRow& version,
                              const std::vector<EwbParsedVerse>& verses) {
    qint64 id = 0;
    // Empty only until the first book with verses has been written; later books join the version
    // that one started.
    if (stagedId)
        id = *stagedId;
    else
        id = co_await startStagedVersion(txn, version);
    co_await insertVerses(txn, id, version.abbreviation, verses);
    co_return id;
}

// The books of the earlier version the unlisted one holds less of, verse by
// verse, in the earlier version's book order; and how many books it has.
QCoro::Task<std::pair<std::vector<EwbBookShortfall>, int>>
shortfallsAgainst(db::Transaction& txn, qint64 earlierId, qint64 stagedId) {
    // Counts, per book of the earlier version, its verses ("had") and those with no staged verse
    // of the same book, chapter and verse ("missing"). If a book had 25 verses and the staged copy
    // holds 22 of them, the row gives had 25, missing 3. Only presence counts: differing wording
    // and extra staged verses make no difference. The staged id is bound first because its
    // placeholder comes first in the text.
    const db::Rows rows = co_await txn.rawQuery(
        QStringLiteral(
            "SELECT e.book AS book, COUNT(*) AS had, SUM(CASE WHEN EXISTS (SELECT 1 FROM "
            "bible_verses s WHERE s.version_id = ? AND s.book = e.book AND s.chapter = "
            "e.chapter AND s.verse = e.verse) THEN 0 ELSE 1 END) AS missing FROM bible_verses e "
            "WHERE e.version_id = ? GROUP BY e.book ORDER BY MIN(e.id)"),
        params(stagedId, earlierId));
    std::vector<EwbBookShortfall> shortfalls;
    for (const db::Row& row : rows)
        if (const qint64 missing = row.integer(QStringLiteral("missing")); missing > 0)
            shortfalls.push_back({row.text(QStringLiteral("book")), int(missing),
                                  int(row.integer(QStringLiteral("had")))});
    // The rows include books with nothing missing, so their number is the earlier version's full
    // book count.
    co_return std::pair(std::move(shortfalls), int(rows.size()));
}

// The defaults describe the case without an earlier version: nothing to compare, so the staged one
// is simply listed. With several earlier rows, earlierBooks is their sum and a book can appear in
// shortfalls more than once.
struct SwapOutcome {
    bool replaced = true;
    std::vector<EwbBookShortfall> shortfalls;
    int earlierBooks = 0;
};

// The unlisted version takes the earlier one's place, unless it holds less:
// a book, or a verse of a book, the earlier one has. Then it goes and the
// earlier one stays. Counting books alone let a text cut short (every book
// there, most of their verses not) replace a whole version.
QCoro::Task<SwapOutcome> swapIn(db::Transaction& txn, qint64 stagedId, QString abbreviation) {
    const QString source = sourceName(BibleVersionSource::easyworship);
    const db::Rows earlier = co_await txn.rawQuery(
        QStringLiteral("SELECT id FROM bible_versions WHERE abbreviation = ? AND source = ?"),
        params(abbreviation, source));
    SwapOutcome outcome;
    for (const db::Row& row : earlier) {
        auto [shortfalls, books] =
            co_await shortfallsAgainst(txn, row.integer(QStringLiteral("id")), stagedId);
        outcome.earlierBooks += books;
        for (EwbBookShortfall& shortfall : shortfalls)
            outcome.shortfalls.push_back(std::move(shortfall));
    }
    // One missing verse in any earlier row is enough to refuse the swap. The refusal is returned,
    // not thrown, so that the transaction ends normally and the deletion of the staged version is
    // committed; importFile throws afterwards.
    if (!outcome.shortfalls.empty()) {
        outcome.replaced = false;
        co_await txn.execute(QStringLiteral("DELETE FROM bible_versions WHERE id = ?"),
                             params(stagedId));
        co_return outcome;
    }
    for (const db::Row& row : earlier)
        co_await txn.execute(QStringLiteral("DELETE FROM bible_versions WHERE id = ?"),
                             params(row.integer(QStringLiteral("id"))));
    // Changing the source is what turns the staged version into the listed one; its verses stay
    // where they are under the same id. Sharing a transaction with the deletions above means
    // neither takes effect without the other.
    co_await txn.execute(
        QStringLiteral("UPDATE bible_versions SET source = ?, imported_at = ? WHERE id = ?"),
        params(source, nowMs(), stagedId));
    co_return outcome;
}

// For example, two missing books out of 66 give "2 of 66 books could not be read (Ruth, Jude); the
// earlier KJV is kept". The two texts go in through a single arg call, so a "%" sequence inside a
// book name is not taken for a placeholder.
QString earlierKeptMessage(const QString& abbreviation, const QStringList& missing, int total) {
    return QStringLiteral("%1 of %2 books could not be read (%3); the earlier %4 is kept")
        .arg(missing.size())
        .arg(total)
        .arg(missing.join(QStringLiteral(", ")), abbreviation);
}

QStringList booksOf(const std::vector<EwbBookShortfall>& shortfalls) {
    QStringList books;
    for (const EwbBookShortfall& shortfall : shortfalls)
        books << shortfall.book;
    return books;
}

} // namespace

// The base class is initialised first, so the message is built before the parameters are moved
// from. Members follow in the order the class declares them: missingBooks must be declared ahead
// of shortfalls, since it reads shortfalls_ before that is moved away.
EwbEarlierVersionKept::EwbEarlierVersionKept(QString abbreviation_,
                                             std::vector<EwbBookShortfall> shortfalls_,
                                             int earlierBooks_)
    : FormatError(earlierKeptMessage(abbreviation_, booksOf(shortfalls_), earlierBooks_)),
      abbreviation(std::move(abbreviation_)), missingBooks(booksOf(shortfalls_)),
      shortfalls(std::move(shortfalls_)), earlierBooks(earlierBooks_) {}

// Counts distinct canonical names, so two rows naming the same book count once and blank names not
// at all. Zero means the file was read but named no book; nullopt means that reading it failed in
// some way.
std::optional<int> ewbBookCount(const QString& path) {
    try {
        EwbFile file(path);
        QSet<QString> books;
        for (const std::optional<QString>& name : file.readBookNames())
            if (const QString trimmed = name.value_or(QString()).trimmed(); !trimmed.isEmpty())
                books.insert(canonicaliseBookName(trimmed));
        return int(books.size());
    } catch (...) {
        return std::nullopt;
    }
}

EwbImporter::EwbImporter(Opener opener) : opener_(std::move(opener)) {}

QCoro::Task<std::shared_ptr<db::Database>> EwbImporter::database() {
    if (opener_)
        co_return co_await opener_();
    co_return co_await BiblesDb::open();
}

QCoro::Task<EwbImportResult> EwbImporter::importFile(QString path, ProgressCallback onProgress) {
    QString abbreviation, name;
    std::vector<EwbBookRow> books;
    {
        // Everything needed is read up front, so the file is open only briefly.
        EwbFile file(path);
        const auto header = file.readHeaderRow();
        if (!header)
            throw FormatError(".ewb missing header row");
        abbreviation = header->abbreviation.trimmed();
        name = header->name.trimmed();
        // The abbreviation is the key for clearing leftovers and finding the earlier version, so a
        // blank one can't be allowed through.
        if (abbreviation.isEmpty() || name.isEmpty())
            throw FormatError(".ewb header has blank name/abbreviation");
        books = file.readBooks();
    }
    const VersionRow version{abbreviation, name, ewbReleaseYear(abbreviation)};
    const int total = int(books.size());

    const std::shared_ptr<db::Database> db = co_await database();
    std::optional<qint64> stagedId;
    EwbImportResult result{abbreviation, 0, 0};
    QSet<QString> named;
    // Lists each book once, in the order first met, whereas booksSkipped counts rows.
    const auto damaged = [&result](const QString& book) {
        if (!result.damagedBooks.contains(book))
            result.damagedBooks << book;
    };
    for (int k = 1; k <= total; ++k) {
        EwbBookRow& row = books[size_t(k - 1)];
        const QString bookName = row.bookName.value_or(QString()).trimmed();
        // Recorded before the row is checked, so namedBooks also covers books that turn out to be
        // unreadable.
        if (!bookName.isEmpty())
            named.insert(canonicaliseBookName(bookName));
        if (bookName.isEmpty() || !row.verseInfo || !row.stream) {
            ++result.booksSkipped;
            if (!bookName.isEmpty())
                damaged(canonicaliseBookName(bookName));
            // Also passes over the progress call at the loop's end: if row 2 of 3 is skipped here,
            // the callback sees 1 and then 3.
            continue;
        }
        std::vector<EwbParsedVerse> verses;
        int pastText = 0;
        try {
            verses = parseEwbBook(canonicaliseBookName(bookName), row, &pastText);
            // Such a book is listed as damaged but not as skipped, since its remaining verses are
            // still imported.
            if (pastText > 0) {
                debugPrint(QStringLiteral("[ewb] %1: book \"%2\" (index %3/%4): %5 verse(s) "
                                          "point past the end of its text")
                               .arg(abbreviation, bookName)
                               .arg(k)
                               .arg(total)
                               .arg(pastText));
                damaged(canonicaliseBookName(bookName));
            }
        } catch (...) {
            const QString error = describeException(std::current_exception());
            debugPrint(QStringLiteral("[ewb] %1: book \"%2\" (index %3/%4) skipped: %5")
                           .arg(abbreviation, bookName)
                           .arg(k)
                           .arg(total)
                           .arg(error));
            debugPrint(QStringLiteral("[ewb] stack: (not recorded)"));
            ++result.booksSkipped;
            // The verses are still empty at this point, so nothing is written for this book and
            // the loop goes on to the next after reporting progress.
            damaged(canonicaliseBookName(bookName));
        }
        row = EwbBookRow(); // the compressed text is no longer needed
        // Taken before the verses are moved into the lambda below, as the total is added up after
        // the write.
        const int count = int(verses.size());
        if (count > 0) {
            // A failure to write ends the import (the database waits out other
            // readers first): the earlier version stays rather than losing a
            // book. GCC 12 mishandles temporaries with captures inside a
            // co_await expression: the transaction body is a named local.
            auto write = [stagedId, version, verses = std::move(verses)](db::Transaction& txn) {
                return writeBook(txn, stagedId, version, verses);
            };
            // If this throws, the books already committed stay under the importing source, where
            // the next import of the same abbreviation clears them before it starts.
            stagedId = co_await db->transaction(std::move(write));
            result.versesImported += count;
        }
        if (onProgress)
            onProgress({abbreviation, k, total, result.versesImported});
    }
    // No book gave a verse, so no version was started and there is nothing to swap in; an earlier
    // import is untouched.
    if (!stagedId)
        throw FormatError(QStringLiteral(".ewb yielded no verse (%1 of %2 books unreadable)")
                              .arg(result.booksSkipped)
                              .arg(total));
    auto swap = [id = *stagedId, abbreviation](db::Transaction& txn) {
        return swapIn(txn, id, abbreviation);
    };
    const SwapOutcome outcome = co_await db->transaction(std::move(swap));
    if (!outcome.replaced) {
        debugPrint(QStringLiteral("[ewb] %1: kept the earlier version, missing %2")
                       .arg(abbreviation, booksOf(outcome.shortfalls).join(QStringLiteral(", "))));
        // Thrown only after the swap transaction is over, with the per-book shortfalls for the
        // caller to report.
        throw EwbEarlierVersionKept(abbreviation, outcome.shortfalls, outcome.earlierBooks);
    }
    result.namedBooks = int(named.size());
    co_return result;
}

} // namespace qv::bibles
