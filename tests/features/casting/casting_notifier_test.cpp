#include "features/casting/casting_notifier.h"

#include "app/feature_list.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/auth/auth_notifier.h"
#include "core/ui/app_notification.h"
#include "fake_cast_host.h"
#include "features/casting/cast_frame_pump.h"
#include "features/casting/cast_window_manager.h"
#include "features/casting/casting_video_error.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/media/video_intent.h"
#include "features/verses/verses_controller.h"
#include "platform/state/providers.h"
#include "report_sink.h"
#include "support/fake_time_source.h"
#include "support/test_util.h"
#include "video_error_console.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

using casting::CastingNotifier;
using casting::DisplayInfo;
using casting::VideoPosition;
using display_settings::BackgroundMode;
using display_settings::DisplaySettings;

class ScriptedAuth : public AuthNotifier {
public:
    AuthState build(state::Ref&) override { return AuthState::signedOut(); }
    void put(AuthState next) { setState(std::move(next)); }
};

Json userJson(Json bundle) {
    return Json{{"id", "7"}, {"email", "pastor@example.org"}, {"display_settings", bundle}};
}

// Three extended displays A, B and C beside the primary P; every window
// opens and every video starts unless a test says otherwise.
class CastingNotifierTest : public ::testing::Test {
public:
    CastingNotifierTest() {
        app::programFeatures();
        container.overrideWith(authNotifierProvider, scriptedAuth);
        container.overrideWith(apiClientProvider, apiOverride);
        sink.service.on("PUT", "/api/v1/user/display-settings", [](const RecordedRequest& r) {
            return FakeResponse::json(200, {{"user", userJson(r.json())}});
        });
        host.answer("getDisplays",
                    Json::array({display("P", true), display("A"), display("B"), display("C")}));
        host.answer("openCastWindow", true);
        host.answer("videoGoLive", true);
        static_cast<ScriptedAuth&>(container.notifier(authNotifierProvider))
            .put(AuthState::signedIn(User::fromJson(userJson(Json::object()))));
        notifier();
        settle();
    }

    CastingNotifier& notifier() { return container.notifier(casting::castingProvider); }
    const casting::CastingState& state() { return container.read(casting::castingProvider); }
    verses::VersesController& verses() {
        return container.notifier(verses::versesControllerProvider);
    }
    casting::CastFramePump& pump() { return *container.read(casting::castFramePumpProvider); }
    // Lets queued events (the first refresh, spawned calls) run.
    static void settle() { QCoreApplication::processEvents(); }
    DisplayInfo info(const char* id) { return DisplayInfo::fromMap(display(id)); }
    void toggle(const char* id) { run(notifier().toggleDisplay(info(id))); }
    QStringList traceOf(const char* method) const {
        return host.trace().filter(QRegularExpression(QStringLiteral("^") + method + " "));
    }
    void sendPosition(const char* id, qint64 position) {
        channels::MethodCall call{QStringLiteral("videoPosition"),
                                  Json{{"displayId", id},
                                       {"positionMs", position},
                                       {"durationMs", 9000},
                                       {"playing", true}},
                                  {}};
        run(channels::MethodChannel::invokeOnApplication(FakeCastHost::kChannel, std::move(call)));
    }
    void sendNoPicture(const char* id, const char* path) {
        channels::MethodCall call{
            QStringLiteral("videoNoPicture"), Json{{"displayId", id}, {"path", path}}, {}};
        run(channels::MethodChannel::invokeOnApplication(FakeCastHost::kChannel, std::move(call)));
    }
    void sendVideoError() {
        channels::MethodCall call{
            QStringLiteral("videoError"), Json{{"displayId", "A"}, {"message", "codec"}}, {}};
        run(channels::MethodChannel::invokeOnApplication(FakeCastHost::kChannel, std::move(call)));
    }

    FakeTimeSource time;
    ReportSink sink;
    FakeCastHost host;
    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(sink.service.baseUrl());
    state::NotifierProvider<AuthNotifier> scriptedAuth{
        "scriptedAuth", state::Lifetime::KeepAlive,
        [] { return std::make_unique<ScriptedAuth>(); }};
    state::Provider<std::shared_ptr<ApiClient>> apiOverride{"testApi",
                                                            [this](state::Ref&) { return api; }};
    state::Container container;
};

