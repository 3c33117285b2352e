#pragma once

// The live session's transcript as a broadcast: the controller writes every
// transcript text, interim or final, and whoever follows the words listens
// without reaching into the controller. Also the switch of the service's
// scripture detection.

#include "features/transcription/transcript_chunk.h"
#include "platform/state/providers.h"

#include <functional>
#include <memory>

namespace qv::transcription {

// A broadcast of chunks, delivered after the current step of the event loop,
// in the order they were added, to the listeners present when each was added.
// Nobody listening: a chunk is dropped at once. No replay.
class TranscriptBroadcast {
public:
    using Listener = std::function<void(const TranscriptChunk&)>;

    TranscriptBroadcast();
    ~TranscriptBroadcast();
    TranscriptBroadcast(const TranscriptBroadcast&) = delete;
    TranscriptBroadcast& operator=(const TranscriptBroadcast&) = delete;

    void add(TranscriptChunk chunk);
    // Listens until the subscription is closed or destroyed; a listener
    // cancelled before a delivery does not get it.
    state::Subscription listen(Listener onChunk);
    // Drops every listener and every chunk not yet delivered; later adds do
    // nothing.
    void close();

    bool isClosed() const;
    bool hasListeners() const;

private:
    struct Hub;
    std::shared_ptr<Hub> hub_;
};

// The write side.
class TranscriptSink {
public:
    explicit TranscriptSink(std::shared_ptr<TranscriptBroadcast> broadcast)
        : broadcast_(std::move(broadcast)) {}
    void add(TranscriptChunk chunk) const { broadcast_->add(std::move(chunk)); }

private:
    std::shared_ptr<TranscriptBroadcast> broadcast_;
};

// The read side.
class TranscriptStream {
public:
    explicit TranscriptStream(std::shared_ptr<TranscriptBroadcast> broadcast)
        : broadcast_(std::move(broadcast)) {}
    state::Subscription listen(TranscriptBroadcast::Listener onChunk) const {
        return broadcast_->listen(std::move(onChunk));
    }

private:
    std::shared_ptr<TranscriptBroadcast> broadcast_;
};

extern const state::Provider<TranscriptSink> transcriptSinkProvider;

// The newest chunk as a provider value: loading until the first one arrives.
class TranscriptStreamNotifier : public state::Notifier<state::AsyncValue<TranscriptChunk>> {
public:
    state::AsyncValue<TranscriptChunk> build(state::Ref& ref) override;
    // The stream itself, for listeners that want every chunk.
    TranscriptStream stream() const { return TranscriptStream(broadcast_); }

private:
    std::shared_ptr<TranscriptBroadcast> broadcast_;
    state::Subscription subscription_;
};

extern const state::NotifierProvider<TranscriptStreamNotifier> transcriptStreamProvider;

// Service detection runs only while this is true; the presenter's detection
// mode switches it. True until somebody sets it.
extern const state::StateProvider<bool> scriptureDetectionEnabledProvider;

} // namespace qv::transcription
