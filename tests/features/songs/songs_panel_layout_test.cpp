/*
 * Checks the songs panel's layout: how it is read from a user's display settings, when it is read
 * again and which changes are saved. The JSON test covers parsing and writing alone. The fixture
 * tests sign users in by setting the auth state by hand, then compare the layout and the count of
 * scheduled saves. A change of user replaces the layout without saving, while a setter saves only
 * if it changes a value.
 */
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/auth_state.h"
#include "core/services/preferences/display_settings_writer.h"
#include "features/songs/songs_panel_layout.h"
#include "platform/state/container.h"

#include <gtest/gtest.h>

namespace qv::songs {
namespace {

// Starts signed out; the tests then push each new state with setState.
class HandSetAuth : public AuthNotifier {
public:
    AuthState build(state::Ref&) override { return AuthState::signedOut(); }
};

User userWith(const char* id, const char* displaySettings) {
    // A null displaySettings leaves the key out altogether instead of storing a JSON null.
    Json json{{"id", id}, {"email", "pastor@example.org"}};
    if (displaySettings)
        json["display_settings"] = Json::parse(displaySettings);
    return User::fromJson(json);
}

// In order: library expanded, library width, detections ratio, lines per chunk, alignment.
const SongsPanelLayout kDefaults{true, 280, 0.5, 2, SongChunkAlignment::middle};

class SongsPanelLayoutTest : public ::testing::Test {
protected:
    // The override is in place before anything reads the layout, which depends on the auth state.
    SongsPanelLayoutTest() { container.overrideWith(authNotifierProvider, auth); }
    const SongsPanelLayout& layout() { return container.read(songsPanelLayoutProvider); }
    SongsPanelLayoutNotifier& notifier() { return container.notifier(songsPanelLayoutProvider); }
    int saves() { return container.read(qv::displaySettingsWriterProvider).scheduled; }
    void signIn(const char* id, const char* displaySettings) {
        container.notifier(authNotifierProvider)
            .setState(AuthState::signedIn(userWith(id, displaySettings)));
    }

