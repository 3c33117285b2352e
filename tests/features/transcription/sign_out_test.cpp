#include "core/services/auth/signed_in_session.h"
#include "features/transcription/session_usage_notifier.h"
#include "features/transcription/transcript_stream.h"
#include "features/transcription/transcription_timer.h"
#include "preferences_fixture.h"
#include "support/fake_time_source.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

using qv::test::run;
using namespace qv::transcription;

class TranscriptionSignOutTest : public ::testing::Test, protected qv::test::PreferencesFixture {
protected:
    void signedInAs(std::optional<QString> userId) {
        container->notifier(qv::signedInSessionProvider).update(std::move(userId));
    }

    qv::test::FakeTimeSource time;
};

TEST_F(TranscriptionSignOutTest, OnlyTheSessionBookkeepingStartsOverForAnotherUser) {
    signedInAs("user-1");
    const QDateTime startedAt(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC);
    run(container->notifier(sessionUsageProvider).hydrateFromStart("sess-1", startedAt));
    run(container->notifier(sessionUsageProvider).clearLocal(true));
    run(container->notifier(transcriptionTimerProvider).start());
    const auto timerStart = container->read(transcriptionTimerProvider);
    container->notifier(scriptureDetectionEnabledProvider).set(false);
    std::vector<TranscriptChunk> heard;
    auto listening = container->notifier(transcriptStreamProvider)
                         .stream()
                         .listen([&](const TranscriptChunk& c) { heard.push_back(c); });

    signedInAs(std::nullopt);
    EXPECT_FALSE(container->read(sessionUsageProvider).sessionEndedElsewhere)
        << "the takeover message belonged to the previous user";
    settle();
    EXPECT_EQ(container->read(sessionUsageProvider), SessionUsageState{});

    EXPECT_EQ(container->read(transcriptionTimerProvider), timerStart);
    EXPECT_FALSE(container->read(scriptureDetectionEnabledProvider));
    container->read(transcriptSinkProvider).add({"still heard"});
    settle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].text, "still heard");
}

} // namespace
