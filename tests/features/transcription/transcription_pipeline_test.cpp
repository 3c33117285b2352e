/*
 * Runs the transcription controller end to end against a fake speech server, a fake web service
 * and a clock that moves when the test moves it. Most tests let start-up settle, open a session,
 * push result frames or break the connection, and then read the controller's state, the requests
 * the service received and the reports sent. Two kinds of waiting mix: waitUntil lets real socket
 * events arrive, while time.advance makes the controller's own timers come due. A test therefore
 * waits for an event first and moves the clock after it. The last tests check the frame parser,
 * the failure texts and the auto-fire modes without a controller.
 */
#include "controller_fixture.h"

#include "features/transcription/mic_selector.h"
#include "features/transcription/stt_protocol.h"
#include "features/transcription/transcript_save_buffer.h"
#include "features/transcription/transcription_timer.h"

#include "platform/lifecycle/app_lifecycle.h"
#include "support/task_probe.h"
#include "support/x_display_run.h"

#include <QProcess>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace transcription;

// The query is compared as one string, so the order of the parameters counts as well as their
// values. arg() puts the model in place of %1: with nova-2 the middle reads
// "language=en&model=nova-2&punctuate=true".
const char* kQuery = "encoding=linear16&sample_rate=16000&channels=1&language=en&model=%1"
                     "&punctuate=true&interim_results=true&endpointing=300";

class TranscriptionPipelineTest : public ControllerFixture {
protected:
    // The reconnect's wait of waitMs has been armed; no try comes before it
    // is over, one comes right when it is.
    void nextAttemptAfter(int waitMs) {
        // An ASSERT_ macro leaves the function it stands in, which is why this helper returns
        // void. Waiting for the timer first matters: a clock moved before the wait is armed would
        // count for nothing, and the try would come late.
        ASSERT_TRUE(waitUntil([&] { return time.hasTimerDueIn(waitMs); }));
        const int before = stt.handshakes();
        // Stops one millisecond short. For a wait of 1000 the clock goes 999 ahead, no handshake
        // may show, and the last millisecond must bring exactly one.
        time.advance(waitMs - 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(stt.handshakes(), before) << "no try before the wait is over";
        time.advance(1);
        ASSERT_TRUE(waitUntil([&] { return stt.handshakes() == before + 1; }));
    }
};

// One answer of the key endpoint with the protocol header and the model that the opened stream
// must then show.
struct KeyCase {
    const char* name;
    Json reply;
    const char* protocolHeader;
    const char* model;
};

TEST_F(TranscriptionPipelineTest, OpensTheListenStreamWithTheKeyAndSendsTheWavUnchanged) {
    // The header is a scheme word and the key, separated by a comma: the first key is expected
    // under "token", the second under "bearer". A reply that names no model must end up as nova-2,
    // one that does must have its own model in the query.
    const std::vector<KeyCase> cases = {
        {"plain key, no model", {{"key", "abc123"}}, "token, abc123", "nova-2"},
        {"token key, model named",
         {{"key", "eyJhbGci.OiJI_UzI1"}, {"model", "nova-3"}},
         "bearer, eyJhbGci.OiJI_UzI1",
         "nova-3"},
    };
    settleStartup();
    // Each start opens a connection of its own, so the index picks the one of this round: the
    // second round waits for two connections and reads number 1.
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", "/api/v1/config/stt-key", FakeResponse::json(c.reply));
        run(controller().start());
        ASSERT_TRUE(stt.waitForConnections(index + 1));
        const auto& connection = stt.connection(index);
        EXPECT_EQ(connection.path, "/v1/listen");
        EXPECT_EQ(connection.query, QString::fromLatin1(kQuery).arg(c.model));
        EXPECT_EQ(connection.protocolHeader, c.protocolHeader);
        ASSERT_TRUE(stt.waitForAudioBytes(index, pcm.size()));
        EXPECT_EQ(stt.audio(index), pcm) << "the file's samples, byte for byte";
        // Without the stop the next round's start would meet a session that is still running and
        // open no second stream.
        run(controller().stop());
        ++index;
    }
    EXPECT_EQ(reportCodes(), QStringList());
}

TEST_F(TranscriptionPipelineTest, AKeyASubprotocolCannotCarryIsRefusedBeforeConnecting) {
    // The key travels in the WebSocket subprotocol header, whose values must be tokens. A space
    // and a slash are not allowed in a token, so this key cannot be sent there.
    service.on("GET", "/api/v1/config/stt-key", FakeResponse::json({{"key", "abc 123/+"}}));
    settleStartup();
    // run() passes on the exception of the start it waits for, so the refusal reaches the caller
    // instead of ending in a report.
    EXPECT_THROW(run(controller().start()), ArgumentError);
    EXPECT_EQ(stt.handshakes(), 0) << "never connect without credentials";
}

