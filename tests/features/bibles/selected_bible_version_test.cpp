/*
 * Tests which bible version counts as selected for the current user and when a change of it is
 * saved. A hand-set sign-in state replaces the real one in a state container; the notifier under
 * test follows it, and a counter on the display settings writer shows how many saves were
 * requested. Following a user must not save, while a changed choice made through set() must.
 */
#include "base/json/json.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/auth_state.h"
#include "core/services/preferences/display_settings_writer.h"
#include "features/bibles/selected_bible_version_notifier.h"
#include "platform/state/container.h"

#include <gtest/gtest.h>

namespace qv::bibles {
namespace {

// The sign-in state without the restore: a test sets it by hand.
class HandSetAuth : public AuthNotifier {
public:
    // Takes the state by value and moves it in; build() returns it whenever the container builds
    // the notifier.
    explicit HandSetAuth(AuthState initial) : initial_(std::move(initial)) {}
    AuthState build(state::Ref&) override { return initial_; }

private:
    AuthState initial_;
};

// A null displaySettings leaves the field out altogether, which is a different case from settings
// that lack a version.
User user(const char* id, const char* displaySettings) {
    Json json{{"id", id}, {"email", "pastor@example.org"}};
    if (displaySettings)
        json["display_settings"] = Json::parse(displaySettings);
    return User::fromJson(json);
}

class SelectedVersion : public testing::Test {
protected:
    // Each test calls this before its first read. The lambda copies the state because the
    // container creates the notifier later, when this function's argument is gone.
    void start(AuthState initial) {
        authOverride = std::make_unique<state::NotifierProvider<AuthNotifier>>(
            "auth", state::Lifetime::KeepAlive,
            [initial] { return std::make_unique<HandSetAuth>(initial); });
        container.overrideWith(authNotifierProvider, *authOverride);
    }
    std::optional<QString> selected() { return container.read(selectedBibleVersionProvider); }
    // Counts scheduled saves, not completed ones, so no test has to wait for a write.
    int saves() { return container.read(qv::displaySettingsWriterProvider).scheduled; }
    void signIn(User u) {
        container.notifier(authNotifierProvider).setState(AuthState::signedIn(u));
    }

    // Declared before the container so that it is destroyed after it; members go in reverse order,
    // and the container was given a reference to this provider.
    std::unique_ptr<state::NotifierProvider<AuthNotifier>> authOverride;
    state::Container container;
};

// No user means no version, while a user without a usable choice gets KJV. A stored "KJVS" is also
// read as KJV.
TEST(SelectedVersionRead, FromTheUsersPreferenceBundle) {
    EXPECT_EQ(SelectedBibleVersionNotifier::_read(std::nullopt), std::nullopt);
    EXPECT_EQ(SelectedBibleVersionNotifier::_read(user("1", nullptr)), QString("KJV"));
    EXPECT_EQ(SelectedBibleVersionNotifier::_read(user("1", R"({"theme":"dark"})")),
              QString("KJV"));
    EXPECT_EQ(SelectedBibleVersionNotifier::_read(
                  user("1", R"({"verseContext":{"selectedVersion":"KJVS"}})")),
              QString("KJV"));
    EXPECT_EQ(SelectedBibleVersionNotifier::_read(
                  user("1", R"({"verseContext":{"selectedVersion":"NIV","searchWidth":300}})")),
              QString("NIV"));
    // Values of the wrong kind read as none.
    EXPECT_EQ(SelectedBibleVersionNotifier::_read(user("1", R"({"verseContext":"NIV"})")),
              QString("KJV"));
    EXPECT_EQ(
        SelectedBibleVersionNotifier::_read(user("1", R"({"verseContext":{"selectedVersion":7}})")),
        QString("KJV"));
}

// The stored "KJVS" already reads as KJV, so setting KJV is no change and saves nothing. Clearing
// the choice is a change and brings the count to 2.
TEST_F(SelectedVersion, StartsFromTheSignedInUserAndSetSavesOnlyChanges) {
    start(AuthState::signedIn(user("1", R"({"verseContext":{"selectedVersion":"KJVS"}})")));
    EXPECT_EQ(selected(), QString("KJV"));

    auto& notifier = container.notifier(selectedBibleVersionProvider);
    notifier.set(QString("KJV"));
    EXPECT_EQ(saves(), 0);
    notifier.set(QString("NIV"));
    EXPECT_EQ(selected(), QString("NIV"));
    EXPECT_EQ(saves(), 1);
    notifier.set(std::nullopt);
    EXPECT_EQ(selected(), std::nullopt);
    EXPECT_EQ(saves(), 2);
}

// Goes through signed out, user 1, user 2 and signed out again. User 2 has no settings and must
// get KJV, not keep ESV from the user before.
TEST_F(SelectedVersion, FollowsTheUserWithoutSaving) {
    start(AuthState::signedOut());
    EXPECT_EQ(selected(), std::nullopt);

    signIn(user("1", R"({"verseContext":{"selectedVersion":"ESV"}})"));
    EXPECT_EQ(selected(), QString("ESV"));
    signIn(user("2", nullptr));
    EXPECT_EQ(selected(), QString("KJV"));
    container.notifier(authNotifierProvider).setState(AuthState::signedOut());
    EXPECT_EQ(selected(), std::nullopt);
    EXPECT_EQ(saves(), 0);
}

TEST_F(SelectedVersion, ListensToTheUserOnlyAndAUserIsItsAccount) {
    start(AuthState::signedIn(user("1", R"({"verseContext":{"selectedVersion":"NIV"}})")));
    EXPECT_EQ(selected(), QString("NIV"));
    // A choice that neither user record below contains. If the notifier read the user again, WEB
    // would turn into NIV or ESV.
    container.notifier(selectedBibleVersionProvider).set(QString("WEB"));

    // Another state with the same account, and a newer record of that account
    // (after the bundle was saved), are no change of the user.
    container.notifier(authNotifierProvider)
        .setState(AuthState{AuthStatus::authenticated,
                            user("1", R"({"verseContext":{"selectedVersion":"NIV"}})"),
                            QString("note"), true});
    signIn(user("1", R"({"verseContext":{"selectedVersion":"ESV"}})"));
    EXPECT_EQ(selected(), QString("WEB"));
}

} // namespace
} // namespace qv::bibles
