#pragma once

#include "features/transcription/session_batch_buffer.h"
#include "features/transcription/transcript_payloads.h"

#include "platform/state/providers.h"

namespace qv::transcription {

class TranscriptOutboxStore;

// Saves the sermon's final transcript lines on the service while the
// operator's save switch is on: buffered locally, uploaded every 25 to 35 s,
// on demand (window hidden) and when the session stops. A failed upload is
// tried again with the next one, so a short loss of connection loses nothing.
//
// Lines to be saved are also kept on this computer (the outbox store) until
// the service has them. What a session could not send by its stop, and what a
// program that was closed or killed had not sent, is held over: sent later
// to its own session, by the operator who spoke it, before that session's end.
class TranscriptSaveBuffer final : public SessionBatchBuffer<TranscriptChunkPayload> {
public:
    static constexpr std::size_t kMaxLines = 5000;
    static constexpr std::chrono::milliseconds kUploadTimeout{30'000};

    // The lines of a session that is no longer bound, still to be sent.
    struct HeldSession {
        QString sessionId;
        // The signed-in operator whose session it is.
        std::optional<QString> owner;
        std::vector<TranscriptChunkPayload> lines;
    };

    // Reads what the store kept from an earlier run as held over.
    static std::shared_ptr<TranscriptSaveBuffer>
    create(std::shared_ptr<ApiClient> api, std::shared_ptr<RandomSource> random = nullptr,
           std::shared_ptr<TranscriptOutboxStore> store = nullptr);

    // Binds the buffer to a session of this operator with saving off; the same
    // id again keeps everything, another one starts over.
    void start(const QString& sessionId, std::optional<QString> owner = std::nullopt);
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
    // for and what remains goes out after it. Lines the service did not take
    // are held over.
    QCoro::Task<> stop();

    // Sends the held-over lines of this operator's sessions, oldest session
    // first; true when none is left. Lines the service refuses for good (the
    // session is unknown to it) are dropped. One delivery at a time: a second
    // call waits for the running one.
    QCoro::Task<bool> deliverHeldOver(std::optional<QString> owner);
    // Lines of this session wait to be sent (held over).
    bool holdsLinesOf(const QString& sessionId) const;
    const std::vector<HeldSession>& heldOver() const { return held_; }

    bool isEnabled() const { return enabled_; }

protected:
    Json toJson(const TranscriptChunkPayload& line) const override { return line.toJson(); }
    bool uploadsAllowed() const override { return enabled_; }
    bool keepsScheduling() const override { return enabled_ && sessionId().has_value(); }
    void queueChanged() override { _keep(); }

private:
    TranscriptSaveBuffer(std::shared_ptr<ApiClient> api, std::shared_ptr<RandomSource> random,
                         std::shared_ptr<TranscriptOutboxStore> store);

    void _load();
    // Writes what is still to be sent to the store once the current step is
    // over, so a burst of changes writes once.
    void _keep();
    // Writes it now.
    void _writeKept();
    void _holdOver(const QString& sessionId, std::optional<QString> owner,
                   std::vector<TranscriptChunkPayload> lines);

    std::shared_ptr<TranscriptOutboxStore> store_;
    std::optional<QString> owner_;
    bool enabled_ = false;
    // Numbers the next line (its clientIdx and sequenceOrder alike).
    int nextIndex_ = 0;
    std::vector<HeldSession> held_;
    std::optional<Deferred<bool>> delivering_;
    bool keepQueued_ = false;
};

// The run's one buffer, made with the service client and the outbox store;
// its disposal stops it.
extern const state::Provider<std::shared_ptr<TranscriptSaveBuffer>> transcriptSaveBufferProvider;

} // namespace qv::transcription