TEST_F(CastingNotifierTest, TheFirstRefreshListsTheExtendedDisplays) {
    ASSERT_TRUE(waitUntil([&] { return state().displays.size() == 3; }));
    EXPECT_EQ(state().displays[0].id, "A");
    EXPECT_EQ(state().activeCount(), 0);
}

TEST_F(CastingNotifierTest, AThirdDisplayJoinsALiveVideo500MsAfterItsWindowOpened) {
    toggle("A");
    toggle("B");
    EXPECT_EQ(state().activeDisplayIds, (QStringList{"A", "B"}));
    EXPECT_EQ(pump().activeIds(), (QStringList{"A", "B"}));
    EXPECT_TRUE(pump().subscribed());
    verses().sendVideoToLive(QStringLiteral("/media/intro.mp4"));
    ASSERT_TRUE(waitUntil([&] { return host.of("videoGoLive").size() == 2; }));
    EXPECT_EQ(pump().pausedIds(), (QStringList{"A", "B"}));
    EXPECT_EQ(container.read(casting::castVideoPositionProvider), (VideoPosition{0, 0, true}));

    toggle("C");
    EXPECT_EQ(state().activeDisplayIds, (QStringList{"A", "B", "C"}));
    EXPECT_EQ(pump().activeIds(), (QStringList{"A", "B", "C"}));
    EXPECT_FALSE(pump().pausedIds().contains("C"));
    time.advance(499);
    settle();
    EXPECT_EQ(host.of("videoGoLive").size(), 2u);
    time.advance(1);
    ASSERT_TRUE(waitUntil([&] { return host.of("videoGoLive").size() == 3; }));
    EXPECT_EQ(host.of("videoGoLive")[2].arguments.dump(),
              R"({"displayId":"C","path":"/media/intro.mp4","background":false,"dimPct":0})");
    ASSERT_TRUE(waitUntil([&] { return pump().pausedIds().contains("C"); }));
}

// The wait of a window that joins a live video goes with the notifier: left
// suspended, it would hold its timer (and the call's frame) for good.
TEST_F(CastingNotifierTest, AVideoStartStillToComeEndsWithTheNotifier) {
    toggle("A");
    verses().sendVideoToLive(QStringLiteral("/media/intro.mp4"));
    ASSERT_TRUE(waitUntil([&] { return host.of("videoGoLive").size() == 1; }));
    time.advance(100);
    toggle("B");
    ASSERT_TRUE(time.hasTimerDueIn(500));

    container.invalidate(casting::castingProvider);
    settle();
    EXPECT_FALSE(time.hasTimerDueIn(500));
    time.advance(500);
    settle();
    EXPECT_EQ(host.of("videoGoLive").size(), 1u);
}

TEST_F(CastingNotifierTest, LiveBackgroundChangesCoverAPlayingVideoOnEveryDisplay) {
    toggle("A");
    toggle("B");
    // Without a cast video nothing is sent.
    verses().setLiveBg(verses::LiveBg::white);
    settle();
    EXPECT_TRUE(host.of("videoBlackout").empty());
    verses().setLiveBg(verses::LiveBg::live);
    verses().sendVideoToLive(QStringLiteral("/media/intro.mp4"));
    settle();
    verses().setLiveBg(verses::LiveBg::white);
    ASSERT_TRUE(waitUntil([&] { return host.of("videoBlackout").size() == 2; }));
    verses().setLiveBg(verses::LiveBg::clear);
    ASSERT_TRUE(waitUntil([&] { return host.of("videoBlackout").size() == 4; }));
    verses().setLiveBg(verses::LiveBg::live);
    ASSERT_TRUE(waitUntil([&] { return host.of("videoBlackout").size() == 6; }));
    QStringList seen;
    for (const auto& c : host.of("videoBlackout"))
        seen << fromStd(c.arguments["displayId"].get<std::string>() + " " +
                        c.arguments["variant"].get<std::string>());
    EXPECT_EQ(seen, (QStringList{"A white", "B white", "A clear", "B clear", "A live", "B live"}));
}

