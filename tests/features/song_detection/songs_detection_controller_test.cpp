/*
 * Feeds chunks of heard text to the song detection controller and checks which match cards,
 * service calls and open cycles result. A test first sets the library's score per text with
 * score() and the service's reply with answer(), then calls hear(), and advance() moves the fake
 * clock between chunks. Lower scores are stronger: here -12 matches at once, -5 and -6 need a
 * second hearing, and -3 neither confirms nor replaces a candidate. The service is asked when the
 * library gives no lead, or once a cycle has run too long. Two tests at the end exercise the
 * answer parser and the matcher without the controller.
 */
#include "song_detection_fixture.h"

#include "features/song_detection/gemini_song_matcher.h"
#include "features/transcription/transcript_stream.h"
#include "support/task_probe.h"

namespace qv::song_detection::test {
namespace {

using qv::test::run;
using qv::test::waitUntil;

class SongDetection : public SongDetectionFixture {};

// The score would be a certain match in song mode, so the empty list can only come from the mode.
// The empty query list shows that the chunk is turned away before the library is searched.
TEST_F(SongDetection, InScriptureModeNoCycleOpens) {
    setMode(presenter::DetectionMode::scripture);
    score("amazing grace how sweet", 1, -12);
    hear("amazing grace how sweet");
    EXPECT_TRUE(state().matches.empty());
    EXPECT_FALSE(state().cycleActive);
    EXPECT_TRUE(library->queries.isEmpty());
    EXPECT_TRUE(detectCalls().isEmpty());
}

// The text goes in through the transcript sink instead of hear(), so the match arrives later and
// the test has to poll for it. The two blanks at either end must be gone from the library query.
TEST_F(SongDetection, ChunksOfTheTranscriptStreamReachTheDetector) {
    (void)state();
    score("amazing grace how sweet", 1, -12);
    container->read(transcription::transcriptSinkProvider)
        .add({QStringLiteral("  amazing grace how sweet  ")});
    ASSERT_TRUE(waitUntil([&] { return state().matches.size() == 1; }));
    EXPECT_EQ(library->queries, QStringList{"amazing grace how sweet"}) << "trimmed";
}

TEST_F(SongDetection, AStrongLocalScoreMatchesAt95AtOnce) {
    score("amazing grace how sweet", 1, -12);
    hear("amazing grace how sweet");
    ASSERT_EQ(state().matches.size(), 1u);
    const SongMatchDisplay& m = *state().matches.front();
    EXPECT_EQ(m.song.id, 1);
    EXPECT_DOUBLE_EQ(m.confidence, 0.95);
    EXPECT_EQ(m.matchedLine, QString("amazing grace how sweet"));
    EXPECT_TRUE(m.inLibrary);
    EXPECT_EQ(m.detectedAtMs, time.nowMs());
    EXPECT_FALSE(state().cycleActive) << "idle again";
    EXPECT_TRUE(detectCalls().isEmpty());
}

// At -6, song 1 becomes a candidate and the cycle stays open. Song 2 at -3 is too weak to replace
// it, yet no service call is made either. Song 1 again at -5 then confirms the candidate, with
// 0.85 instead of the 0.95 of a single strong score.
TEST_F(SongDetection, AWeakScoreWaitsForTheSameSongToConfirmAt85) {
    score("that saved a wretch", 1, -6);
    score("like me i once", 2, -3);
    score("was lost but now", 1, -5);
    hear("that saved a wretch");
    EXPECT_TRUE(state().matches.empty());
    EXPECT_TRUE(state().cycleActive);
    advance(1000);
    hear("like me i once");
    EXPECT_TRUE(state().matches.empty()) << "above -4: the candidate stays";
    EXPECT_TRUE(detectCalls().isEmpty());
    advance(1000);
    hear("was lost but now");
    ASSERT_EQ(state().matches.size(), 1u);
    EXPECT_DOUBLE_EQ(state().matches.front()->confidence, 0.85);
    EXPECT_EQ(state().matches.front()->song.id, 1);
    EXPECT_FALSE(state().cycleActive);
}

TEST_F(SongDetection, ThreeInconclusiveAnswersThenOneTimeOutCallThenAReset) {
    // A confidence of 0.1 is too low even for a soft match, while 0.5 in later tests is enough for
    // one. The texts have no library score, so each chunk leads to a call.
    answer(0.1);
    for (const char* text : {"one", "two", "three"}) {
        hear(QString::fromLatin1(text));
        advance(2000);
    }
    // Each call carries the whole buffer so far: "one", "one two", "one two three". The fourth
    // repeats the third call's text because no chunk came in between.
    const auto calls = detectCalls();
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(transcriptOf(calls[0]), "one");
    EXPECT_EQ(transcriptOf(calls[2]), "one two three");
    EXPECT_EQ(transcriptOf(calls[3]), "one two three") << "the time-out on the whole buffer";
    EXPECT_FALSE(state().cycleActive);
    EXPECT_TRUE(state().matches.empty());
    hear("four");
    ASSERT_EQ(detectCalls().size(), 5);
    EXPECT_EQ(transcriptOf(detectCalls()[4]), "four") << "a fresh cycle";
}

TEST_F(SongDetection, AGapOfMoreThanFiveSecondsStartsANewCycle) {
    // At -6 the first chunk is only a candidate, so it makes no service call and leaves its cycle
    // open. After 6 s of silence its words must not appear in the next call's transcript.
    score("first words", 1, -6);
    hear("first words");
    advance(6000);
    hear("second words");
    ASSERT_EQ(detectCalls().size(), 1);
    EXPECT_EQ(transcriptOf(detectCalls()[0]), "second words");
}

// Chunks fall at 0, 4, 8, 12 and 16 s. Each gap stays under the 5 s that would start a new cycle,
// so only the length of the cycle can trigger the call.
TEST_F(SongDetection, FifteenSecondsIntoACycleOneCallTakesTheWholeBuffer) {
    // The candidate from "a" keeps the service quiet, and -3 for the same song is too weak to
    // confirm it. Without these scores the chunks would ask the service long before the 15 s are
    // up.
    score("a", 1, -6);
    for (const char* text : {"b", "c", "d"})
        score(QString::fromLatin1(text), 1, -3);
    // Confidence 0.5 with a title and no anchor line gives a soft match: a card that is not in the
    // library, which still closes the cycle.
    answer(0.5, "Be Thou My Vision");
    hear("a");
    for (const char* text : {"b", "c", "d"}) {
        advance(4000);
        hear(QString::fromLatin1(text));
    }
    EXPECT_TRUE(detectCalls().isEmpty());
    advance(4000); // 16 s after the cycle began
    hear("e");
    ASSERT_EQ(detectCalls().size(), 1);
    EXPECT_EQ(transcriptOf(detectCalls()[0]), "a b c d e");
    ASSERT_EQ(state().matches.size(), 1u);
    EXPECT_EQ(state().matches.front()->song.title, "Be Thou My Vision");
    EXPECT_FALSE(state().matches.front()->inLibrary);
    EXPECT_FALSE(state().cycleActive);
}

// Calls go out at 0 s and 11 s. The chunks at 3, 6, 9 and 14 s come less than 10 s after the last
// call and make none, but their words stay in the buffer. At 16 s only 5 s have passed since the
// last call, yet the cycle is over its 15 s, so the whole buffer is sent.
TEST_F(SongDetection, WithAnEmptyLibraryServiceCallsAreTenSecondsApart) {
    library->songCount = 0;
    answer(0.1);
    hear("t0");
    for (int at : {3, 6, 9}) {
        advance(3000);
        hear(QStringLiteral("t%1").arg(at));
    }
    EXPECT_EQ(detectCalls().size(), 1) << "held back for 10 s";
    advance(2000); // 11 s
    hear("t11");
    EXPECT_EQ(detectCalls().size(), 2);
    advance(3000); // 14 s
    hear("t14");
    EXPECT_EQ(detectCalls().size(), 2);
    advance(2000); // 16 s: the time-out call is not held back
    hear("t16");
    ASSERT_EQ(detectCalls().size(), 3);
    EXPECT_EQ(transcriptOf(detectCalls()[2]), "t0 t3 t6 t9 t11 t14 t16");
}

// A song recognised again keeps its one card, brought up to date and first
// in the list; it used to be listed anew each time after 30 s.
TEST_F(SongDetection, ASongRecognisedAgainKeepsItsOneCardWithTheLatestTime) {
    score("amazing grace", 1, -12);
    score("how great thou art", 2, -12);
    hear("amazing grace");
    ASSERT_EQ(state().matches.size(), 1u);
    const qint64 first = state().matches.front()->detectedAtMs;
    advance(10000);
    hear("how great thou art");
    ASSERT_EQ(state().matches.size(), 2u);
    advance(31000); // past the 30 s in which a repeat was merely dropped
    hear("amazing grace");
    ASSERT_EQ(state().matches.size(), 2u);
    EXPECT_EQ(state().matches.front()->song.id, 1) << "the renewed card comes first";
    // The card carries the time of its latest hearing: 10 s + 31 s = 41 s after the first, and 46
    // s after the further 5 s below.
    EXPECT_EQ(state().matches.front()->detectedAtMs, first + 41000);
    EXPECT_EQ(state().matches.back()->song.id, 2);
    advance(5000);
    hear("amazing grace");
    EXPECT_EQ(state().matches.size(), 2u);
    EXPECT_EQ(state().matches.front()->detectedAtMs, first + 46000);
}

// The service named a song by its title alone; found in the library later,
// that card becomes the library song's.
TEST_F(SongDetection, ALibraryMatchTakesOverTheCardOfItsTitle) {
    answer(0.5, "SONG 1"); // the library titles its song 1 "Song 1"
    hear("sweet sound");
    ASSERT_EQ(state().matches.size(), 1u);
    ASSERT_FALSE(state().matches.front()->inLibrary);
    advance(6000);
    score("that saved a wretch", 1, -12);
    hear("that saved a wretch");
    // Still one card: "SONG 1" and "Song 1" count as the same title, so the soft card is replaced
    // by the library song and gains its id.
    ASSERT_EQ(state().matches.size(), 1u);
    EXPECT_TRUE(state().matches.front()->inLibrary);
    EXPECT_EQ(state().matches.front()->song.id, 1);
}

TEST_F(SongDetection, ASoftMatchIsNotRepeatedWhenOnlyTheLetterCaseDiffers) {
    answer(0.5, "Amazing Grace");
    hear("sweet sound");
    ASSERT_EQ(state().matches.size(), 1u);
    advance(6000);
    answer(0.6, "AMAZING GRACE");
    hear("wretch like me");
    EXPECT_EQ(state().matches.size(), 1u);
    // Two calls show that the second answer did arrive, so the single card is the result of
    // comparing titles and not of a call held back.
    EXPECT_EQ(detectCalls().size(), 2);
}

// Songs 1 to 21 each match at once and go to the front. The list holds 20, so song 1 drops off the
// end and song 2 becomes the last.
TEST_F(SongDetection, TheTwentyFirstMatchPushesOutTheOldest) {
    for (int id = 1; id <= 21; ++id) {
        const QString text = QStringLiteral("line %1").arg(id);
        score(text, id, -12);
        hear(text);
        advance(1000);
    }
    ASSERT_EQ(state().matches.size(), 20u);
    EXPECT_EQ(state().matches.front()->song.id, 21);
    EXPECT_EQ(state().matches.back()->song.id, 2);
}

TEST_F(SongDetection, AConfidentServiceAnswerIsLookedUpByItsAnchorLine) {
    answer(0.95, "Amazing Grace", "I once was lost");
    // The heard text has no score of its own, so the service is asked first. The anchor line it
    // returns is then looked up, and there -2 is enough to accept song 7, though a heard chunk
    // with such a score would not match.
    score("I once was lost", 7, -2);
    hear("once was lost but now");
    ASSERT_EQ(state().matches.size(), 1u);
    EXPECT_EQ(state().matches.front()->song.id, 7);
    EXPECT_DOUBLE_EQ(state().matches.front()->confidence, 0.95);
    EXPECT_TRUE(state().matches.front()->inLibrary);

    // An anchor line the library does not hold: a soft match by title.
    advance(6000);
    // With neither a title nor an anchor line known to the library, the card gets the placeholder
    // title. The unknown anchor is not shown as a matched line.
    answer(0.95, nullptr, "words nobody stored");
    hear("something else entirely");
    ASSERT_EQ(state().matches.size(), 2u);
    EXPECT_EQ(state().matches.front()->song.title, "(unnamed)");
    EXPECT_FALSE(state().matches.front()->song.id);
    EXPECT_FALSE(state().matches.front()->inLibrary);
    EXPECT_FALSE(state().matches.front()->matchedLine);
}

TEST_F(SongDetection, ChunksHeardWhileAServiceCallIsOutAreDropped) {
    service.on("POST", "/api/v1/detect-song-gemini",
               FakeResponse::json({{"confidence", 0}}).hang());
    // Launched and not awaited, so that a second chunk can be fed in while the first one's call is
    // still out.
    auto first = qv::test::launch(controller().onTranscript(QStringLiteral("first")));
    ASSERT_TRUE(waitUntil([&] { return detectCalls().size() == 1; }));
    hear("dropped");
    EXPECT_EQ(library->queries, QStringList{"first"}) << "the second chunk is not processed";
    // The call gives up after 5 s on the fake clock: a miss.
    advance(GeminiSongMatcher::kTimeoutMs);
    ASSERT_TRUE(first->wait());
    first->get();
    service.on("POST", "/api/v1/detect-song-gemini", FakeResponse::json({{"confidence", 0}}));
    // A gap of exactly 5 s is not more than 5 s, so the cycle is still open and "first" is still
    // in the buffer. The dropped chunk never got there.
    hear("third");
    ASSERT_EQ(detectCalls().size(), 2);
    EXPECT_EQ(transcriptOf(detectCalls()[1]), "first third");
}

TEST_F(SongDetection, DismissRemovesThatCardOnly) {
    score("one", 1, -12);
    score("two", 2, -12);
    hear("one");
    hear("two");
    // A score of -6 opens a cycle without adding a card, which gives dismiss() a running cycle
    // that it must leave alone.
    score("three", 3, -6);
    hear("three");
    ASSERT_EQ(state().matches.size(), 2u);
    ASSERT_TRUE(state().cycleActive);
    // Copied out before the call, so the argument does not refer into the list that dismiss()
    // changes.
    const SongMatch older = state().matches.back();
    controller().dismiss(older);
    ASSERT_EQ(state().matches.size(), 1u);
    EXPECT_EQ(state().matches.front()->song.id, 2);
    EXPECT_TRUE(state().cycleActive) << "the cycle goes on";
}

TEST(GeminiSongMatcherAnswer, ReadsAndClampsTheAnswer) {
    // The expected fields are anchor line, confidence and title, in that order. Confidence is
    // clamped to 0..1 and is 0 when absent. Texts are trimmed, and a blank or null one counts as
    // absent.
    struct Case {
        const char* json;
        SongIdentification expected;
    } cases[] = {
        {R"({"confidence": 0.93, "anchor_line": " I once was lost ", "song_title": "Amazing Grace"})",
         {"I once was lost", 0.93, "Amazing Grace"}},
        {R"({})", {std::nullopt, 0, std::nullopt}},
        {R"({"confidence": 1.7})", {std::nullopt, 1, std::nullopt}},
        {R"({"confidence": -2, "song_title": "  "})", {std::nullopt, 0, std::nullopt}},
        {R"({"confidence": 0.4, "anchor_line": null})", {std::nullopt, 0.4, std::nullopt}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(songIdentificationFromJson(Json::parse(c.json)), c.expected) << c.json;
    // A value of the wrong type is an error, unlike a missing or null one, and so is an answer
    // that is not an object.
    for (const char* bad : {R"({"confidence": "high"})", R"({"anchor_line": 3})",
                            R"({"song_title": ["x"]})", R"([1])"})
        EXPECT_THROW(songIdentificationFromJson(Json::parse(bad)), FormatError) << bad;
}

TEST_F(SongDetection, TheMatcherPostsTheTranscriptAndReadsFailuresAsNothing) {
    GeminiSongMatcher matcher(api);
    answer(0.7, "Amazing Grace");
    const SongIdentification ok = run(matcher.identify(QStringLiteral("how sweet the sound")));
    EXPECT_EQ(ok, (SongIdentification{std::nullopt, 0.7, "Amazing Grace"}));
    ASSERT_EQ(detectCalls().size(), 1);
    EXPECT_EQ(detectCalls()[0].json(), Json({{"transcript", "how sweet the sound"}}));

    // A status of 500 and a malformed body both end as this empty answer, so the caller of
    // identify() sees no exception from either.
    const SongIdentification none{};
    service.on("POST", "/api/v1/detect-song-gemini", FakeResponse::status(500));
    EXPECT_EQ(run(matcher.identify(QStringLiteral("x"))), none);
    service.on("POST", "/api/v1/detect-song-gemini", FakeResponse::json({{"confidence", "high"}}));
    EXPECT_EQ(run(matcher.identify(QStringLiteral("x"))), none);
}

} // namespace
} // namespace qv::song_detection::test
