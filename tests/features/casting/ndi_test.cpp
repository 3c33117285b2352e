#include "features/casting/ndi_bindings.h"
#include "features/casting/ndi_notifier.h"
#include "features/casting/ndi_sender.h"
#include "features/casting/ndi_video_feeder.h"

#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/telemetry/client_event_logger.h"
#include "core/services/telemetry/client_event_logger_provider.h"
#include "core/ui/app_notification.h"
#include "fake_ndi_runtime.h"
#include "features/casting/casting_menu_button.h"
#include "features/casting/casting_menu_content.h"
#include "features/casting/casting_notifier.h"
#include "features/casting/casting_video_error.h"
#include "features/casting/ndi_toggle_button.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/media/video_intent.h"
#include "features/verses/verses_controller.h"
#include "platform/cast_host/cast_video.h"
#include "platform/cast_host/cast_window.h"
#include "platform/state/providers.h"
#include "report_sink.h"
#include "support/colour_clip.h"
#include "support/fake_time_source.h"
#include "support/held_thread_pool.h"
#include "support/test_util.h"
#include "video_error_console.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

using cast_host::CastWindow;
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

// A signed-in user without stored preferences, so the display settings are
// the defaults until a test changes them.
class NdiTestAuth : public AuthNotifier {
public:
    AuthState build(state::Ref&) override {
        return AuthState::signedIn(User::fromJson(Json{{"id", "7"}, {"email", "a@example.org"}}));
    }
};

class NdiTest : public ::testing::Test {
public:
    NdiTest() {
        NdiBindings::resetForTests();
        resetRuntime();
        container.overrideWith(apiClientProvider, apiOverride);
        container.overrideWith(authNotifierProvider, signedIn);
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
    state::NotifierProvider<AuthNotifier> signedIn{"ndiTestAuth", state::Lifetime::KeepAlive,
                                                   [] { return std::make_unique<NdiTestAuth>(); }};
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
    EXPECT_EQ(*state().lastError,
              QStringLiteral("The NDI runtime is not installed on this computer. Install the NDI "
                             "Runtime (it comes with NDI Tools), then switch NDI on again. Looked "
                             "for libndi.so.6, libndi.so.5, libndi.so in the system's library "
                             "folders."));
    const auto reports = sink.awaitReports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["error_code"], "presenter-001");
    EXPECT_EQ(reports[0]["context"], "NDI startBroadcast (sender + capture subscribe)");
}

// Where the runtime was looked for, in the words the operator reads: names
// the system looks up in its library folders, and the folders of full paths.
TEST_F(NdiTest, TheMissingRuntimeNoticeSaysWhereItWasLookedFor) {
    struct Case {
        QStringList candidates;
        const char* where;
    } cases[] = {
        {NdiBindings::linuxCandidates(QProcessEnvironment()),
         "Looked for libndi.so.6, libndi.so.5, libndi.so in the system's library folders."},
        {[] {
             QProcessEnvironment env;
             env.insert(QStringLiteral("NDI_RUNTIME_DIR_V6"), QStringLiteral("/opt/ndi/lib"));
             return NdiBindings::linuxCandidates(env);
         }(),
         "Looked for libndi.so.6, libndi.so, libndi.so.5 in the system's library folders and in "
         "/opt/ndi/lib."},
        {{QStringLiteral("/opt/a/libndi.so"), QStringLiteral("/opt/b/libndi.so")},
         "Looked for libndi.so in /opt/a, /opt/b."},
    };
    for (const Case& c : cases) {
        const QString text = NdiSender::runtimeMissingText(c.candidates);
        EXPECT_TRUE(text.startsWith(QStringLiteral("The NDI runtime is not installed on this "
                                                   "computer. Install the NDI Runtime")))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(QString::fromUtf8(c.where))) << text.toStdString();
    }
    const QString windows = NdiSender::runtimeMissingText(NdiBindings::windowsCandidates());
    EXPECT_TRUE(windows.contains(QStringLiteral(
        "Looked for Processing.NDI.Lib.x64.dll in the system's library folders and in "
        "C:\\Program Files\\NDI\\NDI 5 Runtime\\v5, ")))
        << windows.toStdString();
}

