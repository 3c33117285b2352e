#pragma once

#include "features/transcription/session_batch_buffer.h"

#include "platform/state/providers.h"

namespace qv::transcription {

// Measures the service's scripture detection as the operator sees it: one
// entry per detection request of a session (what was sent, what came back,
// three times), uploaded every 25 to 35 s, on demand and when the session
// stops. Runs for every session; no switch.
class DetectMetricsBuffer final : public SessionBatchBuffer<Json> {
public:
    static constexpr std::size_t kMaxEntries = 1000;
    static constexpr std::chrono::milliseconds kUploadTimeout{15'000};

    static std::shared_ptr<DetectMetricsBuffer>
    create(std::shared_ptr<ApiClient> api, std::shared_ptr<RandomSource> random = nullptr);

    // Binds the buffer to a session and starts the upload timer; the same id
    // again changes nothing. Entries of an earlier session never go out under
    // this one.
    void start(const QString& sessionId);
    // Buffers one entry while a session is bound. Times in milliseconds since
    // the epoch; matches as the service sent them (anything but a list counts
    // as none).
    void record(qint64 requestedAtMs, qint64 respondedAtMs, const Json& matches,
                const QString& textWindow, qint64 transcriptSeenAtMs);
    // The last uploads of the session (the running one, then what remains),
    // then unbinding.
    QCoro::Task<> stop();

protected:
    Json toJson(const Json& entry) const override { return entry; }

private:
    DetectMetricsBuffer(std::shared_ptr<ApiClient> api, std::shared_ptr<RandomSource> random);
};

// The run's one buffer, made with the service client; its disposal stops it.
extern const state::Provider<std::shared_ptr<DetectMetricsBuffer>> detectMetricsBufferProvider;

} // namespace qv::transcription
