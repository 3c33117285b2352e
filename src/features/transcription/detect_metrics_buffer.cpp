/*
 * Turns detection round trips into JSON entries and hands them to the batch buffer of the base
 * class, which is set up here with its endpoint and limits. A session must be bound by start
 * before record keeps anything; stop drains the entries and releases the binding.
 */
#include "features/transcription/detect_metrics_buffer.h"

#include "core/services/api/api_client_provider.h"

namespace qv::transcription {

namespace {

const BatchUploadSpec kMetricsBatchSpec{
    "/detect-metrics-batch",          "metrics",          DetectMetricsBuffer::kUploadTimeout,
    DetectMetricsBuffer::kMaxEntries, "[detect-metrics]", "entries"};

} // namespace

DetectMetricsBuffer::DetectMetricsBuffer(std::shared_ptr<ApiClient> api,
                                         std::shared_ptr<RandomSource> random)
    : SessionBatchBuffer(std::move(api), std::move(random), kMetricsBatchSpec) {}

std::shared_ptr<DetectMetricsBuffer>
DetectMetricsBuffer::create(std::shared_ptr<ApiClient> api, std::shared_ptr<RandomSource> random) {
    // The constructor is private, out of reach of make_shared; stop needs shared ownership for
    // shared_from_this.
    return std::shared_ptr<DetectMetricsBuffer>(
        new DetectMetricsBuffer(std::move(api), std::move(random)));
}

void DetectMetricsBuffer::start(const QString& sessionId) {
    if (this->sessionId() == sessionId)
        return;
    bind(sessionId);
    scheduleNext();
}

void DetectMetricsBuffer::record(qint64 requestedAtMs, qint64 respondedAtMs, const Json& matches,
                                 const QString& textWindow, qint64 transcriptSeenAtMs) {
    // Without a session the entry is dropped, not kept for the next one.
    if (!sessionId())
        return;
    Json entry = Json::object();
    entry["text_window"] = toStd(textWindow);
    entry["matches"] = matches.is_array() ? matches : Json::array();
    entry["transcript_seen_at_ms"] = transcriptSeenAtMs;
    entry["detect_requested_at_ms"] = requestedAtMs;
    entry["detect_responded_at_ms"] = respondedAtMs;
    append(std::move(entry));
}

QCoro::Task<> DetectMetricsBuffer::stop() {
    auto keep = shared_from_this();
    cancelTimer();
    const std::uint64_t session = binding();
    co_await drain();
    // A start for another session may have run during the drain; the binding is then no longer
    // ours, and unbinding would cut off the new session.
    if (session != binding())
        co_return;
    unbind();
    cancelTimer();
}

const state::Provider<std::shared_ptr<DetectMetricsBuffer>>
    detectMetricsBufferProvider("detectMetricsBufferProvider", [](state::Ref& ref) {
        auto buffer = DetectMetricsBuffer::create(ref.read(apiClientProvider));
        // The callback's own pointer keeps the buffer alive until stop has begun.
        ref.onDispose([buffer] { spawn(buffer->stop()); });
        return buffer;
    });

} // namespace qv::transcription
