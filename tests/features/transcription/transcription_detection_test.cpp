/*
 * Drives the transcription controller from spoken line to console action. A line sent through the
 * fake speech socket joins the transcript, goes to the detect route as a context with its newest
 * words tagged, and the reply's records are listed and, depending on mode and confidence, staged;
 * spoken commands go to the console instead. RecordingActions plays that console: tests set what
 * it shows and read back what it was asked. Socket and service answers come through the event loop
 * and are awaited, while debounces, the retry wait and the fading mark move with time.advance(). A
 * test has to start listening before it says anything.
 */
#include "controller_fixture.h"

#include "features/transcription/detect_metrics_buffer.h"
#include "features/transcription/spoken_actions.h"
#include "features/transcription/transcript_stream.h"
#include "support/task_probe.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace transcription;

// The console as detections and commands see it, recording what they asked.
struct RecordingActions final : SpokenActions {
    // What each side of the console shows, set by the tests; an empty optional means no verse is
    // there.
    std::optional<TargetVerse> preview;
    std::optional<TargetVerse> live;
    // In this and the following lists the bool is goLive: true for the live side, false for the
    // preview.
    std::vector<std::pair<StagedVerse, bool>> staged;
    std::vector<std::pair<int, bool>> moves;
    std::vector<std::pair<int, bool>> gotos;
    std::vector<std::pair<TargetVerse, bool>> shownVerses;
    std::vector<std::pair<QString, bool>> swaps;
    std::vector<std::pair<QString, bool>> defines;

    // A song's lyrics live or in the preview.
    bool songUp = false;

    std::optional<TargetVerse> target(bool isLive) override { return isLive ? live : preview; }
    bool songShown() override { return songUp; }
    void stageDetection(const StagedVerse& verse, bool goLive) override {
        staged.emplace_back(verse, goLive);
    }
    void moveAdjacent(int delta, bool goLive) override { moves.emplace_back(delta, goLive); }
    // The optional second argument is not recorded, so checks on gotos say nothing about it.
    void gotoVerse(int verse, std::optional<int>, bool goLive) override {
        gotos.emplace_back(verse, goLive);
    }
    void showVerse(const TargetVerse& verse, bool goLive) override {
        shownVerses.emplace_back(verse, goLive);
    }
    // The abbreviation is taken by value so that the coroutine's frame owns it. The body finishes
    // without suspending, so the swap is recorded and done within the call.
    QCoro::Task<> swapVersionAndRestage(QString abbreviation, bool goLive) override {
        swaps.emplace_back(abbreviation, goLive);
        co_return;
    }
    void define(const QString& word, bool goLive) override { defines.emplace_back(word, goLive); }
};

// A detection in the service's form. Start and end verse are equal, which stands for a single
// verse; text, version and source are the same for each record.
Json record(const char* book, int chapter, int verse, double confidence, bool verified = true) {
    return Json{{"book", book},       {"chapter", chapter},       {"verse_start", verse},
                {"verse_end", verse}, {"confidence", confidence}, {"verified", verified},
                {"text", "the text"}, {"version", "NIV"},         {"source", "fts"}};
}

class TranscriptionDetectionTest : public ControllerFixture {
protected:
    TranscriptionDetectionTest() {
        // By default the service finds nothing, so a test that gives no answer of its own gets no
        // detections.
        service.on("POST", "/api/v1/detect-gemini",
                   FakeResponse::json({{"detections", Json::array()}}));
        // The factory gives the object away and keeps only a raw pointer, which is valid as long
        // as the receiver holds the object. Another build would point it at the new one.
        container.notifier(spokenActionsProvider).set([this](state::Container&) {
            auto recording = std::make_unique<RecordingActions>();
            actions = recording.get();
            return std::unique_ptr<SpokenActions>(std::move(recording));
        });
    }

