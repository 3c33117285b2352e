// Plugging and unplugging through the selector on a real sound server: pipe
// sources of a private PulseAudio daemon are loaded and unloaded while the
// selector polls through the Qt recorder.

#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "core/services/telemetry/client_event_logger.h"
#include "core/services/telemetry/client_event_logger_provider.h"
#include "core/settings/app_settings.h"
#include "features/transcription/mic_selector.h"
#include "platform/audio/qt_audio_recorder.h"
#include "platform/state/providers.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/pulse_audio_server.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

// Before any test of this binary touches Qt's audio.
const auto* const kPulseFirst = ::testing::AddGlobalTestEnvironment(
    new qv::test::SharedPulseAudioFirst("MicSelectorPulseTest"));

// A loaded machine can take seconds to pass a change from the sound server to Qt.
constexpr int kWaitMs = 20000;

using qv::Json;
using qv::test::PulseAudioServer;
using namespace qv::transcription;

// Two clocks are at work here. The sound server and Qt run in real time, which the helpers wait
// out, while the selector's polls run on the fake clock and fire when a test advances it.
class MicSelectorPulseTest : public ::testing::Test {
protected:
    MicSelectorPulseTest()
        : saved(qv::appSettings()), client(std::make_shared<qv::ApiClient>(service.baseUrl())) {
        // The settings are global to the process, so the test edits a copy, and the destructor
        // puts the saved ones back for whatever runs next.
        qv::AppSettings settings = saved;
        settings.audioInputFile.clear();
        qv::setAppSettings(settings);
        container.overrideWith(qv::apiClientProvider, testClient);
        container.overrideWith(qv::preferencesProvider, testPreferences);
    }
    ~MicSelectorPulseTest() override { qv::setAppSettings(saved); }

    // A skip leaves server null. GoogleTest then passes over the test body but still calls
    // TearDown, which is harmless because modules is empty and its loop never touches server.
    void SetUp() override {
        QString why;
        server = PulseAudioServer::shared(&why);
        if (!server)
            GTEST_SKIP() << "no PulseAudio daemon could start here, so nothing was recorded: "
                         << why.toStdString();
    }
    void TearDown() override {
        for (const auto& [name, module] : modules)
            server->unloadModule(module);
    }

    // An ASSERT in a helper returns from the helper alone, so the test body carries on after a
    // failed plug. The module is recorded before the wait so that TearDown unloads it even when
    // the listing times out.
    void plug(const QString& name, const QString& label) {
        const int module = server->loadPipeSource(name, label);
        ASSERT_GE(module, 0);
        modules[name] = module;
        ASSERT_TRUE(waitForListing(label, true));
    }
    // The name must have been plugged before, since at() throws for an unknown key. Erasing the
    // entry keeps TearDown from unloading the same module twice.
    void unplug(const QString& name, const QString& label) {
        ASSERT_TRUE(server->unloadModule(modules.at(name)));
        modules.erase(name);
        ASSERT_TRUE(waitForListing(label, false));
    }
    // The sound server tells Qt of a change on its own time; the selector's
    // poll comes after Qt knows.
    bool waitForListing(const QString& label, bool present) {
        // The probe is a recorder separate from the selector's own, so waiting here neither
        // triggers a poll nor changes the selector's state.
        qv::audio::QtAudioRecorder probe;
        return qv::test::waitUntil(
            [&] {
                bool found = false;
                for (const auto& d : qv::test::run(probe.listInputDevices()))
                    found |= d.label == label;
                return found == present;
            },
            kWaitMs);
    }
    const MicSelectorState& state() { return container.read(micSelectorProvider); }
    std::vector<Json> deviceLostEvents() {
        std::vector<Json> out;
        for (const Json& e : container.read(qv::clientEventLoggerProvider)->queued())
            if (e.value("name", "") == "stt_device_lost")
                out.push_back(e);
        return out;
    }

