/*
 * Carries transcript chunks from the one writer side to any number of listeners through the Qt
 * event loop. add() takes a snapshot of the present listeners and posts the delivery, so no
 * listener runs inside the writer's call. The listeners live in a shared Hub to which
 * subscriptions hold only weak references, so a subscription may outlast the broadcast. The
 * providers share one broadcast between the sink and the notifier, which turns each chunk into its
 * state.
 */
#include "features/transcription/transcript_stream.h"

#include <QObject>
#include <cstdint>
#include <map>
#include <vector>

namespace qv::transcription {

struct TranscriptBroadcast::Hub {
    struct Entry {
        Listener onChunk;
        bool active = true;
    };
    // Deliveries are posted to this object: they die with it.
    QObject context;
    // Ordered by id, so listeners are called in the order they subscribed. Entries are shared
    // because a posted delivery may outlast its place in this map.
    std::map<std::uint64_t, std::shared_ptr<Entry>> listeners;
    std::uint64_t nextId = 1;
    bool closed = false;
};

TranscriptBroadcast::TranscriptBroadcast() : hub_(std::make_shared<Hub>()) {}

TranscriptBroadcast::~TranscriptBroadcast() {
    close();
}

void TranscriptBroadcast::add(TranscriptChunk chunk) {
    if (hub_->closed || hub_->listeners.empty())
        return;
    std::vector<std::shared_ptr<Hub::Entry>> targets;
    targets.reserve(hub_->listeners.size());
    for (const auto& [id, entry] : hub_->listeners)
        targets.push_back(entry);
    QMetaObject::invokeMethod(
        &hub_->context,
        [targets = std::move(targets), chunk = std::move(chunk)] {
            // Runs over the snapshot, so a listener may subscribe or cancel others while it is
            // called without disturbing the loop. The flag is checked right before each call,
            // which stops a listener cancelled after the chunk was added.
            for (const auto& entry : targets)
                if (entry->active)
                    entry->onChunk(chunk);
        },
        Qt::QueuedConnection);
}

state::Subscription TranscriptBroadcast::listen(Listener onChunk) {
    if (hub_->closed)
        return {};
    const std::uint64_t id = hub_->nextId++;
    auto entry = std::make_shared<Hub::Entry>(Hub::Entry{std::move(onChunk)});
    hub_->listeners.emplace(id, entry);
    std::weak_ptr<Hub> weak = hub_;
    return state::Subscription([weak, id, entry] {
        // The flag silences deliveries already posted; erasing the entry only keeps it out of
        // later ones. If the hub is gone, the flag alone is enough.
        entry->active = false;
        if (auto hub = weak.lock())
            hub->listeners.erase(id);
    });
}

void TranscriptBroadcast::close() {
    if (hub_->closed)
        return;
    hub_->closed = true;
    // Chunks already posted still hold these entries, so clearing the map alone would not stop
    // them.
    for (auto& [id, entry] : hub_->listeners)
        entry->active = false;
    hub_->listeners.clear();
}

bool TranscriptBroadcast::isClosed() const {
    return hub_->closed;
}

bool TranscriptBroadcast::hasListeners() const {
    return !hub_->listeners.empty();
}

namespace {

// One broadcast for the whole run; closed when the container goes.
const state::Provider<std::shared_ptr<TranscriptBroadcast>>
    transcriptBroadcastProvider("transcriptStreamControllerProvider", [](state::Ref& ref) {
        auto broadcast = std::make_shared<TranscriptBroadcast>();
        ref.onDispose([broadcast] { broadcast->close(); });
        return broadcast;
    });

} // namespace

const state::Provider<TranscriptSink>
    transcriptSinkProvider("transcriptSinkProvider", [](state::Ref& ref) {
        // Reads the same broadcast as the notifier below; a separate one would leave the listeners
        // without chunks.
        return TranscriptSink(ref.read(transcriptBroadcastProvider));
    });

state::AsyncValue<TranscriptChunk> TranscriptStreamNotifier::build(state::Ref& ref) {
    broadcast_ = ref.read(transcriptBroadcastProvider);
    // The callback captures this notifier, so the subscription is closed on disposal and mounted()
    // is checked before the state is set. With no replay, the value stays loading until a chunk is
    // added after this point.
    subscription_ = broadcast_->listen([this](const TranscriptChunk& chunk) {
        if (mounted())
            setState(state::AsyncValue<TranscriptChunk>::data(chunk));
    });
    ref.onDispose([this] { subscription_.close(); });
    return state::AsyncValue<TranscriptChunk>::loading();
}

const state::NotifierProvider<TranscriptStreamNotifier>
    transcriptStreamProvider("transcriptStreamProvider");

const state::StateProvider<bool>
    scriptureDetectionEnabledProvider("scriptureDetectionEnabledProvider", true);

} // namespace qv::transcription
