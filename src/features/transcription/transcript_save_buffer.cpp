/*
 * Collects the running session's lines, uploads them through the base buffer and mirrors what is
 * still owed to the outbox store. The lines live in three places: the queue, the batch in flight
 * and held_, which has those of sessions no longer bound. Changes call _keep(), which queues one
 * _writeKept() that rebuilds the whole document from all three. stop() moves what the service did
 * not take into held_, and deliverHeldOver() empties held_ batch by batch. At creation _load()
 * fills held_ from the store, so an earlier run's lines take the same way out.
 */
#include "features/transcription/transcript_save_buffer.h"

#include "core/services/api/api_client_provider.h"
#include "features/transcription/transcript_outbox_store.h"

#include <QCoreApplication>
#include <algorithm>

namespace qv::transcription {

namespace {

const BatchUploadSpec kTranscriptBatchSpec{"/transcript-batch",
                                           "chunks",
                                           TranscriptSaveBuffer::kUploadTimeout,
                                           TranscriptSaveBuffer::kMaxLines,
                                           "[transcript-save]",
                                           "chunks"};

// Held-over lines go out in batches of this many.
constexpr std::size_t kHeldBatchLines = 1000;

Json linesJson(const std::vector<TranscriptChunkPayload>& lines, std::size_t count) {
    Json list = Json::array();
    for (std::size_t i = 0; i < count && i < lines.size(); ++i)
        list.push_back(lines[i].toJson());
    return list;
}

// The owner key is left out when there is none; _load() then reads the session back without an
// owner, and deliverHeldOver() sends it for whichever operator is signed in.
Json sessionJson(const QString& id, const std::optional<QString>& owner, Json lines) {
    Json session = Json::object();
    session["id"] = toStd(id);
    if (owner)
        session["owner"] = toStd(*owner);
    session["lines"] = std::move(lines);
    return session;
}

} // namespace

TranscriptSaveBuffer::TranscriptSaveBuffer(std::shared_ptr<ApiClient> api,
                                           std::shared_ptr<RandomSource> random,
                                           std::shared_ptr<TranscriptOutboxStore> store)
    : SessionBatchBuffer(std::move(api), std::move(random), kTranscriptBatchSpec),
      store_(std::move(store)) {}

// The buffer must be owned by a shared_ptr, since _keep(), stop() and deliverHeldOver() take
// references to it from itself. Loading here means held_ is filled before anyone can call start()
// or ask holdsLinesOf().
std::shared_ptr<TranscriptSaveBuffer>
TranscriptSaveBuffer::create(std::shared_ptr<ApiClient> api, std::shared_ptr<RandomSource> random,
                             std::shared_ptr<TranscriptOutboxStore> store) {
    auto buffer = std::shared_ptr<TranscriptSaveBuffer>(
        new TranscriptSaveBuffer(std::move(api), std::move(random), std::move(store)));
    buffer->_load();
    return buffer;
}

void TranscriptSaveBuffer::_load() {
    if (!store_)
        return;
    const Json document = store_->load();
    const Json* sessions = document.is_object() ? jsonArray(document, "sessions") : nullptr;
    if (!sessions)
        return;
    // Entries are judged one by one: a session without an id or line list, or a line that cannot
    // be read, is skipped and the rest still load. A session left with no lines is not held at
    // all.
    for (const Json& session : *sessions) {
        if (!session.is_object())
            continue;
        const std::optional<QString> id = jsonString(session, "id");
        const Json* lines = jsonArray(session, "lines");
        if (!id || id->isEmpty() || !lines)
            continue;
        std::vector<TranscriptChunkPayload> read;
        for (const Json& line : *lines)
            if (auto chunk = TranscriptChunkPayload::fromJson(line))
                read.push_back(std::move(*chunk));
        _holdOver(*id, jsonString(session, "owner"), std::move(read));
    }
}

void TranscriptSaveBuffer::_keep() {
    if (!store_ || keepQueued_)
        return;
    // Stays set until _writeKept() runs, so further changes in the same step queue nothing more:
    // three lines recorded in a row cause one write, which already includes all three.
    keepQueued_ = true;
    // The queued call holds only a weak reference, so a pending write does not prolong the
    // buffer's life and does nothing once it is gone.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak = weak_from_this()] {
            if (auto self = std::static_pointer_cast<TranscriptSaveBuffer>(weak.lock()))
                self->_writeKept();
        },
        Qt::QueuedConnection);
}

