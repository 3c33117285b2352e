/*
 * Lets a test play the part of the microphone. The system object and the recorders built by its
 * factory point at one shared State: the test sets devices and failure flags there, and the
 * recorders read them and write back counters and started recordings. Starting a recording puts
 * the same PCM stream into that State and into the caller's hands, so chunks pushed by the test
 * reach the consumer. Stopping or disposing the recorder finishes the stream.
 */
#pragma once

#include "platform/audio/audio_recorder.h"

#include <memory>
#include <ostream>
#include <vector>

namespace qv::audio {
// Readable failure messages in tests.
inline void PrintTo(const InputDevice& device, std::ostream* os) {
    *os << '"' << device.label.toStdString() << "\" (" << device.id.toStdString() << ')';
}
} // namespace qv::audio

namespace qv::test {

// An audio system in memory: the devices it lists, listing failures, and every
// recording that its recorders started. Recorders made by factory() share it,
// so a test sees the recorders a notifier made for itself.
class FakeAudioSystem {
public:
    struct Recording {
        audio::RecordConfig config;
        std::shared_ptr<audio::PcmStream> stream;
    };
    struct State {
        std::vector<audio::InputDevice> devices;
        // Both failure flags are read at call time, so a test can switch them between two calls on
        // the same recorder.
        bool failListing = false;
        bool failStart = false;
        int listCalls = 0;
        int recordersMade = 0;
        int recordersDisposed = 0;
        // Stop and dispose leave their entry here, so the size counts finished recordings too.
        std::vector<Recording> recordings;
    };

    FakeAudioSystem() : state_(std::make_shared<State>()) {}

    State& state() { return *state_; }
    void setDevices(std::vector<audio::InputDevice> devices) {
        state_->devices = std::move(devices);
    }
    void setFailListing(bool fail) { state_->failListing = fail; }
    void setFailStart(bool fail) { state_->failStart = fail; }
    int listCalls() const { return state_->listCalls; }
    // Recordings started by any recorder of this system (listing starts none).
    int recordingsStarted() const { return int(state_->recordings.size()); }
    const std::vector<Recording>& recordings() const { return state_->recordings; }
    // Hands a chunk to the newest recording while it runs.
    void push(const QByteArray& pcm) {
        if (!state_->recordings.empty())
            state_->recordings.back().stream->add(pcm);
    }

    audio::AudioRecorderFactory factory() const;

private:
    std::shared_ptr<State> state_;
};

class FakeAudioRecorder final : public audio::AudioRecorder {
public:
    explicit FakeAudioRecorder(std::shared_ptr<FakeAudioSystem::State> system)
        : system_(std::move(system)) {
        ++system_->recordersMade;
    }

    QCoro::Task<std::vector<audio::InputDevice>> listInputDevices() override {
        // Counted before the failure check, so a failed listing counts as well. The exception is
        // held in the task and reaches the caller when it is awaited.
        ++system_->listCalls;
        if (system_->failListing)
            throw audio::AudioError("no audio system");
        std::vector<audio::InputDevice> copy = system_->devices;
        co_return copy;
    }
    QCoro::Task<std::shared_ptr<audio::PcmStream>>
    startStream(audio::RecordConfig config) override {
        if (disposed_)
            throw StateError("audio recorder used after dispose");
        if (stream_)
            throw StateError("audio recorder is already recording");
        if (system_->failStart)
            throw audio::AudioError("the audio input could not be opened");
        // Only a start that passed all three checks gets here, so a refused one adds no recording.
        stream_ = std::make_shared<audio::PcmStream>();
        system_->recordings.push_back({config, stream_});
        std::shared_ptr<audio::PcmStream> copy = stream_;
        co_return copy;
    }
    QCoro::Task<> stop() override {
        // Moving the pointer out empties stream_: a second stop finds nothing to finish, and a new
        // startStream is allowed.
        if (auto stream = std::move(stream_))
            stream->finish();
        co_return;
    }
    QCoro::Task<> dispose() override {
        if (auto stream = std::move(stream_))
            stream->finish();
        // Disposing the same recorder twice counts once.
        if (!disposed_)
            ++system_->recordersDisposed;
        disposed_ = true;
        co_return;
    }

private:
    std::shared_ptr<FakeAudioSystem::State> system_;
    std::shared_ptr<audio::PcmStream> stream_;
    bool disposed_ = false;
};

// Defined after FakeAudioRecorder because make_unique needs the complete type. The lambda holds
// the State itself, so recorders can outlive the FakeAudioSystem.
inline audio::AudioRecorderFactory FakeAudioSystem::factory() const {
    return [state = state_]() -> std::unique_ptr<audio::AudioRecorder> {
        return std::make_unique<FakeAudioRecorder>(state);
    };
}

} // namespace qv::test
