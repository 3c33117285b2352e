#pragma once

#include "features/transcription/session_batch_buffer.h"
#include "features/transcription/transcript_payloads.h"

#include "platform/state/providers.h"

namespace qv::transcription {

// Saves the sermon's final transcript lines on the service while the
// operator's save switch is on: buffered locally, uploaded every 25 to 35 s,
// on demand (window hidden) and when the session stops. A failed upload is
// tried again with the next one, so a short loss of connection loses nothing.
class TranscriptSaveBuffer final : public SessionBatchBuffer<TranscriptChunkPayload> {
public:
    static constexpr std::size_t kMaxLines = 5000;
    static constexpr std::chrono::milliseconds kUploadTimeout{30'000};

    static std::shared_ptr<TranscriptSaveBuffer>
    create(std::shared_ptr<ApiClient> api, std::shared_ptr<RandomSource> random = nullptr);

    // Binds the buffer to a session with saving off; the same id again keeps
    // everything, another one starts over.
    void start(const QString& sessionId);
    void enable();
    // Turns saving off and drops what is buffered.
    void disable();
    // Buffers one final line whether saving is on or off; its clientIdx, or
    // -1 when no session is bound.
    int recordChunk(const QString& content, double startTime, double endTime);
    // Attaches detections to the newest buffered line, when there is one.
    void recordDetections(const std::vector<TranscriptDetectionPayload>& detections);
    // The last uploads of the session (when saving is on), then unbinding.
    // Lines recorded while an upload runs are not lost: that upload is waited
    // for and what remains goes out after it.
    QCoro::Task<> stop();

    bool isEnabled() const { return enabled_; }

protected:
    Json toJson(const TranscriptChunkPayload& line) const override { return line.toJson(); }
    bool uploadsAllowed() const override { return enabled_; }
    bool keepsScheduling() const override { return enabled_ && sessionId().has_value(); }

private:
    TranscriptSaveBuffer(std::shared_ptr<ApiClient> api, std::shared_ptr<RandomSource> random);

    bool enabled_ = false;
    // Numbers the next line (its clientIdx and sequenceOrder alike).
    int nextIndex_ = 0;
};

// The run's one buffer, made with the service client; its disposal stops it.
extern const state::Provider<std::shared_ptr<TranscriptSaveBuffer>> transcriptSaveBufferProvider;

} // namespace qv::transcription