    QList<RecordedRequest> detects() const {
        return service.requests("POST", QStringLiteral("/api/v1/detect-gemini"));
    }
    // Index 0 is the first request made. A request without a text field gives an empty string
    // rather than an exception.
    QString contextOf(int index) const {
        return fromStd(detects().at(index).json().value("text", std::string()));
    }
    // A final line through the speech socket; waits until it is kept.
    void say(const QString& text) {
        // Counted before sending, so one more line means that this text was kept. The assertion
        // below leaves only this helper when it fails, not the calling test.
        const auto lines = txState().transcriptLines.size();
        stt.sendResult(text, true);
        ASSERT_TRUE(waitUntil([&] { return txState().transcriptLines.size() == lines + 1; }));
    }
    // Replaces the route's answer, so it must be set before the line whose detection should
    // receive it.
    void answerDetect(Json reply) {
        service.on("POST", "/api/v1/detect-gemini", FakeResponse::json(std::move(reply)));
    }
    // Made by the controller with its build.
    RecordingActions& console() {
        EXPECT_NE(actions, nullptr);
        return *actions;
    }

    RecordingActions* actions = nullptr;
};

TEST_F(TranscriptionDetectionTest, ContextsTagTheNewestWordsAndUnchangedOnesAreNotSent) {
    startListening();
    say("w1 w2 w3 w4 w5 w6 w7 w8 w9");
    ASSERT_TRUE(waitUntil([&] { return detects().size() == 1; }));
    // Nothing was sent before, so the tag encloses the whole text.
    EXPECT_EQ(contextOf(0), "<latest>w1 w2 w3 w4 w5 w6 w7 w8 w9</latest>");
    say("w10 w11 w12");
    ASSERT_TRUE(waitUntil([&] { return detects().size() == 2; }));
    // The nine words already sent stay as context in front, and only the three added since then
    // are tagged.
    EXPECT_EQ(contextOf(1), "w1 w2 w3 w4 w5 w6 w7 w8 w9 <latest>w10 w11 w12</latest>");
    EXPECT_EQ(txState().detectCallCount, 2);

    // The session's last detection finds the same newest three words: the
    // same context, not sent again.
    run(controller().stop());
    // 9 + 3 = 12 words were covered by the last request, and the stop adds none.
    EXPECT_EQ(controller().lastDetectWordCount(), 12);
    EXPECT_EQ(detects().size(), 2);
}

TEST_F(TranscriptionDetectionTest, AtMostTwoRequestsInFlightAndOneRerun) {
    startListening();
    // Held answers keep both requests in flight until releaseHeld(), which is what fills the two
    // places.
    service.on("POST", "/api/v1/detect-gemini",
               FakeResponse::json({{"detections", Json::array()}}).hang());
    say("one two three");
    say("four five six");
    ASSERT_TRUE(waitUntil([&] { return detects().size() == 2; }));
    // Both places are taken, so these three lines cannot send anything; together they leave a
    // single rerun waiting.
    say("seven eight nine");
    say("ten eleven twelve");
    say("thirteen fourteen fifteen");
    QCoreApplication::processEvents();
    EXPECT_EQ(detects().size(), 2);
    // Set before the release, because the rerun would otherwise meet the hanging answer again.
    answerDetect({{"detections", Json::array()}});
    service.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return detects().size() == 3; }));
    // The condition is false on purpose: the loop just runs for 200 ms, giving an unwanted fourth
    // request time to arrive.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(detects().size(), 3) << "exactly one rerun";
    // The rerun builds its context when it is sent and not when it was asked for, so it ends with
    // the newest line.
    EXPECT_TRUE(contextOf(2).endsWith("thirteen fourteen fifteen</latest>"));
    run(controller().stop());
}

