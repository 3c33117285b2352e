/*
 * Queues events as finished JSON objects and hands them to a static coroutine that posts them
 * batch by batch. log() fills the queue; the timer, lifecycle changes and dispose() empty it
 * through _takeAll(). An upload owns its events and shares just the API client and the in-flight
 * counter, so it needs nothing from the logger while it runs. The queue has no lock, so calls must
 * stay on one thread.
 */
#include "core/services/telemetry/client_event_logger.h"

#include "base/async/spawn.h"
#include "base/time/time_source.h"
#include "base/time/utc_timestamp.h"
#include "core/services/api/api_client.h"

namespace qv {

ClientEventLogger::ClientEventLogger(std::shared_ptr<ApiClient> api, AppLifecycle* lifecycle,
                                     QObject* parent)
    : QObject(parent), api_(std::move(api)),
      lifecycle_(lifecycle ? lifecycle : &AppLifecycle::instance()), timer_(new Timer(this)) {
    connect(timer_, &Timer::timeout, this, [this] { spawn(flush()); });
    timer_->start(kFlushIntervalMs);
    connect(lifecycle_, &AppLifecycle::stateChanged, this,
            &ClientEventLogger::didChangeAppLifecycleState);
    // The waiter copies the shared counter and does not capture this, so calling it stays valid
    // after the logger is gone.
    lifecycle_->addQuitWaiter(this, [inFlight = inFlight_] { return *inFlight > 0; });
}

ClientEventLogger::~ClientEventLogger() {
    dispose();
}

void ClientEventLogger::log(const QString& category, Json metadata, const QString& name,
                            std::optional<qint64> durationMs, std::optional<QString> sessionId,
                            std::optional<QString> status) {
    // Nothing would send an event queued after dispose(): the timer is stopped and flush() returns
    // early.
    if (disposed_)
        return;
    // The telemetry upload's own failures would feed themselves.
    if (metadata.is_object()) {
        const auto it = metadata.find("endpoint");
        if (it != metadata.end() && it->is_string() &&
            it->get<std::string>() == ApiClient::kClientEventsPath)
            return;
    }
    // Makes room before adding: with 500 queued, the 501st event pushes out the first and the
    // queue holds events 2 to 501.
    if (int(queue_.size()) >= kMaxQueued)
        queue_.pop_front();
    // The time is taken when the event is queued, since its upload may come much later.
    Json event{
        {"client_created_at", toStd(utcTimestamp(nowMs()))},
        {"category", toStd(category)},
        {"name", toStd(name)},
    };
    // Optional fields without a value are left out of the event, not sent as null.
    if (sessionId)
        event["session_id"] = toStd(*sessionId);
    if (durationMs)
        event["duration_ms"] = *durationMs;
    if (status)
        event["status"] = toStd(*status);
    event["metadata"] = std::move(metadata);
    queue_.push_back(std::move(event));
}

// Goes through log(), whose endpoint check also drops failures of the telemetry upload itself.
void ClientEventLogger::logApiFailure(const ApiFailure& failure) {
    Json metadata{{"endpoint", toStd(failure.endpoint)}, {"method", toStd(failure.method)}};
    if (failure.httpStatus)
        metadata["http_status"] = *failure.httpStatus;
    if (failure.timeoutMs)
        metadata["timeout_ms"] = *failure.timeoutMs;
    const bool timeout = failure.failureName == QLatin1String("http_timeout");
    log(QStringLiteral("client_error"), std::move(metadata), failure.failureName,
        failure.durationMs, std::nullopt,
        timeout ? QStringLiteral("timeout") : QStringLiteral("error"));
}

std::vector<Json> ClientEventLogger::_takeAll() {
    std::vector<Json> events(std::make_move_iterator(queue_.begin()),
                             std::make_move_iterator(queue_.end()));
    // The moved-from elements are still in the deque; without this the next flush would send them
    // again as hollow events.
    queue_.clear();
    return events;
}

QCoro::Task<> ClientEventLogger::flush() {
    if (disposed_ || queue_.empty())
        co_return;
    // Taken in one step: events logged while this upload runs wait for the
    // next trigger, and overlapping flushes never send an event twice.
    co_await _upload(api_, _takeAll(), inFlight_);
}

// Static, so that an upload started by dispose() outlives the logger.
QCoro::Task<> ClientEventLogger::_upload(std::shared_ptr<ApiClient> api, std::vector<Json> events,
                                         std::shared_ptr<int> inFlight) {
    // QCoro tasks start at once, so the count is already up when spawn() receives the task, and
    // the quit waiter sees an upload that dispose() has just begun.
    ++*inFlight;
    const QString path = QString::fromLatin1(ApiClient::kClientEventsPath);
    // 250 events go out as 0 to 99, 100 to 199 and 200 to 249; std::min cuts the last batch short.
    for (size_t start = 0; start < events.size(); start += kBatchSize) {
        const size_t end = std::min(events.size(), start + size_t(kBatchSize));
        Json batch = Json::array();
        for (size_t i = start; i < end; ++i)
            batch.push_back(std::move(events[i]));
        Json body = Json::object();
        body["events"] = std::move(batch);
        try {
            co_await api->post(path, std::move(body), kUploadTimeout);
        } catch (...) {
            // A failed batch is dropped; the next one still goes.
        }
    }
    // Failed posts get here too because the catch swallows them; a missed decrement would leave
    // the quit waiter reporting work for good.
    --*inFlight;
}

void ClientEventLogger::didChangeAppLifecycleState(AppLifecycleState state) {
    if (state == AppLifecycleState::paused || state == AppLifecycleState::detached ||
        state == AppLifecycleState::hidden)
        spawn(flush());
}

void ClientEventLogger::dispose() {
    if (disposed_)
        return;
    timer_->stop();
    // lifecycle_ is a QPointer, so it reads null if the lifecycle object was destroyed first.
    if (lifecycle_)
        disconnect(lifecycle_, nullptr, this, nullptr);
    // Calls the static _upload() and not flush(), which is bound to this: the destructor also
    // comes through here, and the upload must go on without the object.
    if (!queue_.empty())
        spawn(_upload(api_, _takeAll(), inFlight_));
    disposed_ = true;
}

} // namespace qv

#include "moc_client_event_logger.cpp"