// The broom hides a live video on every display behind the frames of the
// live screen, which show the background alone and so flow again while it
// lasts (the projector played on beside the console's plain background);
// live shows the video alone again. A display switched on meanwhile starts
// the video hidden.
TEST_F(CastingNotifierTest, TheBroomHidesALiveVideoBehindTheFramesUntilLiveComesBack) {
    toggle("A");
    verses().sendVideoToLive(QStringLiteral("/media/intro.mp4"));
    ASSERT_TRUE(waitUntil([&] { return pump().pausedIds() == QStringList{"A"}; }));

    verses().setLiveBg(verses::LiveBg::clear);
    ASSERT_TRUE(waitUntil([&] { return host.of("videoBlackout").size() == 1; }));
    EXPECT_EQ(host.of("videoBlackout")[0].arguments.dump(),
              R"({"displayId":"A","variant":"clear"})");
    EXPECT_TRUE(pump().pausedIds().isEmpty()) << "the background must reach the window";
    toggle("B");
    time.advance(500);
    ASSERT_TRUE(waitUntil([&] { return host.of("videoBlackout").size() == 2; }));
    EXPECT_EQ(host.of("videoBlackout")[1].arguments.dump(),
              R"({"displayId":"B","variant":"clear"})");
    EXPECT_TRUE(pump().pausedIds().isEmpty());

    verses().setLiveBg(verses::LiveBg::live);
    ASSERT_TRUE(waitUntil([&] { return host.of("videoBlackout").size() == 4; }));
    EXPECT_EQ(pump().pausedIds(), (QStringList{"A", "B"}));
    // White covers it without frames; the broom again lets them through.
    verses().setLiveBg(verses::LiveBg::white);
    ASSERT_TRUE(waitUntil([&] { return host.of("videoBlackout").size() == 6; }));
    EXPECT_EQ(pump().pausedIds(), (QStringList{"A", "B"}));
    verses().setLiveBg(verses::LiveBg::clear);
    ASSERT_TRUE(waitUntil([&] { return host.of("videoBlackout").size() == 8; }));
    EXPECT_TRUE(pump().pausedIds().isEmpty());

    // A display whose video could not start keeps its frames on live (a
    // file that is there: one that is not is told of and let go of).
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString outro = dir.filePath(QStringLiteral("outro.mp4"));
    QFile file(outro);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    host.answer("videoGoLive", false);
    verses().sendVideoToLive(outro);
    ASSERT_TRUE(waitUntil([&] { return host.of("videoGoLive").size() == 4; }));
    settle();
    EXPECT_TRUE(pump().pausedIds().isEmpty());
}

