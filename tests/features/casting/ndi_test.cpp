#include "features/casting/ndi_bindings.h"
#include "features/casting/ndi_notifier.h"
#include "features/casting/ndi_sender.h"

#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/telemetry/client_event_logger.h"
#include "core/services/telemetry/client_event_logger_provider.h"
#include "fake_ndi_runtime.h"
#include "platform/state/providers.h"
#include "report_sink.h"
#include "support/fake_time_source.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

using casting::NdiBindings;
using casting::NdiNotifier;
using casting::NdiSender;
using live_output::CaptureFrame;

const QString kRuntime = QStringLiteral(QV_FAKE_NDI_RUNTIME);

// The fake runtime's own state (the library stays loaded for the run).
FakeNdiState& runtime() {
    static void* handle = dlopen(QV_FAKE_NDI_RUNTIME, RTLD_NOW | RTLD_LOCAL);
    static auto control = reinterpret_cast<FakeNdiState* (*)()>(dlsym(handle, "fake_ndi_control"));
    return *control();
}

void resetRuntime() {
    static void* handle = dlopen(QV_FAKE_NDI_RUNTIME, RTLD_NOW | RTLD_LOCAL);
    reinterpret_cast<void (*)()>(dlsym(handle, "fake_ndi_reset"))();
}

CaptureFrame frameOf(int width, int height, int toByteDataMs = 5, qsizetype shortBy = 0) {
    CaptureFrame frame;
    frame.rgba = QByteArray(qsizetype(width) * height * 4 - shortBy, '\x40');
    frame.rgba[0] = char(0xFF);
    frame.width = width;
    frame.height = height;
    frame.toImageSyncMs = 7;
    frame.toByteDataMs = toByteDataMs;
    return frame;
}

class NdiTest : public ::testing::Test {
public:
    NdiTest() {
        NdiBindings::resetForTests();
        resetRuntime();
        container.overrideWith(apiClientProvider, apiOverride);
        container.overrideWith(casting::ndiRuntimeCandidatesProvider, candidatesOverride);
    }
    ~NdiTest() override { NdiBindings::resetForTests(); }

    NdiNotifier& ndi() { return container.notifier(casting::ndiNotifierProvider); }
    const casting::NdiState& state() { return container.read(casting::ndiNotifierProvider); }
    std::vector<Json> telemetry() {
        const auto& queued = container.read(clientEventLoggerProvider)->queued();
        return {queued.begin(), queued.end()};
    }

    FakeTimeSource time;
    ReportSink sink;
    QStringList candidates{kRuntime};
    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(sink.service.baseUrl());
    state::Provider<std::shared_ptr<ApiClient>> apiOverride{"testApi",
                                                            [this](state::Ref&) { return api; }};
    state::Provider<QStringList> candidatesOverride{"testCandidates",
                                                    [this](state::Ref&) { return candidates; }};
    state::Container container;
};

TEST_F(NdiTest, TheFirstCandidateThatOpensIsUsedAndLaterOnesAreNeverTried) {
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 1; i <= 7; ++i)
        paths << dir.filePath(QStringLiteral("candidate-%1/libndi.so").arg(i));
    QDir().mkpath(QFileInfo(paths[4]).path());
    ASSERT_TRUE(QFile::link(kRuntime, paths[4]));
    QStringList tried;
    const auto opener = [&tried](const QString& path, QString& error) -> void* {
        tried << path;
        void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            error = QString::fromLocal8Bit(dlerror());
        return handle;
    };
    const auto bindings = NdiBindings::tryLoad(paths, opener);
    ASSERT_TRUE(bindings);
    EXPECT_EQ(tried, paths.mid(0, 5));
    EXPECT_EQ(bindings->path, paths[4]);
    EXPECT_TRUE(NdiBindings::lastFailure().isEmpty());
    // Once loaded, the same bindings for the rest of the run.
    EXPECT_EQ(NdiBindings::tryLoad({}, opener), bindings);
    EXPECT_EQ(tried.size(), 5);
}

TEST_F(NdiTest, ALibraryWithoutAllSixExportsIsClosedAndSkipped) {
    // The test program itself exports none of them.
    const auto bindings = NdiBindings::tryLoad({QStringLiteral(QV_FAKE_NDI_RUNTIME "-missing")});
    EXPECT_FALSE(bindings);
    EXPECT_TRUE(
        NdiBindings::lastFailure().startsWith(QStringLiteral(QV_FAKE_NDI_RUNTIME "-missing → ")));
}