void TranscriptSaveBuffer::_writeKept() {
    keepQueued_ = false;
    if (!store_)
        return;
    Json sessions = Json::array();
    for (const HeldSession& held : held_)
        sessions.push_back(
            sessionJson(held.sessionId, held.owner, linesJson(held.lines, held.lines.size())));
    // The lines of the running session that saving will send, the batch in
    // flight first.
    if (enabled_ && sessionId() && (!inFlight().empty() || !queued().empty())) {
        // Lines in flight are older than the queued ones and the service has not confirmed them
        // yet. Keeping them first preserves the spoken order if the program ends before the
        // answer.
        Json lines = linesJson(inFlight(), inFlight().size());
        for (const TranscriptChunkPayload& line : queued())
            lines.push_back(line.toJson());
        sessions.push_back(sessionJson(*sessionId(), owner_, std::move(lines)));
    }
    // Nothing is owed any more: null removes the document, so the next run finds nothing to send.
    if (sessions.empty()) {
        store_->save(nullptr);
        return;
    }
    Json document = Json::object();
    document["sessions"] = std::move(sessions);
    store_->save(document);
}

void TranscriptSaveBuffer::_holdOver(const QString& sessionId, std::optional<QString> owner,
                                     std::vector<TranscriptChunkPayload> lines) {
    if (lines.empty())
        return;
    // One entry per session, in the order the sessions were first held over. Later lines join the
    // end of the existing entry, which keeps the owner it already has.
    auto same = std::find_if(held_.begin(), held_.end(),
                             [&](const HeldSession& h) { return h.sessionId == sessionId; });
    if (same == held_.end()) {
        held_.push_back({sessionId, std::move(owner), std::move(lines)});
        return;
    }
    same->lines.insert(same->lines.end(), std::make_move_iterator(lines.begin()),
                       std::make_move_iterator(lines.end()));
}

void TranscriptSaveBuffer::start(const QString& sessionId, std::optional<QString> owner) {
    if (this->sessionId() == sessionId)
        return;
    bind(sessionId);
    owner_ = std::move(owner);
    // Saving is off for a newly bound session until enable() is called, so its first lines are
    // only buffered. Numbering restarts at 0 with it.
    enabled_ = false;
    cancelTimer();
    nextIndex_ = 0;
    _keep();
}

void TranscriptSaveBuffer::enable() {
    if (enabled_)
        return;
    // Set before the flush and the timer, because uploadsAllowed() and keepsScheduling() answer
    // from it. The flush takes along lines buffered while saving was off.
    enabled_ = true;
    _keep();
    spawn(flushNow());
    scheduleNext();
}

void TranscriptSaveBuffer::disable() {
    if (!enabled_)
        return;
    enabled_ = false;
    cancelTimer();
    // Only queued lines are dropped. With enabled_ already false, the next write leaves the
    // running session out of the document, while held-over sessions stay in it.
    queue().clear();
    _keep();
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
    // Advanced before the line is appended, hence the minus one on return: the first line carries
    // 0, the counter moves to 1 and the caller gets 0.
    ++nextIndex_;
    append(std::move(line));
    if (enabled_)
        _keep();
    return nextIndex_ - 1;
}

void TranscriptSaveBuffer::recordDetections(
    const std::vector<TranscriptDetectionPayload>& detections) {
    // Once the newest line has left the queue for an upload there is nothing to attach to, and the
    // detections are dropped.
    if (queue().empty() || detections.empty())
        return;
    auto& newest = queue().back().detections;
    newest.insert(newest.end(), detections.begin(), detections.end());
    if (enabled_)
        _keep();
}

QCoro::Task<> TranscriptSaveBuffer::stop() {
    // Keeps the buffer alive across the wait, even if the caller lets go of it meanwhile.
    auto keep = shared_from_this();
    cancelTimer();
    // The binding is remembered so that, after the wait, this stop can tell its own session from
    // one started in between and leaves the new one's state alone.
    const std::uint64_t session = binding();
    if (enabled_)
        co_await drain();
    // A start of another session while the last uploads ran owns the buffer now.
    if (session != binding())
        co_return;
    // Must come before unbind() and the owner's reset, since it needs both the id and the owner.
    // With saving off nothing is held over.
    if (enabled_ && sessionId() && !queued().empty())
        _holdOver(*sessionId(), owner_,
                  std::vector<TranscriptChunkPayload>(queued().begin(), queued().end()));
    enabled_ = false;
    unbind();
    owner_.reset();
    cancelTimer();
    nextIndex_ = 0;
    // Written at once, not through _keep(), whose queued call needs another turn of the event
    // loop. As enabled_ is false by now, the lines appear only under held_ and not a second time
    // as the running session.
    _writeKept();
}

