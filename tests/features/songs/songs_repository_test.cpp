/*
 * Runs the songs repository against a real SQLite file and checks what it stores, finds, lists and
 * deletes. Tests write through the fixture's insert or insertSong and read back through repository
 * methods, driving each task to its end with run. Where a repository result would hide the stored
 * form, a second path goes straight to the tables: column sends plain SQL through raw. Several
 * tests count on the repository opening its database at the first call that needs it, so the order
 * of calls inside a test matters.
 */
#include "base/errors.h"
#include "features/songs/songs_db.h"
#include "platform/db/database.h"
#include "songs_fixture.h"
#include "support/test_util.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace qv::songs {
namespace {

using qv::test::run;

class SongsStore : public test::SongsDbTest {
protected:
    // Opens by the same path the repository is given, so plain SQL sees the rows the repository
    // wrote.
    std::shared_ptr<db::Database> raw() { return run(SongsDb::openAt(path())); }

    // Keeps just the first column of each row, as text, in the order the SQL returns them. A query
    // whose order matters must therefore carry its own ORDER BY.
    QStringList column(const QString& sql, db::Args args = {}) {
        QStringList out;
        for (const auto& row : run(raw()->rawQuery(sql, std::move(args))))
            out << row.text(row.columns().first());
        return out;
    }

    QStringList titles(const std::vector<SongListEntry>& entries) {
        QStringList out;
        for (const auto& e : entries)
            out << e.song.title;
        return out;
    }

    // bm25 needs more than a handful of rows to rank meaningfully.
    void addFiller(int songs = 30) {
        // Every filler song is manual and holds the word "shore". A test that searches for a
        // filler word must filter by source or count these songs too.
        for (int i = 0; i < songs; ++i)
            insert(
                QStringLiteral("Filler %1").arg(i), SongSource::manual,
                {QStringLiteral("the river flows on number %1\nwe walk along the shore").arg(i)});
    }
};

// The count call makes the repository open and set up the file before the schema is read.
TEST_F(SongsStore, NewFileHasTheSixStatementsVersionOneAndForeignKeys) {
    run(repository->count());
    EXPECT_TRUE(QFileInfo::exists(path()));
    // SQLite keeps the text of each CREATE statement, so the comparison covers spacing as well as
    // meaning, down to the two spaces after idx_songs_title. Sorting by rowid gives the order of
    // creation, which the expected list follows.
    const QStringList sql = column(
        "SELECT sql FROM sqlite_master WHERE name IN ('songs', 'song_sections', 'song_lines', "
        "'idx_songs_title', 'idx_songs_source', 'idx_song_sections_song_id_order') ORDER BY "
        "rowid");
    EXPECT_EQ(
        sql,
        QStringList({"CREATE TABLE songs ( id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT "
                     "NULL, author TEXT, copyright TEXT, ccli_number TEXT, source TEXT NOT NULL, "
                     "source_path TEXT, imported_at INTEGER NOT NULL )",
                     "CREATE TABLE song_sections ( id INTEGER PRIMARY KEY AUTOINCREMENT, song_id "
                     "INTEGER NOT NULL REFERENCES songs(id) ON DELETE CASCADE, label TEXT, "
                     "order_index INTEGER NOT NULL, text TEXT NOT NULL )",
                     "CREATE VIRTUAL TABLE song_lines USING fts5( line, song_id UNINDEXED, "
                     "section_id UNINDEXED, tokenize='porter unicode61' )",
                     "CREATE INDEX idx_songs_title  ON songs(title)",
                     "CREATE INDEX idx_songs_source ON songs(source)",
                     "CREATE INDEX idx_song_sections_song_id_order ON song_sections(song_id, "
                     "order_index)"}));
    // user_version is stored in the database file, while foreign_keys is a setting of each
    // connection. The second check therefore speaks for connections that come from openAt, and the
    // cascade on song_sections has no effect without it.
    EXPECT_EQ(run(raw()->rawQuery("PRAGMA user_version")).at(0).integer("user_version"), 1);
    EXPECT_EQ(run(raw()->rawQuery("PRAGMA foreign_keys")).at(0).integer("foreign_keys"), 1);
}

TEST_F(SongsStore, ConcurrentFirstCallsShareOneOpenOfTheRunsDatabase) {
    // Drops the shared state first, so that the two counts below are the first calls to reach the
    // default database.
    SongsDb::resetForTests();
    SongsRepository shared;
    // QCoro tasks start when they are called, so both counts are under way before the first
    // co_await. Awaiting each call where it is made would run them one after the other and lose
    // the overlap. The parameters are references, so both repositories must outlive the run.
    const auto both = [](SongsRepository& a, SongsRepository& b) -> QCoro::Task<qint64> {
        auto first = a.count();
        auto second = b.count();
        const qint64 x = co_await std::move(first);
        const qint64 y = co_await std::move(second);
        co_return x + y;
    };
    SongsRepository other;
    // Must come before the first count, because the default path is resolved from the standard
    // locations and test mode moves those away from the user's own data.
    QStandardPaths::setTestModeEnabled(true);
    EXPECT_EQ(run(both(shared, other)), 0);
    EXPECT_TRUE(QFileInfo::exists(SongsDb::defaultPath()));
    EXPECT_TRUE(SongsDb::defaultPath().endsWith("/quorvantis/songs.db"));
    // The expected sum of 0 needs an empty library, so the file is removed for the sake of the
    // next run.
    QFile::remove(SongsDb::defaultPath());
    SongsDb::resetForTests();
}

TEST_F(SongsStore, PrefixSearchFindsAmazingGraceRankedFirst) {
    addFiller();
    insert("Amazing Grace", SongSource::easyworship,
           {"Amazing grace how sweet the sound\r\nThat saved a wretch like me",
            "Twas grace that taught my heart to fear"});
    insert("Graceful Amazement", SongSource::freeshow,
           {"an amazingly graceful tune played over and over by the band on a sunny day"});
    insert("Grace Alone", SongSource::manual, {"grace alone"});

    // Both words are prefixes and both must occur in the same line. "Grace Alone" has no word
    // starting with "amaz", and the "Twas grace" line drops out for the same reason, which leaves
    // two songs.
    const auto found = run(repository->searchSongs("amaz grac", std::nullopt));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found.front().song.title, "Amazing Grace");
    // The preview joins lines with a bare \n even though the section was stored with \r\n.
    EXPECT_EQ(found.front().preview,
              "Amazing grace how sweet the sound\nThat saved a wretch like me");
    EXPECT_EQ(found.front().song.source, SongSource::easyworship);
    EXPECT_EQ(found.front().song.importedAt.toMSecsSinceEpoch(), 1'700'000'000'123);

