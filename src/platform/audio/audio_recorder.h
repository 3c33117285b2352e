#pragma once

#include "base/errors.h"
#include "platform/audio/input_device.h"
#include "platform/audio/pcm_stream.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace qv::audio {

// The audio system could not be asked, or a recording could not start.
class AudioError : public Error {
public:
    using Error::Error;
};

// What one recording captures. Samples are always signed 16-bit little-endian
// PCM, interleaved when there is more than one channel.
struct RecordConfig {
    // Nothing: the system's default input.
    std::optional<InputDevice> device;
    int sampleRate = 16000;
    int numChannels = 1;

    // What the speech-to-text stream takes: 16 kHz mono.
    static RecordConfig speech(std::optional<InputDevice> device = std::nullopt) {
        return RecordConfig{std::move(device)};
    }
    int bytesPerSecond() const { return sampleRate * numChannels * 2; }
};

// Lists input devices and records raw PCM from one of them. One recorder runs
// at most one recording; listing never starts one (no capture, no microphone
// light), so it is cheap enough to poll.
class AudioRecorder {
public:
    virtual ~AudioRecorder() = default;

    // The inputs as the audio system sees them now. Throws AudioError when the
    // audio system cannot be asked.
    virtual QCoro::Task<std::vector<InputDevice>> listInputDevices() = 0;
    // Starts recording; the stream's chunks follow until stop(). Throws
    // AudioError when the device is gone or cannot record in that format, and
    // StateError while a recording runs or after dispose().
    virtual QCoro::Task<std::shared_ptr<PcmStream>> startStream(RecordConfig config) = 0;
    // Ends the recording (its stream ends without error); nothing when none runs.
    virtual QCoro::Task<> stop() = 0;
    // Stops and lets go of the audio system; the recorder is unusable after.
    virtual QCoro::Task<> dispose() = 0;
};

// Makes a fresh recorder (the transcription pipeline uses one per recording).
using AudioRecorderFactory = std::function<std::unique_ptr<AudioRecorder>()>;

} // namespace qv::audio
