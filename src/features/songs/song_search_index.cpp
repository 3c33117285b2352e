/*
 * Keeps a copy of the full-text index of song lines in memory and ranks lines against word
 * prefixes without asking the database. Loading reads lines, song sources and term instances as
 * three long strings, then parses them in the background into an index handed out as const. Lines
 * are known inside by their position, which rowids_, songIds_, lengths_ and the postings share. A
 * query goes through tokenize, which needs the database to cut words as the full-text module does,
 * and best, which works on memory alone.
 */
#include "features/songs/song_search_index.h"

#include "features/songs/import/background_job.h"
#include "platform/db/database.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace qv::songs {

namespace {

// The rows of a statement as one text, so that hundreds of thousands of
// values cross from the database worker as a single value.
QCoro::Task<QString> concatenated(db::Database& db, QString sql) {
    // The statement has to name its single column v. group_concat over no rows gives NULL, which
    // becomes an empty string and parses to no entries.
    const db::Rows rows = co_await db.rawQuery(sql);
    if (rows.empty() || rows.front().isNull(QStringLiteral("v")))
        co_return QString();
    co_return rows.front().text(QStringLiteral("v"));
}

// Orders by unsigned bytes, a shorter term before its extensions ("am" before "amen"). The sort in
// finish and the lookup in best must both use this order, or the binary search misses terms.
bool lessBytes(const QByteArray& a, const QByteArray& b) {
    const int n = std::memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
    return n != 0 ? n < 0 : a.size() < b.size();
}

} // namespace

QCoro::Task<std::shared_ptr<const SongSearchIndex>> SongSearchIndex::load(db::Database& db) {
    // The instance form of fts5vocab gives one row per occurrence of a term, with doc as the rowid
    // of its line.
    co_await db.execute(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS temp.song_line_terms "
                                       "USING fts5vocab(main, song_lines, instance)"));
    QString lines = co_await concatenated(
        db,
        QStringLiteral("SELECT group_concat(rowid || ',' || song_id, ';') AS v FROM song_lines"));
    QString sources = co_await concatenated(
        db, QStringLiteral("SELECT group_concat(id || ',' || source, ';') AS v FROM songs"));
    QString instances = co_await concatenated(
        db, QStringLiteral("SELECT group_concat(term || ' ' || doc, ';') AS v FROM "
                           "temp.song_line_terms"));
    // Parsing a large library's index takes a moment: not on the UI thread.
    std::function<std::shared_ptr<const SongSearchIndex>()> build =
        [lines = std::move(lines), sources = std::move(sources),
         instances = std::move(instances)]() -> std::shared_ptr<const SongSearchIndex> {
        auto index = std::make_shared<SongSearchIndex>();
        // The order matters: addInstances needs the line positions set by addLines, and finish
        // needs all postings in place.
        index->addLines(lines);
        index->addSources(sources);
        index->addInstances(instances);
        index->finish();
        return index;
    };
    auto index = co_await inBackground(std::move(build));
    co_return index;
}

void SongSearchIndex::addLines(const QString& text) {
    for (const QStringView entry : QStringView(text).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype comma = entry.indexOf(u',');
        const qint64 rowid = entry.left(comma).toLongLong();
        // The size before the push is the position this line is about to get.
        lineOfRowid_.insert(rowid, qint32(rowids_.size()));
        rowids_.push_back(rowid);
        songIds_.push_back(entry.mid(comma + 1).toLongLong());
    }
}

void SongSearchIndex::addSources(const QString& text) {
    for (const QStringView entry : QStringView(text).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype comma = entry.indexOf(u',');
        sourceOfSong_.insert(entry.left(comma).toLongLong(), entry.mid(comma + 1).toString());
    }
}

