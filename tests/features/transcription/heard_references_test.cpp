// Spoken lines as a recogniser writes them, heard by a running session on
// this device against the built-in King James text in a real Bible database.

#include "controller_fixture.h"

#include "features/bibles/bibles_db.h"
#include "features/bibles/kjv_seeder.h"
#include "features/bibles/local_bibles_repository.h"
#include "features/transcription/spoken_actions.h"
#include "platform/db/database_factory.h"
#include "platform/db/sqlite_factory.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <ostream>

namespace qv::test {
namespace {

using namespace transcription;

// The verse console as far as heard references reach it.
struct HeardStaging final : SpokenActions {
    std::vector<std::pair<StagedVerse, bool>> staged;

    // What a side shows: the verse staged to it last, as the console shows.
    std::optional<TargetVerse> target(bool live) override {
        for (auto it = staged.rbegin(); it != staged.rend(); ++it)
            if (it->second || !live)
                return TargetVerse{it->first.book, it->first.chapter, it->first.verse,
                                   it->first.verseEnd};
        return std::nullopt;
    }
    bool songShown() override { return false; }
    void stageDetection(const StagedVerse& verse, bool goLive) override {
        staged.emplace_back(verse, goLive);
    }
    void moveAdjacent(int, bool) override {}
    void gotoVerse(int, std::optional<int>, bool) override {}
    void showVerse(const TargetVerse&, bool) override {}
    QCoro::Task<> swapVersionAndRestage(QString, bool) override { co_return; }
    void define(const QString&, bool) override {}
};

class HeardReferencesFixture : public ControllerFixture {
protected:
    // A real Bible database under a home folder of this test program's own
    // (the application-support folder follows the home; test programs run side
    // by side), the built-in text written into it once for the whole program.
    static void SetUpTestSuite() {
        static QTemporaryDir home;
        static bool seeded = false;
        savedHome_ = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        db::setDatabaseFactory(db::createSqliteFactory());
        bibles::BiblesDb::resetForTests();
        if (!seeded) {
            MemoryPreferences preferences;
            run(bibles::KjvSeeder::seedIfNeeded(preferences), 120000);
            seeded = true;
        }
    }
    static void TearDownTestSuite() {
        bibles::BiblesDb::resetForTests();
        db::setDatabaseFactory(nullptr);
        qputenv("HOME", savedHome_);
    }

    HeardReferencesFixture() {
        container.overrideWith(bibles::localBibleVersionsProvider, builtInVersions);
        container.notifier(spokenActionsProvider).set([this](state::Container&) {
            auto staging = std::make_unique<HeardStaging>();
            console = staging.get();
            return std::unique_ptr<SpokenActions>(std::move(staging));
        });
    }

    void listenWithTheBuiltInText() {
        startListening();
        ASSERT_TRUE(controller().localKjvVersionId()) << "the built-in text was found";
    }

    // A final line through the speech socket; waits until it is kept.
    void sayLine(const QString& text) {
        const auto lines = txState().transcriptLines.size();
        stt.sendResult(text, true);
        ASSERT_TRUE(waitUntil([&] { return txState().transcriptLines.size() == lines + 1; }));
    }

    bool listed(const std::string& book, int chapter, int verse) {
        for (const Json& d : txState().detections)
            if (d.value("book", std::string()) == book && d.value("chapter", 0) == chapter &&
                d.value("verse_start", 0) == verse)
                return true;
        return false;
    }

    // Stop, then a new session under its own id.
    void startAnotherSession() {
        run(controller().stop());
        service.on(
            "POST", "/api/v1/sessions",
            FakeResponse::json(
                201, {{"session", {{"id", "sess-2"}, {"started_at", "2026-12-14T10:00:00Z"}}}}));
        const int connections = int(stt.connections().size());
        run(controller().start());
        ASSERT_TRUE(txState().isListening);
        ASSERT_TRUE(stt.waitForConnections(connections + 1));
    }

    std::optional<QString> kjvText(const QString& book, int chapter, int verse) {
        bibles::LocalBiblesRepository local;
        return run(local.fetchVerse(book, chapter, *controller().localKjvVersionId(), verse));
    }

    // The preacher pauses after these words still coming, longer than any
    // gap between words: a number or a range word that ends them still
    // waits for the next word or the final line.
    void pauseAfter(const QString& interim) {
        ASSERT_TRUE(waitUntil([&] { return txState().currentPartial == interim; }));
        time.advance(3000);
    }

    QList<RecordedRequest> detectRequests() const {
        return service.requests("POST", QStringLiteral("/api/v1/detect-gemini"));
    }

    HeardStaging* console = nullptr;
    static inline QByteArray savedHome_;

    static inline state::FutureProvider<bibles::BibleVersionList> builtInVersions{
        "builtInVersions", [](state::Ref&) -> QCoro::Task<bibles::BibleVersionList> {
            co_return co_await bibles::LocalBiblesRepository().listVersions();
        }};
};

// The chapter reads of the Bible database, answered when the test says:
// each read runs, and its answer waits its turn.
class ChapterReadGate {
public:
    bool holds(const QString& sql) const {
        return closed_ && sql.contains(QLatin1String("SELECT verse, content FROM bible_verses"));
    }
    QCoro::Task<> waitTurn() {
        Deferred<void> turn;
        waiting_.push_back(turn);
        co_await turn;
    }
    qsizetype waiting() const { return waiting_.size(); }
    // The oldest read waiting gets its answer now.
    void releaseOne() {
        Deferred<void> turn = waiting_.front();
        waiting_.pop_front();
        turn.resolve();
    }
    void open() {
        closed_ = false;
        while (!waiting_.empty())
            releaseOne();
    }

private:
    bool closed_ = true;
    std::deque<Deferred<void>> waiting_;
};

// The executor's own steps, reached from a database that wraps another.
struct DatabaseSteps : db::Database {
    using db::Database::batchCommitter;
    using db::Database::run;
    using db::Database::runTransaction;
};

class GatedBibleDatabase final : public db::Database {
public:
    GatedBibleDatabase(std::shared_ptr<db::Database> inner, std::shared_ptr<ChapterReadGate> gate)
        : inner_(std::move(inner)), gate_(std::move(gate)) {}

    QString path() const override { return inner_->path(); }
    bool isOpen() const override { return inner_->isOpen(); }
    QCoro::Task<> close() override { co_await inner_->close(); }

protected:
    QCoro::Task<Result> run(db::Statement statement, bool collectRows) override {
        auto inner = inner_;
        auto gate = gate_;
        const bool held = gate->holds(statement.sql);
        Result result =
            co_await (inner.get()->*&DatabaseSteps::run)(std::move(statement), collectRows);
        if (held)
            co_await gate->waitTurn();
        co_return result;
    }
    db::Batch::Committer batchCommitter() override {
        return (inner_.get()->*&DatabaseSteps::batchCommitter)();
    }
    QCoro::Task<> runTransaction(std::function<QCoro::Task<>(db::Transaction&)> fn) override {
        auto inner = inner_;
        co_await (inner.get()->*&DatabaseSteps::runTransaction)(std::move(fn));
    }

private:
    std::shared_ptr<db::Database> inner_;
    std::shared_ptr<ChapterReadGate> gate_;
};

class GatedBibleDatabases final : public db::DatabaseFactory {
public:
    explicit GatedBibleDatabases(std::shared_ptr<ChapterReadGate> gate)
        : inner_(db::createSqliteFactory()), gate_(std::move(gate)) {}