TEST_F(TranscriptionDetectionTest, TwoFailuresReportAndStillRecordMetrics) {
    startListening();
    answerDetect(Json::object());
    service.on("POST", "/api/v1/detect-gemini", FakeResponse::status(500));
    say("for God so loved the world");
    ASSERT_TRUE(waitUntil([&] { return detects().size() == 1; }));
    // The failed answer arrived once the 400 ms wait is the nearest timer.
    ASSERT_TRUE(waitUntil([&] { return time.nextDueInMs() == 400; }));
    // 399 ms is one short of the wait, so there is still one request; the next millisecond makes
    // 400 and sends the second.
    time.advance(399);
    EXPECT_EQ(detects().size(), 1);
    time.advance(1);
    ASSERT_TRUE(waitUntil([&] { return detects().size() == 2; }));
    ASSERT_TRUE(waitForReport("det-001"));
    EXPECT_EQ(lastReport("det-001")["context"], "/detect-gemini after 2 attempts");
    // The service answers normally again before the stop, which may run a last detection of its
    // own.
    answerDetect({{"detections", Json::array()}});
    run(controller().stop());
    const auto uploads = service.requests("POST", "/api/v1/sessions/sess-1/detect-metrics-batch");
    ASSERT_EQ(uploads.size(), 1);
    const Json entries = uploads[0].json()["metrics"];
    ASSERT_GE(entries.size(), 1u);
    // A call that failed twice is recorded with an empty list of matches instead of being left out
    // of the metrics.
    EXPECT_EQ(entries[0]["matches"], Json::array());
}

// The wait before the second try goes with the controller: left suspended, it
// would hold its timer and the call's frame for good.
TEST_F(TranscriptionDetectionTest, ARetryStillToComeEndsWithTheController) {
    startListening();
    service.on("POST", "/api/v1/detect-gemini", FakeResponse::status(500));
    say("for God so loved the world");
    // Once this timer is the nearest, the first answer has failed and the call is suspended before
    // its second try.
    ASSERT_TRUE(waitUntil([&] { return time.nextDueInMs() == 400; }));

    container.invalidate(transcriptionControllerProvider);
    QCoreApplication::processEvents();
    EXPECT_FALSE(time.hasTimerDueIn(400));
    // Passes the moment when the second try was due; a call still waiting would now send it and
    // raise the request count.
    time.advance(400);
    QCoreApplication::processEvents();
    EXPECT_EQ(detects().size(), 1);
    EXPECT_FALSE(reportCodes().contains("det-001")) << "a controller that went asks no more";
}

TEST_F(TranscriptionDetectionTest, AReplyListsItsRecordsInOrderAndFiresOnlyTheFirst) {
    startListening();
    // The third record has a chapter but no book or verse and is left out, so three records give
    // two detections.
    answerDetect(
        {{"detections",
          {record("John", 3, 16, 0.9), record("Romans", 8, 28, 1.0), Json{{"chapter", 1}}}}});
    say("for God so loved the world");
    ASSERT_TRUE(waitUntil([&] { return txState().detections.size() == 2; }));
    EXPECT_EQ(txState().detections[0]->at("book"), "John");
    EXPECT_EQ(txState().detections[1]->at("book"), "Romans");
    EXPECT_TRUE(txState().detections[0]->contains("first_detected_at"));
    // Romans has the higher confidence and would also pass the threshold, so position in the reply
    // decides which one fires.
    ASSERT_EQ(console().staged.size(), 1u);
    EXPECT_EQ(console().staged[0].first.book, "John");
    EXPECT_FALSE(console().staged[0].second) << "hybrid: the preview only";
    EXPECT_FALSE(console().staged[0].first.verseEnd) << "an end equal to the start is none";
    EXPECT_EQ(console().staged[0].first.version, "NIV");
    run(controller().stop());
}

