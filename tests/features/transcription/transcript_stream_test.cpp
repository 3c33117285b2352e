/*
 * Checks how transcript chunks travel from the sink to stream listeners and into the provider's
 * value. An added chunk is only posted: it reaches listeners when the event loop next runs, and
 * only those that were listening when it was added and still are. The fixture's tests therefore
 * add through the sink or a TranscriptBroadcast, call finishStep() and then compare what was
 * collected.
 */
#include "features/transcription/transcript_stream.h"
#include "platform/state/providers.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

using namespace qv::transcription;

std::vector<QString> texts(const std::vector<TranscriptChunk>& chunks) {
    std::vector<QString> out;
    for (const auto& c : chunks)
        out.push_back(c.text);
    return out;
}

class TranscriptStreamTest : public ::testing::Test {
protected:
    TranscriptSink sink() { return container.read(transcriptSinkProvider); }
    TranscriptStream stream() { return container.notifier(transcriptStreamProvider).stream(); }
    // The callback writes into the caller's vector by reference, so the vector must outlive the
    // subscription. The tests declare it first, which destroys it last.
    qv::state::Subscription collect(std::vector<TranscriptChunk>& into) {
        return stream().listen([&into](const TranscriptChunk& c) { into.push_back(c); });
    }
    // Ends the current step: what was posted in it is delivered.
    static void finishStep() { QCoreApplication::processEvents(); }

    qv::state::Container container;
};

TEST_F(TranscriptStreamTest, ChunksOfOneStepArriveAfterItInOrderOnlyToListenersPresent) {
    std::vector<TranscriptChunk> early;
    std::vector<TranscriptChunk> late;
    auto first = collect(early);
    sink().add({"turn with me"});
    sink().add({"turn with me to john"});
    sink().add({"turn with me to john chapter three"});
    auto second = collect(late);
    EXPECT_TRUE(early.empty()) << "nothing is delivered within the step that added it";

    finishStep();
    EXPECT_EQ(texts(early), (std::vector<QString>{"turn with me", "turn with me to john",
                                                  "turn with me to john chapter three"}));
    EXPECT_TRUE(late.empty()) << "no replay for a listener that came after the chunks";

    sink().add({"verse sixteen"});
    finishStep();
    EXPECT_EQ(texts(late), (std::vector<QString>{"verse sixteen"}));
    // Three chunks from the first step plus this one: the early listener stays subscribed from
    // step to step.
    EXPECT_EQ(early.size(), 4u);
}

TEST_F(TranscriptStreamTest, AListenerThatSubscribesAfterTwoChunksGetsOnlyTheThird) {
    sink().add({"one"});
    sink().add({"two"});
    finishStep();
    std::vector<TranscriptChunk> got;
    auto sub = collect(got);
    sink().add({"three"});
    finishStep();
    EXPECT_EQ(texts(got), (std::vector<QString>{"three"}));
}

TEST_F(TranscriptStreamTest, WithoutListenersChunksAreDroppedAtOnce) {
    // Built directly rather than through the container, so no provider is subscribed to it.
    TranscriptBroadcast broadcast;
    EXPECT_FALSE(broadcast.hasListeners());
    for (int i = 0; i < 100; ++i)
        broadcast.add({QString::number(i)});
    std::vector<TranscriptChunk> got;
    auto sub = broadcast.listen([&](const TranscriptChunk& c) { got.push_back(c); });
    // The listener joined after the hundred adds, so a chunk kept for later delivery would show up
    // now.
    finishStep();
    EXPECT_TRUE(got.empty());
}

TEST_F(TranscriptStreamTest, ACancelledListenerMissesChunksNotYetDelivered) {
    std::vector<TranscriptChunk> got;
    auto sub = collect(got);
    sink().add({"one"});
    // The chunk was posted while this listener was present; closing before the loop runs must
    // still hold it back.
    sub.close();
    finishStep();
    EXPECT_TRUE(got.empty());

    TranscriptBroadcast broadcast;
    auto kept = broadcast.listen([&](const TranscriptChunk& c) { got.push_back(c); });
    broadcast.add({"two"});
    // At this point "two" is posted but undelivered, and "three" is added after the close, so one
    // empty vector proves both rules.
    broadcast.close();
    broadcast.add({"three"});
    finishStep();
    EXPECT_TRUE(got.empty()) << "closing drops what was not delivered and ignores later adds";
    EXPECT_TRUE(broadcast.isClosed());
}

TEST_F(TranscriptStreamTest, ProviderValueIsLoadingUntilTheFirstChunkThenTheNewest) {
    EXPECT_TRUE(container.read(transcriptStreamProvider).isLoading());
    std::vector<QString> seen;
    // The callback reads value() without asking isLoading(). The two expected entries also show
    // that the listener is not called for the initial loading state.
    auto sub = container.listen(
        transcriptStreamProvider,
        [&](const qv::state::AsyncValue<TranscriptChunk>& v) { seen.push_back(v.value().text); });
    sink().add({"grace"});
    sink().add({"grace and peace"});
    // Adding alone does not change the provider's value, which follows delivery and not the sink.
    EXPECT_TRUE(container.read(transcriptStreamProvider).isLoading());
    finishStep();
    EXPECT_EQ(seen, (std::vector<QString>{"grace", "grace and peace"}));
    EXPECT_EQ(container.read(transcriptStreamProvider).value().text, "grace and peace");
}

TEST_F(TranscriptStreamTest, ScriptureDetectionIsOnUntilSwitchedOff) {
    EXPECT_TRUE(container.read(scriptureDetectionEnabledProvider));
    container.notifier(scriptureDetectionEnabledProvider).set(false);
    EXPECT_FALSE(container.read(scriptureDetectionEnabledProvider));
}

} // namespace
