// The Qt recorder against a real sound server: a private PulseAudio daemon with
// pipe sources standing in for microphones.

#include "platform/audio/qt_audio_recorder.h"
#include "support/pulse_audio_server.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Before any test of this binary touches Qt's audio.
const auto* const kPulseFirst = ::testing::AddGlobalTestEnvironment(
    new qv::test::SharedPulseAudioFirst("QtAudioRecorderPulseTest"));

// A loaded machine can take seconds to pass a change from the sound server to Qt.
constexpr int kWaitMs = 20000;

// Returns false on timeout. The predicate is asked again and again while events run, so it must
// bear repeated calls; what the daemon changes reaches Qt only after a delay.
bool waitFor(const std::function<bool()>& pred) {
    return qv::test::waitUntil(pred, kWaitMs);
}

using qv::audio::AudioError;
using qv::audio::InputDevice;
using qv::audio::PcmStream;
using qv::audio::QtAudioRecorder;
using qv::audio::RecordConfig;
using qv::test::PulseAudioServer;

// One second of samples that never repeat within it.
QByteArray knownPattern() {
    QByteArray out(32000, '\0');
    // 7919 is odd, so its multiples stay distinct modulo 65536 and 16000 samples cannot repeat. A
    // dropped or doubled sample therefore breaks the match.
    for (int i = 0; i < 16000; ++i)
        qToLittleEndian(quint16(i * 7919 + 4049), out.data() + 2 * i);
    return out;
}

// The daemon is shared between tests and not owned here; what belongs to a test is the list of
// sources it loaded.
class QtAudioRecorderPulseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a daemon the test is skipped, not failed. GoogleTest still calls TearDown after
        // a skip, but modules is empty then, so the null server is not touched.
        QString why;
        server = PulseAudioServer::shared(&why);
        if (!server)
            GTEST_SKIP() << "no PulseAudio daemon could start here, so nothing was recorded: "
                         << why.toStdString();
    }
    // The daemon outlives the test, so a source left loaded would turn up in the next one's device
    // list.
    void TearDown() override {
        for (int module : modules)
            server->unloadModule(module);
    }

    // A failed assertion leaves only this helper, not the calling test. The module is stored after
    // the check, so TearDown never unloads a negative id.
    void plug(const QString& name, const QString& label) {
        const int module = server->loadPipeSource(name, label);
        ASSERT_GE(module, 0) << "loading the pipe source " << name.toStdString();
        modules.push_back(module);
    }
    std::vector<InputDevice> list(QtAudioRecorder& recorder) {
        return qv::test::run(recorder.listInputDevices());
    }
    // Asks the recorder for a fresh list on each call, which is what lets waitFor notice a source
    // that comes or goes.
    std::optional<InputDevice> listed(QtAudioRecorder& recorder, const QString& label) {
        for (const InputDevice& d : list(recorder))
            if (d.label == label)
                return d;
        return std::nullopt;
    }

    PulseAudioServer* server = nullptr;
    std::vector<int> modules;
};

TEST_F(QtAudioRecorderPulseTest, ListsTheConnectedSourcesWithoutRecording) {
    plug("qv_list_a", "Pipe Mic A");
    plug("qv_list_b", "Pipe Mic B");
    QtAudioRecorder recorder;
    ASSERT_TRUE(
        waitFor([&] { return listed(recorder, "Pipe Mic A") && listed(recorder, "Pipe Mic B"); }));
    // The device id is the source's name on the server, while the label is its description.
    EXPECT_EQ(listed(recorder, "Pipe Mic A")->id, "qv_list_a");
    // Listing is repeated so that a query that opened a recording would have several chances to
    // show in the count.
    for (int i = 0; i < 5; ++i)
        list(recorder);
    EXPECT_EQ(server->recordingCount(), 0) << "listing must never open a recording";

    server->unloadModule(modules.back());
    // Taken off the list, or TearDown would unload the same module a second time.
    modules.pop_back();
    EXPECT_TRUE(waitFor([&] { return !listed(recorder, "Pipe Mic B"); }))
        << "an unloaded source leaves the list";
    EXPECT_TRUE(listed(recorder, "Pipe Mic A"));
}

