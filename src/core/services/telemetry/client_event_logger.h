#pragma once

#include "base/json/json.h"
#include "platform/lifecycle/app_lifecycle.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace qv {

class ApiClient;
struct ApiFailure;
class Timer;

// Buffers small telemetry events in memory and uploads them in batches: every
// minute, when the application is hidden, paused or quits, and on dispose.
// Losing events is acceptable: nothing is retried and the queue keeps only
// the newest 500. Never throws.
class ClientEventLogger : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxQueued = 500;
    static constexpr int kBatchSize = 100;
    static constexpr int kFlushIntervalMs = 60'000;
    static constexpr std::chrono::milliseconds kUploadTimeout{5'000};

    // Observes lifecycle (the application's adapter unless given another one).
    // Shares the client so that an upload started by dispose() can finish.
    explicit ClientEventLogger(std::shared_ptr<ApiClient> api, AppLifecycle* lifecycle = nullptr,
                               QObject* parent = nullptr);
    ~ClientEventLogger() override;

    // Queues one event; metadata goes out as given.
    void log(const QString& category, Json metadata, const QString& name,
             std::optional<qint64> durationMs = std::nullopt,
             std::optional<QString> sessionId = std::nullopt,
             std::optional<QString> status = std::nullopt);
    // Turns a failed service call (ApiClient's failure hook) into an event.
    void logApiFailure(const ApiFailure& failure);

    // Sends everything queued now, in batches of 100, one after the other.
    QCoro::Task<> flush();
    void didChangeAppLifecycleState(AppLifecycleState state);
    // Stops the timer and the lifecycle observation, sends what is queued once
    // (without waiting), and ignores every later call.
    void dispose();

    bool isDisposed() const { return disposed_; }
    const std::deque<Json>& queued() const { return queue_; }
    // Uploads still running (the quit path waits for them a little).
    int uploadsInFlight() const { return *inFlight_; }

private:
    std::vector<Json> _takeAll();
    static QCoro::Task<> _upload(std::shared_ptr<ApiClient> api, std::vector<Json> events,
                                 std::shared_ptr<int> inFlight);

    std::shared_ptr<ApiClient> api_;
    QPointer<AppLifecycle> lifecycle_;
    std::deque<Json> queue_;
    Timer* timer_;
    bool disposed_ = false;
    std::shared_ptr<int> inFlight_ = std::make_shared<int>(0);
};

} // namespace qv