// The console hears of a fired detection once: listed, marked as fired, and
// its verse already staged (not listed unmarked first and marked later).
TEST_F(TranscriptionDetectionTest, AFiredDetectionIsListedOnceMarkedWithItsVerseStaged) {
    startListening();
    struct Seen {
        qsizetype count;
        bool marked;
        size_t staged;
    };
    std::vector<Seen> seen;
    // Selecting the detections keeps other state changes, such as the new transcript line, from
    // calling this listener.
    const auto watch = container.listen(
        state::select(transcriptionControllerProvider,
                      [](const TranscriptionState& s) { return s.detections; }),
        [&](const DetectionList& next) {
            // The staged count is taken during the notification itself, so a 1 proves that staging
            // came before the list was published.
            seen.push_back({next.size(), !next.empty() && next[0]->contains("auto_fired_at"),
                            console().staged.size()});
        });
    answerDetect({{"detections", {record("John", 3, 16, 0.9)}}});
    say("for God so loved the world");
    ASSERT_TRUE(waitUntil([&] { return txState().detections.size() == 1; }));
    // A list published unmarked and then marked would have left two entries.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].count, 1);
    EXPECT_TRUE(seen[0].marked);
    EXPECT_EQ(seen[0].staged, 1u);
    run(controller().stop());
}

// Late in a sermon a new detection adds one record: the others stay the very
// records the state held before, not copies of them.
TEST_F(TranscriptionDetectionTest, ANewDetectionLateInASessionSharesEveryOtherRecord) {
    startListening();
    TranscriptionState long_ = txState();
    // Puts the long session straight into the state instead of sending 200 replies. Verses run
    // from 1 to 176 and start again: i = 175 gives 176 and i = 176 gives 1.
    for (int i = 0; i < 200; ++i)
        long_.detections.push_back(record("Psalms", 119, i % 176 + 1, 0.9));
    controller().setState(long_);
    const DetectionList before = txState().detections;

    // A confidence of 0.5 is under the hybrid threshold of 0.8, so nothing fires and the new
    // record is the only change to the list.
    answerDetect({{"detections", {record("John", 3, 16, 0.5)}}});
    say("for God so loved the world");
    ASSERT_TRUE(waitUntil([&] { return txState().detections.size() == 201; }));
    const DetectionList& after = txState().detections;
    EXPECT_EQ(after[0]->at("book"), "John");
    // The newest record goes to the front, so the one that was at i is now at i + 1. It must share
    // its storage with the old one; equal content is not enough.
    for (qsizetype i = 0; i < before.size(); ++i)
        ASSERT_TRUE(after[i + 1].sharesWith(before[i])) << "record " << i << " was copied";
    run(controller().stop());
}

TEST_F(TranscriptionDetectionTest, ThresholdsOfTheModesAndTheMarkThatFades) {
    // The cases sit at the limits. Hybrid stages from 0.8 on, with 0.79 too low; auto_ stages at
    // 1.0 but not at 0.95, nor at 1.0 when unverified; manual stages nothing even at 1.0.
    struct Case {
        AutoFireMode mode;
        double confidence;
        bool verified;
        bool staged;
    } cases[] = {
        {AutoFireMode::hybrid, 0.8, true, true},  {AutoFireMode::hybrid, 0.79, true, false},
        {AutoFireMode::auto_, 1.0, true, true},   {AutoFireMode::auto_, 0.95, true, false},
        {AutoFireMode::auto_, 1.0, false, false}, {AutoFireMode::manual, 1.0, true, false},
    };
    startListening();
    // Each case uses its own verse, so the wait below can tell its reply from the one before, and
    // no case repeats a verse already staged.
    int verse = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << autoFireModeName(c.mode).toStdString() << " "
                                        << c.confidence << " " << c.verified);
        controller().setAutoFireMode(c.mode);
        // The recording is not emptied between cases, so each one is judged by how much the list
        // grows.
        const size_t before = console().staged.size();
        answerDetect({{"detections", {record("Psalms", 23, verse, c.confidence, c.verified)}}});
        say(QStringLiteral("line number %1 of the sermon").arg(verse));
        ASSERT_TRUE(waitUntil([&] {
            return !txState().detections.empty() &&
                   txState().detections[0]->at("verse_start") == verse;
        }));
        EXPECT_EQ(console().staged.size(), before + (c.staged ? 1 : 0));
        EXPECT_EQ(txState().detections[0]->contains("auto_fired_at"), c.staged);
        // Where it is staged depends on the mode: live for auto_, the preview for hybrid.
        if (c.staged)
            EXPECT_EQ(console().staged.back().second, c.mode == AutoFireMode::auto_);
        ++verse;
    }
    // The clock has not moved since the mark was set by this detection, so the times below count
    // from its firing.
    controller().setAutoFireMode(AutoFireMode::auto_);
    answerDetect({{"detections", {record("Psalms", 91, 1, 1.0)}}});
    say("he that dwelleth in the secret place");
    ASSERT_TRUE(waitUntil([&] { return txState().detections[0]->at("chapter") == 91; }));
    ASSERT_TRUE(txState().detections[0]->contains("auto_fired_at"));
    const Json kept = txState().detections[0];
    // 1099 ms leaves the mark and one more takes it away, so it lasts 1100 ms.
    time.advance(1099);
    EXPECT_TRUE(txState().detections[0]->contains("auto_fired_at"));
    time.advance(1);
    // The expected record is the marked one minus a single key, so a change to another field would
    // fail the comparison too.
    Json faded = kept;
    faded.erase("auto_fired_at");
    EXPECT_EQ(txState().detections[0], faded) << "only the mark goes";
    run(controller().stop());
}