// Late in a long session an interim result replaces the partial text only,
// and a final line adds one line: the lines, their times and the detections
// of the state are shared with the state before, not copied, so an update
// costs what it costs at the start.
TEST_F(TranscriptionPipelineTest, UpdatesLateInASessionCopyNoLinesTimesOrDetections) {
    startListening();
    // Works on a copy of the live state and puts it back with one setState, which gives a long
    // session without sending 2000 frames.
    TranscriptionState long_ = txState();
    for (int i = 0; i < 2000; ++i) {
        long_.transcriptLines.append(QStringLiteral("Line %1 of the sermon").arg(i));
        long_.transcriptLineTimes.push_back(qv::now());
    }
    // The remainder keeps the verse between 1 and 176, the length of Psalm 119: i = 175 gives 176,
    // i = 176 starts again at 1, and the last, i = 199, gives 24.
    for (int i = 0; i < 200; ++i)
        long_.detections.push_back(
            Json{{"book", "Psalms"}, {"chapter", 119}, {"verse_start", i % 176 + 1}});
    controller().setState(long_);
    // Keeps the old state alive beside the new one. An update that changed the shared items in
    // place would show here, and the size check at the end relies on it.
    const TranscriptionState before = txState();
    // as_const picks the const data(). The mutable one may detach a shared container, and the
    // address to be compared would then change through the test's own reading.
    const auto* detections = std::as_const(txState().detections).data();

    stt.sendResult("and the word", false);
    ASSERT_TRUE(waitUntil([&] { return txState().currentPartial == "and the word"; }));
    EXPECT_TRUE(txState().transcriptLineTimes.sharesItemsWith(before.transcriptLineTimes));
    EXPECT_EQ(std::as_const(txState().detections).data(), detections);
    EXPECT_EQ(txState().transcriptLines.size(), 2000);

    // The harder case: the new list has 2001 lines and the old one 2000, yet both must still share
    // their items, so the line is added without copying those before it.
    stt.sendResult("and the word was with God", true);
    ASSERT_TRUE(waitUntil([&] { return txState().transcriptLines.size() == 2001; }));
    EXPECT_TRUE(txState().transcriptLines.sharesItemsWith(before.transcriptLines));
    EXPECT_TRUE(txState().transcriptLineTimes.sharesItemsWith(before.transcriptLineTimes));
    EXPECT_EQ(before.transcriptLines.size(), 2000) << "the state before is as it was";
    EXPECT_EQ(txState().transcriptLines.last(), "and the word was with God");
}

TEST_F(TranscriptionPipelineTest, ScriptedFramesBuildTheTranscript) {
    startListening();
    stt.sendResult("In the beginning", false);
    ASSERT_TRUE(waitUntil([&] { return txState().currentPartial == "In the beginning"; }));
    // 12.5 is the start time of the line in the audio. No duration is given, which decides the end
    // time checked in the upload below.
    stt.sendResult("In the beginning God created", true, 12.5);
    ASSERT_TRUE(waitUntil([&] { return txState().transcriptLines.size() == 1; }));
    EXPECT_EQ(txState().transcriptLines, QStringList{"In the beginning God created"});
    EXPECT_EQ(txState().currentPartial, "");
    EXPECT_EQ(txState().transcriptLineTimes.size(), 1u);

    // A final contained in the last line, then frames that say nothing.
    stt.sendResult("God created", false);
    // These words already stand in the last line, so no second line may come of them. The final
    // must still clear the partial that the interim before it set.
    stt.sendResult("God created", true, 13.0, 1.0);
    stt.sendResult("", true);
    stt.sendMetadata();
    // Valid JSON that is not an object; the next frame is an object, but has no alternative to
    // take text from. Neither may add a line or stop the stream.
    stt.sendText("[1,2,3]");
    stt.sendText("{\"channel\":{\"alternatives\":[]},\"is_final\":true}");
    stt.sendText("not json at all");
    // Frames on one socket arrive in order, so the report on the unreadable last frame also tells
    // that the ones before it have been handled. Only then do the checks for "nothing changed"
    // mean something.
    ASSERT_TRUE(waitForReport("stt-007"));
    EXPECT_EQ(txState().transcriptLines.size(), 1u);
    EXPECT_EQ(txState().currentPartial, "");
    // "In the beginning God created" has five words; the repeated final adds none to the count.
    EXPECT_EQ(controller().currentWordCount(), 5);

    // The line went to the upload with its start as its end.
    controller().setSaveTranscript(true);
    // Stopping sends what the save buffer still holds, so the kept line arrives as one batch.
    run(controller().stop());
    const auto batches = service.requests("POST", "/api/v1/sessions/sess-1/transcript-batch");
    ASSERT_EQ(batches.size(), 1);
    const Json chunk = batches[0].json()["chunks"][0];
    EXPECT_EQ(chunk["content"], "In the beginning God created");
    EXPECT_DOUBLE_EQ(chunk["start_time"].get<double>(), 12.5);
    EXPECT_DOUBLE_EQ(chunk["end_time"].get<double>(), 12.5);
}

