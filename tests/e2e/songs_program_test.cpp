#include "program_fixture.h"

#include "features/songs/songs_panel_layout.h"
#include "support/fake_service.h"
#include "support/test_util.h"

namespace qv::test {
namespace {

using SongsProgramTest = ProgramFixture;

// One real change of the songs panel layout reaches the development service
// as exactly one PUT of the whole preference bundle; a change too small to
// matter sends nothing.
TEST_F(SongsProgramTest, OneLayoutChangeSendsOneBundle) {
    startProgram();
    signIn();
    const auto puts = [&] {
        return dev.service().requests("PUT", "/api/v1/user/display-settings");
    };
    auto& layout = container().notifier(songs::songsPanelLayoutProvider);
    layout.setLibraryWidth(280.4);
    waitUntil([] { return false; }, 700);
    EXPECT_EQ(puts().size(), 0) << "0.4 px is no change";

    layout.setChunkLines(4);
    ASSERT_TRUE(waitUntil([&] { return puts().size() == 1; }, 10000));
    const Json body = puts().front().json();
    ASSERT_TRUE(body.is_object());
    EXPECT_EQ(body.size(), 12u);
    EXPECT_EQ(body["songs"]["chunkLines"], 4);
    EXPECT_EQ(body["songs"]["chunkAlignment"], "middle");
    EXPECT_EQ(dev.user()["display_settings"]["songs"]["chunkLines"], 4);
    waitUntil([] { return false; }, 700);
    EXPECT_EQ(puts().size(), 1);
    EXPECT_EQ(container().read(songs::songsPanelLayoutProvider).chunkLines, 4);
}

} // namespace
} // namespace qv::test
