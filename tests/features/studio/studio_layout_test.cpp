/*
 * Checks how the studio's two column splits are parsed, taken from the signed-in user's display
 * settings, changed and saved. A test signs in by setting the overridden auth state and then reads
 * the layout provider again to see what it made of the new user. Saves are observed through the
 * writer's scheduled count, which tells a local change from a loaded or remote layout.
 */
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/auth_state.h"
#include "core/services/preferences/display_settings_writer.h"
#include "features/studio/state/studio_layout.h"
#include "platform/state/container.h"

#include <gtest/gtest.h>

namespace qv::studio {
namespace {

class HandSetAuth : public AuthNotifier {
public:
    AuthState build(state::Ref&) override { return AuthState::signedOut(); }
};

// A null argument leaves display_settings out of the record, which is a different case from
// settings without a studio entry.
User userWith(const char* displaySettings) {
    Json json{{"id", "u1"}, {"email", "pastor@example.org"}};
    if (displaySettings)
        json["display_settings"] = Json::parse(displaySettings);
    return User::fromJson(json);
}

class StudioLayoutTest : public ::testing::Test {
protected:
    StudioLayoutTest() { container.overrideWith(authNotifierProvider, auth); }
    const StudioLayoutState& layout() { return container.read(studioLayoutProvider); }
    StudioLayout& notifier() { return container.notifier(studioLayoutProvider); }
    int saves() { return container.read(qv::displaySettingsWriterProvider).scheduled; }
    void signIn(const char* displaySettings) {
        container.notifier(authNotifierProvider)
            .setState(AuthState::signedIn(userWith(displaySettings)));
    }

    // Declared before the container, so that the provider outlives the container holding it as an
    // override.
    state::NotifierProvider<AuthNotifier> auth{"auth", state::Lifetime::KeepAlive,
                                               [] { return std::make_unique<HandSetAuth>(); }};
    state::Container container;
};

// The bounds 0.15 and 0.85 are themselves accepted. A number outside them, a string, a null or a
// missing key refuses the whole record.
TEST(StudioLayoutStateTest, TryParseRejectsAndNeverClamps) {
    struct Case {
        const char* json;
        bool parses;
    };
    const Case cases[] = {
        {R"({"split": 0.4, "qaSplit": 0.6})", true},
        {R"({"split": 0.15, "qaSplit": 0.85})", true},
        {R"({"split": 0.9, "qaSplit": 0.5})", false},
        {R"({"split": 1, "qaSplit": 0.5})", false},
        {R"({"split": 0.1, "qaSplit": 0.5})", false},
        {R"({"split": "0.4", "qaSplit": 0.6})", false},
        {R"({"split": 0.4})", false},
        {R"({"split": 0.4, "qaSplit": null})", false},
        {R"([0.4, 0.6])", false},
        {R"("0.4")", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StudioLayoutState::tryParse(Json::parse(c.json)).has_value(), c.parses) << c.json;
    const auto parsed =
        StudioLayoutState::tryParse(Json::parse(R"({"qaSplit": 0.6, "split": 0.4})"));
    EXPECT_DOUBLE_EQ(parsed->split, 0.4);
    EXPECT_DOUBLE_EQ(parsed->qaSplit, 0.6);
    EXPECT_EQ(dumpJson(StudioLayoutState{0.25, 0.5}.toJson()), R"({"split":0.25,"qaSplit":0.5})");
}

TEST_F(StudioLayoutTest, StartsFromTheUsersBundleAndFollowsNewRecords) {
    EXPECT_EQ(layout(), (StudioLayoutState{1.0 / 3.0, 0.5})) << "no user";
    signIn(R"({"studio": {"split": 0.4, "qaSplit": 0.6}})");
    EXPECT_EQ(layout(), (StudioLayoutState{0.4, 0.6}));
    // 0.95 is above 0.85, and the valid 0.6 beside it is dropped with it.
    signIn(R"({"studio": {"split": 0.95, "qaSplit": 0.6}})");
    EXPECT_EQ(layout(), StudioLayoutState{}) << "a malformed value gives the defaults";
    signIn(R"({"theme": "dark"})");
    EXPECT_EQ(layout(), StudioLayoutState{});
    signIn(nullptr);
    EXPECT_EQ(layout(), StudioLayoutState{});
    EXPECT_EQ(saves(), 0) << "reading the bundle saves nothing";
}

// Unlike parsing, a setter pulls the value to the nearest bound: 0.05 becomes 0.15. Each of the
// three calls schedules one save.
TEST_F(StudioLayoutTest, SettersClampAndSave) {
    notifier().setSplit(0.05);
    EXPECT_DOUBLE_EQ(layout().split, 0.15);
    EXPECT_EQ(saves(), 1);
    notifier().setSplit(0.95);
    EXPECT_DOUBLE_EQ(layout().split, 0.85);
    notifier().setQaSplit(0.3);
    EXPECT_EQ(layout(), (StudioLayoutState{0.85, 0.3}));
    EXPECT_EQ(saves(), 3);
}

TEST_F(StudioLayoutTest, ARemoteLayoutIsStoredWithTheFlagRaisedAndNotSaved) {
    std::vector<bool> flagSeen;
    auto sub = container.listen(studioLayoutProvider, [&](const StudioLayoutState&) {
        flagSeen.push_back(notifier().applyingRemote());
    });
    // The listener runs while applyRemote has the flag up and records true. The flag is down again
    // by setSplit, which records false and accounts for the single save.
    notifier().applyRemote(StudioLayoutState{0.2, 0.7});
    notifier().setSplit(0.5);
    EXPECT_EQ(flagSeen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(notifier().applyingRemote());
    EXPECT_EQ(saves(), 1);
}

} // namespace
} // namespace qv::studio