TEST_F(NdiTest, WithoutARuntimeNdiStaysOffWithTheErrorAndOneReport) {
    candidates = NdiBindings::linuxCandidates(QProcessEnvironment());
    run(ndi().startBroadcast());
    EXPECT_FALSE(state().isActive);
    ASSERT_TRUE(state().lastError);
    EXPECT_TRUE(state().lastError->startsWith(
        QStringLiteral("libndi.so could not be loaded (tried libndi.so.6, libndi.so.5, "
                       "libndi.so). Last attempt: libndi.so → ")))
        << state().lastError->toStdString();
    const auto reports = sink.awaitReports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["error_code"], "presenter-001");
    EXPECT_EQ(reports[0]["context"], "NDI startBroadcast (sender + capture subscribe)");
}

// On Linux the runtime is found by its own library names, first in the folder
// its installer names, and no Windows path is ever tried.
TEST_F(NdiTest, TheRuntimeUnderItsLinuxNameInTheRuntimeFolderStartsNdi) {
    struct Case {
        const char* variable;
        const char* library;
    };
    for (const Case& c :
         {Case{"NDI_RUNTIME_DIR_V6", "libndi.so.6"}, Case{"NDI_RUNTIME_DIR_V5", "libndi.so.5"}}) {
        SCOPED_TRACE(c.variable);
        NdiBindings::resetForTests();
        QTemporaryDir folder;
        const QString installed = folder.filePath(QString::fromLatin1(c.library));
        ASSERT_TRUE(QFile::link(kRuntime, installed));
        QProcessEnvironment environment;
        environment.insert(QString::fromLatin1(c.variable), folder.path());
        const QStringList onLinux = NdiBindings::linuxCandidates(environment);
        EXPECT_EQ(onLinux.first(), installed);
        EXPECT_TRUE(onLinux.contains(QStringLiteral("libndi.so.6")));
        EXPECT_TRUE(onLinux.contains(QStringLiteral("libndi.so.5")));
        EXPECT_TRUE(onLinux.contains(QStringLiteral("libndi.so")));
        // This platform's own list, read from the program's environment.
        qputenv(c.variable, QFile::encodeName(folder.path()));
        candidates = NdiBindings::productionCandidates();
        qunsetenv(c.variable);
        EXPECT_EQ(candidates, onLinux);
        for (const QString& path : candidates)
            EXPECT_FALSE(path.contains(QLatin1String(".dll")) || path.contains(u'\\'))
                << path.toStdString();
        NdiBindings::resetForTests();
        const auto bindings = NdiBindings::tryLoad(candidates);
        ASSERT_TRUE(bindings) << NdiBindings::lastFailure().toStdString();
        EXPECT_EQ(bindings->path, installed);
    }
    // The output starts with this platform's list alone.
    NdiBindings::resetForTests();
    QTemporaryDir folder;
    ASSERT_TRUE(QFile::link(kRuntime, folder.filePath(QStringLiteral("libndi.so.6"))));
    qputenv("NDI_RUNTIME_DIR_V6", QFile::encodeName(folder.path()));
    candidates = NdiBindings::productionCandidates();
    qunsetenv("NDI_RUNTIME_DIR_V6");
    run(ndi().startBroadcast());
    EXPECT_TRUE(state().isActive);
    EXPECT_FALSE(state().lastError) << state().lastError.value_or(QString()).toStdString();
    run(ndi().stopBroadcast());
}

TEST_F(NdiTest, ARefusedBaseNameFallsBackToTheSecondCandidate) {
    std::strcpy(runtime().refuseName, "QuorVantis Live Verse");
    run(ndi().startBroadcast());
    ASSERT_TRUE(state().isActive);
    EXPECT_EQ(state().activeName, QStringLiteral("QuorVantis Live Verse (#2)"));
    EXPECT_TRUE(state().usingFallbackName());
    EXPECT_EQ(runtime().sendCreateCalls, 2);
    EXPECT_TRUE(runtime().lastCreateClockVideo);
    EXPECT_FALSE(runtime().lastCreateClockAudio);
    EXPECT_TRUE(runtime().lastCreateGroupsNull);
    EXPECT_EQ(NdiSender::candidateNames(1700000000).last(),
              QStringLiteral("QuorVantis Live Verse (1700000000)"));
    EXPECT_EQ(NdiSender::candidateNames(1).size(), 6);
}