    QCoro::Task<std::shared_ptr<db::Database>> open(QString path,
                                                    db::OpenOptions options) override {
        auto inner = inner_;
        auto gate = gate_;
        std::shared_ptr<db::Database> opened = co_await inner->open(path, std::move(options));
        co_return std::make_shared<GatedBibleDatabase>(std::move(opened), std::move(gate));
    }

private:
    std::shared_ptr<db::DatabaseFactory> inner_;
    std::shared_ptr<ChapterReadGate> gate_;
};

struct HeardLine {
    const char* name;
    const char* line;
    const char* book;
    int chapter;
    int verse;
    // The end of a range; the verse itself for one verse.
    int verseEnd;
};

void PrintTo(const HeardLine& c, std::ostream* os) {
    *os << '"' << c.line << '"';
}

class HeardLineTest : public HeardReferencesFixture,
                      public ::testing::WithParamInterface<HeardLine> {};

// In auto mode the line's verse (or range) is found in the built-in text,
// listed as verified with that text, and sent live.
TEST_P(HeardLineTest, GivesItsVerseLive) {
    const HeardLine& c = GetParam();
    listenWithTheBuiltInText();
    controller().setAutoFireMode(AutoFireMode::auto_);
    sayLine(QString::fromUtf8(c.line));
    ASSERT_TRUE(waitUntil([&] { return !console->staged.empty(); }, 20000))
        << "nothing staged; listed: " << txState().detections.size();

    ASSERT_EQ(console->staged.size(), 1u);
    const auto& [verse, goLive] = console->staged[0];
    EXPECT_TRUE(goLive);
    EXPECT_EQ(verse.book, QString::fromUtf8(c.book));
    EXPECT_EQ(verse.chapter, c.chapter);
    EXPECT_EQ(verse.verse, c.verse);
    EXPECT_EQ(verse.verseEnd, c.verseEnd == c.verse ? std::nullopt : std::optional(c.verseEnd));
    // A range carries every verse it names, each on a line after its number.
    QStringList lines;
    for (int v = c.verse; v <= c.verseEnd; ++v) {
        const std::optional<QString> text = kjvText(verse.book, c.chapter, v);
        ASSERT_TRUE(text) << "the built-in text has the verse";
        lines << (c.verseEnd == c.verse ? *text : QString::number(v) + u' ' + *text);
    }
    EXPECT_EQ(verse.text, lines.join(u'\n'));

    ASSERT_EQ(txState().detections.size(), 1);
    const Json& record = txState().detections[0];
    EXPECT_EQ(record.value("book", std::string()), c.book);
    EXPECT_EQ(record.value("chapter", 0), c.chapter);
    EXPECT_EQ(record.value("verse_start", 0), c.verse);
    EXPECT_EQ(record.value("verse_end", 0), c.verseEnd);
    EXPECT_EQ(record.value("text", std::string()), verse.text.toStdString());
    EXPECT_EQ(record.value("verified", false), true);
    EXPECT_EQ(record.value("confidence", 0.0), 1.0);
    run(controller().stop());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HeardLineTest,
    ::testing::Values(
        // Digits with a colon, as recognisers write a reference.
        HeardLine{"GenesisInASentence", "And in Genesis 1:1 we read", "Genesis", 1, 1, 1},
        HeardLine{"RomansTwelveOne", "Romans 12:1", "Romans", 12, 1, 1},
        HeardLine{"JohnFourteenSix", "Jesus said in John 14:6, I am the way", "John", 14, 6, 6},
        HeardLine{"PsalmsTwentyThreeOne", "Psalms 23:1", "Psalms", 23, 1, 1},
        HeardLine{"RevelationTwentyOneFour", "Revelation 21:4", "Revelation", 21, 4, 4},
        HeardLine{"JeremiahTwentyNineEleven", "Jeremiah 29:11.", "Jeremiah", 29, 11, 11},
        HeardLine{"ThreeDigits", "Psalms 119:105", "Psalms", 119, 105, 105},
        HeardLine{"RangeWithAHyphen", "Proverbs 3:5-6", "Proverbs", 3, 5, 6},
        HeardLine{"RangeWithTo", "John 3:16 to 18", "John", 3, 16, 18},
        // A digit run whose colon the recogniser dropped.
        HeardLine{"RunTogether", "john 316", "John", 3, 16, 16},
        // Number words, compounds and ordinals.
        HeardLine{"CompoundChapter", "psalms forty six verse four", "Psalms", 46, 4, 4},
        HeardLine{"CompoundChapterOfLuke", "luke twenty four verse two", "Luke", 24, 2, 2},
        HeardLine{"CompoundVerse", "lamentations three twenty two", "Lamentations", 3, 22, 22},
        HeardLine{"ActsTwoThirtyEight", "acts two thirty eight", "Acts", 2, 38, 38},
        HeardLine{"JoelTwoTwentyEight", "joel two twenty eight", "Joel", 2, 28, 28},
        HeardLine{"Hundreds", "psalms one hundred nineteen verse one hundred five", "Psalms", 119,
                  105, 105},
        HeardLine{"OrdinalBook", "second timothy three sixteen", "2 Timothy", 3, 16, 16},
        HeardLine{"CompoundRange", "romans eight twenty eight to thirty", "Romans", 8, 28, 30},
        // Two consecutive verses joined by "and"; a digit run cut where the
        // verse exists, whatever follows it.
        HeardLine{"AndJoinsTheNextVerse", "proverbs three five and six", "Proverbs", 3, 5, 6},
        HeardLine{"VersesEightAndNine", "ephesians 2 verses eight and nine", "Ephesians", 2, 8, 9},
        HeardLine{"ThreeVersesOfARange", "ephesians two eight through ten", "Ephesians", 2, 8, 10},
        HeardLine{"RunTogetherKeptBeforeWords", "Jeremiah 2911 says", "Jeremiah", 29, 11, 11},
        HeardLine{"RunTogetherBeforeASentence", "john 316 for god so loved", "John", 3, 16, 16},
        // The singular, as preachers say the book.
        HeardLine{"PsalmTwentyThreeOne", "Psalm 23:1", "Psalms", 23, 1, 1},
        HeardLine{"PsalmSaid", "psalm twenty three verse one", "Psalms", 23, 1, 1},
        HeardLine{"PsalmThreeDigits", "Psalm 119:105", "Psalms", 119, 105, 105},
        // A point where the colon belongs.
        HeardLine{"RomansWithAPoint", "Romans 12.1", "Romans", 12, 1, 1},
        HeardLine{"GenesisWithAPoint", "And in Genesis 1.1 we read", "Genesis", 1, 1, 1},
        // A chapter and the verse it starts at.
        HeardLine{"StartingInVerse", "Mark chapter 4, starting in verse 35.", "Mark", 4, 35, 35},
        HeardLine{"FromVerse", "Mark chapter 4, from verse 35", "Mark", 4, 35, 35},
        HeardLine{"BeginningAtVerse", "Mark chapter 4 beginning at verse 35", "Mark", 4, 35, 35},
        // A chapter the preacher sends people to, or of a book that can be
        // nothing else: its first verse.
        HeardLine{"LetsGoTo", "Let's go to Psalm 23.", "Psalms", 23, 1, 1},
        HeardLine{"TurnWithMeTo", "Turn with me to Ephesians \u2026 chapter 2", "Ephesians", 2, 1,
                  1},
        HeardLine{"TurnTo", "Turn to 1 Corinthians 13.", "1 Corinthians", 13, 1, 1},
        HeardLine{"ReadThisWeek", "Read Psalm 121 this week", "Psalms", 121, 1, 1},
        HeardLine{"IsIn", "The story is in 1 Samuel 17.", "1 Samuel", 17, 1, 1},
        HeardLine{"ByHeart", "You know Psalm 23 by heart", "Psalms", 23, 1, 1},
        HeardLine{"FirstCorinthians", "first Corinthians 13", "1 Corinthians", 13, 1, 1},
        // A verse said before its book, and "and" between chapter and verse.
        HeardLine{"VerseOfActs", "That's verse 41 of Acts 2", "Acts", 2, 41, 41},
        HeardLine{"ActsTwoAndFour", "Acts 2 and 4", "Acts", 2, 4, 4},
        HeardLine{"RomanNumeral", "I John 4:4", "1 John", 4, 4, 4}),
    [](const auto& info) { return std::string(info.param.name); });

QStringList contextWords(const RecordedRequest& request) {
    QString text = fromStd(request.json().value("text", std::string()));
    text.remove(QStringLiteral("<latest>")).remove(QStringLiteral("</latest>"));
    return text.split(u' ', Qt::SkipEmptyParts);
}

using InterimNumbersTest = HeardReferencesFixture;

// Interim texts arrive word by word: one that stops inside a number ("psalms
// forty" of "psalms forty six") names no chapter yet, and nothing of it goes
// live before the number is whole.
TEST_F(InterimNumbersTest, AnInterimTextStoppingInsideANumberPutsNothingLive) {
    struct Case {
        const char* interim;
        const char* line;
        const char* book;
        int chapter;
        int verse;
    } cases[] = {
        {"turn with me to psalms forty", "turn with me to psalms forty six verse four", "Psalms",
         46, 4},
        {"and in acts two thirty", "and in acts two thirty eight", "Acts", 2, 38},
        {"our psalm is psalms one hundred", "our psalm is psalms one hundred nineteen verse one",
         "Psalms", 119, 1},
    };
    listenWithTheBuiltInText();
    controller().setAutoFireMode(AutoFireMode::auto_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        controller().clearTranscript();
        controller().clearDetections();
        console->staged.clear();
        const QString interim = QString::fromUtf8(c.interim);
        stt.sendResult(interim, false);
        pauseAfter(interim);
        EXPECT_TRUE(console->staged.empty()) << "the number waits for the next word";
        sayLine(QString::fromUtf8(c.line));
        ASSERT_TRUE(waitUntil([&] { return !console->staged.empty(); }, 20000));
        ASSERT_EQ(console->staged.size(), 1u)
            << "first staged: " << console->staged[0].first.chapter << ':'
            << console->staged[0].first.verse;
        EXPECT_EQ(console->staged[0].first.book, QString::fromUtf8(c.book));
        EXPECT_EQ(console->staged[0].first.chapter, c.chapter);
        EXPECT_EQ(console->staged[0].first.verse, c.verse);
        EXPECT_EQ(txState().detections.size(), 1);
    }
    run(controller().stop());
}

using InterimChapterTest = HeardReferencesFixture;

// "joel two" is what an interim text holds while the preacher is still saying
// "joel two twenty eight": its chapter alone is no verse to show yet. Only the
// verse the words go on to name is staged, in hybrid as in auto.
TEST_F(InterimChapterTest, AChapterAloneInAnInterimTextStagesNothing) {
    struct Case {
        const char* interim;
        const char* whole;
        const char* book;
        int chapter;
        int verse;
    } cases[] = {
        {"and the prophet says in joel two", "and the prophet says in joel two twenty eight",
         "Joel", 2, 28},
        {"so let us turn to Romans 8", "so let us turn to Romans 8:28", "Romans", 8, 28},
        {"we will read from psalm twenty three", "we will read from psalm twenty three verse four",
         "Psalms", 23, 4},
    };
    listenWithTheBuiltInText();
    for (const AutoFireMode mode : {AutoFireMode::auto_, AutoFireMode::hybrid}) {
        controller().setAutoFireMode(mode);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.whole);
            controller().clearTranscript();
            controller().clearDetections();
            console->staged.clear();
            const QString interim = QString::fromUtf8(c.interim);
            // The chapter with a word after it is listed as its verse 1 (the
            // operator sees what was heard) and nothing goes on screen.
            stt.sendResult(interim + QStringLiteral(" says"), false);
            ASSERT_TRUE(waitUntil([&] { return listed(c.book, c.chapter, 1); }, 20000));
            EXPECT_FALSE(waitUntil([&] { return !console->staged.empty(); }, 500))
                << "staged " << console->staged[0].first.chapter << ':'
                << console->staged[0].first.verse;

            const QString whole = QString::fromUtf8(c.whole);
            stt.sendResult(whole, false);
            sayLine(whole);
            ASSERT_TRUE(waitUntil([&] { return listed(c.book, c.chapter, c.verse); }, 20000));
            ASSERT_TRUE(waitUntil([&] { return !console->staged.empty(); }));
            ASSERT_EQ(console->staged.size(), 1u);
            const auto& [verse, goLive] = console->staged[0];
            EXPECT_EQ(verse.book, QString::fromUtf8(c.book));
            EXPECT_EQ(verse.chapter, c.chapter);
            EXPECT_EQ(verse.verse, c.verse);
            EXPECT_EQ(goLive, mode == AutoFireMode::auto_);
            EXPECT_FALSE(listed(c.book, c.chapter, 1)) << "the chapter's guess gave way";
        }
    }
    run(controller().stop());
}