// A live file of sound alone has no picture to show alone: once a window
// tells of it, the frames of the live screen (the background alone) flow to
// that window again and a capture is asked for, whatever the live background,
// while a window that did not tell keeps the video alone. A word about
// another file, or one that came before the window played this one, changes
// nothing it should not. The window went black after waiting 15 s for a
// picture that never came.
TEST_F(CastingNotifierTest, AWindowPlayingSoundAloneGetsTheFramesAgain) {
    toggle("A");
    toggle("B");
    const auto paused = [&] {
        QStringList ids = pump().pausedIds();
        ids.sort();
        return ids;
    };
    verses().sendVideoToLive(QStringLiteral("/media/hymn.m4a"));
    ASSERT_TRUE(waitUntil([&] { return pump().pausedIds() == QStringList{"A", "B"}; }));

    sendNoPicture("A", "/media/intro.mp4");
    EXPECT_EQ(pump().pausedIds(), (QStringList{"A", "B"})) << "a word about another file";
    EXPECT_FALSE(container.read(media::soundAloneFileProvider));
    sendNoPicture("A", "/media/hymn.m4a");
    EXPECT_EQ(pump().pausedIds(), QStringList{"B"});
    // Followers learn it from here.
    EXPECT_EQ(container.read(media::soundAloneFileProvider), QStringLiteral("/media/hymn.m4a"));

    // White or black, and live again: its frames go on, B's stay paused.
    verses().setLiveBg(verses::LiveBg::white);
    ASSERT_TRUE(waitUntil([&] { return host.of("videoBlackout").size() == 2; }));
    verses().setLiveBg(verses::LiveBg::live);
    ASSERT_TRUE(waitUntil([&] { return host.of("videoBlackout").size() == 4; }));
    EXPECT_EQ(pump().pausedIds(), QStringList{"B"});

    // A video with a picture pauses A's frames again; the file of sound
    // alone that A told of frees them as soon as it starts there again.
    verses().sendVideoToLive(QStringLiteral("/media/intro.mp4"));
    ASSERT_TRUE(waitUntil([&] { return host.of("videoGoLive").size() == 4; }));
    ASSERT_TRUE(waitUntil([&] { return paused() == QStringList{"A", "B"}; }));
    sendNoPicture("A", "/media/hymn.m4a");
    EXPECT_EQ(paused(), (QStringList{"A", "B"})) << "a word about the file before";
    verses().sendVideoToLive(QStringLiteral("/media/hymn.m4a"));
    ASSERT_TRUE(waitUntil([&] { return host.of("videoGoLive").size() == 6; }));
    ASSERT_TRUE(waitUntil([&] { return pump().pausedIds() == QStringList{"B"}; }));

    // Once no video is live, nothing of it is kept: the next time the file
    // plays, A waits for the window's word again.
    verses().clearLiveVideo();
    ASSERT_TRUE(waitUntil([&] { return host.of("videoStop").size() == 2; }));
    // On a black screen each window is covered once its video started.
    verses().setLiveBg(verses::LiveBg::black);
    const size_t covers = host.of("videoBlackout").size();
    verses().sendVideoToLive(QStringLiteral("/media/hymn.m4a"));
    ASSERT_TRUE(waitUntil([&] { return host.of("videoBlackout").size() == covers + 2; }));
    EXPECT_EQ(paused(), (QStringList{"A", "B"}));
}

// A window starts its video uncovered: on a white or black screen the video
// is covered as soon as it starts, on every display and on one switched on
// later, as the console shows it (it played on the projector beside the
// console's black screen).
TEST_F(CastingNotifierTest, AVideoThatStartsOnABlankScreenStartsCovered) {
    toggle("A");
    verses().setLiveBg(verses::LiveBg::black);
    verses().sendVideoToLive(QStringLiteral("/media/intro.mp4"));
    ASSERT_EQ(container.read(verses::versesControllerProvider).liveBg, verses::LiveBg::black);
    ASSERT_TRUE(waitUntil([&] { return host.of("videoBlackout").size() == 1; }));
    EXPECT_EQ(host.of("videoBlackout")[0].arguments.dump(),
              R"({"displayId":"A","variant":"black"})");
    const QStringList calls = host.trace();
    EXPECT_LT(calls.indexOf(QRegularExpression("^videoGoLive .*")),
              calls.indexOf(QRegularExpression("^videoBlackout .*")))
        << "covered after it started";

    verses().setLiveBg(verses::LiveBg::white);
    ASSERT_TRUE(waitUntil([&] { return host.of("videoBlackout").size() == 2; }));
    toggle("B");
    time.advance(500);
    ASSERT_TRUE(waitUntil([&] { return host.of("videoBlackout").size() == 3; }));
    EXPECT_EQ(host.of("videoBlackout")[2].arguments.dump(),
              R"({"displayId":"B","variant":"white"})");

    // On the live screen nothing covers a new video.
    verses().setLiveBg(verses::LiveBg::live);
    ASSERT_TRUE(waitUntil([&] { return host.of("videoBlackout").size() == 5; }));
    verses().sendVideoToLive(QStringLiteral("/media/outro.mp4"));
    ASSERT_TRUE(waitUntil([&] { return host.of("videoGoLive").size() == 4; }));
    settle();
    EXPECT_EQ(host.of("videoBlackout").size(), 5u);
}