// Switching NDI on without its runtime says what is missing and what to do
// where the operator looks: a notification over the console that stays long
// enough to read, whether the tap was on the go-live panel's button or on the
// casting menu's row (a popup of its own, which the notice keeps clear of).
TEST_F(NdiTest, AFailedStartFromATapSaysWhyInANotificationOverTheConsole) {
    candidates = NdiBindings::linuxCandidates(QProcessEnvironment());
    QWidget console;
    auto* row = new QHBoxLayout(&console);
    auto* toggle = new casting::NdiToggleButton(container);
    auto* menuButton = new casting::CastingMenuButton(container);
    row->addWidget(toggle);
    row->addWidget(menuButton);
    // Inside the test screen, with the menu button at the right as in the
    // go-live panel's header.
    row->insertStretch(0, 1);
    console.resize(780, 560);
    console.move(0, 0);
    console.show();
    const auto toasts = [&] {
        QStringList out;
        for (auto* t : console.findChildren<ui::ToastCard*>())
            out << t->spec().message;
        return out;
    };

    toggle->tap();
    ASSERT_TRUE(waitUntil([&] { return !toasts().isEmpty(); }));
    ASSERT_TRUE(state().lastError);
    EXPECT_FALSE(state().isActive);
    EXPECT_EQ(toasts(), QStringList{*state().lastError});
    EXPECT_TRUE(toasts().first().contains(QLatin1String("NDI runtime is not installed")));
    EXPECT_TRUE(toasts().first().contains(QLatin1String("Install the NDI Runtime")));
    EXPECT_TRUE(toasts().first().contains(QLatin1String("libndi.so")))
        << "it names the runtime it looked for";
    ui::ToastCard* first = console.findChildren<ui::ToastCard*>().first();
    EXPECT_EQ(first->spec().kind, ui::ToastKind::error);
    EXPECT_EQ(first->spec().title, QStringLiteral("NDI could not start"));
    for (ui::ToastCard* t : console.findChildren<ui::ToastCard*>())
        t->dismiss();

    menuButton->showMenu();
    ASSERT_NE(menuButton->menu(), nullptr);
    auto* content = menuButton->menu()->findChild<casting::CastingMenuContent*>();
    ASSERT_NE(content, nullptr);
    casting::CheckboxRow* ndiRow = nullptr;
    for (casting::CheckboxRow* r : content->rows())
        if (r->label() == QLatin1String("QuorVantis Live Verse"))
            ndiRow = r;
    ASSERT_NE(ndiRow, nullptr);
    ndiRow->tap();
    ui::ToastCard* notice = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (ui::ToastCard* t : console.findChildren<ui::ToastCard*>())
            if (!t->isDismissing())
                notice = t;
        return notice != nullptr;
    }));
    EXPECT_TRUE(menuButton->menu()->findChildren<ui::ToastCard*>().isEmpty())
        << "not inside the popup";
    EXPECT_EQ(notice->spec().title, QStringLiteral("NDI could not start"));
    const QRect menuAt = menuButton->menu()->geometry();
    const QRect noticeAt(notice->mapToGlobal(QPoint(0, 0)), notice->size());
    EXPECT_FALSE(noticeAt.intersects(menuAt))
        << "the menu would hide it: notice " << noticeAt.x() << "," << noticeAt.y() << " "
        << noticeAt.width() << "x" << noticeAt.height() << ", menu " << menuAt.x() << ","
        << menuAt.y() << " " << menuAt.width() << "x" << menuAt.height();
    time.advance(8000);
    EXPECT_FALSE(notice->isDismissing()) << "still there to read 8 s later";
    EXPECT_TRUE(menuButton->menu()->isVisible());
    menuButton->menu()->close();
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
    EXPECT_EQ(r.lentData, reinterpret_cast<const std::uint8_t*>(frame.rgba.constData()));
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

QStringList g_ndiLog;

void captureNdiLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (message.startsWith(QLatin1String("[ndi]")))
        g_ndiLog << message;
}

