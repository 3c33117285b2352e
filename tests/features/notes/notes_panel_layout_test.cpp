/*
 * Checks how the notes panel layout is read from and written to JSON, and how its notifier saves
 * it and reads it again. The JSON test needs no fixture; the others run against the fixture's
 * service, whose PUT answer carries the sent settings back in a user record. A setter changes the
 * layout at once, the PUT follows after a pause that the tests pass with advance(), and
 * bundlePuts() shows what arrived.
 */
#include "notes_fixture.h"

#include "app/feature_list.h"
#include "core/services/preferences/display_settings_writer.h"
#include "features/notes/notes_panel_layout.h"

namespace qv::notes::test {
namespace {

const NotesPanelLayout kDefaults{true, 220.0, NoteVerticalAlign::middle, NoteHorizontalAlign::left};

TEST(NotesPanelLayoutJson, ReadsEachKeyWithItsDefault) {
    // Each key falls back on its own: with "listExpanded" false and "listWidth" null, the false is
    // kept and only the width becomes 220.
    struct Case {
        const char* json;
        NotesPanelLayout layout;
    } cases[] = {
        {"null", kDefaults},
        {"[]", kDefaults},
        {"{}", kDefaults},
        {R"({"listWidth": 300})",
         {true, 300.0, NoteVerticalAlign::middle, NoteHorizontalAlign::left}},
        {R"({"listWidth": "wide", "listExpanded": "no"})", kDefaults},
        {R"({"listExpanded": false, "listWidth": null})",
         {false, 220.0, NoteVerticalAlign::middle, NoteHorizontalAlign::left}},
        {R"({"verticalAlign": "Middle"})", kDefaults},
        {R"({"verticalAlign": "bottom"})", kDefaults},
        {R"({"verticalAlign": "lowerThirds", "horizontalAlign": "center"})",
         {true, 220.0, NoteVerticalAlign::lowerThirds, NoteHorizontalAlign::center}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NotesPanelLayout::fromJson(Json::parse(c.json)), c.layout) << c.json;
    // The dump is compared as text, so the order of the keys counts as well as their values.
    EXPECT_EQ(
        dumpJson(NotesPanelLayout{false, 250.5, NoteVerticalAlign::top, NoteHorizontalAlign::left}
                     .toJson()),
        R"({"listExpanded":false,"listWidth":250.5,"verticalAlign":"top",)"
        R"("horizontalAlign":"left"})");
}

class NotesPanelLayoutTest : public NotesFixture {
protected:
    NotesPanelLayoutTest() {
        app::programFeatures();
        // The answer names user u1, the id these tests are signed in with, so a save comes back as
        // a new record of the same user.
        service.on("PUT", "/api/v1/user/display-settings", [](const RecordedRequest& r) {
            Json user{
                {"id", "u1"}, {"email", "pastor@example.org"}, {"display_settings", r.json()}};
            return FakeResponse::json({{"user", user}});
        });
    }
    const NotesPanelLayout& layout() { return container->read(notesPanelLayoutProvider); }
    NotesPanelLayoutNotifier& notifier() { return container->notifier(notesPanelLayoutProvider); }
    QList<RecordedRequest> bundlePuts() {
        return service.requests("PUT", "/api/v1/user/display-settings");
    }
};

TEST_F(NotesPanelLayoutTest, SettersSaveOnlyARealChange) {
    EXPECT_EQ(layout(), kDefaults);
    // The width starts at 220: a step of 0.4 sends nothing, the step of 0.5 below does. The
    // alignment set next is already the current one.
    notifier().setListWidth(220.4);
    notifier().setVerticalAlign(NoteVerticalAlign::middle);
    advance(600);
    EXPECT_TRUE(bundlePuts().isEmpty());
    notifier().setListWidth(220.5);
    EXPECT_EQ(layout().listWidth, 220.5);
    advance(600);
    ASSERT_TRUE(waitUntil([&] { return bundlePuts().size() == 1; }));
    EXPECT_EQ(dumpJson(bundlePuts().last().json()["notes"]).toStdString(),
              R"({"listExpanded":true,"listWidth":220.5,"verticalAlign":"middle",)"
              R"("horizontalAlign":"left"})");
}

TEST_F(NotesPanelLayoutTest, TwoTogglesWithinTheSavePauseSendOneBundle) {
    notifier().toggleExpanded();
    // 200 ms is still inside the pause. The two toggles lead back to the default, and one bundle
    // goes out all the same.
    advance(200);
    notifier().toggleExpanded();
    advance(600);
    ASSERT_TRUE(waitUntil([&] { return bundlePuts().size() == 1; }));
    settle();
    EXPECT_EQ(bundlePuts().size(), 1);
    EXPECT_EQ(bundlePuts().last().json()["notes"]["listExpanded"], true);
    // The answer is a new record of the same user: nothing is re-read.
    EXPECT_EQ(layout(), kDefaults);
}

TEST_F(NotesPanelLayoutTest, FollowsAChangeOfUserNotANewRecordOfTheSameUser) {
    EXPECT_EQ(layout(), kDefaults);
    signIn(operatorUser("u1", R"({"notes": {"listWidth": 300, "verticalAlign": "top"}})"));
    EXPECT_EQ(layout(), kDefaults) << "same user: not re-read";
    signIn(operatorUser("u2", R"({"notes": {"listWidth": 300, "verticalAlign": "top"}})"));
    EXPECT_EQ(layout().listWidth, 300.0);
    EXPECT_EQ(layout().verticalAlign, NoteVerticalAlign::top);
    // The same 600 ms is enough for a save in the tests above.
    advance(600);
    EXPECT_TRUE(bundlePuts().isEmpty()) << "a re-read is never saved back";
}

} // namespace
} // namespace qv::notes::test
