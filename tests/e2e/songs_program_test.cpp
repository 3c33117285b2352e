#include "program_fixture.h"

#include "features/songs/import/song_import_notifier.h"
#include "features/songs/song_selection.h"
#include "features/songs/songs_db.h"
#include "features/songs/songs_panel_layout.h"
#include "support/fake_service.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>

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

// An import run from the program's own container stores the songs in the
// profile's song library, and the song list shows them.
TEST_F(SongsProgramTest, AFreeShowImportFillsTheLibraryList) {
    startProgram();
    signIn();
    const QString folder = homePath("Documents/Shows");
    QDir().mkpath(folder);
    QFile file(folder + "/Amazing Grace.show");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(["id", {"name": "Amazing Grace", "category": "song",
        "settings": {"activeLayout": "L"}, "layouts": {"L": {"slides": [{"id": "a"}]}},
        "slides": {"a": {"group": "Verse", "items": [{"lines": [{"text": [{"value": "Amazing grace"}]}]}]}}}])");
    file.close();

    auto& importer = container().notifier(songs::songImportProvider(songs::SongSource::freeshow));
    run(importer.runSync(folder));
    const auto& status = container().read(songs::songImportProvider(songs::SongSource::freeshow));
    EXPECT_EQ(status.message, QString("+1 new · just now"));
    const auto list = run(state::future(container(), songs::browseSongsProvider));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front().song.title, "Amazing Grace");
    EXPECT_EQ(list.front().preview, "Amazing grace");
    EXPECT_TRUE(songs::SongsDb::defaultPath().startsWith(homePath())) << "the fresh profile's";
    EXPECT_TRUE(QFile::exists(songs::SongsDb::defaultPath()));
}

} // namespace
} // namespace qv::test