// Reads entries such as "grace 12", one per occurrence. Each adds a posting with a count of 1, and
// finish adds up those of the same line.
void SongSearchIndex::addInstances(const QString& text) {
    QHash<QByteArray, qsizetype> termIndex;
    lengths_.assign(rowids_.size(), 0);
    for (const QStringView entry : QStringView(text).split(u';', Qt::SkipEmptyParts)) {
        // The rowid holds no blank, so the last blank is the separator whatever the term contains.
        const qsizetype blank = entry.lastIndexOf(u' ');
        const QByteArray term = entry.left(blank).toUtf8();
        const auto line = lineOfRowid_.constFind(entry.mid(blank + 1).toLongLong());
        // An instance whose rowid is not among the loaded lines has no position to count under.
        if (line == lineOfRowid_.constEnd())
            continue;
        auto it = termIndex.find(term);
        if (it == termIndex.end()) {
            it = termIndex.insert(term, qsizetype(terms_.size()));
            terms_.push_back(term);
            postings_.emplace_back();
        }
        postings_[size_t(*it)].push_back({*line, 1});
        ++lengths_[size_t(*line)];
    }
}

// Brings the index into the form best relies on: one posting per line and term, and terms in byte
// order.
void SongSearchIndex::finish() {
    // Postings by line with the instances of one line counted together.
    for (auto& list : postings_) {
        std::sort(list.begin(), list.end(),
                  [](const Posting& a, const Posting& b) { return a.line < b.line; });
        std::vector<Posting> merged;
        for (const Posting& p : list) {
            if (!merged.empty() && merged.back().line == p.line)
                ++merged.back().tf;
            else
                merged.push_back(p);
        }
        list = std::move(merged);
    }
    // Sorts positions instead of the terms themselves, so that terms and postings can be moved in
    // the same order and stay paired.
    std::vector<size_t> order(terms_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [this](size_t a, size_t b) { return lessBytes(terms_[a], terms_[b]); });
    std::vector<QByteArray> terms;
    std::vector<std::vector<Posting>> postings;
    for (size_t i : order) {
        terms.push_back(std::move(terms_[i]));
        postings.push_back(std::move(postings_[i]));
    }
    terms_ = std::move(terms);
    postings_ = std::move(postings);
    qint64 tokens = 0;
    for (qint32 n : lengths_)
        tokens += n;
    // Two lines of 4 and 6 tokens average 5.
    avgLength_ = rowids_.empty() ? 0 : double(tokens) / double(rowids_.size());
}

// Gives the tokens of words[i] at index i, by writing the words to a scratch full-text table and
// reading its vocabulary back. The porter stemmer turns "amazing" into "amaz"; a word of
// punctuation alone leaves its entry empty.
QCoro::Task<std::vector<std::vector<QByteArray>>> SongSearchIndex::tokenize(db::Database& db,
                                                                            QStringList words) {
    std::vector<std::vector<QByteArray>> tokens(size_t(words.size()));
    auto body = [&words, &tokens](db::Transaction& txn) -> QCoro::Task<> {
        co_await txn.execute(
            QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS temp.song_query_words USING "
                           "fts5(word, tokenize='porter unicode61')"));
        co_await txn.execute(
            QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS temp.song_query_tokens USING "
                           "fts5vocab(temp, song_query_words, instance)"));
        // Rows left from an earlier call would collide with the rowids inserted below and mix
        // their tokens into the result.
        co_await txn.execute(QStringLiteral("DELETE FROM temp.song_query_words"));
        for (int i = 0; i < words.size(); ++i)
            co_await txn.execute(
                QStringLiteral("INSERT INTO temp.song_query_words(rowid, word) VALUES (?, ?)"),
                db::params(qint64(i + 1), words.at(i)));
        // Rowids start at 1, so doc - 1 is the word's index. Ordering by offset keeps the tokens
        // of one word in their order.
        const db::Rows rows = co_await txn.rawQuery(
            QStringLiteral("SELECT term, doc FROM temp.song_query_tokens ORDER BY doc, offset"));
        for (const auto& row : rows)
            tokens[size_t(row.integer(QStringLiteral("doc")) - 1)].push_back(
                row.text(QStringLiteral("term")).toUtf8());
        co_await txn.execute(QStringLiteral("DELETE FROM temp.song_query_words"));
    };
    co_await db.transaction(body);
    co_return tokens;
}

