// The sermon bench's judgement of a replay, on replays written here: what
// counts as right, wrong, missed and flashed, which word a latency is
// measured from, and how the accepted misses are held against a run.

#include "sermon_score.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv::sermon_bench {
namespace {

Passage at(const char* text) {
    return *parsePassage(QString::fromUtf8(text));
}

QString writeFile(const QTemporaryDir& dir, const char* name, const QString& text) {
    const QString path = dir.filePath(QString::fromUtf8(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    return path;
}

class SermonScoreTest : public ::testing::Test {
protected:
    // Four seconds a line, four words each: a word a second.
    Replay replayOf(const QStringList& lines, const char* mode = "Auto") {
        Replay r{QStringLiteral("X1"), QString::fromUtf8(mode), {}, {}};
        for (int i = 0; i < lines.size(); ++i)
            r.script.append({4.0 * (i + 1), lines[i]});
        return r;
    }
    void up(Replay& r, int line, double atSecond, const char* passage, Side side = Side::live) {
        r.events.push_back({line - 1, atSecond, side, at(passage)});
    }
    std::map<int, Expectation> expect(const QString& rows) {
        const QString path = writeFile(dir, "x.expect.tsv",
                                       QStringLiteral("line\tt\tkind\texpected\ttext\n") + rows);
        QString why;
        const auto e = readExpect(path, &why);
        EXPECT_TRUE(e) << why.toStdString();
        return e.value_or(std::map<int, Expectation>{});
    }
    QTemporaryDir dir;
};

TEST_F(SermonScoreTest, PassagesReadAsTheExpectFilesWriteThem) {
    EXPECT_EQ(at("Psalm 23"), (Passage{"Psalms", 23, 1, std::nullopt}));
    EXPECT_EQ(at("1 Corinthians 13:4-7"), (Passage{"1 Corinthians", 13, 4, 7}));
    EXPECT_EQ(at("Romans 8:28").text(), QStringLiteral("Romans 8:28"));
    EXPECT_FALSE(parsePassage(QStringLiteral("nothing")));
    EXPECT_FALSE(parsePassage(QStringLiteral("Ephesians")));
}

// A reference right once its whole range stands, its first verse alone
// before it a flash; an ordinary line that puts anything up is wrong, one
// that leaves the reading standing is right; a passing mention is not judged.
TEST_F(SermonScoreTest, RightWrongMissedAndFlashes) {
    Replay r = replayOf({"turn to romans ten", "nine and ten please", "that was the word",
                         "i sang psalm 23", "and then john 3:16", "next verse now please"});
    up(r, 2, 7.0, "Romans 10:9");
    up(r, 2, 8.4, "Romans 10:9-10");
    up(r, 4, 15.5, "Psalm 23");
    up(r, 5, 20.5, "John 3:17");
    const auto e = expect(QStringLiteral("2\t8\tR\tRomans 10:9-10\t\n"
                                         "4\t16\tA\tPsalm 23\t\n"
                                         "5\t20\tR\tJohn 3:16\t\n"
                                         "6\t24\tC\tJohn 3:18\t\n"));
    const Score s = score(r, &e);
    EXPECT_EQ(s.references, 2);
    EXPECT_EQ(s.referencesRight, 1);
    EXPECT_EQ(s.requests, 1);
    EXPECT_EQ(s.requestsRight, 0);
    EXPECT_EQ(s.ordinary, 2) << "lines 1 and 3, not listed";
    EXPECT_EQ(s.ordinaryWrong, 0);
    EXPECT_EQ(s.flashes, 1);
    EXPECT_EQ(s.wrong, 1);
    EXPECT_EQ(s.missed, 1);
    ASSERT_EQ(s.issues.size(), 3u);
    EXPECT_EQ(s.issues[0].line, 2);
    EXPECT_EQ(s.issues[0].what, QStringLiteral("flash Romans 10:9"));
    EXPECT_EQ(s.issues[1].what, QStringLiteral("wrong John 3:17"));
    EXPECT_EQ(s.issues[2].what, QStringLiteral("missed"));
}

// Auto staging the expected passage in Preview and leaving Live alone holds
// the line: neither right nor missed, counted and listed; Preview with
// another passage is a miss, and in Hybrid Preview is what is judged.
TEST_F(SermonScoreTest, AutoHoldsALineInPreview) {
    Replay r = replayOf({"matthew tells it too", "in his ninth chapter", "mark 5 again"});
    up(r, 2, 7.5, "Matthew 9:20", Side::preview);
    up(r, 3, 11.5, "Mark 5:3", Side::preview);
    const auto e = expect(QStringLiteral("2\t8\tR\tMatthew 9:20\t\n"
                                         "3\t12\tR\tMark 5:2\t\n"));
    const Score s = score(r, &e);
    EXPECT_EQ(s.held, 1);
    EXPECT_EQ(s.heldLines, std::vector<int>{2});
    EXPECT_EQ(s.referencesRight, 0);
    EXPECT_EQ(s.missed, 1) << "another passage in Preview holds nothing";
    ASSERT_EQ(s.issues.size(), 1u);
    EXPECT_EQ(s.issues[0].line, 3);
    EXPECT_TRUE(summary(QStringLiteral("X1"), QStringLiteral("Auto"), s)
                    .contains(QStringLiteral("1 held")));
    EXPECT_TRUE(summary(QStringLiteral("X1"), QStringLiteral("Auto"), s)
                    .endsWith(QStringLiteral("held lines 2")));

    Replay hybrid = r;
    hybrid.mode = QStringLiteral("Hybrid");
    const Score h = score(hybrid, &e);
    EXPECT_EQ(h.held, 0);
    EXPECT_EQ(h.referencesRight, 1);
    EXPECT_EQ(h.wrong, 1);
}

// "(or nothing)" takes nothing; a chapter alone is its first verse; a range
// of more than three verses stands as its first three; an ordinary line's
// "nothing new" holds while the same passage is staged again.
TEST_F(SermonScoreTest, WhatTheExpectFileAllows) {
    Replay r = replayOf({"maybe psalm 23 one", "romans 8 28 to 31", "romans 8 28 to 31 again",
                         "first corinthians thirteen", "a quiet line here"});
    up(r, 2, 8.3, "Romans 8:28-30");
    up(r, 4, 16.2, "1 Corinthians 13:1");
    r.events.push_back({4, 18.0, Side::live, at("1 Corinthians 13:1")});
    const auto e = expect(QStringLiteral("1\t4\tR\tPsalm 23:1 (or nothing)\t\n"
                                         "2\t8\tR\tRomans 8:28-31\t\n"
                                         "3\t12\tR\tRomans 8:28-31\t\n"
                                         "4\t16\tR\t1 Corinthians 13\t\n"
                                         "5\t20\tN\tnothing new (1 Corinthians 13:1 stays)\t\n"));
    const Score s = score(r, &e);
    EXPECT_EQ(s.referencesRight, 4) << "the same range said again stands";
    EXPECT_EQ(s.ordinaryWrong, 0);
    EXPECT_TRUE(s.issues.empty());
}

// A passing mention takes any passage it lists, or nothing; another passage
// is a wrong verse like any other.
TEST_F(SermonScoreTest, APassingMentionTakesWhatItListsOrNothing) {
    Replay r = replayOf({"all in verse 3 there", "you know psalm 23 well", "or verses 1 through 3",
                         "see verse 2 of it"});
    up(r, 1, 4.1, "Ephesians 2:3");
    up(r, 2, 8.1, "Psalm 23");
    up(r, 4, 16.1, "Colossians 2:2");
    const auto e = expect(QStringLiteral("1\t4\tA\tEphesians 2:2 or 2:3 or nothing\t\n"
                                         "2\t8\tA\tPsalm 23 acceptable either way\t\n"
                                         "3\t12\tA\tEphesians 2:1-3 or nothing\t\n"
                                         "4\t16\tA\tEphesians 2:2 or nothing\t\n"));
    ASSERT_EQ(e.at(1).alternatives.size(), 2);
    EXPECT_EQ(e.at(1).alternatives[1], at("Ephesians 2:3"));
    const Score s = score(r, &e);
    EXPECT_EQ(s.mentions, 4);
    EXPECT_EQ(s.mentionsWrong, 1);
    ASSERT_EQ(s.issues.size(), 1u);
    EXPECT_EQ(s.issues[0].line, 4);
    EXPECT_EQ(s.issues[0].what, QStringLiteral("wrong Colossians 2:2"));
}

// Hybrid is judged on Preview: what goes live there (the operator's) is
// not the detection's.
TEST_F(SermonScoreTest, HybridIsJudgedOnThePreview) {
    Replay r = replayOf({"so john 3:16 it is"}, "Hybrid");
    up(r, 1, 2.5, "John 3:16", Side::preview);
    up(r, 1, 3.0, "Genesis 1:1", Side::live);
    const auto e = expect(QStringLiteral("1\t4\tR\tJohn 3:16\t\n"));
    const Score s = score(r, &e);
    EXPECT_EQ(s.referencesRight, 1);
    EXPECT_TRUE(s.issues.empty());
}

// Latency runs from the word that completes the number: digits after a
// colon, a compound said as two words, an ordinal, the end of a range.
TEST_F(SermonScoreTest, LatencyRunsFromTheSpokenNumber) {
    Replay r =
        replayOf({"romans 8:28 says it", "joel two twenty eight", "the sixth verse then",
                  "verses 8 and 9", "first corinthians 13 today", "the next verse: by grace"});
    up(r, 1, 2.5, "Romans 8:28");
    up(r, 2, 8.6, "Joel 2:28");
    up(r, 3, 9.5, "Ephesians 2:6");
    up(r, 4, 16.2, "Ephesians 2:8-9");
    up(r, 5, 20.1, "1 Corinthians 13:1");
    up(r, 6, 24.0, "Ephesians 2:10");
    const auto e = expect(QStringLiteral("1\t4\tR\tRomans 8:28\t\n"
                                         "2\t8\tR\tJoel 2:28\t\n"
                                         "3\t12\tC\tEphesians 2:6\t\n"
                                         "4\t16\tC\tEphesians 2:8-9\t\n"
                                         "5\t20\tR\t1 Corinthians 13\t\n"
                                         "6\t24\tC\tEphesians 2:10\t\n"));
    const Score s = score(r, &e);
    ASSERT_EQ(s.referenceLatencies.size(), 3u);
    EXPECT_NEAR(s.referenceLatencies[0], 0.5, 1e-9) << "\"8:28\" is the second word, at 2 s";
    EXPECT_NEAR(s.referenceLatencies[1], 0.6, 1e-9) << "\"eight\" ends the line at 8 s";
    EXPECT_NEAR(s.referenceLatencies[2], 1.1, 1e-9) << "the chapter named alone, \"13\" at 19 s";
    ASSERT_EQ(s.requestLatencies.size(), 3u);
    EXPECT_NEAR(s.requestLatencies[0], -0.5, 1e-9) << "\"sixth\" at 10 s";
    EXPECT_NEAR(s.requestLatencies[1], 0.2, 1e-9) << "\"9\" at 16 s";
    EXPECT_NEAR(s.requestLatencies[2], 1.6, 1e-9)
        << "\"verse:\", its sentence's end, the third of five words from 20 to 24 s";
    EXPECT_EQ(s.lines[0].anchorWord, QStringLiteral("8:28"));
    EXPECT_NEAR(*median(s.referenceLatencies), 0.6, 1e-9);
}

// A recogniser's figures run chapter and verse together ("john 316"), and a
// chapter said alone may be expected at its first verse: the number is still
// the word that said it, never the line's end long after the verse went up,
// and the cast window's frame is measured from it too.
TEST_F(SermonScoreTest, AFusedFigureOrAChapterAloneIsTheSpokenNumber) {
    Replay r = replayOf({"john 316 for god", "go to psalm 23.", "romans 828 reminds us"});
    r.framesMeasured = true;
    r.events.push_back({0, 2.5, Side::live, at("John 3:16"), 2.55});
    r.events.push_back({1, 8.3, Side::live, at("Psalms 23:1"), 8.35});
    r.events.push_back({2, 10.6, Side::live, at("Romans 8:28"), 10.7});
    const auto e = expect(QStringLiteral("1\t4\tR\tJohn 3:16\t\n"
                                         "2\t8\tR\tPsalm 23:1 (or nothing)\t\n"
                                         "3\t12\tR\tRomans 8:28\t\n"));
    const Score s = score(r, &e);
    ASSERT_EQ(s.referenceLatencies.size(), 3u);
    EXPECT_NEAR(s.referenceLatencies[0], 0.5, 1e-9) << "\"316\" at 2 s";
    EXPECT_NEAR(s.referenceLatencies[1], 0.3, 1e-9) << "\"23.\" at 8 s";
    EXPECT_NEAR(s.referenceLatencies[2], 0.6, 1e-9) << "\"828\" at 10 s";
    ASSERT_EQ(s.referenceFrameLatencies.size(), 3u);
    EXPECT_NEAR(s.referenceFrameLatencies[0], 0.55, 1e-9);
    EXPECT_NEAR(s.referenceFrameLatencies[1], 0.35, 1e-9);
    EXPECT_NEAR(s.referenceFrameLatencies[2], 0.7, 1e-9);
    EXPECT_EQ(s.lines[0].anchorWord, QStringLiteral("316"));
}

// A timed run's latency runs from when the word went out, not from its place
// in the script, and on to the cast window's frame as well; the line's end is
// when its final line went out.
TEST_F(SermonScoreTest, ATimedRunMeasuresFromTheWordsAsTheyWentOut) {
    Replay r =
        replayOf({"romans 8:28 says it", "the next verse: by grace", "show me the next one"});
    // Said faster than scripted: the second line from 1.0 to 2.0 s.
    r.saidAt = {{0.2, 0.4, 0.6, 0.8}, {1.0, 1.25, 1.5, 1.75, 2.0}, {2.2, 2.4, 2.6, 2.8, 3.0}};
    r.framesMeasured = true;
    r.events.push_back({0, 0.9, Side::live, at("Romans 8:28"), 1.0});
    r.events.push_back({1, 2.1, Side::live, at("Romans 8:29"), 2.15});
    r.events.push_back({2, 3.05, Side::live, at("Romans 8:30"), 3.1});
    const auto e = expect(QStringLiteral("1\t4\tR\tRomans 8:28\t\n"
                                         "2\t8\tC\tRomans 8:29\t\n"
                                         "3\t12\tC\tRomans 8:30\t\n"));
    const Score s = score(r, &e);
    ASSERT_EQ(s.referenceLatencies.size(), 1u);
    EXPECT_NEAR(s.referenceLatencies[0], 0.5, 1e-9) << "\"8:28\" went out at 0.4 s";
    ASSERT_EQ(s.referenceFrameLatencies.size(), 1u);
    EXPECT_NEAR(s.referenceFrameLatencies[0], 0.6, 1e-9);
    ASSERT_EQ(s.requestLatencies.size(), 2u);
    EXPECT_NEAR(s.requestLatencies[0], 0.6, 1e-9) << "\"verse:\" went out at 1.5 s";
    // A request with no number nor mark counts from its last word, to the
    // frame as well.
    EXPECT_NEAR(s.requestLatencies[1], 0.05, 1e-9);
    ASSERT_EQ(s.requestFrameLatencies.size(), 2u);
    EXPECT_NEAR(s.requestFrameLatencies[0], 0.65, 1e-9);
    EXPECT_NEAR(s.requestFrameLatencies[1], 0.1, 1e-9);
    EXPECT_NEAR(*s.lines[1].fromEnd, 0.1, 1e-9) << "the final line went out at 2.0 s";
    EXPECT_TRUE(summary(r.sermon, r.mode, s).contains(QStringLiteral("cast window's frame")));
}

TEST_F(SermonScoreTest, TheNinetiethPercentileIsTheNearestRank) {
    std::vector<double> values;
    for (int i = 10; i >= 1; --i)
        values.push_back(i / 10.0);
    EXPECT_NEAR(*percentile(values, 0.9), 0.9, 1e-9);
    EXPECT_NEAR(*percentile(values, 0.5), 0.5, 1e-9);
    EXPECT_NEAR(*percentile({0.3}, 0.9), 0.3, 1e-9);
    EXPECT_FALSE(percentile({}, 0.9));
}

// A fault listed passes, with its reason; one not listed fails; one listed
// that no longer happens is reported as now right without failing.
TEST_F(SermonScoreTest, AcceptedMissesAreHeldAgainstTheRun) {
    Replay r = replayOf({"a line with 12 in it", "another with 7 in it", "and a third line"});
    up(r, 1, 4.2, "Romans 12:1");
    up(r, 2, 8.2, "Romans 7:1");
    const auto e = expect(QString());
    const Score s = score(r, &e);
    ASSERT_EQ(s.issues.size(), 2u);
    const QString path = writeFile(
        dir, "accepted.tsv",
        QStringLiteral("# a comment\n"
                       "X1\t1\tAuto\twrong Romans 12:1\tnot yet mended: a count read as a chapter\n"
                       "X1\t3\tAuto\tflash Romans 8:28\tnot yet mended: gone now\n"
                       "X1\t2\tHybrid\twrong Romans 7:1\tanother mode\n"));
    QString why;
    const auto accepted = readAcceptedMisses(path, &why);
    ASSERT_TRUE(accepted) << why.toStdString();
    QStringList out;
    EXPECT_FALSE(checkAccepted(r, s, *accepted, out));
    ASSERT_EQ(out.size(), 2);
    EXPECT_TRUE(out[0].startsWith(QStringLiteral("FAIL X1:2 Auto wrong Romans 7:1")))
        << out[0].toStdString();
    EXPECT_TRUE(out[1].startsWith(QStringLiteral("now right X1:3 Auto flash Romans 8:28")))
        << out[1].toStdString();

    out.clear();
    Replay fixed = replayOf({"a line with 12 in it", "another with 7 in it", "and a third line"});
    up(fixed, 1, 4.2, "Romans 12:1");
    EXPECT_TRUE(checkAccepted(fixed, score(fixed, &e), *accepted, out));

    const QString bad =
        writeFile(dir, "bad.tsv", QStringLiteral("X1\t1\tAuto\twrong Romans 12:1\n"));
    EXPECT_FALSE(readAcceptedMisses(bad, &why)) << "a miss needs its reason";
}

TEST_F(SermonScoreTest, ScriptsReadAsTheDevelopmentServiceReadsThem) {
    const QString path = writeFile(dir, "x.script",
                                   QStringLiteral("# timed lines\n2.5\tturn to john three\n\n"
                                                  "1:05\tverse sixteen\n"));
    QString why;
    const auto script = readScript(path, &why);
    ASSERT_TRUE(script) << why.toStdString();
    ASSERT_EQ(script->size(), 2);
    EXPECT_DOUBLE_EQ((*script)[1].at, 65.0);
    const std::vector<double> times = wordTimes(*script, 1);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_DOUBLE_EQ(times[0], 2.5 + 62.5 / 2);
    EXPECT_DOUBLE_EQ(times[1], 65.0);
    // At a steady pace, the line ending at its time, starting no earlier
    // than the line before ends.
    const std::vector<double> paced = wordTimes(*script, 1, 0.4);
    EXPECT_DOUBLE_EQ(paced[0], 64.6);
    EXPECT_DOUBLE_EQ(paced[1], 65.0);
    EXPECT_EQ(wordTimes(*script, 0, 1.0), (std::vector<double>{0.0, 0.5, 1.5, 2.5}));
    const QString back = writeFile(dir, "back.script", QStringLiteral("5 a\n4 b\n"));
    EXPECT_FALSE(readScript(back, &why));
}

} // namespace
} // namespace qv::sermon_bench