TEST_F(TranscriptionPipelineTest, DetectionRunsAfterFinalsAndEveryThreeInterimWords) {
    // An empty list of detections lets each call succeed without changing the state, so the test
    // has nothing but the number of calls to look at.
    service.on("POST", "/api/v1/detect-gemini",
               FakeResponse::json({{"detections", Json::array()}}));
    const auto detects = [&] {
        return service.requests("POST", QStringLiteral("/api/v1/detect-gemini")).size();
    };
    startListening();
    // Two words are below the three that are needed and four are enough. The count then goes on
    // from four: five words are a gain of one and ask for nothing.
    stt.sendResult("for God", false);
    stt.sendResult("for God so loved", false);
    ASSERT_TRUE(waitUntil([&] { return detects() == 1; })) << "four words: the gate opens";
    stt.sendResult("for God so loved the", false);
    // Waits until the interim has been taken in. Without this the count could be compared before
    // the controller had seen the frame, and the check would pass for the wrong reason.
    ASSERT_TRUE(waitUntil([&] { return txState().currentPartial == "for God so loved the"; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(detects(), 1) << "one word more stays below the gate";
    // Six words are a gain of two since the last call, still below the gate, so the second call
    // can come from nothing but the line being final.
    stt.sendResult("for God so loved the world", true);
    ASSERT_TRUE(waitUntil([&] { return detects() == 2; })) << "every kept final line";
    run(controller().stop());
}

TEST_F(TranscriptionPipelineTest, StopPromotesThePartialClosesTheStreamAndEndsTheSession) {
    startListening();
    stt.sendResult("and the Word", false);
    ASSERT_TRUE(waitUntil([&] { return !txState().currentPartial.isEmpty(); }));
    run(controller().stop());

    EXPECT_FALSE(txState().isListening);
    EXPECT_EQ(txState().transcriptLines, QStringList{"and the Word"});
    EXPECT_EQ(txState().currentPartial, "");
    EXPECT_EQ(controller().currentWordCount(), 3);
    // The server learns of the closing on its own side a little later. Its record of the
    // connection is complete once the close has arrived, so the wait comes before the texts are
    // read.
    ASSERT_TRUE(waitUntil([&] { return stt.connection(0).closedByPeer; }));
    const auto& connection = stt.connection(0);
    EXPECT_EQ(connection.texts, QStringList{"{\"type\":\"CloseStream\"}"});
    // CloseStream must be the last thing sent: audio still on its way after it would count here.
    EXPECT_EQ(connection.framesAfterCloseStream, 0);
    ASSERT_EQ(ends().size(), 1);
    EXPECT_EQ(ends()[0].json(), Json({{"reason", "manual"}}));
    // The stop also gives back what the session held: the wakelock, the running timer and the
    // session id.
    EXPECT_EQ(WakelockManager::holders(), 0);
    EXPECT_FALSE(container.read(transcriptionTimerProvider));
    EXPECT_FALSE(container.read(sessionUsageProvider).sessionId);
}

TEST_F(TranscriptionPipelineTest, AnEndThatFailsIsStoredAndRetriedByTheNextController) {
    startListening();
    service.on("POST", "/api/v1/sessions/sess-1/end", FakeResponse::json(503, {{"message", "x"}}));
    // The stop is kept and not run to its end here, because it waits on the fake clock between its
    // attempts and somebody has to move that clock meanwhile.
    auto stopping = controller().stop();
    // The attempts wait 500 and 1000 ms on the fake clock between them.
    ASSERT_TRUE(waitUntil([&] {
        // Small steps let the request and its answer pass between two moves. The two waits add up
        // to 1500 ms, so it takes at least 30 steps.
        time.advance(50);
        return ends().size() == 3;
    }));
    run(std::move(stopping));
    EXPECT_EQ(ends().size(), 3);
    ASSERT_TRUE(waitForReport("stt-001"));
    // After the third failure the id and the reason are kept in the preferences, where they
    // outlive this controller.
    EXPECT_EQ(prefs->getString(SessionUsageNotifier::kPendingEndIdKey), "sess-1");
    EXPECT_EQ(prefs->getString(SessionUsageNotifier::kPendingEndReasonKey), "manual");

    service.on("POST", "/api/v1/sessions/sess-1/end", FakeResponse::json({{"ok", true}}));
    // Drops the controller, so that start-up builds a new one. That one knows of the open end
    // through the preferences alone.
    container.invalidate(transcriptionControllerProvider);
    settleStartup();
    ASSERT_TRUE(waitUntil([&] { return ends().size() == 4; }));
    // The request is seen by the fake service before its answer is handled, so the removal of the
    // stored id needs a wait of its own.
    ASSERT_TRUE(waitUntil(
        [&] { return !prefs->getString(SessionUsageNotifier::kPendingEndIdKey).has_value(); }));
    EXPECT_EQ(ends()[3].json(), Json({{"reason", "manual"}}));
}

TEST_F(TranscriptionPipelineTest, AnAbortedConnectionIsLoggedOnceAndReconnectedOnce) {
    startListening();
    // Lets the connection grow older than the short-lived limit. It then counts as one that
    // worked, and the next try comes at once, not after a wait.
    time.advance(TranscriptionController::kShortLivedConnectionMs + 1000);
    stt.abortLatest();
    ASSERT_TRUE(stt.waitForConnections(2));
    EXPECT_EQ(keyFetches(), 3) << "start-up, start and the reconnect";
    const auto logged = telemetry("ws_disconnect_abnormal");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]["metadata"]["service"], "deepgram");
    EXPECT_EQ(logged[0]["session_id"], "sess-1");
    EXPECT_TRUE(txState().isListening);
    // Waits for the reconnect to finish and runs the events once more, so that a second, needless
    // connection would have had its chance to show up.
    ASSERT_TRUE(waitUntil([&] { return !txState().reconnecting; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(stt.handshakes(), 2);

    // The service hands out no key meanwhile: the last connection's key
    // opens the next one, and the session goes on.
    time.advance(TranscriptionController::kShortLivedConnectionMs + 1000);
    service.on("GET", "/api/v1/config/stt-key", FakeResponse::json(500, {{"message", "down"}}));
    stt.abortLatest();
    ASSERT_TRUE(stt.waitForConnections(3));
    EXPECT_EQ(stt.connection(2).protocolHeader, "token, abc123");
    ASSERT_TRUE(waitUntil([&] { return !txState().reconnecting; }));
    EXPECT_TRUE(txState().isListening);
    EXPECT_TRUE(ends().empty());
    // The failed key fetch is reported although the session goes on with the old key.
    ASSERT_TRUE(waitForReport("stt-006"));
    run(controller().stop());
}

// Coming back to the window (the operator clicked another one meanwhile)
// leaves a connection that is up alone: no new key, no new socket, no words
// in flight cut.
TEST_F(TranscriptionPipelineTest, ComingBackToTheWindowKeepsAConnectionThatIsUp) {
    startListening();
    // Start-up and start have already fetched keys, so the later check compares with this number
    // and not with zero.
    const int fetches = keyFetches();
    for (int i = 0; i < 5; ++i) {
        Q_EMIT AppLifecycle::instance().stateChanged(AppLifecycleState::inactive);
        Q_EMIT AppLifecycle::instance().stateChanged(AppLifecycleState::resumed);
        QCoreApplication::processEvents();
    }
    // A line that still arrives proves that the first socket carries words after all the
    // switching.
    stt.sendResult("For God so loved the world", true);
    ASSERT_TRUE(waitUntil([&] { return txState().transcriptLines.size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(stt.handshakes(), 1) << "one connection for the whole session";
    EXPECT_EQ(keyFetches(), fetches);
    EXPECT_FALSE(stt.connection(0).closedByPeer);
    run(controller().stop());
}

// The same through the window system, on an X server of the test's own: the
// operator clicks another program's window and back, five times, while
// listening. The window really loses and regains the focus each time, and
// the session keeps its one connection.
TEST_F(TranscriptionPipelineTest, ThroughTheWindowSystemSwitchingWindowsKeepsOneConnection) {
    // Must match the suite and the name of this very test: it is handed to the second run to
    // choose what to execute there.
    const char* name =
        "TranscriptionPipelineTest.ThroughTheWindowSystemSwitchingWindowsKeepsOneConnection";
    // Without the test's own X server the test starts itself again under one, judges that run by
    // its result and returns. Everything below the return runs in the inner process.
    if (!runningUnderX()) {
        const auto result = runTestUnderX(QString::fromLatin1(name));
        EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
        // The exit code is not enough: GoogleTest also exits with 0 when a filter matches no test.
        // The line about one passed test rules that out.
        EXPECT_TRUE(result.output.contains("[  PASSED  ] 1 test")) << result.output.toStdString();
        return;
    }
    QWidget console;
    console.setWindowTitle(QStringLiteral("QuorVantis"));
    console.setGeometry(0, 0, 400, 300);
    console.show();
    // A widget has no window handle until its native window exists, so the watching starts after
    // show().
    AppLifecycle::instance().watchWindow(console.windowHandle());
    ASSERT_TRUE(waitUntil([&] { return console.windowHandle()->isExposed(); }));
    // Another program's window beside it.
    QProcess other;
    // The console covers x from 0 to 400 and this window begins at 600, so the two do not overlap.
    other.start(QStringLiteral("display"), {"-title", "Another program", "-geometry",
                                            "200x200+600+0", "-size", "200x200", "xc:white"});
    ASSERT_TRUE(other.waitForStarted());
    QString otherWindow;
    // A started process need not have a window yet, so the search is repeated until it prints an
    // id. Of several ids, one a line, the first is taken.
    ASSERT_TRUE(waitUntil(
        [&] {
            QProcess search;
            search.start(QStringLiteral("xdotool"),
                         {"search", "--onlyvisible", "--name", "^Another program$"});
            search.waitForFinished();
            otherWindow = QString::fromLatin1(search.readAllStandardOutput()).split('\n').first();
            return !otherWindow.trimmed().isEmpty();
        },
        20000));
    const QString consoleWindow = QString::number(console.winId());
    // Sets the focus and then waits until the program itself has noticed. Without the second wait
    // a quick change back could hide the loss of focus that the test is about.
    auto focus = [&](const QString& window, AppLifecycleState becomes) {
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", window.trimmed()}));
        ASSERT_TRUE(waitUntil([&] { return AppLifecycle::instance().state() == becomes; }))
            << "the window system's focus change reached the program";
    };
    // Gives the console the focus before listening starts, so that each round begins from the same
    // state and really goes inactive and back.
    focus(consoleWindow, AppLifecycleState::resumed);
    startListening();
    const int fetches = keyFetches();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        focus(otherWindow, AppLifecycleState::inactive);
        focus(consoleWindow, AppLifecycleState::resumed);
        QCoreApplication::processEvents();
    }
    stt.sendResult("For God so loved the world", true);
    ASSERT_TRUE(waitUntil([&] { return txState().transcriptLines.size() == 1; }));
    EXPECT_EQ(stt.handshakes(), 1) << "one connection for the whole session";
    EXPECT_EQ(keyFetches(), fetches);
    run(controller().stop());
    // The window belongs to another process and would stay open; waiting for its end keeps the
    // QProcess from being destroyed while it still runs.
    other.kill();
    other.waitForFinished();
}

// The speech service goes away: the session stays up and says it is
// reconnecting; it is tried at once, then after 1, 2, 4, 8 and 15 s, and goes
// on when the service is back. One report for the whole outage.
TEST_F(TranscriptionPipelineTest, ALostConnectionIsTriedAgainWithGrowingWaitsUntilItIsBack) {
    startListening();
    stt.sendResult("Turn with me to John", true);
    ASSERT_TRUE(waitUntil([&] { return txState().transcriptLines.size() == 1; }));
    // A connection that has lived long enough is tried again at once; a younger one would wait a
    // second first.
    time.advance(TranscriptionController::kShortLivedConnectionMs + 1000);
    // Set before the abort, because the first try follows at once and would otherwise be accepted.
    stt.setMode(FakeSttServer::Mode::RefuseHandshake);
    stt.abortLatest();
    ASSERT_TRUE(waitUntil([&] { return stt.handshakes() == 2; })) << "the first try is at once";
    EXPECT_TRUE(txState().isListening);
    EXPECT_TRUE(txState().reconnecting);
    // The report's own deadline runs on the test clock: let it arrive before
    // the clock is moved past it.
    ASSERT_TRUE(waitForReport("stt-003"));
    for (int waitMs : {1000, 2000, 4000, 8000, 15000}) {
        SCOPED_TRACE(waitMs);
        nextAttemptAfter(waitMs);
        EXPECT_TRUE(txState().reconnecting);
        EXPECT_TRUE(txState().isListening);
    }
    stt.setMode(FakeSttServer::Mode::Accept);
    // The wait stays at 15 s once it has got there; it does not double to 30.
    nextAttemptAfter(15000);
    // Refused tries count as handshakes but not as connections. Start, first try, five waits and
    // this one make eight handshakes, of which this is the second accepted connection.
    ASSERT_TRUE(stt.waitForConnections(2));
    ASSERT_TRUE(waitUntil([&] { return !txState().reconnecting; }));
    EXPECT_TRUE(txState().isListening);
    stt.sendResult("chapter three", true);
    ASSERT_TRUE(waitUntil([&] { return txState().transcriptLines.size() == 2; }));
    EXPECT_EQ(reportCodes().count("stt-003"), 1);
    EXPECT_TRUE(ends().empty()) << "the session never ended";
    run(controller().stop());
}

// Out of reach for two minutes (the service hands out no key either): the
// session stops and says why, once.
TEST_F(TranscriptionPipelineTest, ASpeechServiceOutOfReachForTwoMinutesStopsTheSessionWithANotice) {
    startListening();
    time.advance(TranscriptionController::kShortLivedConnectionMs + 1000);
    stt.setMode(FakeSttServer::Mode::RefuseHandshake);
    service.on("GET", "/api/v1/config/stt-key", FakeResponse::json(503, {{"message", "down"}}));
    // Read from the test clock, so the difference below is the sum of the waits and nothing else.
    const qint64 lostAt = qv::nowMs();
    stt.abortLatest();
    ASSERT_TRUE(waitUntil([&] { return stt.handshakes() == 2; }));
    ASSERT_TRUE(waitForReport("stt-003"));
    for (int waitMs : {1000, 2000, 4000, 8000, 15000, 15000, 15000, 15000, 15000, 15000}) {
        SCOPED_TRACE(waitMs);
        nextAttemptAfter(waitMs);
        EXPECT_TRUE(txState().isListening);
    }
    // 1 + 2 + 4 + 8 = 15 s and six times 15 = 90 s make 105 s. The session must still be up here;
    // the next wait brings it to 120 s, the limit.
    EXPECT_EQ(qv::nowMs() - lostAt, 105'000);
    EXPECT_FALSE(txState().stopNotice);
    nextAttemptAfter(15000);
    ASSERT_TRUE(waitUntil([&] { return !txState().isListening; }));
    EXPECT_EQ(stt.handshakes(), 13) << "the start, then twelve tries over two minutes";
    ASSERT_TRUE(txState().stopNotice);
    EXPECT_EQ(txState().stopNotice->title, "Transcription stopped");
    EXPECT_TRUE(txState().stopNotice->message.contains("could not be reached"))
        << txState().stopNotice->message.toStdString();
    EXPECT_FALSE(txState().reconnecting);
    ASSERT_TRUE(waitUntil([&] { return ends().size() == 1; }));
    ASSERT_TRUE(waitForReport("stt-003"));
    ASSERT_TRUE(waitForReport("stt-006"));
    EXPECT_EQ(reportCodes().count("stt-003"), 1);
    // The key endpoint fails throughout the outage, and that too is reported once, not with each
    // try.
    EXPECT_EQ(reportCodes().count("stt-006"), 1);
    controller().acknowledgeStopNotice();
    EXPECT_FALSE(txState().stopNotice);
}

TEST_F(TranscriptionPipelineTest,
       AServiceThatClosesEveryConnectionAtOnceIsRetriedWithGrowingWaits) {
    // The clock is not moved after the start, so the connection counts as short-lived and its loss
    // brings a wait of 1 s instead of a try at once.
    startListening();
    stt.setMode(FakeSttServer::Mode::CloseAtOnce);
    stt.closeLatest();
    // Counts the start's handshake. Each of the four waits adds one, which makes five at the end.
    // These handshakes succeed, so an accepted connection alone must not set the wait back to 1 s.
    int expected = 1;
    for (int waitMs : {1000, 2000, 4000, 8000}) {
        SCOPED_TRACE(waitMs);
        QCoreApplication::processEvents();
        ASSERT_TRUE(waitUntil([&] { return time.activeTimers() > 0; }));
        time.advance(waitMs - 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(stt.handshakes(), expected) << "no reconnect before the wait is over";
        time.advance(1);
        ++expected;
        ASSERT_TRUE(waitUntil([&] { return stt.handshakes() == expected; }));
    }
    EXPECT_TRUE(txState().isListening);
}

// The wait before the next connection goes with the controller: left
// suspended, it would hold its timer and the reconnect's frame for good.
TEST_F(TranscriptionPipelineTest, AReconnectStillToComeEndsWithTheController) {
    startListening();
    stt.setMode(FakeSttServer::Mode::CloseAtOnce);
    stt.closeLatest();
    // The timer has to be there first; otherwise its absence after the invalidation would prove
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return time.hasTimerDueIn(1000); }));
    const int handshakes = stt.handshakes();

    container.invalidate(transcriptionControllerProvider);
    QCoreApplication::processEvents();
    EXPECT_FALSE(time.hasTimerDueIn(1000));
    // Moves past the moment the reconnect was due, which would start it if anything of it were
    // left.
    time.advance(1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(stt.handshakes(), handshakes) << "a controller that went connects no more";
}

TEST_F(TranscriptionPipelineTest, TheIdleWarningComesBetween180And190SecondsOfSilence) {
    startListening();
    // One second short of the limit, then 179 + 11 = 190 s, the far end of the range. The exact
    // moment in between is left open.
    time.advance(179'000);
    EXPECT_FALSE(txState().idleWarning);
    time.advance(11'000);
    EXPECT_TRUE(txState().idleWarning);

    controller().dismissIdleWarning();
    EXPECT_FALSE(txState().idleWarning);
    // 170 s after the dismissal is still too early, although 360 s have passed since the start;
    // with 20 s more it is 190 s again.
    time.advance(170'000);
    EXPECT_FALSE(txState().idleWarning) << "the clock restarted at the dismissal";
    time.advance(20'000);
    EXPECT_TRUE(txState().idleWarning);
    // Speech takes the warning away as well, without a dismissal.
    stt.sendResult("Amen", true);
    ASSERT_TRUE(waitUntil([&] { return !txState().idleWarning; }));
}

TEST_F(TranscriptionPipelineTest, SigningOutWhileListeningEndsTheSession) {
    startListening();
    EXPECT_EQ(WakelockManager::holders(), 1);
    // Puts another user straight into the auth state, with no stop() before it, so the controller
    // has to end the session by itself.
    auth().setState(AuthState::signedIn(User::fromJson(userJson("8", "next@example.org"))));
    ASSERT_TRUE(waitUntil([&] { return ends().size() == 1; }));
    EXPECT_EQ(ends()[0].json(), Json({{"reason", "manual"}}));
    ASSERT_TRUE(waitUntil([&] { return WakelockManager::holders() == 0; }));
    ASSERT_TRUE(waitUntil([&] { return stt.connection(0).closedByPeer; }));

    settleStartup();
    QCoreApplication::processEvents();
    EXPECT_FALSE(txState().isListening) << "nothing opens the microphone for the next account";
    EXPECT_EQ(stt.handshakes(), 1);
    // A start time left in the preferences would make the next start-up resume the session, this
    // time for the wrong account.
    EXPECT_FALSE(prefs->getString(TranscriptionTimer::kStartedAtKey).has_value());
}

TEST_F(TranscriptionPipelineTest, AStoredStartTimeResumesTheSessionAtStartUp) {
    // Has to be stored before start-up, which reads it and begins listening without any call of
    // start().
    prefs->setString(TranscriptionTimer::kStartedAtKey, "2026-12-14T09:00:00.000Z");
    settleStartup();
    EXPECT_TRUE(txState().isListening);
    ASSERT_TRUE(stt.waitForConnections(1));
    run(controller().stop());
}

TEST_F(TranscriptionPipelineTest, ARefusedPermissionStartsNothing) {
    // Both the present status and the answer to a request are denied, so asking the operator again
    // does not help.
    permissions->status = audio::PermissionStatus::denied;
    permissions->requestAnswer = audio::PermissionStatus::denied;
    settleStartup();
    EXPECT_FALSE(txState().permissionsReady);
    ASSERT_EQ(telemetry("stt_permission_denied").size(), 1u);
    // The start returns without an exception, and no session is created at the service.
    run(controller().start());
    EXPECT_FALSE(txState().isListening);
    EXPECT_TRUE(service.requests("POST", "/api/v1/sessions").empty());
}

TEST_F(TranscriptionPipelineTest, AConflictReachesTheCallerAndLeavesTheControllerIdle) {
    service.on("POST", "/api/v1/sessions",
               FakeResponse::json(409, {{"message", "busy"}, {"active_session", Json::object()}}));
    // The 409 answer with an active session becomes a MultiDeviceConflict, which the caller can
    // tell from other failures.
    settleStartup();
    EXPECT_THROW(run(controller().start()), MultiDeviceConflict);
    EXPECT_FALSE(txState().isListening);
    service.on("POST", "/api/v1/sessions",
               FakeResponse::json(
                   201, {{"session", {{"id", "sess-1"}, {"started_at", "2026-12-14T09:00:00Z"}}}}));
    run(controller().start());
    EXPECT_TRUE(txState().isListening) << "the start-in-progress flag was cleared";
    run(controller().stop());
}

TEST_F(TranscriptionPipelineTest, AMicrophoneChangeWhileListeningRestartsOnlyTheRecorder) {
    // The flag is set before the recorder's provider is invalidated, so that the provider is built
    // anew with the fake recorder, and both happen before the session asks for it.
    useFakeAudio = true;
    container.invalidate(recorderOverride);
    audioSystem.setDevices({{"a", "Desk mic"}, {"b", "Pulpit mic"}});
    startListening();
    ASSERT_EQ(audioSystem.recordingsStarted(), 1);
    // Two bytes are one sample of linear16 audio.
    audioSystem.push(QByteArray("\x01\x02", 2));
    ASSERT_TRUE(stt.waitForAudioBytes(0, 2));
    container.notifier(micSelectorProvider).select({"b", "Pulpit mic"});
    ASSERT_TRUE(waitUntil([&] { return audioSystem.recordingsStarted() == 2; }));
    EXPECT_EQ(audioSystem.recordings()[1].config.device->label, "Pulpit mic");
    audioSystem.push(QByteArray("\x03\x04", 2));
    // Four bytes on connection 0 mean that the new recorder's sample followed the old one's on the
    // same socket, in order.
    ASSERT_TRUE(stt.waitForAudioBytes(0, 4));
    EXPECT_EQ(stt.audio(0), QByteArray("\x01\x02\x03\x04", 4));
    EXPECT_EQ(stt.handshakes(), 1) << "the socket stays";
    run(controller().stop());
}

// The operator stops while the speech service has not answered the
// handshake yet: the start ends at once, not at the connection's time-out, so
// the next start is not swallowed as one still in progress.
TEST_F(TranscriptionPipelineTest, StoppingWhileConnectingEndsTheStartAtOnce) {
    settleStartup();
    // Far longer than the connection's time-out, so the start can end neither by an answer nor,
    // with the clock standing still, by that time-out.
    stt.setHandshakeDelayMs(60'000);
    // Started without waiting for it, because the stop has to come while the start is still under
    // way.
    const auto starting = launch(controller().start());
    // The state says listening before the stream is open, so the stop has a session to end: one
    // end request is expected below.
    ASSERT_TRUE(waitUntil([&] { return stt.handshakes() == 1 && txState().isListening; }));
    run(controller().stop());
    // The time-out runs on the test's clock, which stands still here.
    ASSERT_TRUE(starting->wait()) << "no wait for the 10 s connection time-out";
    // Being stopped is not a failure of the start: get() would throw if it were passed on as one.
    EXPECT_NO_THROW(starting->get());
    EXPECT_FALSE(txState().isListening);
    EXPECT_EQ(ends().size(), 1);

    stt.setHandshakeDelayMs(0);
    run(controller().start());
    EXPECT_TRUE(txState().isListening) << "the next start is not taken for one in progress";
    EXPECT_EQ(stt.handshakes(), 2);
    run(controller().stop());
    EXPECT_EQ(reportCodes(), QStringList());
}

// The operator reads why Start failed; the socket's own text is for the log.
TEST_F(TranscriptionPipelineTest, AStreamTheServiceRefusesIsToldInWords) {
    settleStartup();
    stt.setMode(FakeSttServer::Mode::RefuseHandshake);
    // A try block instead of EXPECT_THROW, because the status and the full text of the exception
    // are checked too.
    try {
        run(controller().start());
        ADD_FAILURE() << "a refused stream must not start";
    } catch (const SpeechServiceRefused& e) {
        EXPECT_EQ(e.status(), 401);
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  "The speech service did not accept this account, so transcription cannot run. "
                  "Sign out and sign in again; if it still refuses, check that the account may use "
                  "transcription. Detail: HTTP 401.");
    }
    EXPECT_FALSE(txState().isListening);
    // No retry mends it: it stays said until the operator has read it.
    ASSERT_TRUE(txState().stopNotice);
    EXPECT_EQ(txState().stopNotice->title, "Transcription didn't start");
}

TEST(SttProtocolTest, AFailedOpenReadsInTheOperatorsWords) {
    using E = QAbstractSocket::SocketError;
    // The error code alone does not decide. ConnectionRefusedError stands in three rows: with
    // status 403 in the text the account is refused, with 503 the service has answered, and
    // without a status it was not reached. An error that fits no other row shows the socket's own
    // text in brackets.
    const struct {
        E error;
        const char* socketText;
        const char* expected;
    } cases[] = {
        {E::ConnectionRefusedError,
         "QWebSocketPrivate::processHandshake: Unhandled http status code: 403 (Forbidden).",
         "The speech service did not accept this account, so transcription cannot run. Sign out "
         "and sign in again; if it still refuses, check that the account may use transcription. "
         "Detail: HTTP 403."},
        {E::ConnectionRefusedError,
         "QWebSocketPrivate::processHandshake: Unhandled http status code: 503 (Service "
         "Unavailable).",
         "The speech service answered HTTP 503 instead of opening the stream."},
        {E::HostNotFoundError, "Host not found",
         "The speech service could not be reached. Check the internet connection."},
        {E::ConnectionRefusedError, "Connection refused",
         "The speech service could not be reached. Check the internet connection."},
        {E::SslHandshakeFailedError, "The issuer certificate could not be found",
         "No secure connection to the speech service could be made."},
        {E::UnknownSocketError, "Something odd",
         "The connection to the speech service failed (Something odd)."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sttConnectionFailure(c.error, QString::fromUtf8(c.socketText)), c.expected)
            << c.socketText;
}

TEST(AutoFireModeTest, StoredValuesReadAsTheirMode) {
    // Booleans are read as well as names. What is neither, such as an unknown name or a number,
    // gives hybrid and no exception, so a bad stored value cannot stop the loading.
    EXPECT_EQ(autoFireModeFromJson(true), AutoFireMode::auto_);
    EXPECT_EQ(autoFireModeFromJson(false), AutoFireMode::manual);
    EXPECT_EQ(autoFireModeFromJson("hybrid"), AutoFireMode::hybrid);
    EXPECT_EQ(autoFireModeFromJson("auto"), AutoFireMode::auto_);
    EXPECT_EQ(autoFireModeFromJson("sideways"), AutoFireMode::hybrid);
    EXPECT_EQ(autoFireModeFromJson(3), AutoFireMode::hybrid);
    // Three steps lead back to where they began, so repeated switching goes round.
    EXPECT_EQ(nextAutoFireMode(nextAutoFireMode(nextAutoFireMode(AutoFireMode::manual))),
              AutoFireMode::manual);
}

TEST(SttProtocolTest, FramesReadAsResults) {
    // The end is start plus duration: 1.0 and 2.5 give 3.5. Without a duration it stays empty and
    // does not become the start.
    EXPECT_EQ(parseSttFrame(sttResultFrame("a b", true, 12.5, std::nullopt)),
              (SttResult{"a b", true, 12.5, std::nullopt}));
    EXPECT_EQ(parseSttFrame(sttResultFrame("a", false, 1.0, 2.5)),
              (SttResult{"a", false, 1.0, 3.5}));
    // Readable JSON that holds no result gives nullopt and is passed over; text that is not JSON
    // throws. In the pipeline that difference decides whether a frame is ignored or reported.
    EXPECT_EQ(parseSttFrame("{\"type\":\"Metadata\"}"), std::nullopt);
    EXPECT_EQ(parseSttFrame("\"text\""), std::nullopt);
    EXPECT_THROW(parseSttFrame("{"), FormatError);
}

} // namespace
} // namespace qv::test
