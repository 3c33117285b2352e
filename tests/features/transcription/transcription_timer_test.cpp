/*
 * Checks how the transcription timer keeps its start time in step with the preferences. start()
 * stores the time under kKey, stop() removes it, rehydrate() follows what is stored, and
 * setRemoteStart() changes the state alone. The stored value is loaded asynchronously, so tests
 * that need it settle first.
 */
#include "features/transcription/transcription_timer.h"
#include "preferences_fixture.h"
#include "support/fake_time_source.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

using qv::test::run;
using namespace qv::transcription;

const QString kKey = TranscriptionTimer::kStartedAtKey;

class TranscriptionTimerTest : public ::testing::Test, protected qv::test::PreferencesFixture {
protected:
    TranscriptionTimer& timer() { return container->notifier(transcriptionTimerProvider); }
    const std::optional<QDateTime>& state() { return container->read(transcriptionTimerProvider); }
    // The first read gets the load going and settle() lets it finish, so the second read sees the
    // stored start, if there is one.
    const std::optional<QDateTime>& loadedState() {
        container->read(transcriptionTimerProvider);
        settle();
        return state();
    }

    qv::test::FakeTimeSource time{1'797'239'107'042};
};

TEST_F(TranscriptionTimerTest, ARestartShowsTheSameStartOnceLoaded) {
    EXPECT_EQ(loadedState(), std::nullopt);
    run(timer().start());
    const QDateTime startedAt = qv::now();
    EXPECT_EQ(state(), startedAt);
    const QString stored = *prefs->getString(kKey);
    EXPECT_EQ(stored, startedAt.toLocalTime().toString("yyyy-MM-ddTHH:mm:ss.zzz"))
        << "local time, no zone suffix";

    // With the clock a minute on, a restart that took the present time instead of the stored one
    // would fail the comparison below.
    time.advance(60'000);
    restart();
    EXPECT_EQ(state(), std::nullopt);
    settle();
    EXPECT_EQ(state(), startedAt);

    run(timer().stop());
    EXPECT_EQ(state(), std::nullopt);
    EXPECT_FALSE(prefs->contains(kKey));
}

TEST_F(TranscriptionTimerTest, RehydrateFollowsTheStoredKey) {
    run(timer().start());
    int changes = 0;
    auto sub = container->listen(transcriptionTimerProvider, [&](const auto&) { ++changes; });

    run(timer().rehydrate());
    EXPECT_EQ(changes, 0) << "the same start changes nothing";

    // Written past the timer, so the state learns of it through rehydrate(). Without a zone suffix
    // the text is read as local time.
    prefs->setString(kKey, "2026-12-14T08:00:00.000");
    run(timer().rehydrate());
    EXPECT_EQ(state(), QDateTime(QDate(2026, 12, 14), QTime(8, 0), Qt::LocalTime));

    // Text that does not parse leaves the last good start standing; a missing key, further down,
    // clears it.
    prefs->setString(kKey, "not a time");
    run(timer().rehydrate());
    EXPECT_EQ(state(), QDateTime(QDate(2026, 12, 14), QTime(8, 0), Qt::LocalTime));

    prefs->remove(kKey);
    run(timer().rehydrate());
    EXPECT_EQ(state(), std::nullopt) << "the key was removed elsewhere";
    // The two changes are the 08:00 start and the removal.
    EXPECT_EQ(changes, 2);
}

TEST_F(TranscriptionTimerTest, AnUnparsableStoredStartChangesNothingAtBuild) {
    prefs->setString(kKey, "2026-02-30T25:00:00");
    restart();
    EXPECT_EQ(loadedState(), std::nullopt);
    run(timer().rehydrate());
    EXPECT_EQ(state(), std::nullopt);
}

TEST_F(TranscriptionTimerTest, ARemoteStartIsSetUnderItsOwnFlagAndNotStored) {
    loadedState();
    const QDateTime remote(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC);
    std::vector<bool> flagSeen;
    // The flag has to be read inside the listener, because it is false again by the time
    // setRemoteStart() returns.
    auto sub = container->listen(transcriptionTimerProvider,
                                 [&](const auto&) { flagSeen.push_back(timer().applyingRemote); });

    timer().setRemoteStart(remote);
    EXPECT_EQ(state(), remote);
    EXPECT_FALSE(prefs->contains(kKey));
    timer().setRemoteStart(remote);
    EXPECT_EQ(flagSeen, (std::vector<bool>{true})) << "the same value notifies nobody";
    EXPECT_FALSE(timer().applyingRemote);

    timer().setRemoteStart(std::nullopt);
    EXPECT_EQ(state(), std::nullopt);
    EXPECT_EQ(flagSeen, (std::vector<bool>{true, true}));
    EXPECT_FALSE(timer().applyingRemote);
}

} // namespace