// The NDI output follows the intent of the live outputs: a live video goes
// out in place of the live screen (white covers it as on the cast windows), a
// background video dimmed under the screen, none leaves the captured frame as
// it is; the video's own pictures go out between captures, the live card's
// transport reaches it, and a video that cannot start leaves the screen on.
TEST_F(NdiTest, TheCurrentVideoGoesOutInPlaceOfOrUnderTheLiveScreen) {
    if (!test::canMakeClips())
        GTEST_SKIP() << "ffmpeg makes the test clip";
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("blue.mp4"));
    ASSERT_TRUE(test::makeColourClip(clip, QStringLiteral("blue")));

    g_ndiLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureNdiLog);
    auto& verses = container.notifier(verses::versesControllerProvider);
    auto& display = container.notifier(display_settings::displaySettingsNotifierProvider);
    const auto feeder = [&] { return ndi().feeder(); };
    const auto pictured = [&] {
        return waitUntil(
            [&] { return feeder()->video() && !feeder()->video()->picture().isNull(); }, 30000);
    };
    const auto sentPixel = [] {
        const auto& p = runtime().lastFrame.firstPixel;
        return QColor(p[0], p[1], p[2], p[3]);
    };
    // An opaque red screen, and a transparent one.
    CaptureFrame red = frameOf(160, 90);
    for (qsizetype i = 0; i < red.rgba.size(); i += 4) {
        red.rgba[i] = char(255);
        red.rgba[i + 1] = red.rgba[i + 2] = 0;
        red.rgba[i + 3] = char(255);
    }
    CaptureFrame clear = frameOf(160, 90);
    clear.rgba.fill(0);

    // A video that was live before the output started plays once it starts.
    verses.sendVideoToLive(clip);
    EXPECT_EQ(feeder()->video(), nullptr);
    run(ndi().startBroadcast());
    ASSERT_TRUE(state().isActive);
    ASSERT_NE(feeder()->video(), nullptr);
    EXPECT_FALSE(feeder()->video()->background());
    ASSERT_TRUE(pictured());
    ndi()._onFrame(red);
    EXPECT_GT(sentPixel().blue(), 200);
    EXPECT_LT(sentPixel().red(), 50);
    EXPECT_EQ(runtime().lastFrame.xres, 160);
    // New pictures of the video go out without a new capture.
    const int sent = runtime().sendVideoCalls;
    ASSERT_TRUE(waitUntil([&] { return runtime().sendVideoCalls >= sent + 3; }, 30000));
    // Its position is the cast video's while no cast window plays it.
    ASSERT_TRUE(waitUntil(
        [&] { return container.read(casting::castVideoPositionProvider).durationMs > 2500; },
        10000));
    // The live card's transport goes through the casting notifier.
    auto& casting = container.notifier(casting::castingProvider);
    run(casting.videoPause());
    ASSERT_TRUE(waitUntil([&] { return !feeder()->video()->playing(); }, 30000));
    run(casting.videoSetMuted(true));
    EXPECT_TRUE(feeder()->muted());
    // White covers the live video.
    verses.setLiveBg(verses::LiveBg::white);
    ndi()._onFrame(red);
    EXPECT_EQ(sentPixel(), QColor(255, 255, 255));
    // The broom hides it: the captured screen (the background alone) goes
    // out as it is, also when the video's next picture comes; live shows the
    // video again.
    verses.setLiveBg(verses::LiveBg::clear);
    ndi()._onFrame(red);
    EXPECT_EQ(sentPixel(), QColor(255, 0, 0)) << "the video went out beside the console's broom";
    run(casting.videoPlay());
    const int clearedSent = runtime().sendVideoCalls;
    ASSERT_TRUE(waitUntil([&] { return runtime().sendVideoCalls >= clearedSent + 2; }, 30000));
    EXPECT_EQ(sentPixel(), QColor(255, 0, 0));
    verses.setLiveBg(verses::LiveBg::live);
    ndi()._onFrame(red);
    EXPECT_GT(sentPixel().blue(), 200);
    EXPECT_LT(sentPixel().red(), 50);
    // A video that starts while the screen is black starts covered.
    verses.setLiveBg(verses::LiveBg::black);
    verses.clearLiveVideo();
    verses.sendVideoToLive(clip);
    ASSERT_EQ(container.read(verses::versesControllerProvider).liveBg, verses::LiveBg::black);
    ASSERT_TRUE(pictured());
    ndi()._onFrame(red);
    EXPECT_EQ(sentPixel(), QColor(0, 0, 0)) << "the video went out beside a black console";
    verses.setLiveBg(verses::LiveBg::live);

    // Cleared, with the background video on at 50 %: dimmed under the screen.
    display_settings::DisplaySettings settings = display.state();
    settings.bgMode = display_settings::BackgroundMode::video;
    settings.bgVideoPath = clip;
    settings.bgVideoDimPct = 50;
    display.update(settings);
    EXPECT_FALSE(feeder()->video()->background()) << "the live video wins";
    verses.clearLiveVideo();
    ASSERT_NE(feeder()->video(), nullptr);
    EXPECT_TRUE(feeder()->video()->background());
    EXPECT_FALSE(feeder()->muted()) << "another video starts with its sound on";
    ASSERT_TRUE(pictured());
    ndi()._onFrame(clear);
    EXPECT_GT(sentPixel().blue(), 100);
    EXPECT_LT(sentPixel().blue(), 150);
    ndi()._onFrame(red);
    EXPECT_EQ(sentPixel(), QColor(255, 0, 0));

    // A background video that cannot be played: the screen goes out as it is,
    // the output stays on, and the failed sync is logged.
    settings.bgVideoPath = dir.filePath(QStringLiteral("gone.mp4"));
    display.update(settings);
    EXPECT_EQ(feeder()->video(), nullptr);
    EXPECT_TRUE(state().isActive);
    ndi()._onFrame(clear);
    EXPECT_EQ(sentPixel(), QColor(0, 0, 0, 0));
    ASSERT_FALSE(g_ndiLog.filter(QStringLiteral("[ndi] feeder sync failed: ")).isEmpty())
        << g_ndiLog.join(u'\n').toStdString();
    EXPECT_TRUE(g_ndiLog.filter(QStringLiteral("[ndi] feeder sync failed: "))
                    .first()
                    .contains(QStringLiteral("gone.mp4")));

    // Stopping the output ends its video; nothing plays while it is off.
    verses.sendVideoToLive(clip);
    ASSERT_NE(feeder()->video(), nullptr);
    run(ndi().stopBroadcast());
    EXPECT_EQ(feeder()->video(), nullptr);
    verses.clearLiveVideo();
    verses.sendVideoToLive(clip);
    EXPECT_EQ(feeder()->video(), nullptr);
    qInstallMessageHandler(previous);
}

