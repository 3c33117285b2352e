/*
 * Drives the microphone selector through launch, unplugging, listing failures, user choices and
 * disposal, without real audio hardware or real waiting. A test sets what the fake audio system
 * will list, advances the fake clock so that the selector polls, and then reads the resulting
 * state through the container. Choices go to in-memory preferences and lost devices show up as
 * queued client events, so both can be checked beside the state. Device changes stay unseen until
 * the clock reaches the next poll or a test calls refresh, so the order is change, advance, check.
 */
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "core/services/telemetry/client_event_logger.h"
#include "core/services/telemetry/client_event_logger_provider.h"
#include "features/transcription/audio_providers.h"
#include "features/transcription/mic_selector.h"
#include "platform/state/providers.h"
#include "support/fake_audio_recorder.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

using qv::Json;
using namespace qv::transcription;

// The first field is the id and the second the label. The label is what gets stored and matched
// again later; the id may change between listings.
const InputDevice kBuiltIn{"alsa_input.pci", "Built-in Audio"};
const InputDevice kUsb{"alsa_input.usb-1", "USB Mic"};
const InputDevice kHeadset{"bluez_input.2", "Headset"};

class MicSelectorTest : public ::testing::Test {
protected:
    // The overrides must be in place before the first read of micSelectorProvider, since that read
    // builds the selector together with its recorder.
    MicSelectorTest() : client(std::make_shared<qv::ApiClient>(service.baseUrl())) {
        container.overrideWith(qv::apiClientProvider, testClient);
        container.overrideWith(qv::preferencesProvider, testPreferences);
        container.overrideWith(audioRecorderFactoryProvider, testRecorders);
    }

    // Creates the selector and lets its first listing run.
    const MicSelectorState& start() {
        container.read(micSelectorProvider);
        // Reading the provider only schedules the first listing. Advancing by zero runs what is
        // already due without using up any of the poll interval.
        time.advance(0);
        return state();
    }
    const MicSelectorState& state() { return container.read(micSelectorProvider); }
    MicSelector& selector() { return container.notifier(micSelectorProvider); }
    std::optional<QString> stored() { return preferences->getString(kSelectedMicLabelKey); }

    // The queue keeps its events for the whole test, so the size is a running total: an unchanged
    // count after a later poll means that no new loss was reported.
    std::vector<Json> deviceLostEvents() {
        std::vector<Json> out;
        for (const Json& e : container.read(qv::clientEventLoggerProvider)->queued())
            if (e.value("name", "") == "stt_device_lost")
                out.push_back(e);
        return out;
    }

    qv::test::FakeTimeSource time;
    qv::test::FakeService service;
    qv::test::FakeAudioSystem audio;
    std::shared_ptr<qv::ApiClient> client;
    std::shared_ptr<qv::MemoryPreferences> preferences = std::make_shared<qv::MemoryPreferences>();
    qv::state::Provider<std::shared_ptr<qv::ApiClient>> testClient{
        "apiClientProvider", [this](qv::state::Ref&) { return client; }};
    qv::state::Provider<std::shared_ptr<qv::Preferences>> testPreferences{
        "preferencesProvider",
        [this](qv::state::Ref&) -> std::shared_ptr<qv::Preferences> { return preferences; }};
    qv::state::Provider<qv::audio::AudioRecorderFactory> testRecorders{
        "audioRecorderFactoryProvider", [this](qv::state::Ref&) { return audio.factory(); }};
    // Must stay the last member. It is destroyed first, so the selector and its recorder go while
    // the fake clock, the audio system and the preferences still exist.
    qv::state::Container container;
};

// One launch situation and its outcome. An empty stored means that the key was never written, and
// an empty selected means that the default is expected.
struct LaunchCase {
    const char* name;
    std::optional<QString> stored;
    std::vector<InputDevice> devices;
    std::optional<InputDevice> selected;
    // GoogleTest finds this by argument-dependent lookup and prints the case name in failure
    // messages instead of the raw bytes of the struct.
    friend void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.name; }
};

