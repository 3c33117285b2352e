/*
 * The transcript save buffer runs against a fake service, a fake clock and scripted random
 * numbers, so that batches, timeouts and upload times can be checked exactly. Lines are recorded
 * for a bound session, wait in a queue, and go out in batches once saving is enabled; an upload
 * that fails puts its lines back. Lines that the last upload at stop could not deliver are held
 * over for their session and kept in an outbox store until a later delivery. Many tests hold the
 * service's answer to see what happens to lines recorded while an upload is running.
 */
#include "base/json/json.h"
#include "core/services/api/api_client.h"
#include "features/transcription/transcript_outbox_store.h"
#include "features/transcription/transcript_save_buffer.h"
#include "scripted_random.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/task_probe.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using qv::Json;
using qv::test::FakeResponse;
using qv::test::FakeService;
using qv::test::launch;
using qv::test::RecordedRequest;
using qv::test::waitUntil;
using namespace qv::transcription;

const QString kBatchPath = QStringLiteral("/api/v1/sessions/sess-1/transcript-batch");

class TranscriptSaveBufferTest : public ::testing::Test {
protected:
    TranscriptSaveBufferTest() {
        service.on("POST", "/api/v1/sessions/*", FakeResponse::json({{"stored", true}}));
    }
    ~TranscriptSaveBufferTest() override {
        // The buffer goes first, then the service. After that no timer may be left on the fake
        // clock, so each test also checks that the buffer and its uploads clean up their timers.
        buffer.reset();
        service.shutdown();
        EXPECT_TRUE(waitUntil([this] { return time.activeTimers() == 0; }));
    }

    // Records the half-open range from..to. The numbers go only into the text and the times; the
    // buffer assigns client_idx itself, from 0 for each new session. They agree as long as a test
    // records its lines without gaps.
    void recordLines(int from, int to) {
        for (int i = from; i < to; ++i)
            buffer->recordChunk(QStringLiteral("line %1").arg(i), i, i + 1);
    }
    QList<RecordedRequest> uploads(const QString& path = kBatchPath) const {
        return service.requests("POST", path);
    }
    // The client_idx of every line of one upload, in order.
    static std::vector<int> indexesOf(const RecordedRequest& upload) {
        std::vector<int> out;
        const Json body = upload.json();
        for (const auto& line : body.at("chunks")) {
            // The service receives the position under two names, and both must have the same
            // value.
            EXPECT_EQ(line["client_idx"], line["sequence_order"]);
            out.push_back(line["client_idx"].get<int>());
        }
        return out;
    }
    std::vector<int> queuedIndexes() const {
        std::vector<int> out;
        for (const auto& line : buffer->queued())
            out.push_back(line.clientIdx);
        return out;
    }
    static std::vector<int> range(int from, int to) {
        std::vector<int> out;
        for (int i = from; i < to; ++i)
            out.push_back(i);
        return out;
    }
    // Counts the uploads for sess-1 since the test began or the requests were last cleared. A
    // failed assertion in here leaves only this helper, and the test itself goes on.
    void waitUploads(int n) {
        ASSERT_TRUE(waitUntil([&] { return uploads().size() >= n; }));
    }
    void waitIdle() {
        ASSERT_TRUE(waitUntil([&] { return !buffer->isFlushing(); }));
    }
    // The next upload is held until released.
    void holdNextUpload(int status) {
        // The status belongs to the held answer. A test can call answerUploads() while it is held,
        // which sets the answer for the requests after it.
        service.on("POST", "/api/v1/sessions/*", FakeResponse::json(status, Json::object()).hang());
    }
    void answerUploads(int status) {
        service.on("POST", "/api/v1/sessions/*", FakeResponse::json(status, Json::object()));
    }

    qv::test::FakeTimeSource time;
    FakeService service;
    std::shared_ptr<qv::ApiClient> api = std::make_shared<qv::ApiClient>(service.baseUrl());
    // The two draws used for upload times: 0 gives the shortest wait, 9999 the longest.
    std::shared_ptr<qv::test::ScriptedRandom> random =
        std::make_shared<qv::test::ScriptedRandom>(std::deque<int>{0, 9999});
    std::shared_ptr<qv::transcription::MemoryTranscriptOutboxStore> store =
        std::make_shared<qv::transcription::MemoryTranscriptOutboxStore>();
    std::shared_ptr<TranscriptSaveBuffer> buffer = TranscriptSaveBuffer::create(api, random, store);