TEST_F(TranscriptionDetectionTest, TheVerseAlreadyOnTheTargetIsNotStagedAgain) {
    startListening();
    controller().setAutoFireMode(AutoFireMode::auto_);
    // In auto_ mode the target is the live side. The detection below is verified at 1.0 and would
    // fire if this verse were not already there.
    console().live = TargetVerse{"John", 3, 16};
    answerDetect({{"detections", {record("John", 3, 16, 1.0)}}});
    say("for God so loved the world");
    ASSERT_TRUE(waitUntil([&] { return txState().detections.size() == 1; }));
    EXPECT_TRUE(console().staged.empty());
    // The detection is still listed, but without the mark, since nothing was staged for it.
    EXPECT_FALSE(txState().detections[0]->contains("auto_fired_at"));
    run(controller().stop());
}

TEST_F(TranscriptionDetectionTest, SpokenNavigationIsDebouncedAndHoldsTheLeftVerseBack) {
    startListening();
    controller().setAutoFireMode(AutoFireMode::auto_);
    console().live = TargetVerse{"John", 3, 16};
    say("next verse");
    ASSERT_EQ(console().moves.size(), 1u);
    // One verse forward, and on the live side because the mode is auto_.
    EXPECT_EQ(console().moves[0], std::make_pair(1, true));
    time.advance(999);
    say("go to the next verse");
    EXPECT_EQ(console().moves.size(), 1u) << "999 ms: dropped";
    // The dropped command did not restart the interval: 999 + 1 = 1000 ms are counted from the
    // first one, which ran.
    time.advance(1);
    say("next verse please");
    EXPECT_EQ(console().moves.size(), 2u) << "1000 ms: runs";
    EXPECT_EQ(detects().size(), 0) << "command lines are never sent for detection";

    // Verse 16 was left: not fired again for 25 words.
    console().live = TargetVerse{"John", 3, 17};
    answerDetect({{"detections", {record("John", 3, 16, 1.0)}}});
    say("as we read in john three sixteen it says");
    ASSERT_TRUE(waitUntil([&] { return txState().detections.size() == 1; }));
    EXPECT_TRUE(console().staged.empty());
    // These two lines add 12 and 8 words to the 9 of the line before. That makes 29, past the 25
    // for which the verse is held back.
    say("one two three four five six seven eight nine ten eleven twelve");
    say("thirteen fourteen fifteen sixteen seventeen eighteen nineteen twenty");
    say("again john three sixteen for god so loved");
    ASSERT_TRUE(waitUntil([&] { return !console().staged.empty(); }));
    EXPECT_EQ(console().staged[0].first.verse, 16);
    run(controller().stop());
}