    qv::AppSettings saved;
    qv::test::FakeTimeSource time;
    qv::test::FakeService service;
    PulseAudioServer* server = nullptr;
    std::map<QString, int> modules;
    // Initialised from service.baseUrl(), so service has to stay declared above it.
    std::shared_ptr<qv::ApiClient> client;
    std::shared_ptr<qv::MemoryPreferences> preferences = std::make_shared<qv::MemoryPreferences>();
    qv::state::Provider<std::shared_ptr<qv::ApiClient>> testClient{
        "apiClientProvider", [this](qv::state::Ref&) { return client; }};
    qv::state::Provider<std::shared_ptr<qv::Preferences>> testPreferences{
        "preferencesProvider",
        [this](qv::state::Ref&) -> std::shared_ptr<qv::Preferences> { return preferences; }};
    // Declared last and so destroyed first, while the providers, preferences and clock that its
    // contents may still use are alive.
    qv::state::Container container;
};

TEST_F(MicSelectorPulseTest, UnplugFallsBackToDefaultAndPlugBackSelectsTheMicAgain) {
    plug("qv_sel_a", "Pulpit Mic");
    plug("qv_sel_b", "Choir Mic");
    plug("qv_sel_c", "Lectern Mic");
    // The stored label has to be in place before the first read, because the selector restores it
    // on its first refresh.
    preferences->setString(kSelectedMicLabelKey, "Pulpit Mic");
    container.read(micSelectorProvider);
    time.advance(0);
    ASSERT_TRUE(state().selected);
    EXPECT_EQ(state().selected->label, "Pulpit Mic");
    EXPECT_EQ(state().selected->id, "qv_sel_a");
    EXPECT_FALSE(state().useDefault);

    unplug("qv_sel_a", "Pulpit Mic");
    // unplug has already waited until Qt no longer lists the source, so a single poll is enough to
    // notice the loss.
    time.advance(MicSelector::kPollIntervalMs);
    EXPECT_TRUE(state().useDefault);
    EXPECT_FALSE(state().selected);
    EXPECT_EQ(state().lastUnplugMessage, "Mic disconnected, switched to Default");
    const auto events = deviceLostEvents();
    ASSERT_EQ(events.size(), 1u);
    // Three sources less the unplugged one gives remaining_count 2. The comparison is on the
    // dumped text, so key order counts too.
    EXPECT_EQ(events[0]["metadata"].dump(),
              R"({"lost_label":"Pulpit Mic","fallback_label":"Default","remaining_count":2})");

    plug("qv_sel_a", "Pulpit Mic");
    time.advance(MicSelector::kPollIntervalMs);
    ASSERT_TRUE(state().selected);
    EXPECT_EQ(state().selected->label, "Pulpit Mic");
    EXPECT_FALSE(state().lastUnplugMessage);
    EXPECT_EQ(deviceLostEvents().size(), 1u);
    EXPECT_EQ(server->recordingCount(), 0) << "the selector only ever lists";
}

TEST_F(MicSelectorPulseTest, UnpluggingTheOnlyMicrophoneIsSilent) {
    plug("qv_solo", "Solo Mic");
    container.read(micSelectorProvider);
    time.advance(0);
    // Relies on the shared daemon offering no other source, which includes those of an earlier
    // test that TearDown unloaded.
    ASSERT_EQ(state().devices.size(), 1u);
    // Nothing is stored, so the selector starts on the default. Without an explicit choice the
    // unplug would lose no selected device and the test would prove nothing.
    container.notifier(micSelectorProvider).select(state().devices.front());

    unplug("qv_solo", "Solo Mic");
    time.advance(MicSelector::kPollIntervalMs);
    EXPECT_TRUE(state().devices.empty());
    EXPECT_TRUE(state().useDefault);
    EXPECT_FALSE(state().lastUnplugMessage);
    EXPECT_TRUE(deviceLostEvents().empty());
}

} // namespace
