/*
 * The notifier's session state is checked together with the preferences it is stored in. Tests
 * change the state through the notifier, look at the stored keys, and call restart() to see what
 * is read back. Loading happens after the provider is built, so a test has to settle before it
 * compares a restored state. A pending end has two keys of its own and is kept apart from the
 * running session.
 */
#include "features/transcription/session_usage_notifier.h"
#include "preferences_fixture.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

using qv::test::run;
using namespace qv::transcription;

const QString kIdKey = SessionUsageNotifier::kSessionIdKey;
const QString kStartKey = SessionUsageNotifier::kSessionStartedAtKey;
const QString kPendingIdKey = SessionUsageNotifier::kPendingEndIdKey;
const QString kPendingReasonKey = SessionUsageNotifier::kPendingEndReasonKey;

// The 123 milliseconds are there so that a time cut to whole seconds would fail the comparisons.
const QDateTime kStartedAt(QDate(2026, 12, 14), QTime(9, 5, 7, 123), Qt::UTC);

class SessionUsageNotifierTest : public ::testing::Test, protected qv::test::PreferencesFixture {
protected:
    // These helpers go through container on each call and keep nothing themselves, so a test may
    // call restart() between two of them.
    SessionUsageNotifier& usage() { return container->notifier(sessionUsageProvider); }
    const SessionUsageState& state() { return container->read(sessionUsageProvider); }
    const SessionUsageState& loadedState() {
        // This read builds the provider, which starts the loading; settle() lets it finish before
        // the state is read again.
        container->read(sessionUsageProvider);
        settle();
        return state();
    }
};

TEST_F(SessionUsageNotifierTest, ARestartRestoresTheSessionOnceThePreferencesAreRead) {
    run(usage().hydrateFromStart("sess-7", kStartedAt));
    EXPECT_EQ(state(), (SessionUsageState{"sess-7", kStartedAt, false}));
    EXPECT_EQ(prefs->getString(kStartKey), "2026-12-14T09:05:07.123Z");

    restart();
    // An empty state directly after the build does not mean that no session is stored, because the
    // preferences have not been read yet.
    EXPECT_EQ(state(), SessionUsageState{}) << "right after build nothing is known yet";
    settle();
    EXPECT_EQ(state(), (SessionUsageState{"sess-7", kStartedAt, false}));
}

// An empty optional means that the key is absent from the preferences, which is not the same as a
// value that cannot be read.
struct StoredCase {
    const char* name;
    std::optional<QString> id;
    std::optional<QString> startedAt;
    SessionUsageState expected;
};

TEST_F(SessionUsageNotifierTest, LoadingNeedsBothKeysAndReadsTheTimeLeniently) {
    // A missing time drops the session altogether, while a time that cannot be parsed keeps the id
    // and leaves the time empty. Microseconds are cut to milliseconds: .123456 is read as .123.
    const std::vector<StoredCase> cases = {
        {"both keys", "sess-1", "2026-12-14T09:05:07.123456Z", {"sess-1", kStartedAt, false}},
        {"only the id", "sess-1", std::nullopt, {}},
        {"only the time", std::nullopt, "2026-12-14T09:05:07Z", {}},
        {"a time that is not one", "sess-1", "soon", {"sess-1", std::nullopt, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The preferences carry over from case to case, so both keys are removed before the wanted
        // ones are written.
        prefs->remove(kIdKey);
        prefs->remove(kStartKey);
        if (c.id)
            prefs->setString(kIdKey, *c.id);
        if (c.startedAt)
            prefs->setString(kStartKey, *c.startedAt);
        restart();
        EXPECT_EQ(loadedState(), c.expected);
        EXPECT_EQ(prefs->contains(kIdKey), c.id.has_value()) << "stray keys stay";
    }
}

TEST_F(SessionUsageNotifierTest, EndedUsageForgetsTheSessionEverywhere) {
    run(usage().hydrateFromStart("sess-7", kStartedAt));
    run(usage().applyEndedUsage());
    EXPECT_EQ(state(), SessionUsageState{});
    EXPECT_FALSE(prefs->contains(kIdKey));
    EXPECT_FALSE(prefs->contains(kStartKey));
}

TEST_F(SessionUsageNotifierTest, AKickRaisesTheFlagUntilAcknowledged) {
    run(usage().hydrateFromStart("sess-7", kStartedAt));
    run(usage().clearLocal(true));
    EXPECT_EQ(state(), (SessionUsageState{std::nullopt, std::nullopt, true}));
    EXPECT_FALSE(prefs->contains(kIdKey));
    usage().acknowledgeKick();
    EXPECT_EQ(state(), SessionUsageState{});

    // The flag is raised again, this time to show that a new session lowers it without an
    // acknowledgement.
    run(usage().clearLocal(true));
    run(usage().hydrateFromStart("sess-8", kStartedAt));
    EXPECT_FALSE(state().sessionEndedElsewhere) << "a new start lowers the flag";
    run(usage().clearLocal());
    EXPECT_EQ(state(), SessionUsageState{});
}

TEST_F(SessionUsageNotifierTest, OnePendingEndIsKeptAcrossARestart) {
    EXPECT_EQ(run(usage().readPendingEnd()), std::nullopt);
    run(usage().queuePendingEnd("manual", "sess-1"));
    // There is room for one pending end: this call replaces "sess-1", which is not read back. The
    // call takes the reason first and the id second, while PendingSessionEnd lists the id first.
    run(usage().queuePendingEnd("kicked", "sess-2"));
    restart();
    EXPECT_EQ(run(usage().readPendingEnd()), (PendingSessionEnd{"sess-2", "kicked"}));
    EXPECT_EQ(loadedState(), SessionUsageState{}) << "a pending end is no running session";

    prefs->remove(kPendingReasonKey);
    EXPECT_EQ(run(usage().readPendingEnd()), std::nullopt) << "both keys are needed";
    // The reason is put back so that both keys exist before clearPendingEnd() and the checks for
    // their absence mean something.
    prefs->setString(kPendingReasonKey, "manual");
    run(usage().clearPendingEnd());
    EXPECT_FALSE(prefs->contains(kPendingIdKey));
    EXPECT_FALSE(prefs->contains(kPendingReasonKey));
}

} // namespace
