/*
 * Checks where the dictionary's split value comes from and when it is saved. It is read from the
 * signed-in user's display settings, kept between 0.18 and 0.5, and is 0.3 when nothing usable is
 * found. Setting it schedules a save only if the value changes, and a new user replaces it. The
 * last tests cover the source filter and the source names.
 */
#include "base/json/json.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/auth_state.h"
#include "core/services/preferences/display_settings_writer.h"
#include "features/dictionary/dictionary_split.h"
#include "platform/state/container.h"

#include <gtest/gtest.h>

namespace qv::dictionary {
namespace {

// Begins with the state handed to it instead of building one. Tests can then move it on through
// setState, as signIn does.
class HandSetAuth : public AuthNotifier {
public:
    explicit HandSetAuth(AuthState initial) : initial_(std::move(initial)) {}
    AuthState build(state::Ref&) override { return initial_; }

private:
    AuthState initial_;
};

// A null displaySettings leaves the key out altogether, which is the case of a user with no saved
// settings.
User user(const char* id, const char* displaySettings) {
    Json json{{"id", id}, {"email", "pastor@example.org"}};
    if (displaySettings)
        json["display_settings"] = Json::parse(displaySettings);
    return User::fromJson(json);
}

class DictionarySplitTest : public testing::Test {
protected:
    // Call this before the first read, so that the split is built on the hand-set auth state. The
    // lambda copies `initial`, because it may run after this call has returned.
    void start(AuthState initial) {
        authOverride = std::make_unique<state::NotifierProvider<AuthNotifier>>(
            "auth", state::Lifetime::KeepAlive,
            [initial] { return std::make_unique<HandSetAuth>(initial); });
        container.overrideWith(authNotifierProvider, *authOverride);
    }
    double split() { return container.read(dictionarySplitProvider); }
    int saves() { return container.read(qv::displaySettingsWriterProvider).scheduled; }
    void signIn(User u) {
        container.notifier(authNotifierProvider).setState(AuthState::signedIn(u));
    }

    // Declared before the container, so it is destroyed after it. The container is handed this
    // provider as an override and must not outlive it.
    std::unique_ptr<state::NotifierProvider<AuthNotifier>> authOverride;
    state::Container container;
};

TEST(DictionarySplitRead, FromTheUsersBundleClamped) {
    struct Case {
        const char* settings;
        double expected;
    };
    // Missing or wrongly typed values give the default 0.3, even the string "0.4". Numbers outside
    // the range move to the nearest limit, so 0.9 becomes 0.5 and 0.01 becomes 0.18. The whole
    // number 1 counts as a number too.
    const std::vector<Case> cases{
        {nullptr, 0.3},
        {R"({"theme":"dark"})", 0.3},
        {R"({"dictionary":0.4})", 0.3},
        {R"({"dictionary":{"split":"0.4"}})", 0.3},
        {R"({"dictionary":{"split":0.42}})", 0.42},
        {R"({"dictionary":{"split":0.9}})", 0.5},
        {R"({"dictionary":{"split":0.01}})", 0.18},
        {R"({"dictionary":{"split":1}})", 0.5},
    };
    EXPECT_EQ(DictionarySplitNotifier::_read(std::nullopt), 0.3);
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(DictionarySplitNotifier::_read(user("1", c.settings)), c.expected)
            << (c.settings ? c.settings : "none");
}

TEST_F(DictionarySplitTest, SetClampsAndSavesOnlyChanges) {
    start(AuthState::signedIn(user("1", R"({"dictionary":{"split":0.9}})")));
    EXPECT_DOUBLE_EQ(split(), 0.5);

    auto& notifier = container.notifier(dictionarySplitProvider);
    notifier.set(0.1);
    EXPECT_DOUBLE_EQ(split(), 0.18);
    EXPECT_EQ(saves(), 1);
    // Both calls end at 0.18, the second by clamping, which is already the current value. The
    // comparison is made after clamping, so neither schedules a save.
    notifier.set(0.18);
    notifier.set(0.05);
    EXPECT_EQ(saves(), 1);
    notifier.set(0.25);
    EXPECT_DOUBLE_EQ(split(), 0.25);
    EXPECT_EQ(saves(), 2);
}

TEST_F(DictionarySplitTest, FollowsOnlyAChangeOfUser) {
    start(AuthState::signedOut());
    EXPECT_DOUBLE_EQ(split(), 0.3);
    signIn(user("1", R"({"dictionary":{"split":0.4}})"));
    EXPECT_DOUBLE_EQ(split(), 0.4);

    // The record of the same user that answers a save is no change.
    container.notifier(dictionarySplitProvider).set(0.22);
    // The id is still "1", so the 0.4 in this record must not undo the 0.22 the user has just set.
    signIn(user("1", R"({"dictionary":{"split":0.4}})"));
    EXPECT_DOUBLE_EQ(split(), 0.22);

    signIn(user("2", R"({"dictionary":{"split":0.2}})"));
    EXPECT_DOUBLE_EQ(split(), 0.2);
    container.notifier(authNotifierProvider).setState(AuthState::signedOut());
    EXPECT_DOUBLE_EQ(split(), 0.3);
    // Only the call to set() counts as a save. Taking over a value from a new user, or falling
    // back to 0.3 on sign-out, schedules none.
    EXPECT_EQ(saves(), 1);
}

TEST(DictionarySourceFilter, StartsOnAllAndIsSetDirectly) {
    state::Container container;
    // An empty optional stands for all sources.
    EXPECT_EQ(container.read(dictionarySourceFilterProvider), std::nullopt);
    container.notifier(dictionarySourceFilterProvider).set(DictionarySource::webster1828);
    EXPECT_EQ(container.read(dictionarySourceFilterProvider), DictionarySource::webster1828);
}

TEST(DictionarySourceNames, RoundTripInLookupOrder) {
    QStringList names;
    for (DictionarySource source : kDictionarySources) {
        names << dictionarySourceName(source);
        EXPECT_EQ(dictionarySourceFromName(dictionarySourceName(source)), source);
    }
    // Pins the names and their order. The saved snapshot uses the same names as keys and skips
    // unknown ones, so renaming a source would lose its stored result.
    EXPECT_EQ(names, QStringList({"merriamWebster", "aiSearch", "dictionary", "webster1828"}));
    EXPECT_EQ(dictionarySourceFromName("oxford"), std::nullopt);
}

} // namespace
} // namespace qv::dictionary