TEST_F(CastingNotifierTest, ABackgroundVideoFailureTurnsTheBackgroundSolidAndSavesOnce) {
    toggle("A");
    auto& settings = container.notifier(display_settings::displaySettingsNotifierProvider);
    settings.update(
        DisplaySettings::defaults().copyWith({.bgMode = BackgroundMode::video,
                                              .bgVideoPath = QStringLiteral("/media/loop.mp4"),
                                              .bgVideoDimPct = 30}));
    ASSERT_TRUE(waitUntil([&] { return host.of("videoGoLive").size() == 1; }));
    EXPECT_EQ(host.of("videoGoLive")[0].arguments.dump(),
              R"({"displayId":"A","path":"/media/loop.mp4","background":true,"dimPct":30})");
    // Frames keep going over a background video.
    EXPECT_TRUE(pump().pausedIds().isEmpty());
    time.advance(500);
    ASSERT_TRUE(sink.service.waitForRequests(1));
    const auto savesBefore = sink.service.requests("PUT", "/api/v1/user/display-settings").size();

    sendVideoError();
    EXPECT_EQ(container.read(display_settings::displaySettingsNotifierProvider).bgMode,
              BackgroundMode::solid);
    EXPECT_EQ(state().videoError, QStringLiteral("codec"));
    time.advance(500);
    ASSERT_TRUE(waitUntil([&] {
        return sink.service.requests("PUT", "/api/v1/user/display-settings").size() ==
               savesBefore + 1;
    }));
    time.advance(5000);
    settle();
    EXPECT_EQ(sink.service.requests("PUT", "/api/v1/user/display-settings").size(),
              savesBefore + 1);
    // The intent went away, so the video stops on the window.
    ASSERT_TRUE(waitUntil([&] { return !host.of("videoStop").empty(); }));
    EXPECT_EQ(notifier().clearVideoError().videoError, std::nullopt);
}

TEST_F(CastingNotifierTest, ALiveVideoFailureClearsTheLiveVideo) {
    toggle("A");
    verses().sendVideoToLive(QStringLiteral("/media/intro.mp4"));
    settle();
    sendVideoError();
    EXPECT_FALSE(container.read(verses::versesControllerProvider).liveVideo);
    EXPECT_EQ(state().videoError, QStringLiteral("codec"));
    EXPECT_EQ(container.read(display_settings::displaySettingsNotifierProvider).bgMode,
              BackgroundMode::solid);
}

// A live video whose file went from the disk (moved, deleted, a drive taken
// out) is refused by the window before it plays: the console said "Playing
// on projector" at 0:00 over a black projector, and nothing told of it.
TEST_F(CastingNotifierTest, AVideoWhoseFileIsGoneIsToldOfAndLeavesTheLiveScreen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    toggle("A");
    toggle("B");
    host.answer("videoGoLive", false);
    verses().sendVideoToLive(dir.filePath(QStringLiteral("moved-away.mp4")));
    ASSERT_TRUE(waitUntil([&] { return state().videoError.has_value(); }));
    EXPECT_EQ(state().videoError, QString::fromLatin1(CastingNotifier::kFileMissing));
    EXPECT_FALSE(container.read(verses::versesControllerProvider).liveVideo);
    ASSERT_TRUE(waitUntil([&] { return host.of("videoStop").size() == 2; }));
    EXPECT_TRUE(pump().pausedIds().isEmpty());
    notifier().clearVideoError();

    // A file that is there but did not start (its window went meanwhile) is
    // no failure of the video: it stays live and the frames go on.
    const QString there = dir.filePath(QStringLiteral("there.mp4"));
    QFile file(there);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const size_t before = host.of("videoGoLive").size();
    verses().sendVideoToLive(there);
    ASSERT_TRUE(waitUntil([&] { return host.of("videoGoLive").size() == before + 2; }));
    settle();
    EXPECT_EQ(container.read(verses::versesControllerProvider).liveVideo, there);
    EXPECT_FALSE(state().videoError);
    EXPECT_TRUE(pump().pausedIds().isEmpty());
}