// Verse moves act in the chapter the preacher named last, also while the
// screen still shows the chapter before it; a guess names no place; a verse
// the operator put up since is where moves start again.
TEST_F(TranscriptionDetectionTest, VerseMovesActInTheChapterNamedLast) {
    using Shown = std::vector<std::pair<TargetVerse, bool>>;
    startListening();
    controller().setAutoFireMode(AutoFireMode::auto_);
    console().live = TargetVerse{"John", 3, 16};
    // Below 1.0 in auto_ mode this is a guess: it is listed, but it neither stages a verse nor
    // becomes the chapter that moves act in.
    answerDetect({{"detections", {record("Psalms", 23, 1, 0.6)}}});
    say("we sang psalm twenty three last week");
    ASSERT_TRUE(waitUntil([&] { return txState().detections.size() == 1; }));
    say("verse 4");
    EXPECT_EQ(console().gotos, (std::vector<std::pair<int, bool>>{{4, true}}))
        << "no place named: verse 4 of the verse shown";
    EXPECT_TRUE(console().shownVerses.empty());

    answerDetect({{"detections", {record("Psalms", 23, 1, 1.0)}}});
    say("let us go to psalm twenty three");
    ASSERT_TRUE(waitUntil([&] { return console().staged.size() == 1; }));
    // The live side still says John 3:16: the console has not caught up.
    time.advance(2000);
    // With Psalms 23 as the place, the verse goes out whole through showVerse. gotoVerse gets only
    // a number, which would count in the chapter still shown, John 3.
    say("let us read verse 4");
    EXPECT_EQ(console().shownVerses, (Shown{{TargetVerse{"Psalms", 23, 4}, true}}));
    // Counts on from verse 4, the one last asked for, and gives 5, although the live side still
    // reports John 3:16.
    say("next verse");
    say("verses 2 through 3");
    EXPECT_EQ(console().shownVerses, (Shown{{TargetVerse{"Psalms", 23, 4}, true},
                                            {TargetVerse{"Psalms", 23, 5}, true},
                                            {TargetVerse{"Psalms", 23, 2, 3}, true}}));
    // Still the one entry from before a place was named.
    EXPECT_EQ(console().gotos.size(), 1u);
    EXPECT_TRUE(console().moves.empty());

    // The operator puts Romans 8:28 up by hand.
    console().live = TargetVerse{"Romans", 8, 28};
    // The live verse has changed since the place was named, so the move goes relative to what is
    // shown again: -1 through moveAdjacent, not a verse of Psalms 23.
    say("previous verse");
    EXPECT_EQ(console().moves, (std::vector<std::pair<int, bool>>{{-1, true}}));
    EXPECT_EQ(console().shownVerses.size(), 3u);
    run(controller().stop());
}

// Each line asks once: a line is not run again by the service detection of
// a later interim text, but the same words said again later are asked again
// ("next verse", a verse read aloud, "next verse").
TEST_F(TranscriptionDetectionTest, CommandsActByModeAndLineOnce) {
    startListening();
    say("next verse");
    EXPECT_EQ(console().moves, (std::vector<std::pair<int, bool>>{{1, false}})) << "hybrid";
    // Taken as a baseline, so the check below concerns only what the interim text causes.
    const auto asked = service.requests("POST", "/api/v1/detect-gemini").size();
    // False makes this an interim text: it becomes currentPartial and adds no transcript line, so
    // "next verse" is still the newest line.
    stt.sendResult("for God sent not his Son", false);
    ASSERT_TRUE(waitUntil([&] { return txState().currentPartial == "for God sent not his Son"; }));
    EXPECT_EQ(console().moves.size(), 1u) << "the command line is handled already";
    EXPECT_EQ(service.requests("POST", "/api/v1/detect-gemini").size(), asked)
        << "nor sent for detection";
    // Moves past the one-second debounce, so that cannot be what decides whether the repeated
    // command runs.
    time.advance(2000);
    say("for God sent not his Son into the world");
    say("next verse");
    EXPECT_EQ(console().moves.size(), 2u) << "said again after a verse read aloud";
    // The debounce is kept per command. This one runs right after a "next verse", while the next
    // "next verse" is dropped, so the count goes from 2 to 3.
    say("previous verse");
    say("next verse");
    EXPECT_EQ(console().moves.size(), 3u) << "within a second of the last next: debounced";
    time.advance(2000);
    // A leading "And", the capital and the full stop do not hide the command.
    say("And next verse.");
    EXPECT_EQ(console().moves.size(), 4u);

    // The number is handed to the console as spoken, without being held to the length of a
    // chapter.
    say("go to verse 99");
    EXPECT_EQ(console().gotos, (std::vector<std::pair<int, bool>>{{99, false}}));
    say("define grace");
    EXPECT_EQ(console().defines, (std::vector<std::pair<QString, bool>>{{"grace", false}}));
    say("switch to the klingon version");
    say("read it in the english standard version");
    EXPECT_TRUE(console().swaps.empty()) << "no version installed in this test";

    controller().setAutoFireMode(AutoFireMode::manual);
    say("previous verse");
    EXPECT_EQ(console().moves.size(), 4u) << "manual: nothing acts";
    run(controller().stop());
}

