#include "core/ui/icon_tap_button.h"
#include "features/casting/casting_notifier.h"
#include "features/console_panels/video_cards.h"
#include "features/media/playback/engine_player.h"
#include "features/media/playback/transport_row.h"
#include "features/media/playback/video_transport_bar.h"

#include "fake_cast_host.h"
#include "features/media/video_intent.h"
#include "platform/state/providers.h"
#include "support/colour_clip.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The go-live panel's local mirror of a live video: what the operator does
// with its transport also reaches the cast windows.
class LiveVideoMirrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
            GTEST_SKIP() << "ffmpeg is needed to make the test clip";
        mirrorClip = clipDir.filePath("mirror.mp4");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc=duration=4:size=320x180:rate=25", "-c:v", "libx264",
                                "-preset", "ultrafast", "-pix_fmt", "yuv420p", mirrorClip});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000));
        ASSERT_EQ(ffmpeg.exitCode(), 0);
        host.answer("openCastWindow", true);
        host.answer("getDisplays", Json::array({display("A")}));
        auto& casting = container.notifier(casting::castingProvider);
        casting.onDropdownOpen();
        QCoreApplication::processEvents();
        casting.onDropdownClose();
        ASSERT_FALSE(container.read(casting::castingProvider).displays.empty());
        run(casting.toggleDisplay(container.read(casting::castingProvider).displays[0]));
    }

    size_t calls(const char* method) const { return host.of(method).size(); }

    QTemporaryDir clipDir;
    QString mirrorClip;
    FakeCastHost host;
    state::Container container;
};

TEST_F(LiveVideoMirrorTest, RepeatPlayPauseAndSeekReachTheCastWindows) {
    QWidget holder;
    auto* mirror = new console_panels::LiveVideoMirror(container, mirrorClip, &holder);
    mirror->resize(480, 320);
    holder.resize(480, 320);
    holder.show();
    ASSERT_TRUE(waitUntil([&] { return mirror->enginePlayer() != nullptr; }, 20000));
    media::EnginePlayer* player = mirror->enginePlayer();
    ASSERT_TRUE(waitUntil([&] { return player->playing() && player->positionMs() > 100; }, 20000));
    media::TransportRow* row = mirror->transportBar()->row();

    // Repeat: the mirror loops as the outputs do; off here turns it off there.
    ASSERT_TRUE(mirror->loop());
    row->repeatButton()->tap();
    QCoreApplication::processEvents();
    EXPECT_FALSE(mirror->loop());
    ASSERT_EQ(calls("videoSetLoop"), 1u);
    EXPECT_EQ(host.of("videoSetLoop")[0].arguments.dump(), R"({"displayId":"A","loop":false})");

    // Playing: the button pauses here and there; again, it plays both.
    row->playButton()->tap();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls("videoPause"), 1u);
    EXPECT_EQ(calls("videoPlay"), 0u);
    ASSERT_TRUE(waitUntil([&] { return !player->playing(); }, 30000));
    row->playButton()->tap();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls("videoPlay"), 1u);

    // A seek on the slider goes to the same place on the projector.
    ASSERT_TRUE(waitUntil([&] { return row->slider()->draggable(); }, 30000));
    row->slider()->dragTo(1500);
    row->slider()->endDrag();
    QCoreApplication::processEvents();
    ASSERT_EQ(calls("videoSeek"), 1u);
    EXPECT_EQ(host.of("videoSeek")[0].arguments.dump(),
              R"({"displayId":"A","positionMs":1500,"exact":true})");

    // Mute stays local: the projector's sound is the projector box's.
    row->muteButton()->tap();
    QCoreApplication::processEvents();
    EXPECT_FALSE(mirror->muted());
    EXPECT_EQ(calls("videoSetMuted"), 0u);
}

// The console's live card plays the live file also with no output on: once
// its engine has read a file of sound alone, the program knows it (followers
// are told so), and a file with a picture tells nothing.
TEST_F(LiveVideoMirrorTest, TheMirrorOfAFileOfSoundAloneTellsSo) {
    const QString tone = clipDir.filePath("hymn.mp4");
    ASSERT_TRUE(makeToneClip(tone));
    QWidget holder;
    holder.resize(480, 320);
    auto* pictured = new console_panels::LiveVideoMirror(container, mirrorClip, &holder);
    pictured->resize(480, 320);
    holder.show();
    ASSERT_TRUE(waitUntil(
        [&] { return pictured->enginePlayer() && pictured->enginePlayer()->playing(); }, 20000));
    EXPECT_FALSE(pictured->enginePlayer()->hasNoPicture());
    EXPECT_FALSE(container.read(media::soundAloneFileProvider));
    delete pictured;

    auto* sound = new console_panels::LiveVideoMirror(container, tone, &holder);
    sound->resize(480, 320);
    sound->show();
    ASSERT_TRUE(waitUntil([&] { return container.read(media::soundAloneFileProvider).has_value(); },
                          20000));
    EXPECT_EQ(container.read(media::soundAloneFileProvider), tone);
    ASSERT_NE(sound->enginePlayer(), nullptr);
    EXPECT_TRUE(sound->enginePlayer()->hasNoPicture());
}

} // namespace
} // namespace qv::test
