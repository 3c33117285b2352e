/*
 * Checks which recorder the audio providers hand out for the current application settings: the
 * system microphone by default, or a file when an input path is set. Each test has its own
 * container but the settings are shared by the whole program, so the fixture saves them first and
 * puts them back afterwards. A test sets the path before it reads the factory from the container.
 */
#include "core/settings/app_settings.h"
#include "features/transcription/audio_providers.h"
#include "platform/audio/file_audio_recorder.h"
#include "platform/audio/permission_service.h"
#include "platform/audio/qt_audio_recorder.h"
#include "platform/state/providers.h"
#include "support/test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace qv::transcription;

class AudioProvidersTest : public ::testing::Test {
protected:
    AudioProvidersTest() : saved(qv::appSettings()) {}
    ~AudioProvidersTest() override { qv::setAppSettings(saved); }
    void useAudioFile(const QString& path) {
        // Starts from the saved settings, so that only the input path differs from what the
        // program had.
        qv::AppSettings settings = saved;
        settings.audioInputFile = path;
        qv::setAppSettings(settings);
    }

    qv::AppSettings saved;
    qv::state::Container container;
};

TEST_F(AudioProvidersTest, RecordersAreTheMicrophonesUnlessAnAudioFileIsSet) {
    useAudioFile({});
    auto recorder = container.read(audioRecorderFactoryProvider)();
    EXPECT_NE(dynamic_cast<qv::audio::QtAudioRecorder*>(recorder.get()), nullptr);
}

TEST_F(AudioProvidersTest, AnAudioFileStandsInForTheMicrophone) {
    QTemporaryDir dir;
    const QString path = dir.filePath("sermon.pcm");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(6400, '\x01'));
    // Closing writes out what QFile still buffers, so the recorder finds all 6400 bytes.
    f.close();
    useAudioFile(path);

    const auto factory = container.read(audioRecorderFactoryProvider);
    auto first = factory();
    auto second = factory();
    EXPECT_NE(first.get(), second.get()) << "a fresh recorder each time";
    ASSERT_NE(dynamic_cast<qv::audio::FileAudioRecorder*>(first.get()), nullptr);
    const auto devices = qv::test::run(first->listInputDevices());
    ASSERT_EQ(devices.size(), 1u);
    // The device is labelled with the file's name alone, without its temporary folder.
    EXPECT_EQ(devices[0].label, "sermon.pcm");
}

TEST_F(AudioProvidersTest, TheMicrophonePermissionIsGrantedOnLinux) {
    auto permission = container.read(permissionServiceProvider);
    EXPECT_EQ(qv::test::run(permission->requestMicrophone()), qv::audio::PermissionStatus::granted);
}

} // namespace