// A define asked for again later is carried out again (its word is shown
// from the first page), where other command words said again are not.
TEST_F(TranscriptionDetectionTest, ADefineSaidAgainLaterRunsAgain) {
    startListening();
    say("define set");
    ASSERT_EQ(console().defines, (std::vector<std::pair<QString, bool>>{{"set", false}}));
    time.advance(2000);
    // Another line comes between, so the second define is a new request and not the same line seen
    // twice.
    say("and the word has many meanings");
    say("define set");
    EXPECT_EQ(console().defines,
              (std::vector<std::pair<QString, bool>>{{"set", false}, {"set", false}}));
    // The second counts from the define that ran last, 500 ms ago, and not from the first one,
    // 2500 ms ago.
    time.advance(500);
    say("so then");
    say("define set");
    EXPECT_EQ(console().defines.size(), 2u) << "within a second: dropped";
    run(controller().stop());
}

TEST_F(TranscriptionDetectionTest, ClearingTheTranscriptKeepsDetections) {
    startListening();
    // At 0.5 the detection is listed but not fired, which leaves the console with nothing but the
    // spoken moves.
    answerDetect({{"detections", {record("John", 3, 16, 0.5)}}});
    say("for God so loved the world");
    ASSERT_TRUE(waitUntil([&] { return txState().detections.size() == 1; }));
    say("next verse");
    controller().clearTranscript();
    EXPECT_TRUE(txState().transcriptLines.isEmpty());
    EXPECT_EQ(txState().detections.size(), 1u);
    EXPECT_EQ(controller().currentWordCount(), 0);
    // Five seconds is well past the debounce, so only a memory of lines handled before the
    // clearing could hold the command back.
    time.advance(5000);
    say("next verse");
    EXPECT_EQ(console().moves.size(), 2u) << "a line after the clearing is a new one";
    controller().clearDetections();
    EXPECT_TRUE(txState().detections.empty());
    // The single line is the one said after the transcript was cleared: clearing detections leaves
    // lines alone, as clearing lines left detections.
    EXPECT_EQ(txState().transcriptLines.size(), 1);
    run(controller().stop());
}

// The service starts the next session under its own id.
void grantSecondSession(FakeService& service) {
    service.on("POST", "/api/v1/sessions",
               FakeResponse::json(
                   201, {{"session", {{"id", "sess-2"}, {"started_at", "2026-12-14T10:00:00Z"}}}}));
}