// With NDI the only output, a live video that cannot play is told of as on a
// projector, in words of the NDI output, and leaves the live screen: a file
// gone from the disk, and one the engine cannot read. The failure was only
// logged, the console kept the video live and NDI sent the screen without it.
TEST_F(NdiTest, AVideoThatCannotPlayOnNdiAloneIsToldOfAndLeavesTheLiveScreen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::VideoErrorConsole shown(container);
    auto& verses = container.notifier(verses::versesControllerProvider);
    run(ndi().startBroadcast());
    ASSERT_TRUE(state().isActive);
    ASSERT_TRUE(container.read(casting::castingProvider).activeDisplayIds.isEmpty());

    verses.sendVideoToLive(dir.filePath(QStringLiteral("moved-away.mp4")));
    ASSERT_TRUE(waitUntil([&] { return !shown.notices().isEmpty(); }));
    EXPECT_EQ(shown.notices(),
              QStringList{QString::fromLatin1(casting::CastingVideoError::kNdiMissingMessage)});
    EXPECT_FALSE(container.read(verses::versesControllerProvider).liveVideo);
    EXPECT_EQ(ndi().feeder()->video(), nullptr);
    shown.dismissAll();

    const QString broken = dir.filePath(QStringLiteral("broken.mp4"));
    QFile text(broken);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a video at all\n");
    text.close();
    verses.sendVideoToLive(broken);
    ASSERT_TRUE(waitUntil([&] { return !shown.notices().isEmpty(); }, 30000));
    EXPECT_EQ(shown.notices(),
              QStringList{QString::fromLatin1(casting::CastingVideoError::kNdiMessage)});
    EXPECT_FALSE(container.read(verses::versesControllerProvider).liveVideo);
    ASSERT_TRUE(waitUntil([&] { return ndi().feeder()->video() == nullptr; }));
    EXPECT_TRUE(state().isActive) << "the output stays on";
}

// An opaque capture of one colour (see-through with alpha 0).
CaptureFrame solidCapture(QColor colour, int width = 160, int height = 90) {
    CaptureFrame frame = frameOf(width, height);
    for (qsizetype i = 0; i < frame.rgba.size(); i += 4) {
        frame.rgba[i] = char(colour.red());
        frame.rgba[i + 1] = char(colour.green());
        frame.rgba[i + 2] = char(colour.blue());
        frame.rgba[i + 3] = char(colour.alpha());
    }
    return frame;
}