    EXPECT_EQ(titles(run(repository->searchSongs("amaz grac", SongSource::freeshow))),
              QStringList({"Graceful Amazement"}));
    EXPECT_EQ(titles(run(repository->searchSongs("amaz grac", SongSource::propresenter))),
              QStringList());
}

// Typed words are words: hyphens and colons join, and query operators typed
// by the operator (or heard in a transcript) never change the query.
TEST_F(SongsStore, TypedTextNeverChangesTheQuerySyntax) {
    addFiller();
    insert("Well Known", SongSource::manual, {"a wellknown story"});
    insert("Moved", SongSource::manual, {"I shall not be moved"});
    insert("Near", SongSource::manual, {"near the cross"});

    struct Case {
        const char* query;
        QStringList titles;
    } cases[] = {
        {"well-known", {"Well Known"}},
        {"well:kno", {"Well Known"}},
        {"NOT moved", {"Moved"}},
        {"shall NOT be", {"Moved"}},
        {"NEAR cross", {"Near"}},
        {"(near) \"cross\"", {"Near"}},
        {"OR", {}},
        {"song_id", {}},
        {"line", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titles(run(repository->searchSongs(c.query, std::nullopt))), c.titles) << c.query;
}

// Whatever is typed or heard, the database never sees a malformed query: a
// search either runs or is refused before it is sent, and a phrase always runs.
TEST_F(SongsStore, RandomTextNeverBreaksTheQuery) {
    addFiller(5);
    // The capitals can spell OR, NOT and NEAR, and the rest brings in quotes, brackets, column and
    // prefix signs, white space and a letter outside ASCII.
    const QString alphabet = QStringLiteral("ab ORNEAT\"()-:*^+{},.'_/\\\t é");
    // The fixed seed gives the same 400 texts on each run, so a failure can be repeated.
    QRandomGenerator rng(32);
    for (int i = 0; i < 400; ++i) {
        QString text;
        // bounded(12) yields 0 to 11, so a text has 1 to 12 characters and is never empty.
        const int n = 1 + int(rng.bounded(12));
        for (int k = 0; k < n; ++k)
            text += alphabet.at(int(rng.bounded(alphabet.size())));
        // ArgumentError is the one accepted refusal. An error from the database is not caught and
        // fails the test.
        try {
            run(repository->searchSongs(text, std::nullopt));
        } catch (const ArgumentError&) {
        }
        EXPECT_NO_THROW(run(repository->lyricMatchesWithScore(text, 5))) << text.toStdString();
    }
}

// Once white space, hyphens, colons, quotes and parentheses are gone, no word is left in these
// queries. The search answers before it asks for the database, which is why neither an open nor a
// file is seen afterwards.
TEST_F(SongsStore, NothingToSearchForReturnsEmptyWithoutOpening) {
    for (const char* query : {"", "   \t\n", "-():\"", " - ( ) : \" ", "--::"})
        EXPECT_TRUE(run(repository->searchSongs(query, std::nullopt)).empty()) << query;
    EXPECT_EQ(opens, 0);
    EXPECT_FALSE(QFileInfo::exists(path()));
}

TEST_F(SongsStore, WordsWithPunctuationFindNothing) {
    insert("Dont Stop", SongSource::manual, {"don't stop, now. ever"});
    // These signs are refused with ArgumentError rather than stripped as hyphens and colons are.
    // One such word is enough to refuse the whole query, as "grace don't" shows.
    for (const char* query : {"don't", "stop,", "now.", "grace don't", "a+b", "^start", "x*"})
        EXPECT_THROW(run(repository->searchSongs(query, std::nullopt)), ArgumentError) << query;
    // The tokenizer splits the stored "don't" at the apostrophe into "don" and "t", so the bare
    // prefix still finds the song.
    EXPECT_EQ(titles(run(repository->searchSongs("don", std::nullopt))),
              QStringList({"Dont Stop"}));
}

TEST_F(SongsStore, SearchReadsAtMost120LinesAndReturnsAtMost20Songs) {
    // The limit on lines applies before lines are grouped into songs. The 130 short "glory glory"
    // lines all rank above the long Doxology line with its single "glory", so the 120 lines read
    // belong to one song and Doxology is not returned.
    addFiller();
    QStringList chorus;
    for (int i = 0; i < 130; ++i)
        chorus << "glory glory";
    insert("Glory Song", SongSource::manual, {chorus.join('\n')});
    insert("Doxology", SongSource::manual,
           {"glory be to the father and to the son and to the holy ghost as it was"});
    EXPECT_EQ(titles(run(repository->searchSongs("glory", std::nullopt))),
              QStringList({"Glory Song"}));

    // The 30 filler songs mention the shore as well, but they are manual. The source filter leaves
    // 25 matching songs, of which 20 come back.
    for (int i = 0; i < 25; ++i)
        insert(QStringLiteral("Shore %1").arg(i), SongSource::freeshow, {"on the shore we stand"});
    const auto found = run(repository->searchSongs("shore", SongSource::freeshow));
    EXPECT_EQ(found.size(), 20u);
}

TEST_F(SongsStore, LyricMatchesArePhrasesBestFirstWithScores) {
    addFiller();
    const qint64 grace = insert("Amazing Grace", SongSource::propresenter,
                                {"Amazing grace how sweet the sound", "How sweet the name"});
    insert("Sweet Sound", SongSource::manual, {"the sound how sweet is heard"});

    // Runs of spaces and tabs count as one gap between words. The words must stand next to each
    // other in this order, so "the sound how sweet is heard" does not match although it holds all
    // three.
    const auto matches = run(repository->lyricMatchesWithScore("how  sweet\tthe", 10));
    ASSERT_EQ(matches.size(), 2u);
    QStringList lines;
    for (const auto& m : matches) {
        EXPECT_EQ(m.song.id, grace);
        EXPECT_EQ(m.song.title, "Amazing Grace");
        EXPECT_LT(m.score, 0.0);
        lines << m.matchedLine;
        // A match carries the whole section its line came from. This line is the second section's,
        // hence order index 1.
        if (m.matchedLine == "How sweet the name")
            EXPECT_EQ(m.section, (SongSection{"Verse 2", 1, "How sweet the name"}));
    }
    // FTS5 bm25 scores are negative and a lower score is a better match, so best first means
    // ascending.
    EXPECT_LE(matches.at(0).score, matches.at(1).score);
    // Sorted because the test leaves open which of the two lines ranks higher.
    lines.sort();
    EXPECT_EQ(lines, QStringList({"Amazing grace how sweet the sound", "How sweet the name"}));

    EXPECT_EQ(run(repository->lyricMatchesWithScore("how sweet the", 1)).size(), 1u);
    // Quotes, parentheses and operators in heard text stay inside the phrase.
    EXPECT_TRUE(run(repository->lyricMatchesWithScore("sound\" OR \"name", 10)).empty());
    // Here a hyphen parts two words, while in searchSongs it joins them. The phrase becomes "how
    // sweet the name" and fits one line.
    EXPECT_EQ(run(repository->lyricMatchesWithScore("(how) sweet: the-name", 10)).size(), 1u);
}

// Unlike searchSongs, this call opens the database even when no word is left to look for.
TEST_F(SongsStore, LyricMatchOfOnlyQuotesAndParenthesesIsEmptyButOpens) {
    EXPECT_TRUE(run(repository->lyricMatchesWithScore("\"()\" ( )", 5)).empty());
    EXPECT_EQ(opens, 1);
}

TEST_F(SongsStore, StoredLinesAreTheTrimmedNonEmptyLinesOfEachSection) {
    // The second section holds nothing but white space. It adds no row to song_lines, yet its text
    // is kept unchanged in song_sections, as the next two checks show.
    const qint64 id = insert("Lines", SongSource::manual, {"A\r\n\r\n  B  ", "\n  \r\n\t\n"});
    EXPECT_EQ(
        column("SELECT line FROM song_lines WHERE song_id = ? ORDER BY rowid", db::params(id)),
        QStringList({"A", "B"}));
    EXPECT_EQ(column("SELECT text FROM song_sections WHERE song_id = ? ORDER BY order_index",
                     db::params(id)),
              QStringList({"A\r\n\r\n  B  ", "\n  \r\n\t\n"}));
}

// The before and after numbers sit in one table, so sources that must not change are checked along
// with the one that is deleted.
TEST_F(SongsStore, DeletingASourceLeavesTheOthersAndCountsFollow) {
    insert("P1", SongSource::propresenter, {"one\ntwo"}, "/p/1.pro");
    insert("P2", SongSource::propresenter, {"three"}, "/p/2.pro");
    insert("E1", SongSource::easyworship, {"four"}, "ew:1");
    insert("M1", SongSource::manual, {"five"});

    struct Count {
        SongSource source;
        qint64 before, after;
    } counts[] = {{SongSource::propresenter, 2, 0},
                  {SongSource::easyworship, 1, 1},
                  {SongSource::freeshow, 0, 0},
                  {SongSource::manual, 1, 1}};
    EXPECT_EQ(run(repository->count()), 4);
    for (const auto& c : counts)
        EXPECT_EQ(run(repository->countForSource(c.source)), c.before)
            << songSourceText(c.source).toStdString();
    EXPECT_EQ(run(repository->sourcePathsForSource(SongSource::propresenter)),
              QSet<QString>({"/p/1.pro", "/p/2.pro"}));
    // The manual song was inserted without a path, so it adds nothing to the set.
    EXPECT_TRUE(run(repository->sourcePathsForSource(SongSource::manual)).isEmpty());

    run(repository->deleteAllFromSource(SongSource::propresenter));
    EXPECT_EQ(run(repository->count()), 2);
    for (const auto& c : counts)
        EXPECT_EQ(run(repository->countForSource(c.source)), c.after)
            << songSourceText(c.source).toStdString();
    // song_lines is an FTS5 virtual table and cannot take part in a foreign key. Its rows must be
    // deleted explicitly, while song_sections rows go with their song through ON DELETE CASCADE.
    // Lines left behind would keep turning up in searches.
    EXPECT_EQ(column("SELECT line FROM song_lines ORDER BY rowid"), QStringList({"four", "five"}));
    EXPECT_EQ(column("SELECT text FROM song_sections ORDER BY id"), QStringList({"four", "five"}));
    EXPECT_TRUE(run(repository->sourcePathsForSource(SongSource::propresenter)).isEmpty());
}

TEST_F(SongsStore, ListOrdersByTitleIgnoringCaseThenRowId) {
    // The text mixes \r\n, a bare \r and \n, with blank lines and padding between them. The
    // preview must treat each as a line break and take the first two trimmed lines that are not
    // empty.
    const qint64 b1 = insert("beta", SongSource::manual, {"\r\n  first  \r\rsecond\nthird"});
    insert("Alpha", SongSource::freeshow, {});
    const qint64 b2 = insert("Beta", SongSource::manual, {"x"});
    const qint64 b3 = insert("beta", SongSource::manual, {"y"});

    const auto all = run(repository->listSongs(std::nullopt));
    // The three spellings of "beta" are equal when case is ignored, so they stay in the order they
    // were inserted.
    EXPECT_EQ(titles(all), QStringList({"Alpha", "beta", "Beta", "beta"}));
    EXPECT_EQ(all.at(1).song.id, b1);
    EXPECT_EQ(all.at(2).song.id, b2);
    EXPECT_EQ(all.at(3).song.id, b3);
    EXPECT_EQ(all.at(1).preview, "first\nsecond");
    EXPECT_EQ(all.at(0).preview, "");
    EXPECT_EQ(titles(run(repository->listSongs(SongSource::freeshow))), QStringList({"Alpha"}));

    // Four songs are already stored, so these bring the total to 209 and the list must stop at
    // 200.
    for (int i = 0; i < 205; ++i)
        insert(QStringLiteral("Z %1").arg(i, 3, 10, QChar('0')), SongSource::manual, {"z"});
    EXPECT_EQ(run(repository->listSongs(std::nullopt)).size(), 200u);
}

TEST_F(SongsStore, SongWithSectionsInOrderAndAbsentForUnknownId) {
    Song song = test::makeSong("Full", SongSource::freeshow, "/shows/full.show");
    song.author = "A. Writer";
    song.copyright = "(c) 1999";
    song.ccliNumber = "12345";
    // Given out of order on purpose: reading must sort by order index, not by insertion. The
    // section without a label must come back without one, not with an empty label.
    const std::vector<SongSection> sections{
        {"Chorus", 2, "c"}, {std::nullopt, 0, "v1"}, {"Verse 2", 1, "v2"}};
    const qint64 id = run(repository->insertSong(song, sections));

    const auto found = run(repository->getSongWithSections(id));
    ASSERT_TRUE(found);
    // The database assigns the id, so the expected song takes it over before the two are compared
    // whole.
    song.id = id;
    EXPECT_EQ(found->song, song);
    EXPECT_EQ(found->sections,
              (std::vector<SongSection>{
                  {std::nullopt, 0, "v1"}, {"Verse 2", 1, "v2"}, {"Chorus", 2, "c"}}));
    EXPECT_FALSE(run(repository->getSongWithSections(id + 1)));
}

TEST_F(SongsStore, UnknownStoredSourceCodesReadAsManual) {
    run(repository->count());
    // Rows go in through plain SQL because the repository takes a SongSource and could not write
    // an unknown code. Matching is exact, so "ProPresenter" is unknown while "propresenter" is
    // not. Those two tie when the list is sorted without case, and insertion order puts the
    // unknown one first.
    for (const char* code : {"EasyWorship", "ProPresenter", "other", "propresenter"})
        run(raw()->insert(
            "songs",
            {{"title", QString(code)}, {"source", QString(code)}, {"imported_at", qint64(0)}}));
    const auto all = run(repository->listSongs(std::nullopt));
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all.at(0).song.source, SongSource::manual); // EasyWorship
    EXPECT_EQ(all.at(1).song.source, SongSource::manual); // other
    EXPECT_EQ(all.at(2).song.source, SongSource::manual); // ProPresenter
    EXPECT_EQ(all.at(3).song.source, SongSource::propresenter);
}

// Codes are what the source column stores, so changing one would make rows already stored under it
// read as manual.
TEST(SongSourceCodes, CodesAndTextForms) {
    struct Case {
        SongSource source;
        const char* code;
    } cases[] = {{SongSource::propresenter, "propresenter"},
                 {SongSource::easyworship, "easyworship"},
                 {SongSource::freeshow, "freeshow"},
                 {SongSource::manual, "manual"}};
    for (const auto& c : cases) {
        EXPECT_EQ(songSourceCode(c.source), c.code);
        EXPECT_EQ(songSourceFromCode(QString(c.code)), c.source);
        EXPECT_EQ(songSourceText(c.source), QString("SongSource.") + c.code);
    }
    EXPECT_EQ(songSourceFromCode(std::nullopt), SongSource::manual);
}

} // namespace
} // namespace qv::songs