TEST_F(QtAudioRecorderPulseTest, RecordsTheExactBytesWrittenIntoThePipeSource) {
    plug("qv_rec", "Pipe Mic Rec");
    QtAudioRecorder recorder;
    ASSERT_TRUE(waitFor([&] { return listed(recorder, "Pipe Mic Rec").has_value(); }));
    const InputDevice device = *listed(recorder, "Pipe Mic Rec");

    auto stream = qv::test::run(recorder.startStream(RecordConfig::speech(device)));
    QByteArray captured;
    bool offThread = false;
    QObject::connect(stream.get(), &PcmStream::chunk, [&](const QByteArray& pcm) {
        captured += pcm;
        // Once set it stays set, so a single chunk delivered on another thread fails the test.
        offThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
    });
    // The pattern is written only once the server shows the recording; samples that reach the
    // source before anyone listens could be lost.
    ASSERT_TRUE(waitFor([&] { return server->recordingCount() == 1; }));

    const QByteArray pattern = knownPattern();
    ASSERT_TRUE(server->writeToPipe("qv_rec", pattern));
    // Searched for, not compared whole, as the capture may also hold what the source gave before
    // and after the pattern.
    EXPECT_TRUE(waitFor([&] { return captured.contains(pattern); }))
        << "captured " << captured.size() << " bytes without the pattern";
    EXPECT_FALSE(offThread) << "chunks arrive on the event loop";
    // An odd total would mean that a 16-bit sample had been cut in half.
    EXPECT_EQ(captured.size() % 2, 0);

    qv::test::run(recorder.stop());
    EXPECT_TRUE(stream->isEnded());
    EXPECT_TRUE(stream->error().isEmpty());
    // The server drops the recording some time after stop returns, so the count is waited for, not
    // read once.
    EXPECT_TRUE(waitFor([&] { return server->recordingCount() == 0; }))
        << "stop closes the recording on the server";
}

TEST_F(QtAudioRecorderPulseTest, RecordsFromTheDefaultInputWhenNoDeviceIsNamed) {
    plug("qv_default", "Pipe Mic Default");
    QtAudioRecorder recorder;
    ASSERT_TRUE(waitFor([&] { return listed(recorder, "Pipe Mic Default").has_value(); }));
    // Set before the start, because the configuration names no device and the server's default
    // decides which source is recorded.
    ASSERT_TRUE(server->pactl({"set-default-source", "qv_default"}));
    auto stream = qv::test::run(recorder.startStream(RecordConfig::speech()));
    QByteArray captured;
    QObject::connect(stream.get(), &PcmStream::chunk,
                     [&](const QByteArray& pcm) { captured += pcm; });
    ASSERT_TRUE(waitFor([&] { return server->recordingCount() == 1; }));
    const QByteArray pattern = knownPattern();
    ASSERT_TRUE(server->writeToPipe("qv_default", pattern));
    EXPECT_TRUE(waitFor([&] { return captured.contains(pattern); }));
    // dispose does the work of stop here and also retires the recorder, so the start below throws
    // StateError.
    qv::test::run(recorder.dispose());
    EXPECT_TRUE(stream->isEnded());
    EXPECT_THROW(qv::test::run(recorder.startStream(RecordConfig::speech())), qv::StateError);
}

TEST_F(QtAudioRecorderPulseTest, StartFailsCleanlyForAnAbsentDevice) {
    QtAudioRecorder recorder;
    EXPECT_THROW(qv::test::run(recorder.startStream(
                     RecordConfig::speech(InputDevice{"qv_gone", "Gone Mic"}))),
                 AudioError);
    // The failed start must not leave a recording open on the server.
    EXPECT_EQ(server->recordingCount(), 0);
    // The recorder is still usable after a failed start.
    plug("qv_after", "Pipe Mic After");
    ASSERT_TRUE(waitFor([&] { return listed(recorder, "Pipe Mic After").has_value(); }));
    auto stream = qv::test::run(
        recorder.startStream(RecordConfig::speech(*listed(recorder, "Pipe Mic After"))));
    EXPECT_TRUE(waitFor([&] { return server->recordingCount() == 1; }));
    // A second start is an error of use, StateError, and not the AudioError that an absent device
    // gives.
    EXPECT_THROW(qv::test::run(recorder.startStream(RecordConfig::speech())), qv::StateError)
        << "one recording at a time";
    qv::test::run(recorder.stop());
}

} // namespace