bool TranscriptSaveBuffer::holdsLinesOf(const QString& sessionId) const {
    return std::any_of(held_.begin(), held_.end(),
                       [&](const HeldSession& h) { return h.sessionId == sessionId; });
}

QCoro::Task<bool> TranscriptSaveBuffer::deliverHeldOver(std::optional<QString> owner) {
    auto keep = shared_from_this();
    // Sessions of another operator are passed over and stay in held_ until that operator delivers
    // them.
    auto mine = [&owner](const HeldSession& h) { return !h.owner || h.owner == owner; };
    if (delivering_) {
        // A copy, because the running delivery resets delivering_ when it finishes.
        const Deferred<bool> running = *delivering_;
        co_await running;
        // Looks at held_ afresh instead of taking over the other call's result, which may have
        // been for a different operator.
        co_return std::none_of(held_.begin(), held_.end(), mine);
    }
    Deferred<bool> done;
    delivering_ = done;
    bool delivered = true;
    for (;;) {
        const auto next = std::find_if(held_.begin(), held_.end(), mine);
        if (next == held_.end())
            break;
        // Id and count are copied because held_ may grow or shrink during the upload, which would
        // invalidate the iterator. With 2,500 lines the loop posts 1,000, 1,000 and 500.
        const QString id = next->sessionId;
        const std::size_t count = std::min(next->lines.size(), kHeldBatchLines);
        Json body = Json::object();
        body["chunks"] = linesJson(next->lines, count);
        std::exception_ptr failure;
        try {
            co_await api().post(SessionRepository::sessionPath(id, spec().pathSuffix),
                                std::move(body), kUploadTimeout);
        } catch (...) {
            failure = std::current_exception();
        }
        // A failure that may pass ends the whole delivery: the batch stays at the front of its
        // session and later sessions are not tried, which keeps the order for the next attempt.
        if (failure && !refusedForGood(failure)) {
            debugPrint(
                QStringLiteral("[transcript-save] held-over lines not sent yet (%1 chunks): %2")
                    .arg(count)
                    .arg(describeException(failure)));
            delivered = false;
            break;
        }
        if (failure)
            debugPrint(QStringLiteral("[transcript-save] the service refused %1 held-over chunks "
                                      "for good: %2")
                           .arg(count)
                           .arg(describeException(failure)));
        // A stop may have held more of the same session over meanwhile,
        // after these.
        auto sent = std::find_if(held_.begin(), held_.end(),
                                 [&](const HeldSession& h) { return h.sessionId == id; });
        if (sent != held_.end()) {
            // Lines are only ever added at the end, so the first count lines are still the ones
            // just posted. If 1,000 were sent and 50 joined meanwhile, those 50 remain. A batch
            // refused for good is removed in the same way.
            sent->lines.erase(sent->lines.begin(),
                              sent->lines.begin() +
                                  std::ptrdiff_t(std::min(count, sent->lines.size())));
            if (sent->lines.empty())
                held_.erase(sent);
        }
        // Written after every batch, so a program killed during a long delivery does not start
        // again from the first one.
        _writeKept();
    }
    // Cleared before the waiting calls are released, so a delivery requested after that starts
    // anew instead of waiting on a finished one.
    delivering_.reset();
    done.resolve(delivered);
    co_return delivered;
}

const state::Provider<std::shared_ptr<TranscriptSaveBuffer>>
    transcriptSaveBufferProvider("transcriptSaveBufferProvider", [](state::Ref& ref) {
        auto buffer = TranscriptSaveBuffer::create(ref.read(apiClientProvider), nullptr,
                                                   ref.read(transcriptOutboxStoreProvider));
        // The callback holds the buffer itself, so it still exists when the container is disposed;
        // stop() then keeps its own reference until the last upload is over.
        ref.onDispose([buffer] { spawn(buffer->stop()); });
        return buffer;
    });

} // namespace qv::transcription