// Returns up to limit lines that hold every prefix, best first. A song can appear several times,
// once for each matching line.
std::vector<SongSearchIndex::RankedLine>
SongSearchIndex::best(const std::vector<QByteArray>& prefixes,
                      const std::optional<QString>& sourceCode, int limit) const {
    const size_t phrases = prefixes.size();
    const size_t lines = rowids_.size();
    if (phrases == 0 || lines == 0)
        return {};
    // Instances of each prefix per line, as the module counts them.
    std::vector<double> freq(phrases * lines, 0.0);
    std::vector<qint32> first; // lines holding the first prefix
    for (size_t p = 0; p < phrases; ++p) {
        const QByteArray& prefix = prefixes[p];
        // In byte order all terms with a common prefix stand together, starting at the lower
        // bound, so the walk can stop at the first that does not match.
        auto it = std::lower_bound(terms_.begin(), terms_.end(), prefix, lessBytes);
        for (; it != terms_.end() && it->startsWith(prefix); ++it)
            for (const Posting& posting : postings_[size_t(it - terms_.begin())]) {
                double& f = freq[p * lines + size_t(posting.line)];
                // Several terms can match one prefix in the same line, such as "grace" and
                // "graceful" for "grac". Testing for zero before adding lists the line once.
                if (p == 0 && f == 0.0)
                    first.push_back(posting.line);
                f += posting.tf;
            }
    }
    // bm25 as the module computes it, operation for operation.
    const double k1 = 1.2;
    const double b = 0.75;
    const auto nRow = qint64(lines);
    std::vector<double> idf(phrases);
    for (size_t p = 0; p < phrases; ++p) {
        // Hits are counted over all lines before any source filter, so a line scores the same with
        // or without one.
        qint64 nHit = 0;
        for (size_t l = 0; l < lines; ++l)
            nHit += freq[p * lines + l] > 0.0 ? 1 : 0;
        double value = std::log((nRow - nHit + 0.5) / (nHit + 0.5));
        // For 100 lines, 10 hits give ln(90.5 / 10.5), about 2.15. With 60 hits the logarithm is
        // negative, and the tiny positive floor keeps a common prefix from lowering a score.
        idf[p] = value <= 0.0 ? 1e-6 : value;
    }
    std::vector<RankedLine> ranked;
    // A line must hold every prefix, so those with the first one are the only candidates.
    for (const qint32 line : first) {
        bool all = true;
        for (size_t p = 1; p < phrases && all; ++p)
            all = freq[p * lines + size_t(line)] > 0.0;
        if (!all)
            continue;
        const qint64 songId = songIds_[size_t(line)];
        if (sourceCode && sourceOfSong_.value(songId) != *sourceCode)
            continue;
        const double d = double(lengths_[size_t(line)]);
        double score = 0.0;
        for (size_t p = 0; p < phrases; ++p) {
            const double f = freq[p * lines + size_t(line)];
            // One hit in a line of average length gives 2.2 / (1 + 1.2) = 1, so it adds just its
            // idf. More hits raise the factor, a longer line lowers it. A candidate line has at
            // least one token, so the average is above zero here.
            score += idf[p] * ((f * (k1 + 1.0)) / (f + k1 * (1 - b + b * d / avgLength_)));
        }
        // Negated as in the module's bm25, so the lowest score is the best.
        ranked.push_back({rowids_[size_t(line)], songId, -1.0 * score});
    }
    const auto better = [](const RankedLine& a, const RankedLine& c) {
        return a.score != c.score ? a.score < c.score : a.rowid < c.rowid;
    };
    // A negative limit counts as 0 and gives no lines. Only the kept part is sorted, and equal
    // scores fall back to the rowid, so the order is the same on every run.
    const size_t keep = std::min(ranked.size(), size_t(std::max(limit, 0)));
    std::partial_sort(ranked.begin(), ranked.begin() + qsizetype(keep), ranked.end(), better);
    ranked.resize(keep);
    return ranked;
}

} // namespace qv::songs