QColor sentColour() {
    const auto& p = runtime().lastFrame.firstPixel;
    return QColor(p[0], p[1], p[2], p[3]);
}

// A file of sound alone sent live as a video: once the engine has read it,
// the captured screen (the background alone, as under the broom) goes out,
// as it is under white or black too; nothing waits for a picture that will
// never come. As a background it leaves the screen on black. NDI held the
// verse before it until the 15 s limit, here for ever (the clock stands).
TEST_F(NdiTest, ALiveFileOfSoundAloneSendsTheScreenOnceTheEngineHasReadIt) {
    if (!test::canMakeClips())
        GTEST_SKIP() << "ffmpeg makes the test clips";
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("hymn.mp4"));
    const QString clip = dir.filePath(QStringLiteral("blue.mp4"));
    ASSERT_TRUE(test::makeToneClip(tone));
    ASSERT_TRUE(test::makeColourClip(clip, QStringLiteral("blue")));
    auto& verses = container.notifier(verses::versesControllerProvider);
    const QColor red(255, 0, 0);
    const QColor green(0, 200, 0);
    run(ndi().startBroadcast());
    ASSERT_TRUE(state().isActive);
    ndi()._onFrame(solidCapture(red));
    ASSERT_EQ(sentColour(), red);

    int sent = runtime().sendVideoCalls;
    verses.sendVideoToLive(tone);
    // The capture of the screen under it: the background alone.
    ndi()._onFrame(solidCapture(green));
    EXPECT_EQ(runtime().sendVideoCalls, sent) << "before the engine read the file";
    ASSERT_TRUE(waitUntil([&] { return runtime().sendVideoCalls > sent; }, 30000))
        << "NDI waits for a picture that never comes";
    EXPECT_TRUE(ndi().feeder()->video()->hasNoPicture());
    EXPECT_EQ(container.read(media::soundAloneFileProvider), tone) << "followers learn it here";
    EXPECT_EQ(sentColour(), green);
    for (const verses::LiveBg bg : {verses::LiveBg::white, verses::LiveBg::clear}) {
        verses.setLiveBg(bg);
        const QColor shown = bg == verses::LiveBg::white ? QColor(Qt::white) : green;
        ndi()._onFrame(solidCapture(shown));
        EXPECT_EQ(sentColour(), shown);
    }
    verses.setLiveBg(verses::LiveBg::live);
    ndi()._onFrame(solidCapture(green));
    EXPECT_EQ(sentColour(), green);

    // A video with pictures after it: the frame before stands until its
    // first picture, which goes out alone.
    sent = runtime().sendVideoCalls;
    verses.sendVideoToLive(clip);
    ndi()._onFrame(solidCapture(green));
    EXPECT_EQ(runtime().sendVideoCalls, sent);
    ASSERT_TRUE(waitUntil([&] { return runtime().sendVideoCalls > sent; }, 30000));
    EXPECT_GT(sentColour().blue(), 200);
    EXPECT_LT(sentColour().green(), 50);

    // As the background: the screen over black, never see-through.
    auto& display = container.notifier(display_settings::displaySettingsNotifierProvider);
    display_settings::DisplaySettings settings = display.state();
    settings.bgMode = display_settings::BackgroundMode::video;
    settings.bgVideoPath = tone;
    display.update(settings);
    verses.clearLiveVideo();
    ASSERT_TRUE(ndi().feeder()->video()->background());
    sent = runtime().sendVideoCalls;
    ndi()._onFrame(solidCapture(QColor(0, 0, 0, 0)));
    ASSERT_TRUE(waitUntil([&] { return runtime().sendVideoCalls > sent; }, 30000));
    EXPECT_EQ(sentColour(), QColor(0, 0, 0, 255));
}