// The final line is the whole of what was said: a chapter alone there is
// staged as its verse 1 when the word "chapter" names it, also when its
// interim text was held back.
TEST_F(InterimChapterTest, AChapterNamedAloneInAFinalLineIsStaged) {
    struct Case {
        const char* interim;
        const char* line;
    } cases[] = {
        {nullptr, "joel chapter two"},
        {"and the prophet says in joel chapter two", "and the prophet says in joel chapter two"},
        {"and the prophet says in joel chapter two",
         "and the prophet says in joel chapter two and then"},
    };
    listenWithTheBuiltInText();
    controller().setAutoFireMode(AutoFireMode::auto_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        controller().clearTranscript();
        controller().clearDetections();
        console->staged.clear();
        if (c.interim) {
            stt.sendResult(QString::fromUtf8(c.interim) + QStringLiteral(" says"), false);
            ASSERT_TRUE(waitUntil([&] { return listed("Joel", 2, 1); }, 20000));
            ASSERT_TRUE(console->staged.empty());
        }
        sayLine(QString::fromUtf8(c.line));
        ASSERT_TRUE(waitUntil([&] { return !console->staged.empty(); }, 20000));
        ASSERT_EQ(console->staged.size(), 1u);
        const auto& [verse, goLive] = console->staged[0];
        EXPECT_EQ(verse.book, "Joel");
        EXPECT_EQ(verse.chapter, 2);
        EXPECT_EQ(verse.verse, 1);
        EXPECT_TRUE(goLive);
        EXPECT_EQ(txState().detections.size(), 1);
    }
    run(controller().stop());
}

using GuessTest = HeardReferencesFixture;

// A book's name with a number that names no verse ("The Acts 29 church",
// "joel two") is listed as a guess below both modes' thresholds and put on
// screen in neither; named verses after it are.
TEST_F(GuessTest, ANameAndANumberAreListedAndStagedNowhere) {
    struct Case {
        const char* line;
        const char* book;
        int chapter;
        int verse;
    } cases[] = {
        {"The Acts 29 church planting network", "Acts", 2, 9},
        {"joel two", "Joel", 2, 1},
        {"john twenty five", "John", 20, 5},
        {"Acts 2 of the play", "Acts", 2, 1},
        {"Genesis 1 and 2 of the series", "Genesis", 1, 1},
        // Said of another time before the chapter.
        {"Last year we sang Psalm 23 at the retreat.", "Psalms", 23, 1},
        {"When I was a boy, my mother read me Psalm 23 every night.", "Psalms", 23, 1},
        {"Years ago we read Psalm 23 at a funeral.", "Psalms", 23, 1},
        {"Last week we finished Romans chapter 7.", "Romans", 7, 1},
    };
    listenWithTheBuiltInText();
    for (const AutoFireMode mode : {AutoFireMode::auto_, AutoFireMode::hybrid}) {
        controller().setAutoFireMode(mode);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.line);
            controller().clearTranscript();
            controller().clearDetections();
            const QString line = QString::fromUtf8(c.line);
            const QStringList words = line.split(u' ');
            for (qsizetype n = 1; n < words.size(); ++n)
                stt.sendResult(words.mid(0, n).join(u' '), false);
            sayLine(line);
            ASSERT_TRUE(waitUntil([&] { return listed(c.book, c.chapter, c.verse); }, 20000));
            ASSERT_EQ(txState().detections.size(), 1);
            const Json& record = txState().detections[0];
            EXPECT_EQ(record.value("confidence", 0.0), TranscriptionController::kGuessConfidence);
            EXPECT_EQ(record.value("verified", false), true);
            // A named verse after it is staged: nothing was held up meanwhile.
            sayLine(QStringLiteral("Romans 12:1"));
            ASSERT_TRUE(waitUntil([&] { return !console->staged.empty(); }, 20000));
            ASSERT_EQ(console->staged.size(), 1u) << console->staged[0].first.book.toStdString();
            EXPECT_EQ(console->staged[0].first.book, "Romans");
            console->staged.clear();
        }
    }
    run(controller().stop());
}

// An age, a count or an hour after a name is no reference: no card, nothing
// on screen; a named verse after it goes up.
TEST_F(GuessTest, AnAgeOrACountAfterANameIsListedNowhere) {
    const char* lines[] = {
        "James, 12, asked me after youth group",
        "My brother John 3 times a week",
        "Luke, 15 today, happy birthday",
        "There was an exodus, 40 families left",
        "Ruth 3 tomorrow",
        "Daniel 6 pm",
        "Jude, 13, and Titus, 11, are in the play",
        "jude thirteen and titus eleven are in the play",
    };
    listenWithTheBuiltInText();
    for (const AutoFireMode mode : {AutoFireMode::auto_, AutoFireMode::hybrid}) {
        controller().setAutoFireMode(mode);
        int verse = 0;
        for (const char* said : lines) {
            SCOPED_TRACE(said);
            ++verse;
            controller().clearTranscript();
            controller().clearDetections();
            const QString line = QString::fromUtf8(said);
            const QStringList words = line.split(u' ');
            for (qsizetype n = 1; n < words.size(); ++n)
                stt.sendResult(words.mid(0, n).join(u' '), false);
            sayLine(line);
            // Passes apply in the order they start: once the verse after it
            // is listed, the line's own pass has long answered.
            sayLine(QStringLiteral("Romans 12:%1").arg(verse));
            ASSERT_TRUE(waitUntil([&] { return !console->staged.empty(); }, 20000));
            ASSERT_EQ(console->staged.size(), 1u) << console->staged[0].first.book.toStdString();
            EXPECT_EQ(console->staged[0].first.book, "Romans");
            EXPECT_EQ(console->staged[0].first.verse, verse);
            ASSERT_EQ(txState().detections.size(), 1) << txState().detections[1]->dump();
            console->staged.clear();
            time.advance(2000);
        }
    }
    run(controller().stop());
}

// A chapter said alone at the end of a line is a guess at its verse 1; when
// the next line names that very verse, it is named and goes on screen.
TEST_F(GuessTest, VerseOneNamedAfterItsChapterAloneIsStaged) {
    struct Case {
        const char* chapterLine;
        const char* verseLine;
        const char* book;
        int chapter;
    } cases[] = {
        {"the lions of Daniel 6", "verse one, it pleased Darius to set over the kingdom", "Daniel",
         6},
        {"and the prophet says in joel two", "joel two one blow ye the trumpet in zion", "Joel", 2},
    };
    listenWithTheBuiltInText();
    for (const AutoFireMode mode : {AutoFireMode::auto_, AutoFireMode::hybrid}) {
        controller().setAutoFireMode(mode);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.chapterLine);
            controller().clearTranscript();
            controller().clearDetections();
            console->staged.clear();
            sayLine(QString::fromUtf8(c.chapterLine));
            ASSERT_TRUE(waitUntil([&] { return listed(c.book, c.chapter, 1); }, 20000));
            EXPECT_EQ(txState().detections[0]->value("confidence", 0.0),
                      TranscriptionController::kGuessConfidence);
            sayLine(QString::fromUtf8(c.verseLine));
            ASSERT_TRUE(waitUntil([&] { return !console->staged.empty(); }, 20000))
                << "the named verse is staged";
            ASSERT_EQ(console->staged.size(), 1u);
            const auto& [verse, goLive] = console->staged[0];
            EXPECT_EQ(verse.book, QString::fromUtf8(c.book));
            EXPECT_EQ(verse.chapter, c.chapter);
            EXPECT_EQ(verse.verse, 1);
            EXPECT_EQ(goLive, mode == AutoFireMode::auto_);
            ASSERT_EQ(txState().detections.size(), 1);
            EXPECT_EQ(txState().detections[0]->value("confidence", 0.0), 1.0);
        }
    }
    run(controller().stop());
}

// "We sang psalm 23 last week" names the psalm, but as sung another time:
// it is listed as a guess. Said as a place to read, it is staged.
TEST_F(GuessTest, AChapterOfAnotherTimeIsAGuessUntilItIsAPlaceToRead) {
    listenWithTheBuiltInText();
    for (const AutoFireMode mode : {AutoFireMode::auto_, AutoFireMode::hybrid}) {
        controller().setAutoFireMode(mode);
        controller().clearTranscript();
        controller().clearDetections();
        console->staged.clear();
        sayLine(QStringLiteral("We sang psalm 23 last week at the retreat."));
        ASSERT_TRUE(waitUntil([&] { return listed("Psalms", 23, 1); }, 20000));
        EXPECT_EQ(txState().detections[0]->value("confidence", 0.0),
                  TranscriptionController::kGuessConfidence);
        sayLine(QStringLiteral("Luke, 15 today, happy birthday!"));
        sayLine(QStringLiteral("Let's go to Psalm 23."));
        ASSERT_TRUE(waitUntil([&] { return !console->staged.empty(); }, 20000));
        ASSERT_EQ(console->staged.size(), 1u);
        EXPECT_EQ(console->staged[0].first.book, "Psalms");
        EXPECT_EQ(console->staged[0].first.chapter, 23);
        EXPECT_EQ(console->staged[0].first.verse, 1);
        EXPECT_EQ(console->staged[0].second, mode == AutoFireMode::auto_);
        EXPECT_FALSE(listed("Luke", 15, 1));
    }
    run(controller().stop());
}

// "Last year we sang Psalm 23 at the retreat." is a guess by the words
// before the psalm. The lines after it are read with its last words, and
// soon the fifteen words read no longer hold "Last year we sang": read
// again without them, the psalm is no surer, and nothing goes up.
TEST_F(GuessTest, AGuessReadAgainWithoutTheWordsThatMadeItOneStaysAGuess) {
    listenWithTheBuiltInText();
    for (const AutoFireMode mode : {AutoFireMode::auto_, AutoFireMode::hybrid}) {
        controller().setAutoFireMode(mode);
        controller().clearTranscript();
        controller().clearDetections();
        console->staged.clear();
        for (const char* said : {"Last year we sang Psalm 23 at the retreat.",
                                 "In verse 3 of Amazing Grace we sing of grace.",
                                 "And the grace of God is new every morning for us."}) {
            const QStringList words = QString::fromUtf8(said).split(u' ');
            for (qsizetype n = 1; n < words.size(); ++n)
                stt.sendResult(words.mid(0, n).join(u' '), false);
            sayLine(QString::fromUtf8(said));
            ASSERT_TRUE(waitUntil([&] { return listed("Psalms", 23, 1); }, 20000));
        }
        sayLine(QStringLiteral("Romans 12:1"));
        ASSERT_TRUE(waitUntil([&] { return !console->staged.empty(); }, 20000));
        EXPECT_EQ(console->staged[0].first.book.toStdString(), "Romans")
            << "chapter " << console->staged[0].first.chapter;
        for (const Json& d : txState().detections)
            if (d.value("book", std::string()) == "Psalms")
                EXPECT_EQ(d.value("confidence", 0.0), TranscriptionController::kGuessConfidence);
        time.advance(2000);
    }
    run(controller().stop());
}

