#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace qv::test {

// A private PulseAudio daemon in a scratch folder, so tests record from real
// sources without touching the machine's sound setup. Sources are pipe sources
// (exact bytes in, no pacing); loading and unloading one is plugging and
// unplugging a microphone. Only a null sink is there at first, and Qt hides its
// monitor, so no input is listed until a test loads one.
class PulseAudioServer {
public:
    // Starts the daemon and points this process's audio clients at it. Call it
    // before anything in the process touches Qt's audio devices. Gives nullptr
    // and says why when no daemon can run here.
    static std::unique_ptr<PulseAudioServer> start(QString* whyNot);
    // One daemon for the whole test process, started on first use: Qt's audio
    // backend connects once per process and never to a later daemon. Tests
    // unload what they load. Stopped when the application object goes.
    static PulseAudioServer* shared(QString* whyNot);
    ~PulseAudioServer();

    const QString& address() const { return address_; }

    // A 16 kHz mono signed 16-bit source shown as description; gives the
    // module index (unload it to unplug), -1 on failure.
    int loadPipeSource(const QString& name, const QString& description);
    bool unloadModule(int index);
    // Writes raw PCM into the named pipe source.
    bool writeToPipe(const QString& name, const QByteArray& pcm);
    // Recording streams open on the server now (pactl's source outputs).
    int recordingCount();
    // Runs pactl against this server; its standard output, or nothing on failure.
    std::optional<QString> pactl(const QStringList& args);

private:
    PulseAudioServer() = default;
    QString fifoPath(const QString& name) const;

    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

// Starts the shared daemon before the first test of a binary when a test of
// the named suite is to run. Qt's audio backend binds to the sound server it
// finds on its first use, so a binary with tests of the daemon registers this
// from their file, to keep an earlier test of the binary from binding Qt
// elsewhere:
//   const auto* const kPulse = ::testing::AddGlobalTestEnvironment(
//       new qv::test::SharedPulseAudioFirst("MicSelectorPulseTest"));
class SharedPulseAudioFirst : public ::testing::Environment {
public:
    explicit SharedPulseAudioFirst(std::string suite) : suite_(std::move(suite)) {}
    void SetUp() override;

private:
    std::string suite_;
};

} // namespace qv::test
