/*
 * Checks how an account's verse context preferences are read from its stored display settings,
 * brought into range, changed and saved. The plain tests call the static read and normalise
 * functions directly. The fixture tests run the providers in a container whose auth notifier
 * starts from a state set by hand, so start has to come before the first read of a preference. The
 * writer's counter then tells which changes asked for a save.
 */
#include "base/json/json.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/auth_state.h"
#include "core/services/preferences/display_settings_writer.h"
#include "features/verses/providers/context_preferences.h"
#include "features/verses/providers/strongs_mode_provider.h"
#include "platform/state/container.h"

#include <gtest/gtest.h>

namespace qv::verses {
namespace {

// Hands out the given state when built, with no sign-in of its own. Later changes of account are
// made with setState.
class HandSetAuth : public AuthNotifier {
public:
    explicit HandSetAuth(AuthState initial) : initial_(std::move(initial)) {}
    AuthState build(state::Ref&) override { return initial_; }

private:
    AuthState initial_;
};

// A null displaySettings leaves the key out of the record altogether, which is a different case
// from an empty object.
User user(const char* id, const char* displaySettings) {
    Json json{{"id", id}, {"email", "pastor@example.org"}};
    if (displaySettings)
        json["display_settings"] = Json::parse(displaySettings);
    return User::fromJson(json);
}

// Takes any JSON value and not only an object: {"searchWidth":450} becomes
// {"verseContext":{"searchWidth":450}}, and a plain string tests a setting of the wrong type.
std::optional<User> withContext(const char* context) {
    return user("1", (std::string(R"({"verseContext":)") + context + "}").c_str());
}

class ContextPreferencesTest : public testing::Test {
protected:
    void start(AuthState initial) {
        authOverride = std::make_unique<state::NotifierProvider<AuthNotifier>>(
            "auth", state::Lifetime::KeepAlive,
            [initial] { return std::make_unique<HandSetAuth>(initial); });
        container.overrideWith(authNotifierProvider, *authOverride);
    }
    int saves() { return container.read(qv::displaySettingsWriterProvider).scheduled; }
    void signIn(User u) {
        container.notifier(authNotifierProvider).setState(AuthState::signedIn(u));
    }
    // The order is search width, right split, high-confidence width, threshold, versions width;
    // the expected lists in the tests follow it.
    std::vector<double> numbers() {
        return {container.read(contextSearchWidthProvider),
                container.read(contextRightColSplitProvider), container.read(highConfWidthProvider),
                container.read(highConfThresholdProvider),
                container.read(versionsColWidthProvider)};
    }
    std::pair<bool, bool> flags() {
        return {container.read(contextSearchExpandedProvider), container.read(strongsModeProvider)};
    }

