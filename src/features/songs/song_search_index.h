#pragma once

// The lyric index's postings held in memory, so that a typed search ranks the
// lines a short prefix matches (tens of thousands in a large library) without
// asking SQLite for the bm25 of each one. Everything is read from the
// full-text table itself (its terms, as its tokenizer made them, and its
// rows), and the score is bm25 computed as SQLite's full-text module does:
// the 120 best lines are the ones its ORDER BY bm25 gives.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace qv::db {
class Database;
}

namespace qv::songs {

class SongSearchIndex {
public:
    struct RankedLine {
        qint64 rowid = 0;
        qint64 songId = 0;
        double score = 0; // bm25: lower is better
    };

    // Reads the whole index of "song_lines" and the songs' sources.
    static QCoro::Task<std::shared_ptr<const SongSearchIndex>> load(db::Database& db);

    // The tokens of each word as the table's tokenizer makes them (one list
    // per word, in order). Holds the database while it uses a scratch table.
    static QCoro::Task<std::vector<std::vector<QByteArray>>> tokenize(db::Database& db,
                                                                      QStringList words);

    // The lines holding every prefix, best first (ties by row id), at most
    // limit, only of songs stored with sourceCode when given.
    std::vector<RankedLine> best(const std::vector<QByteArray>& prefixes,
                                 const std::optional<QString>& sourceCode, int limit) const;

    int lineCount() const { return int(rowids_.size()); }

private:
    struct Posting {
        qint32 line; // dense line number
        quint16 tf;
    };
    void addLines(const QString& text);
    void addSources(const QString& text);
    void addInstances(const QString& text);
    void finish();

    std::vector<QByteArray> terms_; // sorted as the module sorts them (bytes)
    std::vector<std::vector<Posting>> postings_;
    std::vector<qint64> rowids_;
    std::vector<qint64> songIds_;
    std::vector<qint32> lengths_; // tokens per line
    QHash<qint64, qint32> lineOfRowid_;
    QHash<qint64, QString> sourceOfSong_;
    double avgLength_ = 0;
};

} // namespace qv::songs
