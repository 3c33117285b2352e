#include "features/transcription/transcript_save_buffer.h"

#include "core/services/api/api_client_provider.h"

namespace qv::transcription {

namespace {

const BatchUploadSpec kTranscriptBatchSpec{"/transcript-batch",
                                           "chunks",
                                           TranscriptSaveBuffer::kUploadTimeout,
                                           TranscriptSaveBuffer::kMaxLines,
                                           "[transcript-save]",
                                           "chunks"};

} // namespace

TranscriptSaveBuffer::TranscriptSaveBuffer(std::shared_ptr<ApiClient> api,
                                           std::shared_ptr<RandomSource> random)
    : SessionBatchBuffer(std::move(api), std::move(random), kTranscriptBatchSpec) {}

std::shared_ptr<TranscriptSaveBuffer>
TranscriptSaveBuffer::create(std::shared_ptr<ApiClient> api, std::shared_ptr<RandomSource> random) {
    return std::shared_ptr<TranscriptSaveBuffer>(
        new TranscriptSaveBuffer(std::move(api), std::move(random)));
}

void TranscriptSaveBuffer::start(const QString& sessionId) {
    if (this->sessionId() == sessionId)
        return;
    bind(sessionId);
    enabled_ = false;
    cancelTimer();
    nextIndex_ = 0;
}

void TranscriptSaveBuffer::enable() {
    if (enabled_)
        return;
    enabled_ = true;
    spawn(flushNow());
    scheduleNext();
}

void TranscriptSaveBuffer::disable() {
    if (!enabled_)
        return;
    enabled_ = false;
    cancelTimer();
    queue().clear();
}

int TranscriptSaveBuffer::recordChunk(const QString& content, double startTime, double endTime) {
    if (!sessionId())
        return -1;
    TranscriptChunkPayload line;
    line.clientIdx = nextIndex_;
    line.sequenceOrder = nextIndex_;
    line.content = content;
    line.startTime = startTime;
    line.endTime = endTime;
    ++nextIndex_;
    append(std::move(line));
    return nextIndex_ - 1;
}

void TranscriptSaveBuffer::recordDetections(
    const std::vector<TranscriptDetectionPayload>& detections) {
    if (queue().empty() || detections.empty())
        return;
    auto& newest = queue().back().detections;
    newest.insert(newest.end(), detections.begin(), detections.end());
}

QCoro::Task<> TranscriptSaveBuffer::stop() {
    auto keep = shared_from_this();
    cancelTimer();
    const std::uint64_t session = binding();
    if (enabled_)
        co_await drain();
    // A start of another session while the last uploads ran owns the buffer now.
    if (session != binding())
        co_return;
    enabled_ = false;
    unbind();
    cancelTimer();
    nextIndex_ = 0;
}

const state::Provider<std::shared_ptr<TranscriptSaveBuffer>>
    transcriptSaveBufferProvider("transcriptSaveBufferProvider", [](state::Ref& ref) {
        auto buffer = TranscriptSaveBuffer::create(ref.read(apiClientProvider));
        ref.onDispose([buffer] { spawn(buffer->stop()); });
        return buffer;
    });

} // namespace qv::transcription