// What the operator reads: a missing file is not called a format the
// projector cannot play.
TEST_F(CastingNotifierTest, TheNoticeOfAMissingFileSaysItIsMissing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::VideoErrorConsole shown(container);
    toggle("A");
    host.answer("videoGoLive", false);
    verses().sendVideoToLive(dir.filePath(QStringLiteral("moved-away.mp4")));
    ASSERT_TRUE(waitUntil([&] { return !shown.notices().isEmpty(); }));
    EXPECT_EQ(shown.notices(),
              QStringList{QString::fromLatin1(casting::CastingVideoError::kMissingMessage)});
    shown.dismissAll();

    // A file the engine cannot play keeps its own words.
    host.answer("videoGoLive", true);
    verses().sendVideoToLive(QStringLiteral("/media/intro.mp4"));
    ASSERT_TRUE(waitUntil([&] { return host.of("videoGoLive").size() == 2; }));
    sendVideoError();
    ASSERT_TRUE(waitUntil([&] { return !shown.notices().isEmpty(); }));
    EXPECT_EQ(shown.notices(),
              QStringList{QString::fromLatin1(casting::CastingVideoError::kMessage)});
}

// With no projector window (and NDI off) nothing refused a live video whose
// file is gone: it stayed live, "Video unavailable" on the console's card,
// and nothing told of it. It is told of and leaves the live screen as with a
// window; a file that is there stays live, and no window is asked.
TEST_F(CastingNotifierTest, WithNoWindowAVideoWhoseFileIsGoneIsToldOfAndLeavesTheLiveScreen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::VideoErrorConsole shown(container);
    verses().sendVideoToLive(dir.filePath(QStringLiteral("moved-away.mp4")));
    ASSERT_TRUE(waitUntil([&] { return !shown.notices().isEmpty(); }));
    EXPECT_EQ(shown.notices(), QStringList{QString::fromLatin1(
                                   casting::CastingVideoError::kNoOutputMissingMessage)});
    EXPECT_FALSE(container.read(verses::versesControllerProvider).liveVideo);
    EXPECT_TRUE(host.of("videoGoLive").empty());
    shown.dismissAll();

    const QString there = dir.filePath(QStringLiteral("there.mp4"));
    QFile file(there);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    verses().sendVideoToLive(there);
    settle();
    settle();
    EXPECT_EQ(container.read(verses::versesControllerProvider).liveVideo, there);
    EXPECT_FALSE(state().videoError);
    EXPECT_TRUE(shown.notices().isEmpty());
}

// The notice names where the live screen goes: the projector (with or
// without NDI), the NDI output alone, or nowhere.
TEST(CastingVideoErrorNotice, NamesWhereTheVideoCannotPlay) {
    using casting::CastingVideoError;
    using Outputs = CastingVideoError::Outputs;
    const QString missing = QString::fromLatin1(CastingNotifier::kFileMissing);
    const QString codec = QStringLiteral("Unsupported video format");
    struct Row {
        QString error;
        Outputs outputs;
        const char* notice;
    };
    for (const Row& row :
         {Row{missing, Outputs::projector, CastingVideoError::kMissingMessage},
          Row{codec, Outputs::projector, CastingVideoError::kMessage},
          Row{missing, Outputs::ndiOnly, CastingVideoError::kNdiMissingMessage},
          Row{codec, Outputs::ndiOnly, CastingVideoError::kNdiMessage},
          Row{missing, Outputs::none, CastingVideoError::kNoOutputMissingMessage}}) {
        SCOPED_TRACE(row.notice);
        EXPECT_EQ(CastingVideoError::noticeFor(row.error, row.outputs),
                  QString::fromLatin1(row.notice));
    }
}

TEST_F(CastingNotifierTest, OnlyTheSmallestActiveIdDrivesThePosition) {
    sendPosition("A", 100);
    EXPECT_EQ(container.read(casting::castVideoPositionProvider), VideoPosition{});
    toggle("B");
    toggle("A");
    sendPosition("B", 200);
    EXPECT_EQ(container.read(casting::castVideoPositionProvider), VideoPosition{});
    sendPosition("A", 300);
    EXPECT_EQ(container.read(casting::castVideoPositionProvider), (VideoPosition{300, 9000, true}));
}

TEST_F(CastingNotifierTest, AFirstVideoWhileOneSitsInPreviewClearsThePreviewFirst) {
    toggle("A");
    verses().sendVideoToPreview(QStringLiteral("/media/other.mp4"));
    verses().sendVideoToLive(QStringLiteral("/media/intro.mp4"));
    settle();
    EXPECT_FALSE(container.read(verses::versesControllerProvider).previewVideo);
    EXPECT_TRUE(host.of("videoGoLive").empty());
    time.advance(500);
    ASSERT_TRUE(waitUntil([&] { return host.of("videoGoLive").size() == 1; }));
}