class MicSelectorLaunchTest : public MicSelectorTest,
                              public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(MicSelectorLaunchTest, FirstRefreshRestoresTheStoredChoiceOnlyWhenItsDeviceIsThere) {
    const LaunchCase& c = GetParam();
    // Writing nothing keeps the key absent, which is a different case from storing the default
    // marker, and lets the last check compare stored() with std::nullopt.
    if (c.stored)
        preferences->setString(kSelectedMicLabelKey, *c.stored);
    audio.setDevices(c.devices);
    const MicSelectorState& s = start();
    EXPECT_EQ(s.devices, c.devices);
    EXPECT_EQ(s.selected, c.selected);
    EXPECT_EQ(s.useDefault, !c.selected);
    EXPECT_FALSE(s.lastUnplugMessage) << "a launch never shows the unplug message";
    EXPECT_FALSE(s.permissionDenied);
    EXPECT_EQ(stored(), c.stored) << "restoring does not rewrite the stored label";
    EXPECT_TRUE(deviceLostEvents().empty());
}

// The marker __default__ is reserved: a device that happens to carry it as its label is not
// picked. An empty list is a successful listing, so NoDevices still expects permissionDenied to be
// false. The names become test name suffixes and must therefore be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Launch, MicSelectorLaunchTest,
    ::testing::Values(LaunchCase{"StoredDeviceConnected", "USB Mic", {kBuiltIn, kUsb}, kUsb},
                      LaunchCase{"StoredDeviceAbsent", "USB Mic", {kBuiltIn}, std::nullopt},
                      LaunchCase{"StoredDefaultWinsOverADeviceLabelledDefault",
                                 "__default__",
                                 {InputDevice{"odd", "__default__"}, kBuiltIn},
                                 std::nullopt},
                      LaunchCase{"NothingStored", std::nullopt, {kBuiltIn, kUsb}, std::nullopt},
                      LaunchCase{"NoDevices", "USB Mic", {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MicSelectorTest, UnplugWithTwoLeftFallsBackOnceAndPlugBackSelectsItAgain) {
    preferences->setString(kSelectedMicLabelKey, "USB Mic");
    audio.setDevices({kBuiltIn, kUsb, kHeadset});
    ASSERT_EQ(start().selected, kUsb);

    // Two of three devices remain, hence remaining_count 2 below. The stored label survives the
    // fallback, and that is what lets the later poll pick the microphone again.
    audio.setDevices({kBuiltIn, kHeadset});
    time.advance(MicSelector::kPollIntervalMs);
    EXPECT_TRUE(state().useDefault);
    EXPECT_FALSE(state().selected);
    EXPECT_EQ(state().lastUnplugMessage, "Mic disconnected, switched to Default");
    EXPECT_EQ(state().selectionKey(), "__default__");
    const auto events = deviceLostEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["category"], "client_error");
    EXPECT_EQ(events[0]["status"], "error");
    EXPECT_EQ(events[0]["metadata"].dump(),
              R"({"lost_label":"USB Mic","fallback_label":"Default","remaining_count":2})");
    EXPECT_EQ(stored(), "USB Mic") << "a fallback keeps the stored choice";

    // Still unplugged: the message goes with the next refresh, no second event.
    time.advance(MicSelector::kPollIntervalMs);
    EXPECT_FALSE(state().lastUnplugMessage);
    EXPECT_TRUE(state().useDefault);
    EXPECT_EQ(deviceLostEvents().size(), 1u);

    // The device returns at the end of the list instead of in the middle, so its position plays no
    // part in finding it.
    audio.setDevices({kBuiltIn, kHeadset, kUsb});
    time.advance(MicSelector::kPollIntervalMs);
    EXPECT_EQ(state().selected, kUsb);
    EXPECT_FALSE(state().useDefault);
    EXPECT_EQ(state().selectionKey(), "USB Mic");
    EXPECT_EQ(deviceLostEvents().size(), 1u);
}

TEST_F(MicSelectorTest, UnpluggingTheOnlyDeviceFallsBackSilently) {
    audio.setDevices({kUsb});
    start();
    // Makes kUsb the current choice, so the next poll really loses a selected device. The silence
    // then comes from the empty list and not from having had nothing selected.
    selector().select(kUsb);
    audio.setDevices({});
    time.advance(MicSelector::kPollIntervalMs);
    EXPECT_TRUE(state().useDefault);
    EXPECT_FALSE(state().selected);
    EXPECT_FALSE(state().lastUnplugMessage);
    EXPECT_TRUE(state().devices.empty());
    EXPECT_TRUE(deviceLostEvents().empty());
}

TEST_F(MicSelectorTest, SelectedDeviceTakesItsFreshRecordFromEachListing) {
    audio.setDevices({kUsb});
    start();
    selector().select(kUsb);
    // Same label under a new id, and at a new position in the list. The selector must match by
    // label and take over the whole new record, or it would go on holding an id that is no longer
    // listed.
    const InputDevice renumbered{"alsa_input.usb-7", "USB Mic"};
    audio.setDevices({kBuiltIn, renumbered});
    time.advance(MicSelector::kPollIntervalMs);
    EXPECT_EQ(state().selected, renumbered);
    EXPECT_EQ(state().devices, (std::vector<InputDevice>{kBuiltIn, renumbered}));
}

TEST_F(MicSelectorTest, FailedFirstListingMeansPermissionDeniedUntilAListingSucceeds) {
    // The failure has to be set before start(), because it counts as denied permission only while
    // no listing has succeeded yet. The next test covers failures after a good listing.
    audio.setFailListing(true);
    EXPECT_TRUE(start().permissionDenied);
    EXPECT_TRUE(state().devices.empty());

    audio.setFailListing(false);
    audio.setDevices({kBuiltIn});
    time.advance(MicSelector::kPollIntervalMs);
    EXPECT_FALSE(state().permissionDenied);
    EXPECT_EQ(state().devices, std::vector<InputDevice>{kBuiltIn});
}

TEST_F(MicSelectorTest, LaterListingFailuresKeepTheLastListAndChoice) {
    audio.setDevices({kBuiltIn, kUsb});
    start();
    selector().select(kUsb);
    audio.setFailListing(true);
    // Runs three failing polls in a row. A failed listing must not be taken for an empty one, or
    // kUsb would count as unplugged.
    time.advance(MicSelector::kPollIntervalMs * 3);
    EXPECT_FALSE(state().permissionDenied);
    EXPECT_EQ(state().devices, (std::vector<InputDevice>{kBuiltIn, kUsb}));
    EXPECT_EQ(state().selected, kUsb);
    EXPECT_TRUE(deviceLostEvents().empty());
}

TEST_F(MicSelectorTest, SelectAndSelectDefaultStoreTheChoiceAtOnce) {
    audio.setDevices({kBuiltIn, kUsb});
    start();
    selector().select(kUsb);
    // No time passes between the choice and this check, so the label must be written by select
    // itself and not by a later poll.
    EXPECT_EQ(stored(), "USB Mic");
    EXPECT_EQ(state().selected, kUsb);
    EXPECT_FALSE(state().useDefault);

    selector().selectDefault();
    EXPECT_EQ(stored(), "__default__");
    EXPECT_TRUE(state().useDefault);
    EXPECT_FALSE(state().selected);
    time.advance(MicSelector::kPollIntervalMs);
    EXPECT_TRUE(state().useDefault) << "the default stays chosen while USB Mic is listed";
}

TEST_F(MicSelectorTest, SelectionAndAcknowledgementClearTheUnplugMessage) {
    audio.setDevices({kBuiltIn, kUsb});
    start();
    selector().select(kUsb);
    audio.setDevices({kBuiltIn});
    time.advance(MicSelector::kPollIntervalMs);
    ASSERT_TRUE(state().lastUnplugMessage);
    selector().acknowledgeUnplugMessage();
    EXPECT_FALSE(state().lastUnplugMessage);

    // The last listing held just the built-in device, yet select accepts kUsb. The next poll does
    // not find it and raises the message again, ready to be cleared the second way.
    selector().select(kUsb);
    audio.setDevices({kHeadset});
    time.advance(MicSelector::kPollIntervalMs);
    ASSERT_TRUE(state().lastUnplugMessage);
    selector().select(kHeadset);
    EXPECT_FALSE(state().lastUnplugMessage);
}

TEST_F(MicSelectorTest, PollsEveryTwoSecondsWithoutEverRecording) {
    audio.setDevices({kBuiltIn});
    start();
    EXPECT_EQ(audio.listCalls(), 1);
    // Stops one millisecond short of the interval to pin down the exact moment of the second
    // listing.
    time.advance(MicSelector::kPollIntervalMs - 1);
    EXPECT_EQ(audio.listCalls(), 1);
    time.advance(1);
    EXPECT_EQ(audio.listCalls(), 2);
    // Five more intervals take the count from 2 to 7. The direct refresh then lists at once,
    // without waiting for the clock, and makes it 8.
    time.advance(MicSelector::kPollIntervalMs * 5);
    EXPECT_EQ(audio.listCalls(), 7);
    qv::test::run(selector().refresh());
    EXPECT_EQ(audio.listCalls(), 8);
    EXPECT_EQ(audio.recordingsStarted(), 0);
    EXPECT_EQ(audio.state().recordersMade, 1) << "one recorder, kept for listing";
}

// Uses local objects instead of the fixture, so the container can be destroyed while the clock and
// the audio system live on to be checked.
TEST(MicSelectorLifetime, DisposalStopsPollingAndReleasesTheRecorder) {
    qv::test::FakeTimeSource time;
    qv::test::FakeAudioSystem audio;
    audio.setDevices({kBuiltIn});
    qv::state::Provider<qv::audio::AudioRecorderFactory> testRecorders{
        "audioRecorderFactoryProvider", [&audio](qv::state::Ref&) { return audio.factory(); }};
    qv::state::Provider<std::shared_ptr<qv::Preferences>> testPreferences{
        "preferencesProvider", [](qv::state::Ref&) -> std::shared_ptr<qv::Preferences> {
            return std::make_shared<qv::MemoryPreferences>();
        }};
    {
        qv::state::Container container;
        container.overrideWith(audioRecorderFactoryProvider, testRecorders);
        container.overrideWith(qv::preferencesProvider, testPreferences);
        container.read(micSelectorProvider);
        // Covers two listings, the first at time zero and the second when the interval ends.
        time.advance(MicSelector::kPollIntervalMs);
        EXPECT_EQ(audio.listCalls(), 2);
    }
    time.advance(MicSelector::kPollIntervalMs * 3);
    EXPECT_EQ(audio.listCalls(), 2);
    EXPECT_EQ(audio.state().recordersDisposed, 1);
    EXPECT_EQ(time.activeTimers(), 0);
}

TEST_F(MicSelectorTest, DisposedBeforeTheFirstListingDoesNothingLater) {
    audio.setDevices({kBuiltIn});
    container.read(micSelectorProvider);
    // Drops the selector after it has made its recorder but before the scheduled first listing has
    // run. That pending work must not reach the dropped selector when the clock moves.
    container.invalidate(micSelectorProvider);
    time.advance(MicSelector::kPollIntervalMs * 2);
    EXPECT_EQ(audio.listCalls(), 0) << "the dropped selector never lists";
    EXPECT_EQ(audio.state().recordersDisposed, 1);
    EXPECT_EQ(time.activeTimers(), 0);

    // Reading the provider again after invalidation builds a new selector, which lists once and
    // brings the number of recorders made to two.
    EXPECT_EQ(start().devices, std::vector<InputDevice>{kBuiltIn});
    EXPECT_EQ(audio.listCalls(), 1);
    EXPECT_EQ(audio.state().recordersMade, 2) << "the rebuilt selector has its own recorder";
}

} // namespace