using OrdinalTest = HeardReferencesFixture;

// "First John 4 4", then the same said again a sentence later. The words
// the device reads are the last fifteen: as the next line's words come in,
// that window's first word is "John" of the line before, without its
// "First". Nothing but the letter's verse goes on screen.
TEST_F(OrdinalTest, ANumberedBookSaidAgainKeepsItsOrdinal) {
    listenWithTheBuiltInText();
    for (const AutoFireMode mode : {AutoFireMode::auto_, AutoFireMode::hybrid}) {
        SCOPED_TRACE(mode == AutoFireMode::auto_ ? "auto" : "hybrid");
        controller().setAutoFireMode(mode);
        controller().clearTranscript();
        controller().clearDetections();
        console->staged.clear();
        for (const char* said : {"First John 4 4. Greater is he that is in you, than he.",
                                 "Say it with me. 1st John 4 4. Greater is he!"}) {
            const QStringList words = QString::fromUtf8(said).split(u' ');
            for (qsizetype n = 1; n < words.size(); ++n)
                stt.sendResult(words.mid(0, n).join(u' '), false);
            sayLine(QString::fromUtf8(said));
            ASSERT_TRUE(waitUntil([&] { return listed("1 John", 4, 4); }, 20000));
        }
        // A verse named next is looked up after every reading before it.
        sayLine(QStringLiteral("Romans 12:1"));
        ASSERT_TRUE(waitUntil([&] { return listed("Romans", 12, 1); }, 20000));
        ASSERT_GE(console->staged.size(), 2u);
        for (const auto& [verse, goLive] : console->staged)
            EXPECT_TRUE(verse.book == "1 John" || verse.book == "Romans")
                << verse.book.toStdString() << ' ' << verse.chapter << ':' << verse.verse;
        EXPECT_FALSE(listed("John", 4, 4));
    }
    run(controller().stop());
}

using HeardWhileComingTest = HeardReferencesFixture;

// A chapter named early in a long line is listed from the words still
// coming and held back while the words after it may name its verse ("if you
// want to"); it goes up as they go on to something else ("follow"), and the
// final line, whatever it reads last (the book carried over, or nothing once
// the tail outgrew the words read), puts nothing up again. Once: live in
// auto, the preview in hybrid.
TEST_F(HeardWhileComingTest, AChapterHeardEarlyInALongLineGoesUpOnceTheWordsAfterItNameNoVerse) {
    const char* lines[] = {
        "The story is in 1 Samuel chapter 17, if you want to follow along on your phones or in "
        "your Bibles.",
        "The story is in 1 Samuel chapter 17, if you want to follow along on your phones or in "
        "your Bibles at home this morning, and we will read it together slowly.",
    };
    listenWithTheBuiltInText();
    for (const AutoFireMode mode : {AutoFireMode::auto_, AutoFireMode::hybrid}) {
        controller().setAutoFireMode(mode);
        int verse = 0;
        for (const char* said : lines) {
            SCOPED_TRACE(said);
            ++verse;
            controller().clearTranscript();
            controller().clearDetections();
            console->staged.clear();
            const QString line = QString::fromUtf8(said);
            const QStringList words = line.split(u' ');
            const qsizetype follow = words.indexOf(QStringLiteral("follow"));
            for (qsizetype n = 1; n < follow; ++n)
                stt.sendResult(words.mid(0, n).join(u' '), false);
            ASSERT_TRUE(waitUntil([&] { return listed("1 Samuel", 17, 1); }, 20000))
                << "listed from the words still coming";
            EXPECT_FALSE(waitUntil([&] { return !console->staged.empty(); }, 500))
                << "held back while the words may lead to its verse";
            for (qsizetype n = follow; n < words.size(); ++n)
                stt.sendResult(words.mid(0, n + 1).join(u' '), false);
            ASSERT_TRUE(waitUntil([&] { return !console->staged.empty(); }, 20000))
                << "put up from the words still coming; listed: " << txState().detections.size();
            sayLine(line);
            // Anything else would have been staged by the time a later line
            // was heard.
            sayLine(QStringLiteral("Amen."));
            ASSERT_EQ(console->staged.size(), 1u);
            const auto& [verse, goLive] = console->staged[0];
            EXPECT_EQ(verse.book, "1 Samuel");
            EXPECT_EQ(verse.chapter, 17);
            EXPECT_EQ(verse.verse, 1);
            EXPECT_EQ(goLive, mode == AutoFireMode::auto_);
            ASSERT_EQ(txState().detections.size(), 1);
            EXPECT_EQ(txState().detections[0]->value("confidence", 0.0), 1.0);
        }
    }
    run(controller().stop());
}

// "Go to verse 28." then "We sang psalm 121 last week.": the words still
// coming, read with the request before them, take "psalm 121" for a place
// to read (a detection pass falls on "121": they run every three words);
// the whole line says it was sung last week. What the whole line says
// stands: a guess, put up nowhere.
TEST_F(HeardWhileComingTest, AChapterTheRestOfItsLineMakesAGuessStaysAGuess) {
    listenWithTheBuiltInText();
    for (const AutoFireMode mode : {AutoFireMode::auto_, AutoFireMode::hybrid}) {
        controller().setAutoFireMode(mode);
        controller().clearTranscript();
        controller().clearDetections();
        console->staged.clear();
        sayLine(QStringLiteral("Go to verse 28."));
        const QString line = QStringLiteral("We sang psalm 121 last week.");
        const QStringList words = line.split(u' ');
        for (qsizetype n = 1; n < words.size(); ++n) {
            stt.sendResult(words.mid(0, n).join(u' '), false);
            // The number waits for the word after it.
            if (n == 5) {
                ASSERT_TRUE(waitUntil([&] { return listed("Psalms", 121, 1); }, 20000));
            }
        }
        sayLine(line);
        sayLine(QStringLiteral("Romans 12:1"));
        ASSERT_TRUE(waitUntil([&] { return !console->staged.empty(); }, 20000));
        EXPECT_EQ(console->staged[0].first.book.toStdString(), "Romans")
            << "chapter " << console->staged[0].first.chapter;
        time.advance(2000);
    }
    run(controller().stop());
}

// "We read Psalm 121" is a place to read, heard while the line is coming
// and listed as sure; the whole line, "We read Psalm 121 last week.", says
// it was read another time. The card says what the whole line says: a
// guess, sure enough for neither mode.
TEST_F(HeardWhileComingTest, ACardSaysWhatTheWholeLineSays) {
    listenWithTheBuiltInText();
    for (const AutoFireMode mode : {AutoFireMode::auto_, AutoFireMode::hybrid}) {
        controller().setAutoFireMode(mode);
        controller().clearTranscript();
        controller().clearDetections();
        console->staged.clear();
        // After a command line, every interim text has its detection pass.
        sayLine(QStringLiteral("Go to verse 28."));
        const QString line = QStringLiteral("We read Psalm 121 last week.");
        const QStringList words = line.split(u' ');
        for (qsizetype n = 1; n < words.size(); ++n) {
            stt.sendResult(words.mid(0, n).join(u' '), false);
            // The number waits for the word after it, which the recogniser
            // first hears as another.
            if (n == 4) {
                stt.sendResult(words.mid(0, n).join(u' ') + QStringLiteral(" together"), false);
                ASSERT_TRUE(waitUntil([&] { return listed("Psalms", 121, 1); }, 20000));
                EXPECT_EQ(txState().detections[0]->value("confidence", 0.0), 1.0)
                    << "the words heard so far send people there";
            }
        }
        sayLine(line);
        sayLine(QStringLiteral("Romans 12:1"));
        ASSERT_TRUE(waitUntil([&] { return listed("Romans", 12, 1); }, 20000));
        for (const Json& d : txState().detections)
            if (d.value("book", std::string()) == "Psalms")
                EXPECT_EQ(d.value("confidence", 0.0), TranscriptionController::kGuessConfidence);
        ASSERT_TRUE(waitUntil([&] { return !console->staged.empty(); }, 20000));
        EXPECT_EQ(console->staged[0].first.book.toStdString(), "Romans");
        time.advance(2000);
    }
    run(controller().stop());
}

// "Acts 2 and 4" names a verse of that chapter, but "Romans 8 and 12",
// heard while its line is coming, may go on "are my favourite chapters": a
// verse joined to its chapter by "and" is listed as a guess and waits for
// its line's end, which puts it up or makes it a chapter.
TEST_F(HeardWhileComingTest, AVerseJoinedByAndWaitsForItsLine) {
    listenWithTheBuiltInText();
    for (const AutoFireMode mode : {AutoFireMode::auto_, AutoFireMode::hybrid}) {
        controller().setAutoFireMode(mode);
        for (const bool aVerse : {false, true}) {
            const QString line = aVerse
                                     ? QStringLiteral("Acts 2 and 4, the Spirit came.")
                                     : QStringLiteral("Romans 8 and 12 are my favourite chapters.");
            SCOPED_TRACE(line.toStdString());
            controller().clearTranscript();
            controller().clearDetections();
            console->staged.clear();
            // After a command line, every interim text has its detection pass.
            sayLine(QStringLiteral("Go to verse 28."));
            const QStringList words = line.split(u' ');
            for (qsizetype n = 1; n < words.size(); ++n) {
                stt.sendResult(words.mid(0, n).join(u' '), false);
                if (n == 5) {
                    ASSERT_TRUE(waitUntil(
                        [&] { return aVerse ? listed("Acts", 2, 4) : listed("Romans", 8, 12); }));
                    EXPECT_EQ(txState().detections[0]->value("confidence", 0.0),
                              TranscriptionController::kGuessConfidence);
                }
            }
            EXPECT_TRUE(console->staged.empty()) << "put up from the words still coming";
            sayLine(line);
            sayLine(QStringLiteral("Amen."));
            if (!aVerse) {
                EXPECT_TRUE(console->staged.empty())
                    << "staged " << console->staged[0].first.chapter << ':'
                    << console->staged[0].first.verse;
                for (const Json& d : txState().detections)
                    EXPECT_LT(d.value("confidence", 0.0), TranscriptionController::kHybridThreshold)
                        << d.dump();
                continue;
            }
            ASSERT_TRUE(waitUntil([&] { return !console->staged.empty(); }, 20000));
            ASSERT_EQ(console->staged.size(), 1u);
            EXPECT_EQ(console->staged[0].first.book, "Acts");
            EXPECT_EQ(console->staged[0].first.verse, 4);
            EXPECT_EQ(console->staged[0].second, mode == AutoFireMode::auto_);
        }
    }
    run(controller().stop());
}

