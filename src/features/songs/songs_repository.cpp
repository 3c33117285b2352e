/*
 * Reads and writes the song library. A search is cut into words, ranked by line in the in-memory
 * index and then loaded by song id, or ranked by a bm25 query in SQL when the index cannot answer.
 * Each write runs in one transaction that keeps songs, sections, lyric lines and file records
 * together. The cached index is shared state: a write drops it before and after its transaction,
 * and a counter keeps an index whose loading overlapped a write from being stored.
 */
#include "features/songs/songs_repository.h"

#include "base/errors.h"
#include "features/songs/lyric_chunks.h"
#include "features/songs/song_search_index.h"
#include "features/songs/song_search_terms.h"
#include "features/songs/songs_db.h"
#include "platform/db/database.h"

#include <QScopeGuard>

namespace qv::songs {

namespace {

// The song_ aliases keep these columns apart from those a join adds. kAliased repeats the same
// names, so both must change together.
const QString kSongColumns = QStringLiteral(
    "s.id AS song_id, s.title AS song_title, s.author AS song_author, s.copyright AS "
    "song_copyright, s.ccli_number AS song_ccli, s.source AS song_source, s.source_path AS "
    "song_source_path, s.imported_at AS song_imported_at");

// Refers to the outer alias s, so a query using it must name the songs table s. A song without
// sections gives null, which previewOf turns into an empty preview.
const QString kFirstSectionText = QStringLiteral(
    "(SELECT text FROM song_sections WHERE song_id = s.id ORDER BY order_index ASC LIMIT 1) AS "
    "first_section_text");

std::optional<QString> optionalText(const db::Row& row, const QString& column) {
    if (row.isNull(column))
        return std::nullopt;
    return row.text(column);
}

// Reads a song from columns named prefix + id, title, ... (the search rows use
// "song_" aliases, the others the bare column names).
struct SongColumns {
    QString id, title, author, copyright, ccli, source, sourcePath, importedAt;
};

// Both lists are positional: their order must follow the fields of SongColumns.
const SongColumns kAliased{"song_id",   "song_title",  "song_author",      "song_copyright",
                           "song_ccli", "song_source", "song_source_path", "song_imported_at"};
const SongColumns kPlain{"id",          "title",  "author",      "copyright",
                         "ccli_number", "source", "source_path", "imported_at"};

Song readSong(const db::Row& row, const SongColumns& c) {
    Song song;
    song.id = row.integer(c.id);
    song.title = row.text(c.title);
    song.author = optionalText(row, c.author);
    song.copyright = optionalText(row, c.copyright);
    song.ccliNumber = optionalText(row, c.ccli);
    song.source = songSourceFromCode(optionalText(row, c.source));
    song.sourcePath = optionalText(row, c.sourcePath);
    // Milliseconds since the epoch, as insertWithin stores them.
    song.importedAt = QDateTime::fromMSecsSinceEpoch(row.integer(c.importedAt), Qt::LocalTime);
    return song;
}

// The first two non-empty lines of a section, for list rows.
QString previewOf(const db::Row& row) {
    const QString column = QStringLiteral("first_section_text");
    if (row.isNull(column))
        return {};
    return lyricLines(row.text(column)).mid(0, 2).join(u'\n');
}

// Lines as stored in the index: split at line feeds only, trimmed, non-empty.
QStringList indexedLines(const QString& text) {
    QStringList lines;
    for (const QString& piece : text.split(u'\n')) {
        // Trimming also takes off the carriage return of a CRLF line end, so such files leave no
        // stray character in the index.
        const QString line = piece.trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

// The counterpart of optionalText: an absent text goes in as null, while an empty one stays an
// empty string.
db::Value optionalValue(const std::optional<QString>& text) {
    if (!text)
        return std::monostate{};
    return *text;
}

// The query must name its figure n; no row or a null counts as 0.
qint64 countOf(const db::Rows& rows) {
    if (rows.empty() || rows.front().isNull(QStringLiteral("n")))
        return 0;
    return rows.front().integer(QStringLiteral("n"));
}

} // namespace

// Callers share this one repository, and with it the cached connection and search index.
const state::Provider<std::shared_ptr<SongsRepository>>
    songsRepositoryProvider("songsRepositoryProvider",
                            [](state::Ref&) { return std::make_shared<SongsRepository>(); });

// An empty opener means the shared "songs.db"; another one points the repository at a different
// database.
SongsRepository::SongsRepository(Opener opener) : opener_(std::move(opener)) {
    if (!opener_)
        opener_ = [] { return SongsDb::open(); };
}

QCoro::Task<std::shared_ptr<db::Database>> SongsRepository::database() {
    // Two first calls may both reach the opener before db_ is set; SongsDb::open gives both the
    // same shared database. An opener that throws leaves db_ empty, so the next call asks it
    // again.
    if (!db_)
        db_ = co_await opener_();
    // A local copy for the GCC 12 reason given in searchIndex: db_ must not be moved from.
    auto database = db_;
    co_return database;
}

QCoro::Task<std::vector<SongListEntry>>
SongsRepository::searchSongs(QString query, std::optional<SongSource> source) {
    // Runs before the database is opened, so a refused word throws ArgumentError and an empty
    // search returns without touching it.
    const QStringList words = toFtsSearchWords(query);
    if (words.isEmpty())
        co_return std::vector<SongListEntry>{};
    auto db = co_await database();
    const std::optional<std::vector<qint64>> ranked = co_await rankInMemory(db, words, source);
    // No value means that the index could not rank these words; an empty list is a real answer, no
    // match, and does not lead to SQL.
    if (!ranked) {
        auto bySql = co_await searchBySql(db, toFtsSearchExpression(query), source);
        co_return bySql;
    }
    auto found = co_await songsInOrder(db, *ranked);
    co_return found;
}

QCoro::Task<std::shared_ptr<const SongSearchIndex>>
SongsRepository::searchIndex(std::shared_ptr<db::Database> db) {
    if (index_) {
        // A copy: GCC 12 moves from a member named in co_return.
        auto cached = index_;
        co_return cached;
    }
    // Sampled before the load suspends. If it was 4 and an insert ran from start to end meanwhile,
    // it is now 6, so the caller gets null and this one search goes to SQL.
    const quint64 writes = writes_;
    auto built = co_await SongSearchIndex::load(*db);
    // A write that ran meanwhile may not be in it: that one is not kept.
    if (writes != writes_)
        co_return std::shared_ptr<const SongSearchIndex>();
    index_ = built;
    co_return built;
}

QCoro::Task<std::optional<std::vector<qint64>>>
SongsRepository::rankInMemory(std::shared_ptr<db::Database> db, QStringList words,
                              std::optional<SongSource> source) {
    // The index holds terms in the tokenizer's form, so the words must take the same way: with the
    // porter stemmer "running" has to be looked up as "run".
    const auto tokens = co_await SongSearchIndex::tokenize(*db, words);
    std::vector<QByteArray> prefixes;
    for (const auto& wordTokens : tokens) {
        // A word the tokenizer splits (or drops) is a phrase: SQL ranks it.
        if (wordTokens.size() != 1)
            co_return std::nullopt;
        prefixes.push_back(wordTokens.front());
    }
    const auto index = co_await searchIndex(db);
    // A write overlapped the load, so SQLite ranks this search instead.
    if (!index)
        co_return std::nullopt;
    // The filter goes into the ranking, not after it, so the line limit is spent only on lines of
    // that source.
    const std::optional<QString> code =
        source ? std::optional(songSourceCode(*source)) : std::nullopt;
    std::vector<qint64> songs;
    QSet<qint64> seen;
    // Lines come best first, so a song's first line fixes its place: lines of songs 7, 3, 7, 9
    // give 7, 3, 9. The line limit counts lines before repeats are dropped, so one song may use up
    // several of them.
    for (const auto& line : index->best(prefixes, code, kSearchLineLimit)) {
        if (seen.contains(line.songId))
            continue;
        seen.insert(line.songId);
        songs.push_back(line.songId);
        if (songs.size() == kSearchSongLimit)
            break;
    }
    co_return songs;
}

QCoro::Task<std::vector<SongListEntry>>
SongsRepository::songsInOrder(std::shared_ptr<db::Database> db, std::vector<qint64> ids) {
    std::vector<SongListEntry> result;
    if (ids.empty())
        co_return result;
    QStringList marks;
    db::Args args;
    // One placeholder per id keeps the values out of the SQL text: three ids give IN (?,?,?).
    for (qint64 id : ids) {
        marks << QStringLiteral("?");
        args.emplace_back(id);
    }
    const QString sql = QStringLiteral("SELECT ") + kSongColumns + QStringLiteral(", ") +
                        kFirstSectionText + QStringLiteral(" FROM songs s WHERE s.id IN (") +
                        marks.join(u',') + u')';
    const db::Rows rows = co_await db->rawQuery(sql, std::move(args));
    // An IN query promises no row order, so the rows are keyed by id and picked in ranked order
    // below. The pointers refer into rows, which must stay alive and unchanged until then.
    QHash<qint64, const db::Row*> byId;
    for (const auto& row : rows)
        byId.insert(row.integer(QStringLiteral("song_id")), &row);
    // A song deleted since the ranking has no row; its lookup gives null and it is left out.
    for (qint64 id : ids)
        if (const db::Row* row = byId.value(id))
            result.push_back({previewOf(*row), readSong(*row, kAliased)});
    co_return result;
}

QCoro::Task<std::vector<SongListEntry>>
SongsRepository::searchBySql(std::shared_ptr<db::Database> db, QString expression,
                             std::optional<SongSource> source) {
    // The best lines are picked inside the full-text table first, so the join
    // and the preview sub-select run for those lines only, not for every line
    // a common prefix matches.
    QString lines = QStringLiteral(
        "SELECT song_id, bm25(song_lines) AS score FROM song_lines WHERE song_lines MATCH ?");
    // Arguments must be added in the order of the placeholders: the expression, the source code if
    // there is a filter, then the line limit. The optional clause and its argument therefore go in
    // together.
    db::Args args{expression};
    if (source) {
        lines += QStringLiteral(" AND song_id IN (SELECT id FROM songs WHERE source = ?)");
        args.emplace_back(songSourceCode(*source));
    }
    lines += QStringLiteral(" ORDER BY score LIMIT ?");
    args.emplace_back(qint64(kSearchLineLimit));
    // The outer ORDER BY is needed because a join need not keep the order of its sub-select.
    const QString sql = QStringLiteral("SELECT ") + kSongColumns + QStringLiteral(", ") +
                        kFirstSectionText + QStringLiteral(" FROM (") + lines +
                        QStringLiteral(") sl JOIN songs s ON s.id = sl.song_id ORDER BY sl.score");
    const db::Rows rows = co_await db->rawQuery(sql, std::move(args));

    std::vector<SongListEntry> result;
    QSet<qint64> seen;
    // One row per matching line, best first, so a song is taken at its best line and its later
    // rows are skipped, as in rankInMemory.
    for (const auto& row : rows) {
        const qint64 id = row.integer(QStringLiteral("song_id"));
        if (seen.contains(id))
            continue;
        seen.insert(id);
        result.push_back({previewOf(row), readSong(row, kAliased)});
        if (result.size() == kSearchSongLimit)
            break;
    }
    co_return result;
}

QCoro::Task<std::vector<SongListEntry>>
SongsRepository::listSongs(std::optional<SongSource> source) {
    auto db = co_await database();
    // Without aliases the result columns carry their bare names, which is why the rows are read
    // with kPlain.
    QString sql = QStringLiteral("SELECT s.id, s.title, s.author, s.copyright, s.ccli_number, "
                                 "s.source, s.source_path, s.imported_at, ") +
                  kFirstSectionText + QStringLiteral(" FROM songs s");
    db::Args args;
    if (source) {
        sql += QStringLiteral(" WHERE s.source = ?");
        args.emplace_back(songSourceCode(*source));
    }
    // The id settles equal titles, so the cut at kListLimit falls at the same place on each call.
    sql += QStringLiteral(" ORDER BY LOWER(s.title) ASC, s.id ASC LIMIT ?");
    args.emplace_back(qint64(kListLimit));
    const db::Rows rows = co_await db->rawQuery(sql, std::move(args));
    std::vector<SongListEntry> result;
    result.reserve(rows.size());
    for (const auto& row : rows)
        result.push_back({previewOf(row), readSong(row, kPlain)});
    co_return result;
}

QCoro::Task<std::vector<LyricMatch>> SongsRepository::lyricMatchesWithScore(QString text,
                                                                            int limit) {
    auto db = co_await database();
    const QString phrase = toFtsPhrase(text);
    // Text of nothing but quotes, parentheses and blanks leaves no phrase to match.
    if (phrase.isEmpty())
        co_return std::vector<LyricMatch>{};
    // Unlike a typed search, the phrase has no prefix star: its tokens must follow each other
    // within one stored line. Each matching line is a result of its own, so a song can come back
    // several times. The inner joins leave out a line whose song or section is gone.
    const QString sql =
        QStringLiteral("SELECT ") + kSongColumns +
        QStringLiteral(", sec.id AS section_id, sec.label AS section_label, sec.order_index AS "
                       "section_order, sec.text AS section_text, sl.line AS matched_line, "
                       "bm25(song_lines) AS bm25_score FROM song_lines sl JOIN songs s ON s.id "
                       "= sl.song_id JOIN song_sections sec ON sec.id = sl.section_id WHERE "
                       "song_lines MATCH ? ORDER BY bm25(song_lines) LIMIT ?");
    const db::Rows rows = co_await db->rawQuery(sql, db::params(phrase, qint64(limit)));
    std::vector<LyricMatch> result;
    result.reserve(rows.size());
    for (const auto& row : rows) {
        row.integer(QStringLiteral("section_id"));
        LyricMatch match;
        match.matchedLine = row.text(QStringLiteral("matched_line"));
        // FTS5 gives better matches lower, negative scores, so a null read as 0.0 counts as the
        // weakest.
        match.score =
            row.isNull(QStringLiteral("bm25_score")) ? 0.0 : row.real(QStringLiteral("bm25_score"));
        match.section = {optionalText(row, QStringLiteral("section_label")),
                         int(row.integer(QStringLiteral("section_order"))),
                         row.text(QStringLiteral("section_text"))};
        match.song = readSong(row, kAliased);
        result.push_back(std::move(match));
    }
    co_return result;
}

QCoro::Task<std::optional<SongWithSections>> SongsRepository::getSongWithSections(qint64 songId) {
    auto db = co_await database();
    const db::Rows songs = co_await db->rawQuery(
        QStringLiteral("SELECT * FROM songs WHERE id = ? LIMIT 1"), db::params(songId));
    if (songs.empty())
        co_return std::nullopt;
    SongWithSections result;
    result.song = readSong(songs.front(), kPlain);
    // A second query instead of a join, so a song without sections still comes back, with an empty
    // list.
    const db::Rows sections = co_await db->rawQuery(
        QStringLiteral("SELECT * FROM song_sections WHERE song_id = ? ORDER BY order_index ASC"),
        db::params(songId));
    for (const auto& row : sections)
        result.sections.push_back({optionalText(row, QStringLiteral("label")),
                                   int(row.integer(QStringLiteral("order_index"))),
                                   row.text(QStringLiteral("text"))});
    co_return result;
}

namespace {

// The song, its sections and their lines, inside the caller's transaction.
QCoro::Task<qint64> insertWithin(db::Transaction& txn, const Song& song,
                                 const std::vector<SongSection>& sections) {
    db::Columns songRow{{"title", song.title},
                        {"author", optionalValue(song.author)},
                        {"copyright", optionalValue(song.copyright)},
                        {"ccli_number", optionalValue(song.ccliNumber)},
                        {"source", songSourceCode(song.source)},
                        {"source_path", optionalValue(song.sourcePath)},
                        {"imported_at", qint64(song.importedAt.toMSecsSinceEpoch())}};
    // The order follows the ids: sections need the song's id, and lines need both that and the id
    // of their section.
    const qint64 songId = co_await txn.insert(QStringLiteral("songs"), std::move(songRow));
    for (const auto& section : sections) {
        db::Columns sectionRow{{"song_id", songId},
                               {"label", optionalValue(section.label)},
                               {"order_index", qint64(section.orderIndex)},
                               {"text", section.text}};
        const qint64 sectionId =
            co_await txn.insert(QStringLiteral("song_sections"), std::move(sectionRow));
        // A batch per section, because its lines can only be written once the section's row has
        // given its id.
        auto lines = txn.batch();
        for (const QString& line : indexedLines(section.text))
            lines.insert(QStringLiteral("song_lines"),
                         {{"line", line}, {"song_id", songId}, {"section_id", sectionId}});
        co_await lines.commit();
    }
    co_return songId;
}

void deleteSourceWithin(db::Batch& batch, const QString& code) {
    batch.execute(QStringLiteral("DELETE FROM song_lines WHERE song_id IN (SELECT id FROM "
                                 "songs WHERE source = ?)"),
                  db::params(code));
    batch.execute(QStringLiteral("DELETE FROM songs WHERE source = ?"), db::params(code));
    batch.execute(QStringLiteral("DELETE FROM song_source_files WHERE source = ?"),
                  db::params(code));
}

// With a and b on record and an update holding b and c, replaceAll leaves b and c; without it a, b
// and c remain. In both cases b ends with the new fingerprint, as Replace overwrites the row with
// the same source and path.
void recordFilesWithin(db::Batch& batch, const QString& code, const SyncedFilesUpdate& update) {
    if (update.replaceAll)
        batch.execute(QStringLiteral("DELETE FROM song_source_files WHERE source = ?"),
                      db::params(code));
    for (const LibraryFile& file : update.files)
        batch.insert(QStringLiteral("song_source_files"),
                     {{"source", code}, {"path", file.path}, {"fingerprint", file.fingerprint}},
                     db::ConflictAlgorithm::Replace);
}

} // namespace

// Resetting drops only a finished index. Raising the counter is what makes a load still running
// discard its result.
void SongsRepository::forgetIndex() {
    ++writes_;
    index_.reset();
}

QCoro::Task<qint64> SongsRepository::insertSong(Song song, std::vector<SongSection> sections) {
    auto db = co_await database();
    // Dropped first so that no search during the write uses the old index. The guard drops it
    // again at the end, because a search started during the transaction may have loaded and kept
    // an index without the new rows. The guard also runs when the transaction throws.
    forgetIndex();
    auto forgetAfter = qScopeGuard([this] { forgetIndex(); });
    // The coroutine uses the captures held in body, and these refer to this function's own
    // parameters, so body must live until the transaction has been awaited.
    auto body = [&song, &sections](db::Transaction& txn) -> QCoro::Task<qint64> {
        const qint64 songId = co_await insertWithin(txn, song, sections);
        co_return songId;
    };
    const qint64 id = co_await db->transaction(body);
    co_return id;
}

QCoro::Task<qint64> SongsRepository::importSongs(std::vector<SongWithSections> songs,
                                                 std::optional<SongSource> replacing,
                                                 std::optional<SongSource> filesOf,
                                                 SyncedFilesUpdate files) {
    auto db = co_await database();
    forgetIndex();
    auto forgetAfter = qScopeGuard([this] { forgetIndex(); });
    // Removal, inserts and file records share one transaction, so the songs and the record of the
    // files they came from change together.
    auto body = [&songs, &replacing, &filesOf,
                 &files](db::Transaction& txn) -> QCoro::Task<qint64> {
        // Must come before the inserts and the file records: run later, it would delete the new
        // rows of the same source.
        if (replacing) {
            auto batch = txn.batch();
            deleteSourceWithin(batch, songSourceCode(*replacing));
            co_await batch.commit();
        }
        for (const auto& entry : songs)
            co_await insertWithin(txn, entry.song, entry.sections);
        // An update with no files and no replaceAll changes nothing and is skipped. With
        // replaceAll an empty list still runs, to clear the source's records.
        if (filesOf && (files.replaceAll || !files.files.empty())) {
            auto batch = txn.batch();
            recordFilesWithin(batch, songSourceCode(*filesOf), files);
            co_await batch.commit();
        }
        // Counts the songs passed in, not the rows that replacing removed.
        co_return qint64(songs.size());
    };
    const qint64 inserted = co_await db->transaction(body);
    co_return inserted;
}

QCoro::Task<> SongsRepository::deleteAllFromSource(SongSource source) {
    auto db = co_await database();
    forgetIndex();
    auto forgetAfter = qScopeGuard([this] { forgetIndex(); });
    const QString code = songSourceCode(source);
    auto body = [&code](db::Transaction& txn) -> QCoro::Task<> {
        auto batch = txn.batch();
        // Takes the source's file records as well, so syncedFiles gives an empty map for it
        // afterwards.
        deleteSourceWithin(batch, code);
        co_await batch.commit();
    };
    co_await db->transaction(body);
}

QCoro::Task<QHash<QString, QString>> SongsRepository::syncedFiles(SongSource source) {
    auto db = co_await database();
    const db::Rows rows = co_await db->rawQuery(
        QStringLiteral("SELECT path, fingerprint FROM song_source_files WHERE source = ?"),
        db::params(songSourceCode(source)));
    // The table's primary key is source and path, so within one source no path overwrites another
    // here.
    QHash<QString, QString> files;
    for (const auto& row : rows)
        files.insert(row.text(QStringLiteral("path")), row.text(QStringLiteral("fingerprint")));
    co_return files;
}

QCoro::Task<QHash<QString, SongWithSections>> SongsRepository::songsOfSource(SongSource source) {
    auto db = co_await database();
    // The LEFT JOIN keeps a song without sections, as one row with null section columns. Ordering
    // by song id brings the rows of a song together, which the loop below relies on.
    const db::Rows rows = co_await db->rawQuery(
        QStringLiteral("SELECT s.*, sec.label AS section_label, sec.order_index AS "
                       "section_order, sec.text AS section_text FROM songs s LEFT JOIN "
                       "song_sections sec ON sec.song_id = s.id WHERE s.source = ? AND "
                       "s.source_path IS NOT NULL ORDER BY s.id, sec.order_index"),
        db::params(songSourceCode(source)));
    QHash<QString, SongWithSections> songs;
    std::optional<qint64> current;
    // Points into the hash, whose values may move when it grows, so it is set anew at each
    // insertion. It is null while rows of a repeated path are passed over: if songs 4 and 9 share
    // a path, 4 is kept and the sections of 9 are skipped.
    SongWithSections* entry = nullptr;
    for (const auto& row : rows) {
        const qint64 id = row.integer(QStringLiteral("id"));
        // Also true for the first row, since an empty optional differs from every id.
        if (id != current) {
            current = id;
            Song song = readSong(row, kPlain);
            // The query leaves out songs without a path, so there is a value to read.
            const QString path = *song.sourcePath;
            // A path stored twice: the first song stands for it.
            entry = songs.contains(path) ? nullptr : &songs[path];
            if (entry)
                entry->song = std::move(song);
        }
        // The column order_index is NOT NULL, so a null here can only mean that the song has no
        // section.
        if (entry && !row.isNull(QStringLiteral("section_order")))
            entry->sections.push_back({optionalText(row, QStringLiteral("section_label")),
                                       int(row.integer(QStringLiteral("section_order"))),
                                       row.text(QStringLiteral("section_text"))});
    }
    co_return songs;
}

QCoro::Task<qint64> SongsRepository::count() {
    auto db = co_await database();
    const db::Rows rows = co_await db->rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM songs"));
    co_return countOf(rows);
}

QCoro::Task<qint64> SongsRepository::countForSource(SongSource source) {
    auto db = co_await database();
    const db::Rows rows =
        co_await db->rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM songs WHERE source = ?"),
                              db::params(songSourceCode(source)));
    co_return countOf(rows);
}

QCoro::Task<QSet<QString>> SongsRepository::sourcePathsForSource(SongSource source) {
    auto db = co_await database();
    // Reads the paths on the songs themselves, not the file records, so a recorded file that gave
    // no song is absent here.
    const db::Rows rows = co_await db->rawQuery(
        QStringLiteral("SELECT DISTINCT source_path FROM songs WHERE source = ? AND source_path "
                       "IS NOT NULL"),
        db::params(songSourceCode(source)));
    QSet<QString> paths;
    for (const auto& row : rows)
        paths.insert(row.text(QStringLiteral("source_path")));
    co_return paths;
}

} // namespace qv::songs
