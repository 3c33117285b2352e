/*
 * Checks which video the provider asks for when the live video and the background settings change.
 * The fixture subscribes in its constructor, before a test acts, so heard gathers the values
 * passed to the listener while value() reads the present one. Both inputs, verses() and
 * setSettings(), go through the fixture's own container, so a test starts without the settings of
 * the one before.
 */
#include "features/media/video_intent.h"

#include "features/display_settings/display_settings_notifier.h"
#include "features/verses/verses_controller.h"
#include "platform/state/providers.h"
#include "support/fake_time_source.h"

#include <gtest/gtest.h>

namespace qv::media {
namespace {

using display_settings::BackgroundMode;
using display_settings::DisplaySettings;

// Every value the provider takes, as a listener hears them.
class VideoIntentTest : public ::testing::Test {
public:
    VideoIntentTest() {
        subscription =
            container.listen(videoIntentProvider, [this](const std::optional<VideoIntent>& next) {
                heard.push_back(next);
            });
    }
    verses::VersesController& verses() {
        return container.notifier(verses::versesControllerProvider);
    }
    // Builds on the settings now in force, so calls add up: after the video settings are in, a
    // call with just the dim keeps the mode and path.
    void setSettings(DisplaySettings::Changes changes) {
        container.notifier(display_settings::displaySettingsNotifierProvider)
            .update(container.read(display_settings::displaySettingsNotifierProvider)
                        .copyWith(changes));
    }
    std::optional<VideoIntent> value() { return container.read(videoIntentProvider); }

    qv::test::FakeTimeSource time;
    // Members are destroyed in reverse order: the subscription goes before the vector its callback
    // writes to and before the container it listens on.
    state::Container container;
    std::vector<std::optional<VideoIntent>> heard;
    state::Subscription subscription;
};

TEST_F(VideoIntentTest, ALiveVideoWinsOverTheBackgroundVideo) {
    setSettings({.bgMode = BackgroundMode::video,
                 .bgVideoPath = QStringLiteral("/bg/loop.mp4"),
                 .bgVideoDimPct = 40});
    // The background carries its dim of 40; the live video below has false and 0, so the dim does
    // not reach it.
    EXPECT_EQ(value(), (VideoIntent{"/bg/loop.mp4", true, 40}));
    verses().sendVideoToLive(QStringLiteral("/media/intro.mp4"));
    EXPECT_EQ(value(), (VideoIntent{"/media/intro.mp4", false, 0}));
    // Clearing the live video goes straight to the background, never through none.
    verses().clearLiveVideo();
    EXPECT_EQ(value(), (VideoIntent{"/bg/loop.mp4", true, 40}));
    // A gap between two values would not show in value(), but the listener would have heard it as
    // nullopt.
    for (const auto& v : heard)
        EXPECT_TRUE(v.has_value());
}

TEST_F(VideoIntentTest, OnlyTheVideoModeWithAPathGivesABackgroundVideo) {
    struct Case {
        BackgroundMode mode;
        std::optional<QString> path;
        bool video;
    };
    const Case cases[] = {
        {BackgroundMode::video, QStringLiteral("/bg/loop.mp4"), true},
        {BackgroundMode::video, QString(), false},
        {BackgroundMode::video, std::nullopt, false},
        {BackgroundMode::solid, QStringLiteral("/bg/loop.mp4"), false},
        {BackgroundMode::image, QStringLiteral("/bg/loop.mp4"), false},
        {BackgroundMode::transparent, QStringLiteral("/bg/loop.mp4"), false},
    };
    // Starting from the defaults keeps a row's path or mode out of the next. An empty path counts
    // as no path, like nullopt.
    for (const Case& c : cases) {
        DisplaySettings s = DisplaySettings::defaults();
        s.bgMode = c.mode;
        s.bgVideoPath = c.path;
        container.notifier(display_settings::displaySettingsNotifierProvider).update(s);
        EXPECT_EQ(value().has_value(), c.video) << int(c.mode);
    }
}

TEST_F(VideoIntentTest, OtherSettingsAndTheSamePathChangeNothingButTheDimDoes) {
    setSettings({.bgMode = BackgroundMode::video,
                 .bgVideoPath = QStringLiteral("/bg/loop.mp4"),
                 .bgVideoDimPct = 40});
    const size_t before = heard.size();
    setSettings({.bgColor = 0xFF123456});
    EXPECT_EQ(heard.size(), before);
    setSettings({.bgVideoDimPct = 55});
    ASSERT_EQ(heard.size(), before + 1);
    EXPECT_EQ(heard.back(), (VideoIntent{"/bg/loop.mp4", true, 55}));
    // Guards the comparison itself: if equality left out the dim, the line above would pass for 40
    // as well.
    EXPECT_NE(heard.back(), (VideoIntent{"/bg/loop.mp4", true, 40}));

    verses().sendVideoToLive(QStringLiteral("/media/intro.mp4"));
    const size_t live = heard.size();
    verses().sendVideoToLive(QStringLiteral("/media/intro.mp4"));
    EXPECT_EQ(heard.size(), live);
}

} // namespace
} // namespace qv::media
