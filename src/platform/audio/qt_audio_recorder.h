#pragma once

#include "platform/audio/audio_recorder.h"

#include <QObject>

class QAudioSource;

namespace qv::audio {

class PushSink;

// The computer's microphones through Qt Multimedia. Listing reads the audio
// system's device list only; a recording is a QAudioSource in push mode, which
// writes each period into our sink on the event loop.
class QtAudioRecorder final : public AudioRecorder {
public:
    QtAudioRecorder();
    ~QtAudioRecorder() override;

    QCoro::Task<std::vector<InputDevice>> listInputDevices() override;
    QCoro::Task<std::shared_ptr<PcmStream>> startStream(RecordConfig config) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> dispose() override;

private:
    void _stop(const QString& error);

    std::unique_ptr<QAudioSource> source_;
    std::unique_ptr<PushSink> sink_;
    std::shared_ptr<PcmStream> stream_;
    bool disposed_ = false;
    // Context of the source's queued signals: they die with the recorder.
    QObject guard_;
};

} // namespace qv::audio