    state::NotifierProvider<AuthNotifier> auth{"auth", state::Lifetime::KeepAlive,
                                               [] { return std::make_unique<HandSetAuth>(); }};
    state::Container container;
};

TEST(SongsPanelLayoutJson, ReadsEachKeyWithItsDefault) {
    struct Case {
        const char* json;
        // Line counts are cut to whole numbers and held between 1 and 8: 2.7 gives 2, 12 gives 8
        // and even 1e300 gives 8. A value of the wrong type or an unknown alignment falls back to
        // that key's default. The width is taken as it is, so 5000 stays.
        SongsPanelLayout layout;
    } cases[] = {
        {"{}", kDefaults},
        {"null", kDefaults},
        {R"({"chunkLines": 0})", {true, 280, 0.5, 1, SongChunkAlignment::middle}},
        {R"({"chunkLines": 12})", {true, 280, 0.5, 8, SongChunkAlignment::middle}},
        {R"({"chunkLines": 2.7})", {true, 280, 0.5, 2, SongChunkAlignment::middle}},
        {R"({"chunkLines": 1e300})", {true, 280, 0.5, 8, SongChunkAlignment::middle}},
        {R"({"chunkLines": -7})", {true, 280, 0.5, 1, SongChunkAlignment::middle}},
        {R"({"chunkLines": "3"})", kDefaults},
        {R"({"chunkAlignment": "bottom"})", kDefaults},
        {R"({"chunkAlignment": 3})", kDefaults},
        {R"({"chunkAlignment": "top"})", {true, 280, 0.5, 2, SongChunkAlignment::top}},
        {R"({"chunkAlignment": "lowerThirds"})",
         {true, 280, 0.5, 2, SongChunkAlignment::lowerThirds}},
        {R"({"chunkAlignment": "fill"})", {true, 280, 0.5, 2, SongChunkAlignment::fill}},
        {R"({"chunkAlignment": "middle"})", kDefaults},
        {R"({"libraryWidth": 300})", {true, 300.0, 0.5, 2, SongChunkAlignment::middle}},
        {R"({"libraryWidth": 5000})", {true, 5000.0, 0.5, 2, SongChunkAlignment::middle}},
        {R"({"libraryExpanded": false, "detectionsRatio": 0.3})",
         {false, 280, 0.3, 2, SongChunkAlignment::middle}},
        {R"({"libraryExpanded": "no"})", kDefaults},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SongsPanelLayout::fromJson(Json::parse(c.json)), c.layout) << c.json;
    // Comparing the exact text fixes the order of the keys, and the width is written as a real
    // number, 300.0, while the line count stays whole.
    EXPECT_EQ(
        dumpJson(SongsPanelLayout{false, 300, 0.25, 4, SongChunkAlignment::lowerThirds}.toJson()),
        R"({"libraryExpanded":false,"libraryWidth":300.0,"detectionsRatio":0.25,)"
        R"("chunkLines":4,"chunkAlignment":"lowerThirds"})");
}

TEST_F(SongsPanelLayoutTest, FollowsAChangeOfUserNotANewRecordOfTheSameUser) {
    EXPECT_EQ(layout(), kDefaults) << "no user";
    signIn("u1", R"({"songs": {"chunkLines": 4, "chunkAlignment": "top"}})");
    EXPECT_EQ(layout().chunkLines, 4);
    EXPECT_EQ(layout().chunkAlignment, SongChunkAlignment::top);

    // The service answers a save with a new record of the same user.
    signIn("u1", R"({"songs": {"chunkLines": 6}})");
    // Still 4 although the new record says 6: the same id means the same user, so the layout in
    // use is kept.
    EXPECT_EQ(layout().chunkLines, 4);

    // An empty "songs" object and a missing one both give the defaults, so nothing is carried over
    // from the user before.
    signIn("u2", R"({"songs": {}})");
    EXPECT_EQ(layout(), kDefaults);
    signIn("u3", R"({"verses": {}})");
    EXPECT_EQ(layout(), kDefaults);
    container.notifier(authNotifierProvider).setState(AuthState::signedOut());
    EXPECT_EQ(layout(), kDefaults);
    EXPECT_EQ(saves(), 0) << "a re-read never saves";
}

TEST_F(SongsPanelLayoutTest, AReReadOfEqualValuesLeavesTheStateObjectAlone) {
    signIn("u1", R"({"songs": {"chunkLines": 3}})");
    int heard = 0;
    // Listening starts after the first sign-in, so only later changes of the layout are counted.
    // The subscription must be held for the callback to stay registered.
    auto sub =
        container.listen(songsPanelLayoutProvider, [&](const SongsPanelLayout&) { ++heard; });
    // The record differs, but 280 is the default width, so the resulting layout equals the current
    // one and listeners hear nothing.
    signIn("u2", R"({"songs": {"chunkLines": 3, "libraryWidth": 280}})");
    EXPECT_EQ(heard, 0);
    signIn("u3", R"({"songs": {"chunkLines": 5}})");
    EXPECT_EQ(heard, 1);
}

TEST_F(SongsPanelLayoutTest, SettersSaveOnlyARealChange) {
    struct Step {
        const char* name;
        std::function<void(SongsPanelLayoutNotifier&)> apply;
        bool saves;
    } steps[] = {
        {"width 280.4", [](auto& n) { n.setLibraryWidth(280.4); }, false},
        {"width 280.5", [](auto& n) { n.setLibraryWidth(280.5); }, true},
        {"width NaN", [](auto& n) { n.setLibraryWidth(std::nan("")); }, false},
        {"ratio 0.5005", [](auto& n) { n.setDetectionsRatio(0.5005); }, false},
        {"ratio 0.502", [](auto& n) { n.setDetectionsRatio(0.502); }, true},
        {"lines 0 sets 1", [](auto& n) { n.setChunkLines(0); }, true},
        {"lines 1 again", [](auto& n) { n.setChunkLines(1); }, false},
        {"lines 8", [](auto& n) { n.setChunkLines(8); }, true},
        {"lines 9 on 8", [](auto& n) { n.setChunkLines(9); }, false},
        {"alignment middle", [](auto& n) { n.setChunkAlignment(SongChunkAlignment::middle); },
         false},
        {"alignment fill", [](auto& n) { n.setChunkAlignment(SongChunkAlignment::fill); }, true},
        {"toggle", [](auto& n) { n.toggleExpanded(); }, true},
        {"toggle back", [](auto& n) { n.toggleExpanded(); }, true},
    };
    int expected = 0;
    for (const auto& step : steps) {
        step.apply(notifier());
        // A running total also catches a step that saves twice.
        expected += step.saves ? 1 : 0;
        EXPECT_EQ(saves(), expected) << step.name;
    }
    // The width is still 280.5, so the NaN step left no trace, and the two toggles cancel out.
    EXPECT_EQ(layout(), (SongsPanelLayout{true, 280.5, 0.502, 8, SongChunkAlignment::fill}));
}

} // namespace
} // namespace qv::songs