// "Romans 8:28 through 30" heard a word at a time: the words still coming
// end on "through", "to" or "and" before the range's end is said. The first
// verse is not put up alone meanwhile; the range is, once. A single verse
// in the words still coming goes up before its line ends, as it always did.
TEST_F(HeardWhileComingTest, ARangeGoesUpWholeNeverItsFirstVerseAlone) {
    struct Case {
        const char* line;
        const char* book;
        int chapter;
        int verse;
        int verseEnd;
    } cases[] = {
        // The detection passes run every three words: here one falls on the
        // word that joins the range.
        {"Romans 8:28 through 30", "Romans", 8, 28, 30},
        {"So read Philippians 4 6 to 7", "Philippians", 4, 6, 7},
        {"Trust in Proverbs 3 5 and 6", "Proverbs", 3, 5, 6},
        {"Let's look at Romans 8:28 to 30", "Romans", 8, 28, 30},
    };
    listenWithTheBuiltInText();
    for (const AutoFireMode mode : {AutoFireMode::auto_, AutoFireMode::hybrid}) {
        controller().setAutoFireMode(mode);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.line);
            // A service detection answered late runs again on the words then
            // heard, which moves the word the next pass falls on: each word
            // waits for the service, so the passes fall where the comment says.
            ASSERT_TRUE(waitUntil([&] { return controller().serviceDetectionIdle(); }));
            controller().clearTranscript();
            controller().clearDetections();
            console->staged.clear();
            const QString line = QString::fromUtf8(c.line);
            const QStringList words = line.split(u' ');
            for (qsizetype n = 1; n < words.size(); ++n) {
                const QString interim = words.mid(0, n).join(u' ');
                stt.sendResult(interim, false);
                ASSERT_TRUE(waitUntil([&] {
                    return txState().currentPartial == interim &&
                           controller().serviceDetectionIdle();
                }));
            }
            sayLine(line);
            ASSERT_TRUE(waitUntil([&] { return !console->staged.empty(); }, 20000));
            sayLine(QStringLiteral("Amen."));
            ASSERT_EQ(console->staged.size(), 1u)
                << "first staged: " << console->staged[0].first.verse << '-'
                << console->staged[0].first.verseEnd.value_or(0);
            const auto& [verse, goLive] = console->staged[0];
            EXPECT_EQ(verse.book, QString::fromUtf8(c.book));
            EXPECT_EQ(verse.chapter, c.chapter);
            EXPECT_EQ(verse.verse, c.verse);
            EXPECT_EQ(verse.verseEnd, c.verseEnd);
            EXPECT_EQ(goLive, mode == AutoFireMode::auto_);
        }

        controller().clearTranscript();
        controller().clearDetections();
        console->staged.clear();
        stt.sendResult(QStringLiteral("Now"), false);
        stt.sendResult(QStringLiteral("Now Romans"), false);
        stt.sendResult(QStringLiteral("Now Romans 12:1"), false);
        pauseAfter(QStringLiteral("Now Romans 12:1"));
        EXPECT_TRUE(console->staged.empty()) << "a number that ends the words waits";
        stt.sendResult(QStringLiteral("Now Romans 12:1 says"), false);
        ASSERT_TRUE(waitUntil([&] { return !console->staged.empty(); }, 20000))
            << "a single verse goes up from the words still coming";
        EXPECT_EQ(console->staged[0].first.verse, 1);
        EXPECT_EQ(console->staged[0].first.chapter, 12);
        sayLine(QStringLiteral("Now Romans 12:1"));
    }
    run(controller().stop());
}

// A verse said inside a longer line goes up with the word after its number,
// wherever the service's every third word falls: it waited up to two words
// more (a second at a preacher's pace) when the number fell between.
TEST_F(HeardWhileComingTest, AVerseGoesUpWithTheWordAfterItsNumber) {
    struct Case {
        const char* line;
        // Words up to and with the first one after the number that goes on
        // with the sentence ("one" may still be part of a number).
        int heard;
        const char* book;
        int chapter;
        int verse;
        // In Auto, where an article after the number may open an aside that
        // names the verse ("the verse everybody knows"): one word more.
        int heardInAuto = 0;
    } cases[] = {
        {"In Luke 15 verse 20 the father sees the son a long way off", 6, "Luke", 15, 20, 7},
        {"Revelation 21 verse 4 says he will wipe away every tear", 5, "Revelation", 21, 4},
        {"And in Romans eight thirty eight Paul says that nothing can separate us", 7, "Romans", 8,
         38},
        {"Let me close with Romans 8:39 one more time", 8, "Romans", 8, 39},
        // Read aloud from its first word, which may be "was".
        {"james two twenty one was not abraham our father justified by works", 5, "James", 2, 21},
    };
    listenWithTheBuiltInText();
    for (const AutoFireMode mode : {AutoFireMode::auto_, AutoFireMode::hybrid}) {
        controller().setAutoFireMode(mode);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.line);
            ASSERT_TRUE(waitUntil([&] { return controller().serviceDetectionIdle(); }));
            controller().clearTranscript();
            controller().clearDetections();
            console->staged.clear();
            const QStringList words = QString::fromUtf8(c.line).split(u' ');
            const int heard =
                mode == AutoFireMode::auto_ && c.heardInAuto ? c.heardInAuto : c.heard;
            for (int n = 1; n <= heard; ++n) {
                const QString interim = words.mid(0, n).join(u' ');
                stt.sendResult(interim, false);
                ASSERT_TRUE(waitUntil([&] {
                    return txState().currentPartial == interim &&
                           controller().serviceDetectionIdle();
                }));
                if (n < heard)
                    EXPECT_TRUE(console->staged.empty()) << "before the word after the number";
            }
            ASSERT_TRUE(waitUntil([&] { return !console->staged.empty(); }, 10000));
            const auto& [verse, goLive] = console->staged[0];
            EXPECT_EQ(verse.book, QString::fromUtf8(c.book));
            EXPECT_EQ(verse.chapter, c.chapter);
            EXPECT_EQ(verse.verse, c.verse);
            EXPECT_FALSE(verse.verseEnd);
            EXPECT_EQ(goLive, mode == AutoFireMode::auto_);
            sayLine(QString::fromUtf8(c.line));
            sayLine(QStringLiteral("Amen."));
            EXPECT_EQ(console->staged.size(), 1u) << "the line's end puts nothing else up";
        }
    }
    run(controller().stop());
}

// A passage seen or learned elsewhere ("on the signs at the ball games",
// "is printed on", "learned as children"), whether the words that say so come
// before the reference or after it, goes live in Auto at no word of its line
// nor at its end: the words after "is", "was", "shows up" or "hangs" are
// waited for until they name where, and a place it is seen at holds it in
// Preview. Hybrid stages it for the operator as before.
TEST_F(HeardWhileComingTest, APassageSeenElsewhereNeverGoesLiveInAuto) {
    const char* lines[] = {
        "You see John 3:16 on the signs at the ball games, but this one I would put on a sign "
        "outside every parish.",
        "Philippians 4:13 is printed on half the T-shirts at the mall.",
        "You can buy Psalm 46:10 on a coffee mug in any gift shop.",
        "my grandmother had romans eight twenty eight on her fridge",
        "Romans 8:28 is on every coffee mug in America.",
        "Proverbs 3:5 hangs on the wall of my grandmother's kitchen.",
        "isaiah forty thirty one is printed on half the posters in the bookstore",
        "The verse everybody knows is John 3:16.",
        "Psalm 23 was stitched on a pillow in my aunt's living room.",
        "we all learned psalm twenty three as children",
        "I memorised Romans 6:23 in Sunday school.",
        // Said a word at a time: an aside after a comma or an article, a cue
        // said around the reference.
        "John 3:16, the verse everybody knows, is printed on every ticket.",
        "Psalm 46:10, the verse on every sympathy card, hangs in half the hospitals in town.",
        "Matthew 6:34, a verse most of us know by heart, is framed in my office.",
        "isaiah forty thirty one the verse everybody puts on a poster is about waiting",
        "every kid in sunday school learns john three sixteen by heart",
        "My daughter is learning Romans 8:28 by heart for her Bible club.",
        // The words that say so come after a word that may lead there.
        "Philippians 4:13 shows up on every athlete's eye black.",
        "romans eight twenty eight was on a banner in my mother's kitchen",
        "Joshua 1:9 hangs above the door of every locker room in Texas.",
        "Micah 6:8 was carved over the door of the old courthouse.",
        "proverbs three five was on the card my grandmother sent me",
        "John 3:16 is everywhere, on shirts and signs and coffee mugs.",
    };
    listenWithTheBuiltInText();
    controller().setAutoFireMode(AutoFireMode::auto_);
    for (const char* said : lines) {
        SCOPED_TRACE(said);
        ASSERT_TRUE(waitUntil([&] { return controller().serviceDetectionIdle(); }));
        controller().clearTranscript();
        controller().clearDetections();
        console->staged.clear();
        const QString line = QString::fromUtf8(said);
        const QStringList words = line.split(u' ');
        for (qsizetype n = 1; n < words.size(); ++n) {
            const QString interim = words.mid(0, n).join(u' ');
            stt.sendResult(interim, false);
            ASSERT_TRUE(waitUntil([&] {
                return txState().currentPartial == interim && controller().serviceDetectionIdle();
            }));
        }
        sayLine(line);
        sayLine(QStringLiteral("Amen."));
        for (const auto& [verse, goLive] : console->staged)
            EXPECT_FALSE(goLive) << verse.book.toStdString() << ' ' << verse.chapter << ':'
                                 << verse.verse;
    }
    run(controller().stop());
}

