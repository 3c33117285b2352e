/*
 * Checks that the in-memory search index ranks lyric lines as SQLite's full-text module does. The
 * fixture fills a real database with generated songs; one test runs the same words through SQL and
 * through the index and compares row ids and scores place by place. The other searches through the
 * repository, to see that the results follow inserts and deletes and that a word the tokenizer
 * splits is still found.
 */
#include "features/songs/song_search_index.h"
#include "features/songs/songs_db.h"
#include "platform/db/database.h"
#include "songs_fixture.h"
#include "support/test_util.h"

#include <QRandomGenerator>

namespace qv::songs {
namespace {

using qv::test::run;

// Words with stems, accents and shared prefixes, so prefixes expand to many
// terms and the tokenizer folds and stems.
const char* const kWords[] = {"Amazing", "amazed",   "grace", "gracious", "running", "runner",
                              "run",     "Élan",     "elan",  "the",      "then",    "there",
                              "holy",    "holiness", "lord",  "Lorde",    "naïve",   "love",
                              "loving",  "lovely",   "light", "lights",   "sing",    "singing"};

class SongSearchIndexTest : public test::SongsDbTest {
protected:
    void SetUp() override {
        test::SongsDbTest::SetUp();
        // The fixed seed gives the same library on each run, so a ranking difference can be
        // reproduced.
        QRandomGenerator rng(7);
        for (int song = 0; song < 150; ++song) {
            QStringList sections;
            for (int s = 0; s < 3; ++s) {
                QStringList lines;
                for (int l = 0; l < 3; ++l) {
                    QStringList words;
                    // Between 1 and 7 words, as the upper bound is excluded. The lengths vary
                    // because bm25 weighs a match by the length of its row.
                    const int n = 1 + int(rng.bounded(7));
                    for (int w = 0; w < n; ++w)
                        words << kWords[rng.bounded(int(std::size(kWords)))];
                    lines << words.join(u' ');
                }
                sections << lines.join(u'\n');
            }
            // The parity of the song number decides the source, which the filter test relies on.
            insert(QStringLiteral("Song %1").arg(song),
                   song % 2 ? SongSource::freeshow : SongSource::easyworship, sections);
        }
        // A separate handle on the repository's file, opened after the inserts, for running SQL
        // and loading the index directly.
        db = run(SongsDb::openAt(path()));
    }

    struct Line {
        qint64 rowid;
        double score;
        bool operator==(const Line&) const = default;
    };
    // What SQLite's own ranking gives, ties by row id.
    std::vector<Line> bySql(const QString& expression) {
        std::vector<Line> out;
        // bm25 gives better matches lower values, so ascending order puts the best first. The
        // limit must equal the one in inMemory, or the sizes would differ.
        const auto rows = run(db->rawQuery(
            "SELECT rowid, bm25(song_lines) AS score FROM song_lines WHERE song_lines MATCH ? "
            "ORDER BY score, rowid LIMIT 120",
            db::params(expression)));
        for (const auto& row : rows)
            out.push_back({row.integer("rowid"), row.real("score")});
        return out;
    }
    std::vector<Line> inMemory(const QStringList& words) {
        // The words go through the database's own tokenizer, so they are folded and stemmed like
        // the stored text before they are used as prefixes.
        const auto index = run(SongSearchIndex::load(*db));
        std::vector<QByteArray> prefixes;
        for (const auto& tokens : run(SongSearchIndex::tokenize(*db, words))) {
            EXPECT_EQ(tokens.size(), 1u);
            // The empty prefix only keeps front() off an empty vector after the expectation above
            // has failed.
            prefixes.push_back(tokens.empty() ? QByteArray() : tokens.front());
        }
        std::vector<Line> out;
        for (const auto& line : index->best(prefixes, std::nullopt, 120))
            out.push_back({line.rowid, line.score});
        return out;
    }

    std::shared_ptr<db::Database> db;
};

// The same lines in the same order with the same scores as SQLite's bm25.
TEST_F(SongSearchIndexTest, RanksExactlyAsTheFullTextModule) {
    // Includes very short prefixes that expand to many terms, accents and capitals to be folded, a
    // word with no match and the same word twice.
    const QStringList queries[] = {{"a"},           {"amaz"},
                                   {"Amazing"},     {"grac"},
                                   {"run"},         {"running"},
                                   {"ELAN"},        {"el"},
                                   {"the"},         {"t"},
                                   {"holy", "lo"},  {"l", "s"},
                                   {"naive"},       {"love", "the", "sing"},
                                   {"lights"},      {"zzz"},
                                   {"holy", "holy"}};
    for (const QStringList& words : queries) {
        QStringList terms;
        // Builds, for example, "holy"* "lo"* with the quotes kept; the space between terms means
        // that both are required.
        for (const QString& w : words)
            terms << QStringLiteral("\"%1\"*").arg(w);
        const auto expected = bySql(terms.join(u' '));
        const auto actual = inMemory(words);
        // Stops the test on a size mismatch, since the loop below indexes both lists.
        ASSERT_EQ(actual.size(), expected.size()) << words.join(' ').toStdString();
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(actual[i].rowid, expected[i].rowid)
                << words.join(' ').toStdString() << " #" << i;
            EXPECT_DOUBLE_EQ(actual[i].score, expected[i].score) << words.join(' ').toStdString();
        }
    }
}

TEST_F(SongSearchIndexTest, SearchesMatchTheSqlRankingAndFollowWrites) {
    const auto titles = [this](const QString& query, std::optional<SongSource> source = {}) {
        QStringList out;
        for (const auto& entry : run(repository->searchSongs(query, source)))
            out << entry.song.title;
        return out;
    };
    const QStringList before = titles("lov");
    // Three of the 24 words start with "lov", so far more than 20 songs match and 20 is where the
    // search stops.
    EXPECT_EQ(before.size(), 20);
    EXPECT_FALSE(titles("lov", SongSource::freeshow).isEmpty());
    // mid(5) skips "Song ", so "Song 17" gives 17, and an odd number leaves a remainder of 1.
    for (const QString& title : titles("lov", SongSource::freeshow))
        EXPECT_TRUE(title.mid(5).toInt() % 2) << "freeshow songs are the odd ones";

    // A new song is found at once: a write drops the index.
    insert("Zebra Song", SongSource::manual, {"zebracorn zebracorn"});
    EXPECT_EQ(titles("zebra"), QStringList{"Zebra Song"});
    // The generated songs have other sources, so this removes just the one inserted above. The
    // index must follow a delete as well as an insert.
    run(repository->deleteAllFromSource(SongSource::manual));
    EXPECT_TRUE(titles("zebra").isEmpty());
    // A word the tokenizer splits is a phrase, ranked by SQL as before.
    insert("Phrase", SongSource::manual, {"quick brownfox jumps"});
    // The underscore splits the word into "quick" and "brown", which must stand next to each other
    // in this order, the last one as a prefix: "brownfox" matches. The reversed word finds
    // nothing.
    EXPECT_EQ(titles("quick_brown"), QStringList{"Phrase"});
    EXPECT_TRUE(titles("brown_quick").isEmpty());
}

} // namespace
} // namespace qv::songs