    // The client_idx of every line the store keeps for a session, in order.
    std::vector<int> keptIndexes(const char* sessionId) const {
        std::vector<int> out;
        const Json document = store->load();
        // The store loads a null document when it keeps nothing, which here counts as no lines.
        if (!document.is_object())
            return out;
        for (const auto& session : document["sessions"])
            if (session["id"] == sessionId)
                for (const auto& line : session["lines"])
                    out.push_back(line["client_idx"].get<int>());
        return out;
    }
};

TEST_F(TranscriptSaveBufferTest, NothingIsBufferedBeforeASessionIsBound) {
    // -1 means the line was not taken; a line that is taken returns its client_idx.
    EXPECT_EQ(buffer->recordChunk("hello", 0, 1), -1);
    EXPECT_TRUE(buffer->queued().empty());
}

TEST_F(TranscriptSaveBufferTest, LinesRecordedBeforeSavingIsOnGoOutWhenItIsEnabled) {
    buffer->start("sess-1");
    EXPECT_EQ(buffer->recordChunk("In the beginning", 12.5, 14.5), 0);
    buffer->recordDetections(
        {{"Genesis", 1, 1, std::nullopt, 0.9, true}, {"John", 1, 1, 3, 1.0, false}});
    EXPECT_EQ(buffer->recordChunk("was the Word", 14.5, 16), 1);
    EXPECT_EQ(buffer->recordChunk("and the Word was with God", 16, 19.25), 2);
    // Gives an upload that was started by mistake the chance to run before its absence is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(uploads().empty()) << "saving is off";

    buffer->enable();
    waitUploads(1);
    waitIdle();
    EXPECT_EQ(indexesOf(uploads()[0]), range(0, 3));
    // The text is compared as a whole, which fixes the order of the keys too. Genesis has no end
    // verse and its verse_end is left out rather than sent as null.
    EXPECT_EQ(
        qv::dumpJson(uploads()[0].json()["chunks"][0]),
        QByteArray(
            R"({"client_idx":0,"content":"In the beginning","start_time":12.5,)"
            R"("end_time":14.5,"sequence_order":0,"detections":[)"
            R"({"book":"Genesis","chapter":1,"verse_start":1,"confidence":0.9,"verified":true},)"
            R"({"book":"John","chapter":1,"verse_start":1,"verse_end":3,"confidence":1.0,"verified":false}]})"));
    EXPECT_TRUE(buffer->queued().empty());
}

TEST_F(TranscriptSaveBufferTest, AFailedUploadPutsItsLinesBackAheadOfNewerOnes) {
    buffer->start("sess-1");
    recordLines(0, 3);
    holdNextUpload(500);
    buffer->enable();
    waitUploads(1);
    recordLines(3, 5);
    ASSERT_TRUE(service.releaseHeld());
    waitIdle();
    EXPECT_EQ(queuedIndexes(), range(0, 5));

    answerUploads(200);
    // Uploads at once instead of waiting for the next scheduled time.
    qv::test::run(buffer->flushNow());
    EXPECT_EQ(indexesOf(uploads()[1]), range(0, 5));
    EXPECT_TRUE(buffer->queued().empty());
}

TEST_F(TranscriptSaveBufferTest, PutBackKeepsTheOldestFailedLinesThatFitBesideNewOnes) {
    buffer->start("sess-1");
    recordLines(0, 100);
    holdNextUpload(500);
    buffer->enable();
    waitUploads(1);
    recordLines(100, 5050);
    ASSERT_TRUE(service.releaseHeld());
    waitIdle();

    std::vector<int> expected = range(0, 50);
    const std::vector<int> newer = range(100, 5050);
    expected.insert(expected.end(), newer.begin(), newer.end());
    EXPECT_EQ(queuedIndexes(), expected);
}

TEST_F(TranscriptSaveBufferTest, TheLine5001DropsLine0) {
    buffer->start("sess-1");
    recordLines(0, 5001);
    ASSERT_EQ(buffer->queued().size(), 5000u);
    // Dropping a line does not renumber the others: the queue runs from 1 to 5000, and the indexes
    // still say where each line belongs.
    EXPECT_EQ(buffer->queued().front().clientIdx, 1);
    EXPECT_EQ(buffer->queued().back().clientIdx, 5000);
}