// A verse whose sentence goes on with words that may say it is seen
// somewhere ("is", "was", "shows", a comma and an aside) goes live in Auto as
// soon as the words after them say it is wanted: read aloud, on the screen,
// on the preacher's heart, asked for now. Not a word later.
TEST_F(HeardWhileComingTest, AReferenceGoesLiveAsSoonAsTheWordsAfterItSayItIsWanted) {
    struct Case {
        const char* line;
        // Words up to and with the one that lets it go live.
        int heard;
        const char* book;
        int chapter;
        int verse;
    } cases[] = {
        {"Romans 8:28 is what the old preachers called the golden chain", 4, "Romans", 8, 28},
        {"Proverbs 3:5 is the verse my mother held on to", 4, "Proverbs", 3, 5},
        {"And Micah 7:18 is a promise you can stand on", 5, "Micah", 7, 18},
        {"Psalm 121:1 is on the screen, read it with me.", 6, "Psalms", 121, 1},
        {"Colossians 3:23 was on my heart all week, so that is where we are going.", 6,
         "Colossians", 3, 23},
        {"Philippians 4:19 shows us where the supply really comes from.", 4, "Philippians", 4, 19},
        // A comma or an article may open an aside: the next word tells. The
        // verse's own words, or any other word, put it up with them; its
        // opening "The" alone does not.
        {"John, 3:16, says it plainly.", 3, "John", 3, 16},
        {"2 Timothy 1:7, for God hath not given us the spirit of fear", 4, "2 Timothy", 1, 7},
        {"Matthew 11:28, come unto me, all ye that labour", 3, "Matthew", 11, 28},
        {"Exodus 14:14, the Lord shall fight for you", 4, "Exodus", 14, 14},
    };
    listenWithTheBuiltInText();
    controller().setAutoFireMode(AutoFireMode::auto_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(waitUntil([&] { return controller().serviceDetectionIdle(); }));
        controller().clearTranscript();
        controller().clearDetections();
        console->staged.clear();
        const QStringList words = QString::fromUtf8(c.line).split(u' ');
        for (int n = 1; n <= c.heard; ++n) {
            const QString interim = words.mid(0, n).join(u' ');
            stt.sendResult(interim, false);
            ASSERT_TRUE(waitUntil([&] {
                return txState().currentPartial == interim && controller().serviceDetectionIdle();
            }));
            if (n < c.heard)
                EXPECT_TRUE(console->staged.empty()) << "before the word after \"is\"";
        }
        ASSERT_TRUE(waitUntil([&] { return !console->staged.empty(); }, 10000));
        const auto& [verse, goLive] = console->staged[0];
        EXPECT_EQ(verse.book, QString::fromUtf8(c.book));
        EXPECT_EQ(verse.chapter, c.chapter);
        EXPECT_EQ(verse.verse, c.verse);
        EXPECT_TRUE(goLive);
        sayLine(QString::fromUtf8(c.line));
        sayLine(QStringLiteral("Amen."));
        EXPECT_EQ(console->staged.size(), 1u) << "the line's end puts nothing else up";
    }
    run(controller().stop());
}

// A recogniser's words often come a few at a time: an aside that names the
// verse heard with its numbers ("John 3:16, the verse ...") is read over in
// Auto, and what it is said to be decides; an aside that asks for it now
// puts it up at its end.
TEST_F(HeardWhileComingTest, AnAsideHeardWithItsNumbersIsReadOverInAuto) {
    struct Case {
        const char* line;
        // Words of the first interim text, then one more at a time.
        int firstHeard;
        // Words up to and with the one that puts it live; 0: never.
        int liveAt;
    } cases[] = {
        {"John 3:16, the verse everybody knows, is printed on every ticket.", 4, 0},
        {"Psalm 46:10, the verse on every sympathy card, hangs in half the hospitals in town.", 4,
         0},
        {"Matthew 6:34, a verse most of us know by heart, is framed in my office.", 4, 0},
        {"Hebrews 11:1, the verse we read this morning, says faith is the substance of things "
         "hoped for.",
         4, 8},
    };
    listenWithTheBuiltInText();
    controller().setAutoFireMode(AutoFireMode::auto_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(waitUntil([&] { return controller().serviceDetectionIdle(); }));
        controller().clearTranscript();
        controller().clearDetections();
        console->staged.clear();
        const QString line = QString::fromUtf8(c.line);
        const QStringList words = line.split(u' ');
        for (qsizetype n = c.firstHeard; n < words.size(); ++n) {
            const QString interim = words.mid(0, n).join(u' ');
            stt.sendResult(interim, false);
            ASSERT_TRUE(waitUntil([&] {
                return txState().currentPartial == interim && controller().serviceDetectionIdle();
            }));
            const bool live = std::any_of(console->staged.begin(), console->staged.end(),
                                          [](const auto& staged) { return staged.second; });
            EXPECT_EQ(live, c.liveAt > 0 && n >= c.liveAt) << "at word " << n;
        }
        sayLine(line);
        sayLine(QStringLiteral("Amen."));
        if (c.liveAt == 0)
            for (const auto& [verse, goLive] : console->staged)
                EXPECT_FALSE(goLive)
                    << verse.book.toStdString() << ' ' << verse.chapter << ':' << verse.verse;
    }
    run(controller().stop());
}

class PassOrderTest : public HeardReferencesFixture {
protected:
    // The Bible database is opened afresh through the gate.
    PassOrderTest() {
        db::setDatabaseFactory(std::make_shared<GatedBibleDatabases>(gate));
        bibles::BiblesDb::resetForTests();
    }
    ~PassOrderTest() override {
        gate->open();
        db::setDatabaseFactory(db::createSqliteFactory());
        bibles::BiblesDb::resetForTests();
    }

    std::shared_ptr<ChapterReadGate> gate = std::make_shared<ChapterReadGate>();
};

// While the newest line is a command, every interim text has its own
// detection pass. "Turn to Romans 8 2" (the recogniser's words still
// coming) waits for its chapter, read from the database; meanwhile the
// chapter read ahead for the same words comes in, and the final line "Turn
// to Romans 8:28." is read at once from it and goes up. The older pass
// answers last: it must not put its verse up over the newer one, nor list
// it as the newest.
TEST_F(PassOrderTest, AnOlderPassThatAnswersLastChangesNothing) {
    gate->open();
    listenWithTheBuiltInText();
    controller().setAutoFireMode(AutoFireMode::auto_);
    sayLine(QStringLiteral("Next verse."));
    *gate = ChapterReadGate();

    stt.sendResult(QStringLiteral("Turn to Romans 8 2"), false);
    stt.sendResult(QStringLiteral("Turn to Romans 8 2 we"), false);
    // The chapter read ahead, then the pass's own read.
    ASSERT_TRUE(waitUntil([&] { return gate->waiting() == 2; }, 20000));
    gate->releaseOne();
    ASSERT_TRUE(waitUntil([&] { return controller().holdsChapter(QStringLiteral("Romans"), 8); }));
    sayLine(QStringLiteral("Turn to Romans 8:28."));
    ASSERT_EQ(console->staged.size(), 1u) << "read from the chapter held";
    EXPECT_EQ(console->staged[0].first.verse, 28);

    gate->open();
    sayLine(QStringLiteral("Amen."));
    ASSERT_TRUE(waitUntil([&] { return gate->waiting() == 0; }));
    EXPECT_EQ(console->staged.size(), 1u)
        << "then staged Romans " << console->staged.back().first.chapter << ':'
        << console->staged.back().first.verse;
    ASSERT_FALSE(txState().detections.isEmpty());
    EXPECT_EQ(txState().detections[0]->value("verse_start", 0), 28) << "the newest card first";
    run(controller().stop());
}

// "Last year we sang Psalm 23" is heard while its line is coming and listed
// as a guess, held back; the final line's own pass waits for the chapter.
// The next line, read with the psalm but without "Last year we", is no word
// of the line that held the psalm back and says nothing new of it, whether
// it answers first (the chapter held) or after the line's own passes (the
// database busy with all of them).
TEST_F(PassOrderTest, OnlyItsOwnLineConfirmsAReadingHeldBack) {
    for (const bool chapterHeld : {true, false}) {
        SCOPED_TRACE(chapterHeld ? "the next line answers first" : "every pass waits");
        if (chapterHeld) {
            gate->open();
            listenWithTheBuiltInText();
            controller().setAutoFireMode(AutoFireMode::auto_);
        } else {
            gate->open();
            controller().clearTranscript();
            controller().clearDetections();
            console->staged.clear();
            ASSERT_FALSE(controller().holdsChapter(QStringLiteral("Psalms"), 23));
        }
        sayLine(QStringLiteral("Amen."));
        *gate = ChapterReadGate();

        stt.sendResult(QStringLiteral("Last year we sang Psalm 23"), false);
        stt.sendResult(QStringLiteral("Last year we sang Psalm 23 at"), false);
        // The chapter read ahead, then the pass's own read.
        ASSERT_TRUE(waitUntil([&] { return gate->waiting() == 2; }, 20000));
        stt.sendResult(QStringLiteral("Last year we sang Psalm 23 at the retreat."), true);
        ASSERT_TRUE(waitUntil([&] { return gate->waiting() == 3; }, 20000));
        if (chapterHeld) {
            gate->releaseOne();
            gate->releaseOne();
            ASSERT_TRUE(waitUntil([&] { return listed("Psalms", 23, 1); }, 20000));
            ASSERT_TRUE(controller().holdsChapter(QStringLiteral("Psalms"), 23));
        }
        // Its pass starts as the line is kept.
        sayLine(QStringLiteral("In verse 3 of Amazing Grace we sing of grace."));
        gate->open();
        sayLine(QStringLiteral("And the grace of God is new."));
        ASSERT_TRUE(waitUntil([&] { return gate->waiting() == 0; }));
        sayLine(QStringLiteral("Romans 12:1"));
        ASSERT_TRUE(waitUntil([&] { return !console->staged.empty(); }, 20000));
        EXPECT_EQ(console->staged[0].first.book.toStdString(), "Romans")
            << "chapter " << console->staged[0].first.chapter;
        ASSERT_TRUE(listed("Psalms", 23, 1));
        for (const Json& d : txState().detections)
            if (d.value("book", std::string()) == "Psalms")
                EXPECT_EQ(d.value("confidence", 0.0), TranscriptionController::kGuessConfidence);
    }
    run(controller().stop());
}

// The console's two sides as the reading moves them: what a detection or a
// move puts up is what the side shows next.
struct ReadAloudConsole final : SpokenActions {
    std::optional<TargetVerse> preview;
    std::optional<TargetVerse> live;
    // Every verse the watched side showed, in order.
    std::vector<TargetVerse> shown;
    // A song's lyrics live or in the preview.
    bool songUp = false;
    bool watchLive = true;