TEST_F(CastingNotifierTest, AWindowThatFailedToOpenIsNotCountedAsActive) {
    host.answer("openCastWindow", false);
    toggle("A");
    EXPECT_TRUE(state().activeDisplayIds.isEmpty());
    EXPECT_FALSE(pump().subscribed());
    host.fail("openCastWindow", "no screen");
    toggle("A");
    EXPECT_TRUE(state().activeDisplayIds.isEmpty());
    EXPECT_EQ(sink.awaitReports(1).back()["error_code"], "presenter-005");
}

TEST_F(CastingNotifierTest, TogglingOffStopsTheVideoThePumpAndTheWindow) {
    toggle("A");
    toggle("A");
    EXPECT_EQ(host.trace(), (QStringList{"openCastWindow A", "videoStop A", "closeCastWindow A"}));
    EXPECT_TRUE(state().activeDisplayIds.isEmpty());
    EXPECT_FALSE(pump().subscribed());
}

TEST_F(CastingNotifierTest, ARefreshDropsAVanishedDisplayWithoutClosingItsWindow) {
    toggle("A");
    toggle("B");
    host.answer("getDisplays", Json::array({display("P", true), display("B")}));
    notifier().onDropdownOpen();
    ASSERT_TRUE(waitUntil([&] { return state().displays.size() == 1; }));
    EXPECT_EQ(state().activeDisplayIds, QStringList{"B"});
    EXPECT_EQ(pump().activeIds(), QStringList{"B"});
    EXPECT_EQ(traceOf("videoStop"), QStringList{"videoStop A"});
    EXPECT_TRUE(host.of("closeCastWindow").empty());
}

TEST_F(CastingNotifierTest, TheOpenMenuRefreshesEvery5SecondsWithOneTimer) {
    settle();
    const auto lists = [&] { return host.of("getDisplays").size(); };
    ASSERT_TRUE(waitUntil([&] { return lists() == 1; }));
    notifier().onDropdownOpen();
    notifier().onDropdownOpen();
    EXPECT_TRUE(state().dropdownOpen);
    EXPECT_EQ(lists(), 2u);
    EXPECT_TRUE(notifier().refreshTimerActive());
    time.advance(5000);
    EXPECT_EQ(lists(), 3u);
    time.advance(5000);
    EXPECT_EQ(lists(), 4u);
    notifier().onDropdownClose();
    EXPECT_FALSE(notifier().refreshTimerActive());
    time.advance(20000);
    EXPECT_EQ(lists(), 4u);
}

TEST_F(CastingNotifierTest, TransportCallsGoToEveryActiveDisplayInTurn) {
    toggle("A");
    toggle("B");
    run(notifier().videoSeek(1500));
    run(notifier().videoSetLoop(true));
    run(notifier().videoSetMuted(false));
    run(notifier().videoPause());
    run(notifier().videoPlay());
    ASSERT_EQ(host.of("videoSeek").size(), 2u);
    EXPECT_EQ(host.of("videoSeek")[1].arguments.dump(),
              R"({"displayId":"B","positionMs":1500,"exact":true})");
    EXPECT_EQ(host.of("videoSetLoop")[0].arguments.dump(), R"({"displayId":"A","loop":true})");
    EXPECT_EQ(host.of("videoSetMuted")[0].arguments.dump(), R"({"displayId":"A","muted":false})");
    EXPECT_EQ(host.of("videoPause").size(), 2u);
    EXPECT_EQ(host.of("videoPlay").size(), 2u);
    notifier().toggleBrowserTab();
    EXPECT_EQ(state().activeCount(), 3);
    run(notifier().stopAll());
    EXPECT_EQ(traceOf("videoStop").size(), 2);
    EXPECT_EQ(host.of("closeAll").size(), 1u);
    EXPECT_FALSE(state().hasAnyActive());
    EXPECT_FALSE(pump().subscribed());
}

} // namespace
} // namespace qv::test