TEST_F(NdiTest, EveryFrameFieldIsFilledAndThePixelsAreNotCopied) {
    run(ndi().startBroadcast());
    ASSERT_TRUE(state().isActive);
    EXPECT_EQ(runtime().initializeCalls, 1);
    const CaptureFrame frame = frameOf(1920, 1080);
    ndi().handleFrame(frame);
    ASSERT_EQ(runtime().sendVideoCalls, 1);
    const FakeNdiFrameRecord& r = runtime().lastFrame;
    EXPECT_EQ(r.xres, 1920);
    EXPECT_EQ(r.yres, 1080);
    EXPECT_EQ(r.fourCC, 'R' | 'G' << 8 | 'B' << 16 | 'A' << 24);
    EXPECT_EQ(r.frameRateN, 30);
    EXPECT_EQ(r.frameRateD, 1);
    EXPECT_EQ(r.aspect, 0.0f);
    EXPECT_EQ(r.frameFormat, 1);
    EXPECT_EQ(r.timecode, INT64_MAX);
    EXPECT_EQ(r.stride, 1920 * 4);
    EXPECT_EQ(r.metadata, nullptr);
    EXPECT_EQ(r.timestamp, 0);
    EXPECT_EQ(r.data, reinterpret_cast<const std::uint8_t*>(frame.rgba.constData()));
    EXPECT_EQ(r.firstPixel[0], 0xFF);
    EXPECT_EQ(runtime().sendVideoAsyncCalls, 0);
}

TEST_F(NdiTest, AShortBufferIsRefusedOnceReportedAndTheOutputStaysOn) {
    run(ndi().startBroadcast());
    ndi().handleFrame(frameOf(1920, 1080, 5, 1));
    ndi().handleFrame(frameOf(1920, 1080, 5, 1));
    EXPECT_TRUE(state().isActive);
    EXPECT_EQ(state().lastError,
              QStringLiteral("bytesRgba length 8294399 != 8294400 for 1920x1080"));
    EXPECT_EQ(runtime().sendVideoCalls, 0);
    const auto reports = sink.awaitReports(1);
    sink.service.waitForRequests(2, 200);
    ASSERT_EQ(sink.reports().size(), 1u);
    EXPECT_EQ(reports[0]["error_code"], "presenter-002");
    EXPECT_EQ(reports[0]["context"], "NDI sendFrame FFI (first failure of session)");
    // A good frame still goes out.
    ndi().handleFrame(frameOf(1920, 1080));
    EXPECT_EQ(runtime().sendVideoCalls, 1);
}

TEST_F(NdiTest, SlowFramesAlwaysAndBaselinesOnceAMinuteGoToTelemetry) {
    run(ndi().startBroadcast());
    ndi().handleFrame(frameOf(64, 36, 51), 3);
    ndi().handleFrame(frameOf(64, 36, 20), 21);
    ndi().handleFrame(frameOf(64, 36, 50), 20);
    ndi().handleFrame(frameOf(64, 36, 50), 20);
    const auto events = telemetry();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["category"], "network_signal");
    EXPECT_EQ(events[0]["name"], "ndi_capture_slow");
    EXPECT_EQ(events[0]["metadata"], (Json{{"to_image_sync_ms", 7},
                                           {"to_byte_data_ms", 51},
                                           {"send_frame_ms", 3},
                                           {"width", 64},
                                           {"height", 36}}));
    EXPECT_EQ(events[0]["duration_ms"], 61);
    EXPECT_EQ(events[1]["name"], "ndi_capture_slow");
    EXPECT_EQ(events[2]["name"], "ndi_capture_baseline");
    // The telemetry flush empties the queue after a minute; the next baseline is due then.
    time.advance(59'999);
    ndi().handleFrame(frameOf(64, 36, 10), 1);
    time.advance(1);
    ndi().handleFrame(frameOf(64, 36, 10), 1);
    const auto later = telemetry();
    ASSERT_FALSE(later.empty());
    EXPECT_EQ(later.back()["name"], "ndi_capture_baseline");
    size_t baselines = 0;
    for (const Json& e : later)
        baselines += e["name"] == "ndi_capture_baseline";
    EXPECT_EQ(baselines, 1u);
}

TEST_F(NdiTest, StartingTwiceMakesOneSourceAndStoppingFreesIt) {
    run(ndi().stopBroadcast());
    EXPECT_EQ(runtime().sendDestroyCalls, 0);
    run(ndi().startBroadcast());
    run(ndi().startBroadcast());
    EXPECT_EQ(runtime().sendCreateCalls, 1);
    EXPECT_EQ(runtime().liveSenders, 1);
    run(ndi().stopBroadcast());
    EXPECT_EQ(runtime().liveSenders, 0);
    EXPECT_EQ(state(), casting::NdiState{});
    // The runtime stays initialised; each start initialises it again.
    run(ndi().startBroadcast());
    EXPECT_EQ(runtime().initializeCalls, 2);
    EXPECT_EQ(runtime().liveSenders, 1);
}

} // namespace
} // namespace qv::test