    std::optional<TargetVerse> target(bool isLive) override { return isLive ? live : preview; }
    bool songShown() override { return songUp; }
    void stageDetection(const StagedVerse& verse, bool goLive) override {
        put(TargetVerse{verse.book, verse.chapter, verse.verse, verse.verseEnd}, goLive);
    }
    void moveAdjacent(int, bool) override {}
    void gotoVerse(int, std::optional<int>, bool) override {}
    void showVerse(const TargetVerse& verse, bool goLive) override { put(verse, goLive); }
    QCoro::Task<> swapVersionAndRestage(QString, bool) override { co_return; }
    void define(const QString&, bool) override {}

    const std::optional<TargetVerse>& watched() const { return watchLive ? live : preview; }

private:
    void put(const TargetVerse& verse, bool goLive) {
        preview = verse;
        if (goLive)
            live = verse;
        if (goLive == watchLive)
            shown.push_back(verse);
    }
};

struct ReadAloudCase {
    const char* name;
    // Lines said as final lines, each with the verse it leaves on the side.
    std::vector<std::pair<const char*, TargetVerse>> lines;
    // Read aloud after them, a word at a time.
    const char* reading;
    // The verse the reading leaves up, and how many of its words show it
    // (0 when the verse shown stands).
    TargetVerse readVerse;
    int shownBy;
};

void PrintTo(const ReadAloudCase& c, std::ostream* os) {
    *os << c.name;
}

// A session whose console records what it shows, verse by verse.
class ReadAloudConsoleFixture : public HeardReferencesFixture {
protected:
    ReadAloudConsoleFixture() {
        container.notifier(spokenActionsProvider).set([this](state::Container&) {
            auto made = std::make_unique<ReadAloudConsole>();
            aloud = made.get();
            return std::unique_ptr<SpokenActions>(std::move(made));
        });
    }

    // A fresh start in `mode`, then the lines said as final lines, each
    // waited for until it leaves its verse on the side watched.
    void sayInMode(AutoFireMode mode,
                   const std::vector<std::pair<const char*, TargetVerse>>& lines) {
        controller().setAutoFireMode(mode);
        aloud->watchLive = mode == AutoFireMode::auto_;
        aloud->live.reset();
        aloud->preview.reset();
        aloud->shown.clear();
        controller().clearTranscript();
        controller().clearDetections();
        // Past the debounce of the requests said in the mode before.
        time.advance(2000);
        for (const auto& [line, verse] : lines) {
            sayLine(QString::fromUtf8(line));
            ASSERT_TRUE(waitUntil([&] { return aloud->watched() == verse; }, 20000))
                << line << ": " << aloud->shown.size() << " shown";
        }
    }

    ReadAloudConsole* aloud = nullptr;
};

class ReadAloudSessionTest : public ReadAloudConsoleFixture,
                             public ::testing::WithParamInterface<ReadAloudCase> {};

TargetVerse readAt(const char* book, int chapter, int verse) {
    return TargetVerse{QString::fromUtf8(book), chapter, verse, std::nullopt};
}

// A verse number put up in one chapter while the preacher reads that number
// of another chapter being read (a citation's, the main text's): the verse
// read replaces it while the words are still coming, and the next move
// counts from it. Reading the verse shown, or on into its next, changes
// nothing.
TEST_P(ReadAloudSessionTest, TheWordsReadAloudDecide) {
    const ReadAloudCase& c = GetParam();
    listenWithTheBuiltInText();
    for (const AutoFireMode mode : {AutoFireMode::auto_, AutoFireMode::hybrid}) {
        SCOPED_TRACE(mode == AutoFireMode::auto_ ? "auto" : "hybrid");
        ASSERT_NO_FATAL_FAILURE(sayInMode(mode, c.lines));
        const TargetVerse before = *aloud->watched();
        const QStringList words = QString::fromUtf8(c.reading).split(u' ');
        for (int n = 1; n <= words.size(); ++n) {
            const QString interim = words.mid(0, n).join(u' ');
            stt.sendResult(interim, false);
            ASSERT_TRUE(waitUntil([&] {
                return txState().currentPartial == interim && controller().serviceDetectionIdle();
            }));
            if (n == c.shownBy) {
                ASSERT_TRUE(waitUntil([&] { return aloud->watched() == c.readVerse; }, 20000))
                    << "not replaced by word " << n;
            }
        }
        sayLine(QString::fromUtf8(c.reading));
        // The next move counts from the verse read.
        sayLine(QStringLiteral("Next verse."));
        const TargetVerse next{c.readVerse.book, c.readVerse.chapter, c.readVerse.verse + 1};
        ASSERT_TRUE(waitUntil([&] { return aloud->watched() == next; }, 20000));
        std::vector<TargetVerse> expected{before};
        if (!(c.readVerse == before))
            expected.push_back(c.readVerse);
        expected.push_back(next);
        EXPECT_EQ(std::vector<TargetVerse>(aloud->shown.end() - qsizetype(expected.size()),
                                           aloud->shown.end()),
                  expected)
            << "nothing else went up between";
    }
    run(controller().stop());
}

INSTANTIATE_TEST_SUITE_P(
    Wordings, ReadAloudSessionTest,
    ::testing::Values(
        ReadAloudCase{"Formal",
                      {{"Please open your Bibles to Philippians chapter 4, verse 4.",
                        readAt("Philippians", 4, 4)},
                       {"Isaiah 26:3 puts it this way: thou wilt keep him in perfect peace.",
                        readAt("Isaiah", 26, 3)},
                       {"Back in our text, verse 6.", readAt("Philippians", 4, 6)},
                       {"Then verse 4.", readAt("Philippians", 4, 4)}},
                      "Trust ye in the Lord for ever, for in the Lord Jehovah is everlasting "
                      "strength.",
                      readAt("Isaiah", 26, 4),
                      7},
        ReadAloudCase{"Conversational",
                      {{"Okay, let's turn to Mark chapter 4.", readAt("Mark", 4, 1)},
                       {"Luke tells it too, over in Luke 8:5, a sower went out to sow his seed.",
                        readAt("Luke", 8, 5)},
                       {"Okay so back to our text, verse 3.", readAt("Mark", 4, 3)},
                       {"And verse 12, y'all.", readAt("Mark", 4, 12)}},
                      "Those by the way side are they that hear, then cometh the devil and "
                      "taketh away the word.",
                      readAt("Luke", 8, 12),
                      5},
        ReadAloudCase{
            "RecogniserLowercase",
            {{"turn with me to romans chapter eight", readAt("Romans", 8, 1)},
             {"first john four eighteen there is no fear in love", readAt("1 John", 4, 18)},
             {"back in our text verse thirty eight", readAt("Romans", 8, 38)},
             {"and verse nine", readAt("Romans", 8, 9)}},
            "in this was manifested the love of god toward us because that god sent "
            "his only begotten son",
            readAt("1 John", 4, 9),
            6},
        ReadAloudCase{
            "TheVerseShownReadStands",
            {{"turn with me to romans chapter eight", readAt("Romans", 8, 1)},
             {"first john four eighteen there is no fear in love", readAt("1 John", 4, 18)},
             {"back in our text verse thirty eight", readAt("Romans", 8, 38)},
             {"and verse nine", readAt("Romans", 8, 9)}},
            "but ye are not in the flesh but in the spirit if so be that the spirit "
            "of god dwell in you",
            readAt("Romans", 8, 9),
            0},
        ReadAloudCase{
            "ReadingOnIntoTheNextVerseStands",
            {{"Please turn to Colossians 3, beginning at verse 12.", readAt("Colossians", 3, 12)},
             {"Ephesians 4:32 says the same.", readAt("Ephesians", 4, 32)},
             {"Back in our text, verse 13.", readAt("Colossians", 3, 13)}},
            "Forbearing one another, and forgiving one another. And above all these "
            "things put on charity, which is the bond of perfectness.",
            readAt("Colossians", 3, 13),
            0}),
    [](const auto& info) { return std::string(info.param.name); });

class ChaptersAtHandTest : public PassOrderTest {
protected:
    ChaptersAtHandTest() {
        container.notifier(spokenActionsProvider).set([this](state::Container&) {
            auto made = std::make_unique<ReadAloudConsole>();
            aloud = made.get();
            return std::unique_ptr<SpokenActions>(std::move(made));
        });
    }

    ReadAloudConsole* aloud = nullptr;
};

// "In verse 8 ..." while the main text and a psalm cited from it are both
// being read: the words after the number tell the two chapters' verses apart
// from the chapters read as they were named, not from a read that answers
// whenever the database gets to it. So the verse goes up with the word that
// tells it, however busy the database is, the same on every run, and as soon
// as the words read it clearly.
TEST_F(ChaptersAtHandTest, AVerseOfSeveralChaptersIsToldApartWithoutWaitingForTheDatabase) {
    gate->open();
    listenWithTheBuiltInText();
    controller().setAutoFireMode(AutoFireMode::auto_);
    sayLine(QStringLiteral("Turn with me to Luke chapter 15."));
    ASSERT_TRUE(waitUntil([&] { return aloud->watched() == readAt("Luke", 15, 1); }, 20000));
    sayLine(QStringLiteral("And Psalm 103 verse 12 puts it this way: as far as the east is from "
                           "the west."));
    ASSERT_TRUE(waitUntil([&] { return aloud->watched() == readAt("Psalms", 103, 12); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return gate->waiting() == 0; }));

    // Every chapter read from now on waits.
    *gate = ChapterReadGate();
    // Five words after the number (a hymn's verse may yet be said of), and
    // three of them read Luke 15:8 and no verse of the psalm: no fourth such
    // word is waited for.
    const QStringList words = QStringLiteral("In verse 8 a woman lights a candle").split(u' ');
    for (int n = 1; n <= words.size(); ++n) {
        const QString interim = words.mid(0, n).join(u' ');
        stt.sendResult(interim, false);
        ASSERT_TRUE(waitUntil([&] {
            return txState().currentPartial == interim && controller().serviceDetectionIdle();
        }));
    }
    EXPECT_TRUE(waitUntil([&] { return aloud->watched() == readAt("Luke", 15, 8); }))
        << "still " << (aloud->watched() ? aloud->watched()->book.toStdString() : "nothing");
    gate->open();
    run(controller().stop());
}

