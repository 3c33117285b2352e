/*
 * Follows the presenter's column layout from JSON to the account and back. The first half checks
 * the parser as a pure function that takes a whole layout or none of it. The second half signs a
 * user in through a scripted notifier, changes the layout and watches the requests that reach a
 * local service while a fake clock controls the delay before saving.
 */
#include "app/feature_list.h"
#include "base/json/json.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/auth/auth_notifier.h"
#include "features/presenter/presenter_layout.h"
#include "platform/state/providers.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <limits>

namespace qv::presenter {
namespace {

using qv::test::FakeResponse;

struct ParseCase {
    const char* name;
    Json panels;
    std::optional<PresenterLayoutState> expected; // none: the default layout
};

const PresenterLayoutState kDefault{};

// Each refused case spoils one thing and leaves the rest valid, so a failure points at a single
// rule. Flexes run from 1 to 1073741824 with fractions cut off, 25.9 becoming 25. Splits run from
// 0.05 to 0.95, both ends included. A list must hold exactly four numbers, and neither text nor
// booleans count as numbers.
std::vector<ParseCase> parseCases() {
    const Json split = Json::array({0.25, 0.25, 0.25, 0.25});
    const Json flex = Json::array({25, 25, 25, 25});
    auto with = [](Json f, Json s) { return Json{{"colFlex", f}, {"colSplit", s}}; };
    return {
        {"Exact", with(Json::array({30, 20, 20, 30}), Json::array({0.5, 0.4, 0.25, 0.25})),
         PresenterLayoutState{{30, 20, 20, 30}, {0.5, 0.4, 0.25, 0.25}}},
        {"FractionTruncated", with(Json::array({25.9, 25, 25, 25}), split),
         PresenterLayoutState{{25, 25, 25, 25}, {0.25, 0.25, 0.25, 0.25}}},
        {"SplitEdgesValid", with(flex, Json::array({0.05, 0.95, 0.5, 0.5})),
         PresenterLayoutState{{25, 25, 25, 25}, {0.05, 0.95, 0.5, 0.5}}},
        {"ZeroFlex", with(Json::array({0, 25, 25, 25}), split), std::nullopt},
        {"NegativeFlex", with(Json::array({-3, 25, 25, 25}), split), std::nullopt},
        {"SplitBelow", with(flex, Json::array({0.04, 0.5, 0.5, 0.5})), std::nullopt},
        {"SplitAbove", with(flex, Json::array({0.5, 0.5, 0.5, 0.96})), std::nullopt},
        {"ThreeEntries", with(Json::array({25, 25, 25}), split), std::nullopt},
        {"FiveEntries", with(flex, Json::array({0.25, 0.25, 0.25, 0.25, 0.25})), std::nullopt},
        {"StringEntry", with(Json::array({25, "25", 25, 25}), split), std::nullopt},
        {"BoolEntry", with(Json::array({25, true, 25, 25}), split), std::nullopt},
        {"NotAMap", Json::array({flex, split}), std::nullopt},
        {"HugeFlex", with(Json::array({1e20, 25, 25, 25}), split), std::nullopt},
        {"AboveTwoToThirty", with(Json::array({1073741825, 25, 25, 25}), split), std::nullopt},
        {"MaxFlexKept", with(Json::array({1073741824, 1, 1, 1}), split),
         PresenterLayoutState{{1073741824, 1, 1, 1}, {0.25, 0.25, 0.25, 0.25}}},
        {"HugeUnsigned",
         with(Json::array({std::numeric_limits<std::uint64_t>::max(), 1, 1, 1}), split),
         std::nullopt},
        {"MissingSplit", Json{{"colFlex", flex}}, std::nullopt},
    };
}

class LayoutParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(LayoutParse, ReadsOrRefusesWhole) {
    const ParseCase& c = GetParam();
    // Comparing the optionals checks both halves at once: a refusal must be nullopt, not a layout
    // patched up with defaults.
    EXPECT_EQ(PresenterLayoutState::tryParse(c.panels), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutParse, ::testing::ValuesIn(parseCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The flexes are tenths of a pixel from a drag and are not scaled to any fixed sum. Writing and
// reading must return exactly the same values.
TEST(LayoutJson, WritesBothListsAsTheyStand) {
    const PresenterLayoutState s{{3433, 4433, 2433, 5300}, {0.5, 0.4, 0.25, 0.25}};
    EXPECT_EQ(s.toJson().dump(),
              R"({"colFlex":[3433,4433,2433,5300],"colSplit":[0.5,0.4,0.25,0.25]})");
    EXPECT_EQ(PresenterLayoutState::tryParse(s.toJson()), s);
}

// Starts signed out, with no session lookup of its own, and lets a test push in any state through
// put(), since the state is set from inside a notifier.
class ScriptedAuth : public AuthNotifier {
public:
    AuthState build(state::Ref&) override { return AuthState::signedOut(); }
    void put(AuthState next) { setState(std::move(next)); }
};

class PresenterLayoutTest : public ::testing::Test {
protected:
    // The overrides come before the first use of the container, and the user is signed in before a
    // test reads the layout, so the layout starts from the account's panels.
    PresenterLayoutTest() {
        app::programFeatures();
        container.overrideWith(authNotifierProvider, scriptedAuth);
        container.overrideWith(apiClientProvider, apiOverride);
        // Echoes the saved settings inside the user, so the answer to a save carries the layout
        // just sent.
        service.on("PUT", "/api/v1/user/display-settings", [](const qv::test::RecordedRequest& r) {
            return FakeResponse::json(
                200, {{"user", {{"id", "7"}, {"email", "a@b.c"}, {"display_settings", r.json()}}}});
        });
        // The cast holds because the override above builds a ScriptedAuth for this provider.
        auto& auth = static_cast<ScriptedAuth&>(container.notifier(authNotifierProvider));
        auth.put(AuthState::signedIn(User::fromJson(
            {{"id", "7"},
             {"email", "a@b.c"},
             {"display_settings",
              {{"panels",
                {{"colFlex", {30, 20, 20, 30}}, {"colSplit", {0.5, 0.4, 0.3, 0.3}}}}}}})));
    }
    PresenterLayout& layout() { return container.notifier(presenterLayoutProvider); }
    const PresenterLayoutState& state() { return container.read(presenterLayoutProvider); }
    QList<qv::test::RecordedRequest> puts() const {
        return service.requests("PUT", QStringLiteral("/api/v1/user/display-settings"));
    }
    // Several rounds, since handling one event may post the next. It is called before checking
    // that no request was made, to give a premature one the chance to show up.
    void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    qv::test::FakeService service;
    qv::test::FakeTimeSource time;
    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(service.baseUrl());
    state::NotifierProvider<AuthNotifier> scriptedAuth{
        "scriptedAuth", state::Lifetime::KeepAlive,
        [] { return std::make_unique<ScriptedAuth>(); }};
    state::Provider<std::shared_ptr<ApiClient>> apiOverride{"testApi",
                                                            [this](state::Ref&) { return api; }};
    // Last member, so it is destroyed before the providers, the client and the service it uses.
    state::Container container;
};

// The second change restarts the wait. The first is made at 0 ms and would be due at 500, the
// second at 300 moves that to 800. At 799 nothing has been sent, and one more millisecond sends
// the single request.
TEST_F(PresenterLayoutTest, ReadsTheUsersPanelsAndSavesTwoQuickChangesInOnePut) {
    EXPECT_EQ(state().colFlex, (std::array<int, 4>{30, 20, 20, 30}));
    layout().setColFlex({40, 20, 20, 20});
    time.advance(300);
    layout().setColFlex({41, 20, 20, 19});
    time.advance(499);
    settle();
    EXPECT_TRUE(puts().isEmpty()) << "the writer waits 500 ms after the last change";
    time.advance(1);
    ASSERT_TRUE(service.waitForRequests(1));
    ASSERT_EQ(puts().size(), 1);
    const Json sent = puts().front().json();
    EXPECT_EQ(sent["panels"]["colFlex"], Json::array({41, 20, 20, 19}));
    // The splits were not touched, yet they go along: a save carries both lists.
    EXPECT_EQ(sent["panels"]["colSplit"], Json::array({0.5, 0.4, 0.3, 0.3}));
    ASSERT_TRUE(qv::test::waitUntil([&] { return state().colFlex[3] == 19; }));
}

TEST_F(PresenterLayoutTest, BadSetterArgumentsAndRemoteLayoutsSaveNothing) {
    // A copy, not a reference: state() hands out the live object, and comparing that with itself
    // would prove nothing.
    const PresenterLayoutState before = state();
    // The split index runs from 0 to 3. Values outside it are ignored without a change of state.
    layout().setColSplit(4, 0.5);
    layout().setColSplit(-1, 0.5);
    EXPECT_EQ(state(), before);
    // A remote layout is shown at once but not sent back, otherwise two devices could keep
    // answering each other's changes.
    layout().applyRemote({{10, 10, 10, 10}, {0.3, 0.3, 0.3, 0.3}});
    EXPECT_EQ(state().colFlex, (std::array<int, 4>{10, 10, 10, 10}));
    EXPECT_FALSE(layout().applyingRemote());
    // Four times the saving delay, so a pending save would have gone out by now.
    time.advance(2000);
    settle();
    EXPECT_TRUE(puts().isEmpty());
}

} // namespace
} // namespace qv::presenter