TEST_F(TranscriptSaveBufferTest, AnUploadGivesUpAfter30Seconds) {
    buffer->start("sess-1");
    recordLines(0, 2);
    holdNextUpload(200);
    buffer->enable();
    waitUploads(1);
    // One millisecond before the limit the upload is still running; the next advance brings it to
    // 30,000 ms. The service never answers, so the timeout alone ends it.
    time.advance(29'999);
    QCoreApplication::processEvents();
    EXPECT_TRUE(buffer->isFlushing());
    time.advance(1);
    waitIdle();
    EXPECT_EQ(queuedIndexes(), range(0, 2)) << "the timed-out lines wait for the next upload";
}

// lastUpload holds the indexes expected in the second upload, the one stop() makes.
struct StopCase {
    const char* name;
    int inFlightStatus;
    std::vector<int> lastUpload;
};

TEST_F(TranscriptSaveBufferTest, StopDuringAnUploadLosesNoLine) {
    const std::vector<StopCase> cases = {
        {"the running upload succeeds", 200, range(2, 4)},
        {"the running upload fails", 503, range(0, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer and the service are shared by both cases, so the log is emptied to let
        // uploads() count from 0 again. The stop() of the case before unbound the session, and
        // this start numbers its lines from 0.
        service.clearRequests();
        buffer->start(QStringLiteral("sess-1"));
        recordLines(0, 2);
        holdNextUpload(c.inFlightStatus);
        buffer->enable();
        waitUploads(1);
        recordLines(2, 4);

        auto stopping = launch(buffer->stop());
        QCoreApplication::processEvents();
        EXPECT_FALSE(stopping->done) << "stop waits for the running upload";
        // Set before the release, because stop() sends its own upload as soon as the running one
        // is answered. The held answer keeps the status of the case.
        answerUploads(200);
        ASSERT_TRUE(service.releaseHeld());
        ASSERT_TRUE(stopping->wait());
        stopping->get();

        ASSERT_EQ(uploads().size(), 2);
        EXPECT_EQ(indexesOf(uploads()[0]), range(0, 2));
        EXPECT_EQ(indexesOf(uploads()[1]), c.lastUpload);
        EXPECT_FALSE(buffer->sessionId());
        EXPECT_FALSE(buffer->isEnabled());
        EXPECT_TRUE(buffer->queued().empty());
        EXPECT_FALSE(buffer->timerActive());
    }
}

// The service does not answer the session's last upload: its lines are held
// over, kept on this computer, and go to their session, in order, once the
// service answers again.
TEST_F(TranscriptSaveBufferTest, LinesTheLastUploadCouldNotSendAreHeldOverAndSentLater) {
    // The second argument is the owner of the lines; they are handed over later only when
    // deliverHeldOver() is called for the same owner.
    buffer->start("sess-1", QStringLiteral("7"));
    recordLines(0, 2);
    answerUploads(500);
    buffer->enable();
    waitUploads(1);
    waitIdle();
    recordLines(2, 3);
    qv::test::run(buffer->stop());
    EXPECT_EQ(uploads().size(), 2);
    EXPECT_TRUE(buffer->queued().empty());
    EXPECT_FALSE(buffer->sessionId());
    ASSERT_EQ(buffer->heldOver().size(), 1u);
    EXPECT_TRUE(buffer->holdsLinesOf("sess-1"));
    EXPECT_EQ(keptIndexes("sess-1"), range(0, 3)) << "kept on this computer";

    EXPECT_FALSE(qv::test::run(buffer->deliverHeldOver(QStringLiteral("7"))))
        << "the service still fails";
    answerUploads(200);
    EXPECT_TRUE(qv::test::run(buffer->deliverHeldOver(QStringLiteral("7"))));
    // Two uploads from the running session and two deliveries, the first of which failed. Index 3
    // is therefore the one the service accepted.
    ASSERT_EQ(uploads().size(), 4);
    EXPECT_EQ(indexesOf(uploads()[3]), range(0, 3));
    EXPECT_FALSE(buffer->holdsLinesOf("sess-1"));
    EXPECT_TRUE(store->load().is_null()) << "nothing is kept once the service has it";
}

TEST_F(TranscriptSaveBufferTest, StopWhileSavingIsOffUploadsNothing) {
    buffer->start("sess-1");
    recordLines(0, 3);
    // With saving off, stop() discards the queue, since these lines were never meant to be
    // uploaded.
    qv::test::run(buffer->stop());
    QCoreApplication::processEvents();
    EXPECT_TRUE(uploads().empty());
    EXPECT_TRUE(buffer->queued().empty());
    EXPECT_EQ(buffer->recordChunk("after", 0, 1), -1);
}

TEST_F(TranscriptSaveBufferTest, StartWithTheBoundIdKeepsTheQueueAnotherStartsOver) {
    buffer->start("sess-1");
    recordLines(0, 3);
    buffer->start("sess-1");
    EXPECT_EQ(queuedIndexes(), range(0, 3));
    buffer->start("sess-2");
    EXPECT_TRUE(buffer->queued().empty());
    // A new session numbers its lines from 0 again, where sess-1 would have gone on with 3.
    EXPECT_EQ(buffer->recordChunk("first of two", 0, 1), 0);
}

TEST_F(TranscriptSaveBufferTest, UploadsRunEvery25To35SecondsWhileSavingIsOn) {
    buffer->start("sess-1");
    recordLines(0, 2);
    buffer->enable();
    buffer->enable();
    // The draw is from 0 to 9999 and is added to 25,000 ms. The single bound in the list shows
    // that the second enable() drew no number and so set no second timer.
    EXPECT_EQ(random->bounds, (std::vector<int>{10'000})) << "enabling twice schedules once";
    EXPECT_EQ(time.nextDueInMs(), 25'000) << "a draw of 0 waits 25 s";
    waitUploads(1);
    waitIdle();
    EXPECT_EQ(uploads().size(), 1) << "enabling twice uploads once";
    EXPECT_EQ(indexesOf(uploads()[0]), range(0, 2));

    recordLines(2, 4);
    // The upload made on enabling was the first. The timer's own upload comes at exactly 25,000
    // ms, not a millisecond earlier.
    time.advance(24'999);
    QCoreApplication::processEvents();
    EXPECT_EQ(uploads().size(), 1);
    time.advance(1);
    waitUploads(2);
    waitIdle();
    EXPECT_EQ(indexesOf(uploads()[1]), range(2, 4));
    // The second draw gives 25,000 + 9,999 = 34,999 ms. The exact value also shows that the
    // timeout of the finished upload is no longer the next timer due.
    ASSERT_TRUE(waitUntil([&] { return time.nextDueInMs() == 34'999; }))
        << "a draw of 9999 waits just under 35 s";
    EXPECT_EQ(time.activeTimers(), 1);

    buffer->disable();
    EXPECT_FALSE(buffer->timerActive());
    // Index 4 follows the four lines already sent: neither uploading nor disabling starts the
    // numbering over.
    EXPECT_EQ(buffer->recordChunk("still buffered", 0, 1), 4) << "lines are kept while off";
}

TEST_F(TranscriptSaveBufferTest, DisableDropsWhatIsBuffered) {
    buffer->start("sess-1");
    recordLines(0, 3);
    buffer->disable();
    EXPECT_EQ(buffer->queued().size(), 3u) << "already off: nothing happens";
    answerUploads(200);
    holdNextUpload(200);
    buffer->enable();
    waitUploads(1);
    recordLines(3, 5);
    buffer->disable();
    EXPECT_TRUE(buffer->queued().empty());
    // The upload under way is let go so that it ends before the buffer is taken down.
    ASSERT_TRUE(service.releaseHeld());
    waitIdle();
}

TEST_F(TranscriptSaveBufferTest, DetectionsWithoutABufferedLineAreDropped) {
    buffer->start("sess-1");
    buffer->recordDetections({{"John", 3, 16, std::nullopt, 1.0, true}});
    EXPECT_TRUE(buffer->queued().empty());
    recordLines(0, 1);
    // An empty list is accepted and leaves the line without detections.
    buffer->recordDetections({});
    EXPECT_TRUE(buffer->queued().back().detections.empty());
}

TEST_F(TranscriptSaveBufferTest, LinesOfAReplacedSessionNeverReachTheNextOne) {
    buffer->start("sess-1");
    recordLines(0, 3);
    holdNextUpload(500);
    buffer->enable();
    waitUploads(1);
    // The upload of sess-1 is still held when sess-2 takes over the buffer. Its failure arrives
    // later and must be recognised as belonging to the old session; otherwise the queue would hold
    // 0, 1, 2 and 0.
    buffer->start("sess-2");
    buffer->enable();
    recordLines(0, 1);
    ASSERT_TRUE(service.releaseHeld());
    waitIdle();
    EXPECT_EQ(queuedIndexes(), range(0, 1)) << "the failed lines of sess-1 are not put back";
}

// Lines to be saved are on disk while the service has not taken them, the
// batch in flight too: a program killed at any moment (no stop, no last
// upload) sends them after its restart, to their own session, once.
TEST_F(TranscriptSaveBufferTest, LinesNotYetSentOutliveAKilledProgram) {
    QTemporaryDir dir;
    // The outbox folder does not exist in the temporary directory yet, so the store has to create
    // it before it can write.
    auto file = std::make_shared<qv::transcription::FileTranscriptOutboxStore>(
        dir.filePath("outbox/transcript-outbox.json"));
    auto first = TranscriptSaveBuffer::create(api, random, file);
    first->start("sess-1", QStringLiteral("7"));
    first->recordChunk("In the beginning", 0, 2);
    holdNextUpload(503);
    first->enable();
    waitUploads(1);
    first->recordChunk("was the Word", 2, 4);
    ASSERT_EQ(first->inFlight().size(), 1u);
    QCoreApplication::processEvents();
    std::vector<int> kept;
    const Json document = file->load();
    ASSERT_TRUE(document.is_object());
    for (const auto& session : document["sessions"])
        for (const auto& line : session["lines"])
            kept.push_back(line["client_idx"].get<int>());
    EXPECT_EQ(kept, range(0, 2)) << "the line in flight is on disk with the newer one";
    // The program dies here: its buffer never runs again (its upload's
    // answer comes to nobody).
    ASSERT_TRUE(service.releaseHeld());
    ASSERT_TRUE(waitUntil([&] { return !first->isFlushing(); }));
    first.reset();

    // A new buffer on the same file stands for the restarted program. It finds the lines as soon
    // as it is created, before any session is bound.
    auto second = TranscriptSaveBuffer::create(api, random, file);
    ASSERT_EQ(second->heldOver().size(), 1u);
    EXPECT_EQ(second->heldOver()[0].sessionId, "sess-1");
    EXPECT_EQ(second->heldOver()[0].owner, QStringLiteral("7"));
    // True means that nothing is left to deliver for this owner, not that something was sent. The
    // request count below stays at 1.
    EXPECT_TRUE(qv::test::run(second->deliverHeldOver(QStringLiteral("8"))))
        << "operator 8 has nothing held over";
    EXPECT_EQ(uploads().size(), 1) << "another operator's token never carries them";
    answerUploads(200);
    EXPECT_TRUE(qv::test::run(second->deliverHeldOver(QStringLiteral("7"))));
    ASSERT_EQ(uploads().size(), 2);
    const Json body = uploads()[1].json();
    ASSERT_EQ(body["chunks"].size(), 2u);
    EXPECT_EQ(body["chunks"][0]["content"], "In the beginning");
    EXPECT_EQ(body["chunks"][1]["content"], "was the Word");
    EXPECT_EQ(body["chunks"][1]["start_time"], 2.0);
    EXPECT_FALSE(QFile::exists(file->path())) << "nothing is kept once the service has it";
}

// A session the service no longer knows never takes its lines: they are not
// tried for ever.
TEST_F(TranscriptSaveBufferTest, HeldOverLinesTheServiceRefusesForGoodAreDropped) {
    buffer->start("sess-1");
    recordLines(0, 2);
    answerUploads(503);
    buffer->enable();
    waitUploads(1);
    waitIdle();
    qv::test::run(buffer->stop());
    ASSERT_TRUE(buffer->holdsLinesOf("sess-1"));
    // A 503 kept the lines for another try, while a 404 is final: the delivery reports that it is
    // done and the lines are gone. No owner was given at the start, so none is given here.
    answerUploads(404);
    EXPECT_TRUE(qv::test::run(buffer->deliverHeldOver(std::nullopt)));
    EXPECT_FALSE(buffer->holdsLinesOf("sess-1"));
}

TEST_F(TranscriptSaveBufferTest, TheSessionIdIsOneEscapedPathSegment) {
    buffer->start("../admin/x");
    recordLines(0, 1);
    buffer->enable();
    // waitUploads() looks at the path of sess-1 only, so this test waits for the service's total
    // instead.
    ASSERT_TRUE(waitUntil([&] { return service.requestCount() == 1; }));
    // The slashes in the id become %2F and the dots stay as they are. The id thus remains one
    // segment between sessions/ and /transcript-batch and cannot lead to a different path.
    EXPECT_EQ(service.requests()[0].target,
              QByteArray("/api/v1/sessions/..%2Fadmin%2Fx/transcript-batch"));
    waitIdle();
}

} // namespace