struct KnownAtNumberCase {
    const char* name;
    // Lines said as final lines, each with the verse it leaves on the side.
    std::vector<std::pair<const char*, TargetVerse>> lines;
    // The request, said a word at a time, then as its final line.
    const char* request;
    TargetVerse verse;
    // The word of the request that puts the verse up (the word after its
    // number, or the number itself with the mark that ends its sentence); 0
    // where the words read after the number decide, whenever they do.
    int upBy;
};

void PrintTo(const KnownAtNumberCase& c, std::ostream* os) {
    *os << c.name;
}

class KnownAtNumberTest : public ReadAloudConsoleFixture,
                          public ::testing::WithParamInterface<KnownAtNumberCase> {};

// "Verse N" while the main text and a verse cited from it are both being
// read. A request that names its passage, or a number just after the verse
// shown, is known at the number: it goes up with the word after it, not
// after the words read on. A number that may read on in the main text as
// well as in the citation shown waits for those words. Either way only the
// verse asked for goes up.
TEST_P(KnownAtNumberTest, GoesUpAsSoonAsItIsKnown) {
    const KnownAtNumberCase& c = GetParam();
    listenWithTheBuiltInText();
    for (const AutoFireMode mode : {AutoFireMode::auto_, AutoFireMode::hybrid}) {
        SCOPED_TRACE(mode == AutoFireMode::auto_ ? "auto" : "hybrid");
        ASSERT_NO_FATAL_FAILURE(sayInMode(mode, c.lines));
        const TargetVerse before = *aloud->watched();
        const QStringList words = QString::fromUtf8(c.request).split(u' ');
        for (int n = 1; n <= words.size(); ++n) {
            const QString interim = words.mid(0, n).join(u' ');
            stt.sendResult(interim, false);
            ASSERT_TRUE(waitUntil([&] {
                return txState().currentPartial == interim && controller().serviceDetectionIdle();
            }));
            if (c.upBy > 0 && n < c.upBy)
                ASSERT_EQ(aloud->watched(), before) << "up at word " << n;
            if (n == c.upBy)
                ASSERT_TRUE(waitUntil([&] { return aloud->watched() == c.verse; }, 20000))
                    << "not up by word " << n;
        }
        sayLine(QString::fromUtf8(c.request));
        ASSERT_TRUE(waitUntil([&] { return aloud->watched() == c.verse; }, 20000));
        ASSERT_GE(aloud->shown.size(), 2u);
        EXPECT_EQ(aloud->shown[aloud->shown.size() - 2], before) << "nothing else went up between";
        EXPECT_EQ(aloud->shown.back(), c.verse);
    }
    run(controller().stop());
}

INSTANTIATE_TEST_SUITE_P(
    Wordings, KnownAtNumberTest,
    ::testing::Values(
        KnownAtNumberCase{
            "OurTextFormal",
            {{"Please turn in your Bibles to Luke chapter 15, beginning at verse 11.",
              readAt("Luke", 15, 11)},
             {"Paul says in Romans 5:8 that God commendeth his love toward us.",
              readAt("Romans", 5, 8)}},
            "Let us return to our text, at verse 20: And he arose, and came to his father.",
            readAt("Luke", 15, 20),
            9},
        KnownAtNumberCase{
            "OurTextConversational",
            {{"Y'all turn with me to Mark 5, starting at verse 25.", readAt("Mark", 5, 25)},
             {"Doctor Luke, Luke 8:44, says she touched the border of his garment.",
              readAt("Luke", 8, 44)}},
            "Come on back to our text, verse 29, y'all, and straightway the fountain of her "
            "blood was dried up.",
            readAt("Mark", 5, 29),
            9},
        KnownAtNumberCase{
            "OurTextRecogniserLowercase",
            {{"turn with me to john chapter eleven starting at verse one", readAt("John", 11, 1)},
             {"first corinthians fifteen twenty six the last enemy that shall be destroyed is "
              "death",
              readAt("1 Corinthians", 15, 26)}},
            "back in our text verse twenty five jesus said unto her i am the resurrection",
            readAt("John", 11, 25),
            8},
        KnownAtNumberCase{
            "ReadOnInACitationFormal",
            {{"Please turn to Luke chapter 15, verse 20: And he arose, and came to his father.",
              readAt("Luke", 15, 20)},
             {"The psalmist puts it in Psalm 103, verse 8: The Lord is merciful and gracious.",
              readAt("Psalms", 103, 8)}},
            "And verse 9: He will not always chide, neither will he keep his anger for ever.",
            readAt("Psalms", 103, 9),
            3},
        KnownAtNumberCase{"ReadOnInTheTextConversational",
                          {{"Okay y'all, turn with me to John chapter 4, starting at verse 7.",
                            readAt("John", 4, 7)},
                           {"Jeremiah 2:13 says they forsook the fountain of living waters.",
                            readAt("Jeremiah", 2, 13)},
                           {"Back to our text, verse 14.", readAt("John", 4, 14)}},
                          "Verse 15, y'all, the woman saith unto him, Sir, give me this water.",
                          readAt("John", 4, 15),
                          3},
        KnownAtNumberCase{
            "ReadOnInACitationRecogniserLowercase",
            {{"turn with me to romans chapter eight verse twenty eight", readAt("Romans", 8, 28)},
             {"psalms thirty seven twenty five i have been young and now am old yet have i not "
              "seen the righteous forsaken",
              readAt("Psalms", 37, 25)}},
            "and verse twenty six says he is ever merciful and lendeth",
            readAt("Psalms", 37, 26),
            5},
        KnownAtNumberCase{
            "ANumberTheTextMayReadOnToWaitsForTheWords",
            {{"Okay y'all, turn with me to John chapter 4, starting at verse 7.",
              readAt("John", 4, 7)},
             {"Jeremiah 2:13 says they forsook the fountain of living waters.",
              readAt("Jeremiah", 2, 13)}},
            "Now verse 14, y'all: whosoever drinketh of the water that I shall give him shall "
            "never thirst.",
            readAt("John", 4, 14),
            0}),
    [](const auto& info) { return std::string(info.param.name); });

using SongInServiceTest = ReadAloudConsoleFixture;

// "Verse N" in a passage being read goes up at the word after its number
// while no song is in the service; with a song's lyrics up, its clause is
// waited for ("verse 16, the father" goes up at "father"), and a clause
// that gives the verse to a singer puts nothing up.
TEST_F(SongInServiceTest, ASongUpKeepsTheClauseAfterAVerseWaitedFor) {
    listenWithTheBuiltInText();
    const auto sayWordByWord = [&](const QString& request, int upBy, const TargetVerse& verse) {
        const TargetVerse before = *aloud->watched();
        const QStringList words = request.split(u' ');
        for (int n = 1; n <= words.size(); ++n) {
            const QString interim = words.mid(0, n).join(u' ');
            stt.sendResult(interim, false);
            ASSERT_TRUE(waitUntil([&] {
                return txState().currentPartial == interim && controller().serviceDetectionIdle();
            }));
            if (upBy == 0 || n < upBy)
                ASSERT_EQ(aloud->watched(), before) << "up at word " << n;
            if (n == upBy)
                ASSERT_TRUE(waitUntil([&] { return aloud->watched() == verse; }, 20000))
                    << "not up by word " << n;
        }
        sayLine(request);
        ASSERT_TRUE(waitUntil([&] {
            return txState().currentPartial.isEmpty() && controller().serviceDetectionIdle();
        }));
        EXPECT_EQ(aloud->watched(), verse);
    };
    for (const bool songUp : {false, true}) {
        SCOPED_TRACE(songUp ? "a song up" : "no song");
        ASSERT_NO_FATAL_FAILURE(sayInMode(
            AutoFireMode::auto_,
            {{"Please turn to Luke chapter 15, beginning at verse 11.", readAt("Luke", 15, 11)}}));
        aloud->songUp = songUp;
        ASSERT_NO_FATAL_FAILURE(sayWordByWord(QStringLiteral("Verse 16, the father ran to him."),
                                              songUp ? 4 : 3, readAt("Luke", 15, 16)));
        if (songUp)
            ASSERT_NO_FATAL_FAILURE(sayWordByWord(QStringLiteral("Verse 3 is for the choir alone."),
                                                  0, readAt("Luke", 15, 16)));
    }
    run(controller().stop());
}

using SessionWordsTest = HeardReferencesFixture;

// The last session ended on a book; the next one opens with a chapter and a
// verse. Neither the service nor this device may join the two: the service is
// asked about the new session's words alone, and no verse of that book is
// listed or staged.
TEST_F(SessionWordsTest, ANewSessionDetectsFromItsOwnWordsOnly) {
    listenWithTheBuiltInText();
    const QString earlier = QStringLiteral("we will read together from Romans");
    sayLine(earlier);
    ASSERT_TRUE(waitUntil([&] { return detectRequests().size() == 1; }));

    startAnotherSession();
    const auto before = detectRequests().size();
    sayLine(QStringLiteral("chapter eight verse twenty eight is our text"));
    ASSERT_TRUE(waitUntil([&] { return detectRequests().size() == before + 1; }));
    const QStringList sent = contextWords(detectRequests().at(before));
    EXPECT_EQ(sent.join(u' '), QStringLiteral("chapter eight verse twenty eight is our text"));
    for (const QString& word : earlier.split(u' '))
        EXPECT_FALSE(sent.contains(word, Qt::CaseInsensitive)) << word.toStdString();

    // A verse named next is heard after the line before it was looked at.
    sayLine(QStringLiteral("John 3:16"));
    ASSERT_TRUE(waitUntil([&] { return listed("John", 3, 16); }, 20000));
    EXPECT_FALSE(listed("Romans", 8, 28)) << "the book of the last session carried over";
    ASSERT_EQ(console->staged.size(), 1u);
    EXPECT_EQ(console->staged[0].first.book, "John");
    run(controller().stop());
}

// A spoken command that ended the last session is no command of the next:
// the next session's first words go to the service as soon as they are heard.
TEST_F(SessionWordsTest, ACommandThatEndedTheLastSessionHoldsNothingBack) {
    listenWithTheBuiltInText();
    sayLine(QStringLiteral("next verse"));
    EXPECT_TRUE(detectRequests().isEmpty()) << "a command line is not sent";

    startAnotherSession();
    stt.sendResult(QStringLiteral("for God so loved"), false);
    ASSERT_TRUE(waitUntil([&] { return detectRequests().size() == 1; }));
    EXPECT_EQ(contextWords(detectRequests().at(0)).join(u' '), QStringLiteral("for God so loved"));
    run(controller().stop());
}

} // namespace
} // namespace qv::test
