/*
 * Checks what the transcription controller does when the application's lifecycle state changes: it
 * flushes the metrics and transcript buffers on hidden or paused, and reloads the session start on
 * resumed. The fixture builds a controller against a fake service and waits for its start-up to
 * end; each test then emits lifecycle signals and looks at the uploads, the buffers or the timer.
 * Uploads finish through the event loop, so their counts are awaited rather than read at once.
 */
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "features/transcription/detect_metrics_buffer.h"
#include "features/transcription/transcript_save_buffer.h"
#include "features/transcription/transcription_controller.h"
#include "features/transcription/transcription_timer.h"
#include "platform/lifecycle/app_lifecycle.h"
#include "preferences_fixture.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

using qv::AppLifecycleState;
using qv::Json;
using qv::test::FakeResponse;
using qv::test::FakeService;
using qv::test::waitUntil;
using namespace qv::transcription;

class TranscriptionControllerLifecycleTest : public ::testing::Test,
                                             protected qv::test::PreferencesFixture {
protected:
    TranscriptionControllerLifecycleTest() {
        // The wildcard answers both batch uploads, which differ only in the last part of the path.
        service.on("POST", "/api/v1/sessions/*", FakeResponse::json(Json::object()));
        service.on("GET", "/api/v1/config/stt-key", FakeResponse::json({{"key", "k"}}));
        service.on("POST", "/api/v1/client-events", FakeResponse::json(Json::object()));
        service.on("POST", "/api/v1/client-errors", FakeResponse::json(Json::object()));
        // The client must be replaced before the controller is read, because that read builds the
        // controller and begins its start-up requests.
        container->overrideWith(qv::apiClientProvider, clientProvider);
        container->read(transcriptionControllerProvider);
        // The start-up sequence (permission, key, versions) ends before the test.
        EXPECT_TRUE(waitUntil(
            [this] { return container->notifier(transcriptionControllerProvider).startupDone(); }));
    }
    ~TranscriptionControllerLifecycleTest() override {
        // The container belongs to the base class and would otherwise outlive clientProvider and
        // the time source, which are members here. Dropping it first also ends the controller
        // before the service shuts down.
        container.reset();
        service.shutdown();
        // A timer still counted here would mean that something made by the test did not end with
        // the container.
        EXPECT_TRUE(waitUntil([this] { return time.activeTimers() == 0; }));
    }

    std::shared_ptr<TranscriptSaveBuffer> transcript() {
        return container->read(transcriptSaveBufferProvider);
    }
    std::shared_ptr<DetectMetricsBuffer> metrics() {
        return container->read(detectMetricsBufferProvider);
    }
    // Emits the application-wide signal by hand, so whatever is connected to it reacts without a
    // real window changing state.
    static void lifecycleBecomes(AppLifecycleState state) {
        Q_EMIT qv::AppLifecycle::instance().stateChanged(state);
    }
    // Both buffers bound to one session, each holding one entry.
    void fillBuffers() {
        metrics()->start("sess-1");
        metrics()->record(1, 2, Json::array(), "w", 0);
        transcript()->start("sess-1");
        transcript()->recordChunk("line", 0, 1);
    }
    // Counts what has reached the service. A flush may have begun without being counted yet, and a
    // counted one may still await its answer.
    int uploadsOf(const char* kind) const {
        return int(
            service.requests("POST", QStringLiteral("/api/v1/sessions/sess-1/") + kind).size());
    }

    qv::test::FakeTimeSource time;
    FakeService service;
    std::shared_ptr<qv::ApiClient> client = std::make_shared<qv::ApiClient>(service.baseUrl());
    qv::state::Provider<std::shared_ptr<qv::ApiClient>> clientProvider{
        "apiClientProvider", [this](qv::state::Ref&) { return client; }};
};

TEST_F(TranscriptionControllerLifecycleTest, HidingOrPausingTheAppFlushesBothBuffers) {
    fillBuffers();
    lifecycleBecomes(AppLifecycleState::inactive);
    QCoreApplication::processEvents();
    // The wildcard covers the paths of both buffers, so inactive must have uploaded neither.
    EXPECT_EQ(service.requests("POST", QStringLiteral("/api/v1/sessions/*")).size(), 0);

    lifecycleBecomes(AppLifecycleState::hidden);
    ASSERT_TRUE(waitUntil([&] { return uploadsOf("detect-metrics-batch") == 1; }));
    EXPECT_EQ(uploadsOf("transcript-batch"), 0) << "saving the transcript is off";

    // The line recorded while saving was off stayed in the buffer: enabling sends it without
    // another lifecycle change.
    transcript()->enable();
    ASSERT_TRUE(waitUntil([&] { return uploadsOf("transcript-batch") == 1; }));
    metrics()->record(3, 4, Json::array(), "w", 0);
    transcript()->recordChunk("another line", 1, 2);
    // The service counts a request before the buffer has its answer. Waiting for the flush to end
    // lets the pause begin a second one with the new line.
    ASSERT_TRUE(waitUntil([&] { return !transcript()->isFlushing(); }));
    lifecycleBecomes(AppLifecycleState::paused);
    ASSERT_TRUE(waitUntil([&] {
        return uploadsOf("detect-metrics-batch") == 2 && uploadsOf("transcript-batch") == 2;
    }));
}

TEST_F(TranscriptionControllerLifecycleTest, ShowingTheAppReloadsTheSessionStart) {
    auto& timer = container->notifier(transcriptionTimerProvider);
    qv::test::run(timer.start());
    // The running timer still holds its start, so the value can only become empty if resuming
    // reads the preferences again.
    prefs->remove(TranscriptionTimer::kStartedAtKey);
    lifecycleBecomes(AppLifecycleState::resumed);
    ASSERT_TRUE(waitUntil([&] { return !container->read(transcriptionTimerProvider); }));
}

TEST_F(TranscriptionControllerLifecycleTest, ASignedOutControllerNoLongerListens) {
    fillBuffers();
    // While the controller lives, hiding the window takes the queue at once.
    lifecycleBecomes(AppLifecycleState::hidden);
    // Checked without running the event loop, since the flush empties the queue while the signal
    // is being emitted.
    EXPECT_TRUE(metrics()->queued().empty());
    // The service has it and the buffer has heard its answer.
    ASSERT_TRUE(waitUntil(
        [&] { return uploadsOf("detect-metrics-batch") == 1 && !metrics()->isFlushing(); }));

    metrics()->record(3, 4, Json::array(), "w", 0);
    // Invalidating ends the controller, and nothing reads the provider afterwards, so no new one
    // is built to hear the next signal.
    container->invalidate(transcriptionControllerProvider);
    lifecycleBecomes(AppLifecycleState::hidden);
    EXPECT_EQ(metrics()->queued().size(), 1u) << "nobody read the controller again";
    EXPECT_FALSE(metrics()->isFlushing());
    // The entry is still there for the buffer's own upload, which is the only one.
    qv::test::run(metrics()->flushNow());
    // One upload from the first hiding plus this one makes 2; the hiding after the invalidation
    // added none.
    EXPECT_EQ(uploadsOf("detect-metrics-batch"), 2);
}

} // namespace
