/*
 * Answers questions about installed Bible versions and their verses with one SQL statement per
 * call. Each method gets the database from database(), holds the shared pointer until its query is
 * done and copies the rows into plain values. The source column separates finished versions from
 * those still being imported: the latter carry a prefixed name, so a comparison with the plain
 * source name passes over them.
 */
#include "features/bibles/local_bibles_repository.h"

#include "features/bibles/bibles_db.h"
#include "platform/db/database.h"

namespace qv::bibles {

using db::params;

// The prefix must stay in step with the LIKE pattern in listVersions, which spells it out again.
QString importingSourceName(BibleVersionSource source) {
    return QStringLiteral("importing:") + sourceName(source);
}

LocalBiblesRepository::LocalBiblesRepository(Opener opener) : opener_(std::move(opener)) {}

// An empty opener tests as false, and the shared Bible database is used instead.
QCoro::Task<std::shared_ptr<db::Database>> LocalBiblesRepository::database() {
    if (opener_)
        co_return co_await opener_();
    co_return co_await BiblesDb::open();
}

QCoro::Task<std::vector<BibleVersion>> LocalBiblesRepository::listVersions() {
    const auto db = co_await database();
    const db::Rows rows = co_await db->rawQuery(
        QStringLiteral("SELECT id, name, abbreviation, year, source FROM bible_versions"
                       " WHERE source NOT LIKE 'importing:%' ORDER BY LOWER(abbreviation) ASC"));
    std::vector<BibleVersion> versions;
    versions.reserve(rows.size());
    for (const db::Row& row : rows) {
        BibleVersion v;
        v.id = row.integer(QStringLiteral("id"));
        v.name = row.text(QStringLiteral("name"));
        v.abbreviation = row.text(QStringLiteral("abbreviation"));
        // A version stored without a year gets 0.
        v.year = row.isNull(QStringLiteral("year")) ? 0 : int(row.integer(QStringLiteral("year")));
        v.source = sourceFromName(
            row.isNull(QStringLiteral("source")) ? QString() : row.text(QStringLiteral("source")));
        versions.push_back(std::move(v));
    }
    co_return versions;
}

QCoro::Task<QStringList> LocalBiblesRepository::listUnfinishedImports(BibleVersionSource source) {
    const auto db = co_await database();
    // Several rows can share an abbreviation, for instance after repeated attempts; DISTINCT names
    // it once.
    const db::Rows rows = co_await db->rawQuery(
        QStringLiteral("SELECT DISTINCT abbreviation FROM bible_versions WHERE source = ?"
                       " ORDER BY abbreviation"),
        params(importingSourceName(source)));
    QStringList abbreviations;
    for (const db::Row& row : rows)
        abbreviations << row.text(QStringLiteral("abbreviation"));
    co_return abbreviations;
}

QCoro::Task<std::map<QString, int>> LocalBiblesRepository::bookCounts(BibleVersionSource source) {
    const auto db = co_await database();
    // COUNT(DISTINCT b.book) counts books rather than verses: 50 verses of Genesis and 20 of
    // Exodus give 2. The inner join is what drops versions without verses.
    const db::Rows rows = co_await db->rawQuery(
        QStringLiteral("SELECT v.abbreviation AS abbreviation, COUNT(DISTINCT b.book) AS n"
                       " FROM bible_versions v JOIN bible_verses b ON b.version_id = v.id"
                       " WHERE v.source = ? GROUP BY v.id"),
        params(sourceName(source)));
    std::map<QString, int> counts;
    // Rows are grouped by version id but keyed here by abbreviation, so if two versions of the
    // source share one, the row read last sets the count.
    for (const db::Row& row : rows)
        counts[row.text(QStringLiteral("abbreviation"))] = int(row.integer(QStringLiteral("n")));
    co_return counts;
}

// The book is taken by value so that it is still there when the query runs after a suspension.
QCoro::Task<ChapterVerses> LocalBiblesRepository::fetchChapter(QString book, int chapter,
                                                               qint64 versionId) {
    const auto db = co_await database();
    const db::Rows rows = co_await db->rawQuery(
        QStringLiteral("SELECT verse, content FROM bible_verses"
                       " WHERE version_id = ? AND book = ? AND chapter = ? ORDER BY verse ASC"),
        params(versionId, book, qint64(chapter)));
    ChapterVerses verses;
    // A row without a number or text is left out, so its verse is absent from the map rather than
    // present and empty. If a verse number occurs twice, emplace keeps the first row.
    for (const db::Row& row : rows) {
        if (row.isNull(QStringLiteral("verse")) || row.isNull(QStringLiteral("content")))
            continue;
        verses.emplace(int(row.integer(QStringLiteral("verse"))),
                       row.text(QStringLiteral("content")));
    }
    co_return verses;
}

QCoro::Task<std::optional<QString>> LocalBiblesRepository::fetchVerse(QString book, int chapter,
                                                                      qint64 versionId, int verse) {
    const auto db = co_await database();
    const db::Rows rows = co_await db->rawQuery(
        QStringLiteral("SELECT content FROM bible_verses"
                       " WHERE version_id = ? AND book = ? AND chapter = ? AND verse = ? LIMIT 1"),
        params(versionId, book, qint64(chapter), qint64(verse)));
    // A NULL text counts as no verse, but an empty string is returned as a text.
    if (rows.empty() || rows.front().isNull(QStringLiteral("content")))
        co_return std::nullopt;
    co_return rows.front().text(QStringLiteral("content"));
}

QCoro::Task<> LocalBiblesRepository::deleteAllFromSource(BibleVersionSource source) {
    const auto db = co_await database();
    // The match is exact, so rows an import is still writing under the prefixed name survive this
    // call. An import can therefore clear the old versions while its new ones wait beside them.
    co_await db->execute(QStringLiteral("DELETE FROM bible_versions WHERE source = ?"),
                         params(sourceName(source)));
}

} // namespace qv::bibles
