#pragma once

#include "platform/audio/audio_recorder.h"

#include <QFile>
#include <QObject>
#include <QString>

namespace qv {
class Timer;
}

namespace qv::audio {

// The PCM data of a file as it would come from a microphone: for tests and for
// development runs without one. Takes a WAV file of 16-bit PCM or a raw file of
// signed 16-bit little-endian samples, in the recording's format. Lists the file
// as its one input device.
class FileAudioRecorder final : public AudioRecorder {
public:
    enum class Pace {
        // One chunk per chunk length of audio, on the time source.
        RealTime,
        // One chunk per turn of the event loop.
        Fast,
    };
    static constexpr int kChunkMs = 100;
    static inline const QString kDeviceId = QStringLiteral("file");

    explicit FileAudioRecorder(QString path, Pace pace = Pace::RealTime);
    ~FileAudioRecorder() override;

    QCoro::Task<std::vector<InputDevice>> listInputDevices() override;
    // Throws AudioError when the file cannot be read, or is a WAV file whose
    // samples are not in the asked format.
    QCoro::Task<std::shared_ptr<PcmStream>> startStream(RecordConfig config) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> dispose() override;

    InputDevice device() const;

private:
    void _openData(const RecordConfig& config);
    void _scheduleFast();
    void _tick();
    bool _emitChunk();
    void _end();

    QString path_;
    Pace pace_;
    QFile file_;
    qint64 dataEnd_ = 0;
    int chunkBytes_ = 0;
    qint64 startedMs_ = 0;
    qint64 chunksSent_ = 0;
    quint64 recording_ = 0;
    std::shared_ptr<PcmStream> stream_;
    std::unique_ptr<Timer> timer_;
    bool disposed_ = false;
    QObject guard_;
};

} // namespace qv::audio
