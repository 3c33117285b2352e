#pragma once

#include "base/async/deferred.h"
#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/json/json.h"
#include "base/log/debug_print.h"
#include "base/time/time_source.h"
#include "core/services/api/api_client.h"
#include "features/transcription/session_repository.h"
#include "features/transcription/upload_schedule.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace qv::transcription {

// How one kind of session upload goes out.
struct BatchUploadSpec {
    // Appended to "/api/v1/sessions/<id>".
    const char* pathSuffix;
    // The body's one key, holding the batch.
    const char* bodyKey;
    std::chrono::milliseconds timeout;
    std::size_t cap;
    // "[transcript-save]" and "chunks", "[detect-metrics]" and "entries".
    const char* logPrefix;
    const char* unit;
};

// A queue of one session's entries, uploaded in batches on a randomly spread
// timer and on demand, one upload at a time. A failed batch is put back for
// the next upload while the queue still belongs to the session it was taken
// from; a batch of a session that was stopped or replaced meanwhile is dropped.
// Lives in a shared_ptr: running uploads keep it alive.
template <typename Entry>
class SessionBatchBuffer : public std::enable_shared_from_this<SessionBatchBuffer<Entry>> {
public:
    virtual ~SessionBatchBuffer() = default;

    // Uploads what is queued; nothing while an upload runs. Never raises.
    QCoro::Task<> flushNow() {
        auto keep = this->shared_from_this();
        if (!uploadsAllowed() || !sessionId_ || queue_.empty() || flushing_)
            co_return;
        flushing_ = true;
        Deferred<void> done;
        uploadDone_ = done;
        const QString path = SessionRepository::sessionPath(*sessionId_, spec_.pathSuffix);
        const std::uint64_t binding = binding_;
        // Held as the batch in flight until its answer: what is kept on this
        // computer still holds it should the program end meanwhile.
        inFlight_.assign(std::make_move_iterator(queue_.begin()),
                         std::make_move_iterator(queue_.end()));
        queue_.clear();
        Json list = Json::array();
        for (const Entry& entry : inFlight_)
            list.push_back(toJson(entry));
        Json body = Json::object();
        body[spec_.bodyKey] = std::move(list);
        std::exception_ptr failure;
        try {
            co_await api_->post(path, std::move(body), spec_.timeout);
        } catch (...) {
            failure = std::current_exception();
        }
        std::vector<Entry> taken = std::move(inFlight_);
        inFlight_.clear();
        if (failure) {
            debugPrint(QStringLiteral("%1 flush failed (%2 %3): %4")
                           .arg(QString::fromLatin1(spec_.logPrefix))
                           .arg(taken.size())
                           .arg(QString::fromLatin1(spec_.unit), describeException(failure)));
            if (binding == binding_)
                putBackFront(queue_, std::move(taken), spec_.cap);
        }
        flushing_ = false;
        queueChanged();
        done.resolve();
    }

    const std::optional<QString>& sessionId() const { return sessionId_; }
    const std::deque<Entry>& queued() const { return queue_; }
    // The batch of the upload running now (empty when none runs).
    const std::vector<Entry>& inFlight() const { return inFlight_; }
    bool isFlushing() const { return flushing_; }
    // A timed upload is scheduled.
    bool timerActive() const { return timer_ && timer_->isActive(); }

protected:
    SessionBatchBuffer(std::shared_ptr<ApiClient> api, std::shared_ptr<RandomSource> random,
                       BatchUploadSpec spec)
        : api_(std::move(api)), random_(random ? std::move(random) : plainRandomSource()),
          spec_(spec) {}

    virtual Json toJson(const Entry& entry) const = 0;
    // Whether uploads may run at all (the transcript's saving switch).
    virtual bool uploadsAllowed() const { return true; }
    // Whether the timer goes on after a timed upload.
    virtual bool keepsScheduling() const { return sessionId_.has_value(); }
    // After an upload's answer changed what is queued or in flight.
    virtual void queueChanged() {}
    ApiClient& api() const { return *api_; }
    const BatchUploadSpec& spec() const { return spec_; }

    // Starts a new binding: what the queue held is the previous session's.
    void bind(const QString& id) {
        sessionId_ = id;
        ++binding_;
        queue_.clear();
    }
    void unbind() {
        sessionId_.reset();
        ++binding_;
        queue_.clear();
    }
    std::uint64_t binding() const { return binding_; }

    void append(Entry entry) {
        if (queue_.size() >= spec_.cap)
            queue_.pop_front();
        queue_.push_back(std::move(entry));
    }
    std::deque<Entry>& queue() { return queue_; }

    void scheduleNext() {
        if (!timer_) {
            timer_ = std::make_unique<Timer>();
            timer_->setSingleShot(true);
            QObject::connect(timer_.get(), &Timer::timeout, [weak = this->weak_from_this()] {
                if (auto self = weak.lock())
                    spawn(self->_tick());
            });
        }
        timer_->start(nextUploadDelayMs(*random_));
    }
    void cancelTimer() {
        if (timer_)
            timer_->stop();
    }

    // Completes when the upload running now (if any) has finished, its failed
    // batch put back.
    QCoro::Task<> waitForUpload() {
        auto keep = this->shared_from_this();
        if (!flushing_)
            co_return;
        Deferred<void> done = uploadDone_;
        co_await done;
    }

    // The last uploads of a binding: the one running, then what remains.
    QCoro::Task<> drain() {
        auto keep = this->shared_from_this();
        co_await waitForUpload();
        co_await flushNow();
    }

private:
    QCoro::Task<> _tick() {
        auto keep = this->shared_from_this();
        const std::uint64_t binding = binding_;
        co_await flushNow();
        if (binding == binding_ && keepsScheduling())
            scheduleNext();
    }

    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<RandomSource> random_;
    BatchUploadSpec spec_;
    std::optional<QString> sessionId_;
    // Advances with every bind and unbind: tells a batch's session apart from
    // a later one with the same id.
    std::uint64_t binding_ = 0;
    std::deque<Entry> queue_;
    std::vector<Entry> inFlight_;
    bool flushing_ = false;
    Deferred<void> uploadDone_;
    std::unique_ptr<Timer> timer_;
};

} // namespace qv::transcription