    // Declared before the container, so it is destroyed after it and outlasts the container that
    // was given the override.
    std::unique_ptr<state::NotifierProvider<AuthNotifier>> authOverride;
    state::Container container;
};

TEST(ContextPreferencesRead, StoredValuesAreBroughtIntoRange) {
    struct Case {
        const char* context;
        double searchWidth, rightRatio, highConfWidth, threshold, versionsWidth;
    };
    // A missing value or one of the wrong type gives the default, while a number out of range goes
    // to the nearest limit, such as a searchWidth of 100 to 200. The high-confidence width has a
    // gap: 79 falls to the 40 of the rail, but 80 rises to 220.
    const std::vector<Case> cases{
        {"{}", 320, 0.5, 320, 0.8, 70},
        {R"("not a map")", 320, 0.5, 320, 0.8, 70},
        {R"({"highConfWidth":79})", 320, 0.5, 40, 0.8, 70},
        {R"({"highConfWidth":80})", 320, 0.5, 220, 0.8, 70},
        {R"({"highConfWidth":900})", 320, 0.5, 800, 0.8, 70},
        {R"({"searchWidth":100,"highConfThreshold":0.5,"versionsWidth":250})", 200, 0.5, 320, 0.8,
         200},
        {R"({"searchWidth":"wide","rightRatio":0.9,"versionsWidth":61.5})", 320, 0.75, 320, 0.8,
         61.5},
        {R"({"searchWidth":450,"rightRatio":0.1,"highConfThreshold":1})", 450, 0.25, 320, 1.0, 70},
    };
    for (const Case& c : cases) {
        const auto u = withContext(c.context);
        EXPECT_EQ(ContextSearchWidthNotifier::read(u), c.searchWidth) << c.context;
        EXPECT_EQ(ContextRightColSplitNotifier::read(u), c.rightRatio) << c.context;
        EXPECT_EQ(HighConfWidthNotifier::read(u), c.highConfWidth) << c.context;
        EXPECT_EQ(HighConfThresholdNotifier::read(u), c.threshold) << c.context;
        EXPECT_EQ(VersionsColWidthNotifier::read(u), c.versionsWidth) << c.context;
    }
    EXPECT_TRUE(ContextSearchExpandedNotifier::read(std::nullopt));
    EXPECT_FALSE(ContextSearchExpandedNotifier::read(withContext(R"({"searchExpanded":false})")));
    // The number 0 is not taken as false, so the default of true stands. In the same way "yes"
    // below does not turn the Strong's mode on.
    EXPECT_TRUE(ContextSearchExpandedNotifier::read(withContext(R"({"searchExpanded":0})")));
    EXPECT_TRUE(StrongsModeNotifier::read(withContext(R"({"strongsOn":true})")));
    EXPECT_FALSE(StrongsModeNotifier::read(withContext(R"({"strongsOn":"yes"})")));
}

TEST(ContextPreferencesRead, HighConfidenceWidthIsTheRailOrWithinRange) {
    EXPECT_EQ(HighConfWidthNotifier::_normalise(0), 40);
    EXPECT_EQ(HighConfWidthNotifier::_normalise(79.9), 40);
    EXPECT_EQ(HighConfWidthNotifier::_normalise(150), 220);
    EXPECT_EQ(HighConfWidthNotifier::_normalise(480), 480);
    // NaN fails every comparison, so it needs a check of its own to be sure that it ends at a
    // usable width.
    EXPECT_EQ(HighConfWidthNotifier::_normalise(std::nan("")), 220);
}

TEST_F(ContextPreferencesTest, AUserWithoutThemGetsTheDefaults) {
    start(AuthState::signedIn(user("1", R"({"theme":"dark"})")));
    EXPECT_EQ(numbers(), (std::vector<double>{320, 0.5, 320, 0.8, 70}));
    EXPECT_EQ(flags(), std::make_pair(true, false));
}

TEST_F(ContextPreferencesTest, SetBringsIntoRangeAndSavesOnlyChanges) {
    start(AuthState::signedIn(user("1", nullptr)));
    // Both values equal the defaults already held, so neither call asks for a save.
    container.notifier(highConfWidthProvider).set(320);
    container.notifier(contextSearchWidthProvider).set(320);
    EXPECT_EQ(saves(), 0);
    container.notifier(highConfWidthProvider).set(60);
    EXPECT_EQ(container.read(highConfWidthProvider), 40);
    container.notifier(highConfWidthProvider).set(220);
    container.notifier(contextSearchWidthProvider).set(1000);
    container.notifier(highConfThresholdProvider).set(0.9);
    container.notifier(strongsModeNotifierProvider).set(true);
    // The five are 60 stored as 40, then 220, 1000 stored as 700, the threshold of 0.9 and the
    // Strong's mode.
    EXPECT_EQ(saves(), 5);
    EXPECT_EQ(numbers(), (std::vector<double>{700, 0.5, 220, 0.9, 70}));
    EXPECT_TRUE(container.read(strongsModeProvider));
}

TEST_F(ContextPreferencesTest, OnlyAnotherAccountIsReadAgainAndReadingNeverSaves) {
    start(AuthState::signedIn(user("1", R"({"verseContext":{"searchWidth":400}})")));
    auto watch = container.listen(contextSearchWidthProvider, [](double) {});
    auto strongsWatch = container.listen(strongsModeProvider, [](bool) {});
    container.notifier(versionsColWidthProvider).set(90);
    ASSERT_EQ(saves(), 1);

    // The record answering a save: same account, other values.
    signIn(user("1", R"({"verseContext":{"searchWidth":250,"strongsOn":true}})"));
    // The account id is unchanged, so the values in use win over the record: 400 stays although it
    // says 250, and the 90 just set stays although it holds no versionsWidth.
    EXPECT_EQ(container.read(contextSearchWidthProvider), 400);
    EXPECT_EQ(container.read(versionsColWidthProvider), 90);
    EXPECT_FALSE(container.read(strongsModeProvider));

    signIn(user("2", R"({"verseContext":{"searchWidth":250,"strongsOn":true}})"));
    EXPECT_EQ(container.read(contextSearchWidthProvider), 250);
    // The other account has no versionsWidth, so the default applies and the first account's 90 is
    // not carried over.
    EXPECT_EQ(container.read(versionsColWidthProvider), 70);
    EXPECT_TRUE(container.read(strongsModeProvider));

    container.notifier(authNotifierProvider).setState(AuthState::signedOut());
    EXPECT_EQ(numbers(), (std::vector<double>{320, 0.5, 320, 0.8, 70}));
    // The one save is still that of the 90 set above; neither the change of account nor signing
    // out added another.
    EXPECT_EQ(saves(), 1);
}

} // namespace
} // namespace qv::verses