// Stop, then Start while the stop's last detection still waits for the
// service: the stop ends its own session without waiting for that answer,
// the new session is ended by nothing but its own stop, and the late answer
// still fires like any other.
TEST_F(TranscriptionDetectionTest, AStartWhileTheLastDetectionIsHeldGetsASessionOfItsOwn) {
    startListening();
    // The answer carries a verse that would fire, but it is held until releaseHeld(), well after
    // the second session has begun.
    service.on("POST", "/api/v1/detect-gemini",
               FakeResponse::json({{"detections", {record("John", 3, 16, 1.0)}}}).hang());
    // Two words: too few for a detection of their own.
    stt.sendResult("turn with", false);
    ASSERT_TRUE(waitUntil([&] { return txState().currentPartial == "turn with"; }));
    // Launched rather than run to its end, so that the test can look at the service while the stop
    // is under way.
    const auto stopping = launch(controller().stop());
    ASSERT_TRUE(waitUntil([&] { return detects().size() == 1; }));
    // The stop sends the interim words as well, although they were too few to be sent while
    // listening.
    EXPECT_EQ(contextOf(0), "<latest>turn with</latest>");
    ASSERT_TRUE(stopping->wait()) << "the stop does not wait for its last detection";
    ASSERT_EQ(ends().size(), 1);
    EXPECT_EQ(ends()[0].json(), Json({{"reason", "manual"}}));

    grantSecondSession(service);
    run(controller().start());
    ASSERT_TRUE(txState().isListening);
    EXPECT_EQ(container.read(sessionUsageProvider).sessionId, "sess-2");
    // The buffer now belongs to the second session, so an entry recorded by the late answer would
    // be counted for the wrong one.
    auto metrics = container.read(detectMetricsBufferProvider);
    EXPECT_EQ(metrics->sessionId(), "sess-2");

    ASSERT_TRUE(service.releaseHeld());
    ASSERT_TRUE(waitUntil([&] { return !txState().detections.empty(); }));
    ASSERT_EQ(console().staged.size(), 1u) << "the session's last detection fires";
    EXPECT_EQ(console().staged[0].first.book, "John");
    EXPECT_TRUE(metrics->queued().empty()) << "the first session's answer is not the second's";
    EXPECT_EQ(metrics->sessionId(), "sess-2");
    // The second session is running while the first one's answer arrives, and that must not end
    // it.
    EXPECT_TRUE(service.requests("POST", "/api/v1/sessions/sess-2/end").isEmpty());

    run(controller().stop());
    // The first session was ended once, by its own stop; the second stop ends only sess-2.
    EXPECT_EQ(ends().size(), 1);
    EXPECT_EQ(service.requests("POST", "/api/v1/sessions/sess-2/end").size(), 1);
}

// A Start while the stop still closes its session waits for it: the old
// session's bookkeeping is forgotten before the new one is kept, so the next
// Stop ends the new session.
TEST_F(TranscriptionDetectionTest, AStartDuringTheStopsSessionEndWaitsForIt) {
    startListening();
    // Holding this answer keeps the stop inside its session end, the moment at which the start
    // arrives.
    service.on("POST", "/api/v1/sessions/sess-1/end", FakeResponse::json({{"ok", true}}).hang());
    const auto stopping = launch(controller().stop());
    ASSERT_TRUE(waitUntil([&] { return ends().size() == 1; }));
    grantSecondSession(service);
    // The first start has already fetched keys, so only the difference counts.
    const int keyFetchesBefore = keyFetches();
    const auto starting = launch(controller().start());
    EXPECT_FALSE(starting->done);
    EXPECT_EQ(keyFetches(), keyFetchesBefore) << "nothing of the start ran yet";

    // Answering the end request lets the stop finish, and with it the start that waits behind it.
    ASSERT_TRUE(service.releaseHeld());
    ASSERT_TRUE(stopping->wait());
    ASSERT_TRUE(starting->wait());
    ASSERT_TRUE(txState().isListening);
    EXPECT_EQ(container.read(sessionUsageProvider).sessionId, "sess-2");
    // One request for each start: the waiting start asked for its session once.
    EXPECT_EQ(service.requests("POST", "/api/v1/sessions").size(), 2);

    run(controller().stop());
    EXPECT_EQ(ends().size(), 1);
    EXPECT_EQ(service.requests("POST", "/api/v1/sessions/sess-2/end").size(), 1);
    // The second stop closed the session that was kept last, so no session id remains.
    EXPECT_FALSE(container.read(sessionUsageProvider).sessionId);
}

} // namespace
} // namespace qv::test