// Until a starting video's first picture is in, NDI keeps the frame it sent
// last, also when that picture comes later than a frame's 2 s (on two loaded
// cores it came after more than two seconds): the captures of the screen
// under the video (the bare background, black) that come meanwhile, at once
// and at every 2 s tick of the capture, never go out, and the first frame
// after the step is the video's. Held for 2 s, NDI sent black between. The
// engine's picture reaches the program on a turn of the event loop, which
// does not come while the program's clock runs here; 15 s is the limit.
TEST_F(NdiTest, TheFrameBeforeAVideoStandsUntilItsFirstPictureLaterThanTwoSeconds) {
    if (!test::canMakeClips())
        GTEST_SKIP() << "ffmpeg makes the test clips";
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("late-blue.mp4"));
    const QString other = dir.filePath(QStringLiteral("late-green.mp4"));
    ASSERT_TRUE(test::makeColourClip(clip, QStringLiteral("blue")));
    ASSERT_TRUE(test::makeColourClip(other, QStringLiteral("lime")));
    auto& verses = container.notifier(verses::versesControllerProvider);
    const QColor red(255, 0, 0);
    const QColor black(0, 0, 0);
    run(ndi().startBroadcast());
    ndi()._onFrame(solidCapture(red));
    ASSERT_EQ(sentColour(), red);

    const int sent = runtime().sendVideoCalls;
    verses.sendVideoToLive(clip);
    for (int tick = 0; tick <= 7; ++tick) {
        ndi()._onFrame(solidCapture(black));
        EXPECT_EQ(runtime().sendVideoCalls, sent)
            << "the bare background went out " << tick * 2 << " s after the step";
        // Without a turn of the event loop.
        time.setNowMs(time.nowMs() + CastWindow::kHoldMs);
    }
    ASSERT_EQ(ndi().feeder()->video()->picture().isNull(), true) << "the picture came early";
    ASSERT_TRUE(waitUntil([&] { return runtime().sendVideoCalls > sent; }, 30000));
    const auto* first = runtime().history[sent % kFakeNdiHistory].samples[4][8];
    EXPECT_GT(first[2], 200) << "the first frame after the step is not the video's";
    EXPECT_LT(first[0], 50);

    // A picture that has not come in 15 s no longer holds the screen.
    const int before = runtime().sendVideoCalls;
    verses.sendVideoToLive(other);
    ndi()._onFrame(solidCapture(black));
    EXPECT_EQ(runtime().sendVideoCalls, before);
    time.setNowMs(time.nowMs() + NdiNotifier::kHoldForPicturesMs);
    ndi()._onFrame(solidCapture(black));
    EXPECT_EQ(runtime().sendVideoCalls, before + 1);
    EXPECT_EQ(sentColour(), black);
}

// NDI composes a picture of the capture's size (the video, its dim and the
// screen over it) without Qt's pool threads: drawn whole, each waited on the
// event loop for those threads whenever they were busy or got no core.
TEST(NdiVideoFeederPaint, ComposesAFullFrameWithoutWaitingForQtsPoolThreads) {
    if (!test::canMakeClips())
        GTEST_SKIP() << "ffmpeg makes the test clip";
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("blue.mp4"));
    ASSERT_TRUE(test::makeColourClip(clip, QStringLiteral("blue")));
    casting::NdiVideoFeeder feeder;
    feeder.sync(media::VideoIntent{clip, true, 50});
    ASSERT_TRUE(waitUntil([&] { return !feeder.video()->picture().isNull(); }, 30000));
    // The screen: see-through but for a red band at the top.
    constexpr int w = casting::NdiVideoFeeder::kWidth;
    constexpr int h = casting::NdiVideoFeeder::kHeight;
    QByteArray screen(qsizetype(w) * h * 4, 0);
    for (int i = 0; i < w * 200; ++i) {
        screen[i * 4] = char(255);
        screen[i * 4 + 3] = char(255);
    }
    QByteArray sent;
    {
        HeldThreadPool held;
        sent = feeder.compose(screen, w, h);
        EXPECT_FALSE(held.expired()) << "the compose waited for Qt's pool threads";
    }
    ASSERT_EQ(sent.size(), screen.size());
    const auto at = [&](int x, int y) {
        const auto* px =
            reinterpret_cast<const uchar*>(sent.constData()) + (qsizetype(y) * w + x) * 4;
        return QColor(px[0], px[1], px[2], px[3]);
    };
    EXPECT_EQ(at(960, 100), QColor(255, 0, 0));
    EXPECT_GT(at(960, 700).blue(), 100);
    EXPECT_LT(at(960, 700).blue(), 150);
    EXPECT_EQ(at(960, 700).alpha(), 255);
}

} // namespace
} // namespace qv::test
