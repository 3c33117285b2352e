// Typed searches of the song library: 10,000 songs of generated lyrics in a
// real songs.db, one to three prefix terms as the operator types them.
#include "bench_await.h"
#include "features/songs/songs_db.h"
#include "features/songs/songs_repository.h"
#include "platform/db/database.h"
#include "platform/db/database_factory.h"
#include "platform/db/sqlite_factory.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <exception>

using namespace qv;
using namespace qv::songs;
using qv::bench::await;

namespace {

// A worship vocabulary; earlier words are drawn more often, as in real lyrics.
const char* const kWords[] = {
    "the",        "and",     "you",       "my",       "lord",       "your",        "i",
    "we",         "of",      "is",        "in",       "to",         "love",        "God",
    "a",          "be",      "will",      "all",      "our",        "grace",       "heart",
    "praise",     "holy",    "name",      "sing",     "for",        "he",          "glory",
    "jesus",      "king",    "forever",   "worthy",   "soul",       "light",       "how",
    "great",      "father",  "spirit",    "come",     "lift",       "high",        "amazing",
    "sweet",      "sound",   "saved",     "wretch",   "lost",       "found",       "blind",
    "see",        "hope",    "faith",     "cross",    "blood",      "redeemer",    "savior",
    "mercy",      "morning", "new",       "every",    "way",        "maker",       "wonder",
    "wonderful",  "mighty",  "strong",    "tower",    "rock",       "river",       "ocean",
    "mountain",   "valley",  "shadow",    "fear",     "peace",      "joy",         "rejoice",
    "hallelujah", "hosanna", "amen",      "crown",    "throne",     "heaven",      "earth",
    "nations",    "people",  "children",  "shepherd", "lamb",       "lion",        "judah",
    "alpha",      "omega",   "beginning", "end",      "fire",       "rain",        "water",
    "living",     "bread",   "life",      "death",    "grave",      "rise",        "risen",
    "alive",      "victory", "battle",    "belongs",  "freedom",    "chains",      "broken",
    "healing",    "hands",   "feet",      "knees",    "bow",        "worship",     "adore",
    "bless",      "blessed", "refuge",    "shelter",  "wings",      "eagle",       "soar",
    "run",        "walk",    "stand",     "firm",     "foundation", "cornerstone", "anchor",
    "storm",      "wave",    "still",     "quiet",    "whisper",    "thunder",     "majesty",
    "splendor",   "beauty",  "radiant",   "shine",    "bright",     "star",        "dawn",
    "evening",    "night",   "day",       "years",    "ages",       "eternal",     "endless",
    "faithful",   "good",    "goodness",  "kindness", "tender",     "gentle",
};
// The count comes from the array itself, 160 words now, so editing the list needs no second
// change. word() depends on it as the exclusive upper limit of its index.
constexpr int kWordCount = int(sizeof(kWords) / sizeof(kWords[0]));

// Less common words, made of syllables, so the library's vocabulary is as
// wide as real lyrics' (thousands of words, few of them frequent).
const QStringList& rareWords() {
    // Built on the first call and kept for the run. The loops give 16 × 16 × 12 = 3072 words of
    // three syllables, the word for (a, b, c) standing at a × 192 + b × 12 + c. Position matters,
    // because word() favours the front.
    static const QStringList words = [] {
        const char* const syllables[] = {"ba", "ker", "lo", "mi",  "sen", "ta",  "dor", "vi",
                                         "ra", "nel", "pu", "sha", "gan", "tre", "ol",  "win"};
        QStringList out;
        // The first syllable changes slowest, so the 192 words starting with "ba" come first and
        // take about 40% of the rare draws. The last syllable comes from the first twelve only.
        // The query "kerlo" is a prefix of the twelve words at 216 to 227, which gives the mix a
        // rare but present term.
        for (int a = 0; a < 16; ++a)
            for (int b = 0; b < 16; ++b)
                for (int c = 0; c < 12; ++c)
                    out << QString::fromLatin1(syllables[a]) + syllables[b] + syllables[c];
        return out;
    }();
    return words;
}

// Each call takes one double and one bounded number from the generator, whichever list is chosen.
// Reordering or adding draws changes every later word of the library, and with it the results
// being timed.
QString word(QRandomGenerator& rng) {
    // Squaring a uniform draw favours the front of each list.
    const double u = rng.generateDouble();
    // Seven words in ten are common ones. As u stays below 1, the index stays below kWordCount: u
    // = 0.5 gives 0.25 × 160 = 40, "high", so half of the common draws fall on the first 40 words.
    if (rng.bounded(100) < 70)
        return QString::fromLatin1(kWords[int(u * u * kWordCount)]);
    // Cubing leans harder on the front than squaring: u = 0.5 gives 0.125 × 3072 = 384, so an
    // eighth of the rare words takes half of the rare draws and the rest form a long tail.
    return rareWords().at(int(u * u * u * rareWords().size()));
}

QString line(QRandomGenerator& rng) {
    QStringList words;
    // bounded(6) yields 0 to 5, so a line has 4 to 9 words. The minimum of four also matters to
    // fill(), which cuts three-word titles from a line.
    const int n = 4 + int(rng.bounded(6));
    for (int i = 0; i < n; ++i)
        words << word(rng);
    // Only the first letter of the line is raised, and there is always one, since a line has at
    // least four words and neither list holds an empty one.
    words.first()[0] = words.first()[0].toUpper();
    return words.join(u' ');
}

// 10,000 songs of 3 to 6 sections of 4 lines, written in one transaction.
void fill(db::Database& db, int songs) {
    // A coroutine lambda reads its captures through the closure object, not from its own frame.
    // Keeping it in the named local `body` lets `songs` outlive each suspension until await()
    // returns.
    auto body = [songs](db::Transaction& txn) -> QCoro::Task<> {
        // The fixed seed makes every run generate the same songs, so timings and result counts can
        // be compared between runs.
        QRandomGenerator rng(20261214);
        auto batch = txn.batch();
        // Section ids run on through the whole library instead of restarting with each song. The
        // counter is raised before use, so the first section is 1, and the line rows below refer
        // to the same number.
        qint64 sectionId = 0;
        for (qint64 songId = 1; songId <= songs; ++songId) {
            // Fields 0 to 2 inclusive give a title of exactly three words. It comes from a line of
            // its own, so it need not occur in the lyrics. The sources rotate with the id: 1, 2,
            // 3, 0, then 1 again.
            batch.insert(QStringLiteral("songs"),
                         {{"id", songId},
                          {"title", line(rng).section(u' ', 0, 2)},
                          {"source", songSourceCode(SongSource(songId % 4))},
                          {"imported_at", qint64(1'700'000'000'000)}});
            // With 3 to 6 sections, 4.5 on average, 10,000 songs come to about 45,000 sections and
            // 180,000 lines.
            const int sections = 3 + int(rng.bounded(4));
            for (int s = 0; s < sections; ++s) {
                QStringList lines;
                for (int l = 0; l < 4; ++l)
                    lines << line(rng);
                ++sectionId;
                batch.insert(QStringLiteral("song_sections"), {{"id", sectionId},
                                                               {"song_id", songId},
                                                               {"label", QString("Verse")},
                                                               {"order_index", qint64(s)},
                                                               {"text", lines.join(u'\n')}});
                // The lyrics are stored twice: joined with newlines as the section's text, and
                // here one row per line, tied to both song and section.
                for (const QString& l : lines)
                    batch.insert(QStringLiteral("song_lines"),
                                 {{"line", l}, {"song_id", songId}, {"section_id", sectionId}});
            }
        }
        // One batch spans all songs, so the coroutine waits once here instead of once per row.
        co_await batch.commit();
    };
    await(db.transaction(body));
}

// What an operator types, keystroke by keystroke once the search waits out
// its pause: one, two and three prefix terms, common and rare words.
const char* const kQueries[] = {
    "gr",        "grac",           "amaz grac", "amazing grace how", "the",      "lo",
    "lord you",  "my heart sing",  "hall",      "hallelujah",        "rock fou", "cornerstone anch",
    "eag",       "eagle wings so", "good fai",  "mighty str tow",    "jesus",    "king of",
    "holy holy", "light dawn ev",  "kerlo",     "bami sen",
};

constexpr int kSongs = 10000;

// One library for every benchmark of the run (filling it takes seconds).
struct Library {
    Library() {
        factory = db::createSqliteFactory();
        db::setDatabaseFactory(factory);
        path = dir.filePath(QStringLiteral("quorvantis/songs.db"));
        db = await(SongsDb::openAt(path));
        fill(*db, kSongs);
        // The repository gets a way to open the database, not the handle used for filling. The
        // path is captured by value, so the opener does not refer back to this object. It is
        // created after fill() has returned, so it starts on the complete library.
        repository = std::make_unique<SongsRepository>([p = path] { return SongsDb::openAt(p); });
    }
    QTemporaryDir dir;
    std::shared_ptr<db::DatabaseFactory> factory;
    QString path;
    std::shared_ptr<db::Database> db;
    std::unique_ptr<SongsRepository> repository;
};

Library& library() {
    // The first benchmark to ask pays for the filling. Callers fetch the library before their
    // timed loop, which keeps that cost out of the figures.
    static Library* instance = new Library;
    return *instance;
}

// Sorts the caller's samples in place, so their time order is lost afterwards. There must be at
// least one sample, since both the percentiles and the mean need it; the fixed iteration counts
// provide that.
void report(benchmark::State& state, std::vector<double>& micros, std::size_t found) {
    std::sort(micros.begin(), micros.end());
    // Takes the sample at the rounded-down rank, without interpolation. For 400 samples p50 is
    // index 199 (from 199.5) and p95 is index 379; for 20 samples they are 9 and 18.
    auto at = [&](double q) { return micros[std::size_t(q * double(micros.size() - 1))]; };
    state.counters["songs"] = kSongs;
    state.counters["p50_us"] = at(0.50);
    state.counters["p95_us"] = at(0.95);
    state.counters["results"] = double(found) / double(micros.size());
}

// The mix of typed searches, one after another.
void BM_SongSearchMix(benchmark::State& state) {
    auto& repository = *library().repository;
    std::vector<double> micros;
    std::size_t found = 0;
    int next = 0;
    for (auto _ : state) {
        // The 22 queries are taken in turn. 400 iterations make 18 full rounds and 4 more, so the
        // first four queries run 19 times and the others 18. The string is built before the timer
        // starts, so it is absent from the percentiles.
        const QString query = QString::fromLatin1(kQueries[next++ % std::size(kQueries)]);
        QElapsedTimer timer;
        timer.start();
        found += await(repository.searchSongs(query, std::nullopt)).size();
        micros.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    report(state, micros, found);
}
// Wall time is used because a search is awaited, and the main thread's CPU time would miss waiting
// or work done on another thread. One slow outlier moves the mean but hardly the percentiles.
BENCHMARK(BM_SongSearchMix)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(400);

// The first search after a change of the library reads the lyric index into
// memory once; the searches after it rank there.
void BM_FirstSearchAfterAChange(benchmark::State& state) {
    const QString path = library().path;
    for (auto _ : state) {
        // A new repository per iteration starts without anything an earlier one held in its
        // members. Its construction and destruction fall inside the measured time too.
        SongsRepository fresh([path] { return SongsDb::openAt(path); });
        benchmark::DoNotOptimize(await(fresh.searchSongs(QStringLiteral("grac"), std::nullopt)));
    }
    state.counters["songs"] = kSongs;
}
BENCHMARK(BM_FirstSearchAfterAChange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Each search of the mix on its own.
void BM_SongSearchQuery(benchmark::State& state) {
    auto& repository = *library().repository;
    // The benchmark's argument is an index into kQueries, and the label shows the text beside the
    // number in the output.
    const QString query = QString::fromLatin1(kQueries[state.range(0)]);
    state.SetLabel(query.toStdString());
    std::vector<double> micros;
    std::size_t found = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        found += await(repository.searchSongs(query, std::nullopt)).size();
        micros.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    report(state, micros, found);
}
// DenseRange includes its upper end, hence the minus one: arguments 0 to 21, one benchmark per
// query. New queries are picked up without a change here.
BENCHMARK(BM_SongSearchQuery)
    ->DenseRange(0, int(std::size(kQueries)) - 1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(20);

} // namespace
