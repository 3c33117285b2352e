/*
 * Checks the text shown on air, which is derived from the selected song's sections, the live chunk
 * reference and the panel layout. The tests change one of these inputs through its notifier and
 * read liveSongProvider again. The result is nullopt whenever the inputs do not fit together:
 * nothing on air, an ordinal outside the song, a reference to another song, or sections still
 * loading.
 */
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/auth_state.h"
#include "features/songs/live_song_provider.h"
#include "features/songs/song_chunk_providers.h"
#include "features/songs/song_selection.h"
#include "features/songs/songs_panel_layout.h"
#include "platform/state/container.h"
#include "songs_fixture.h"
#include "support/test_util.h"

namespace qv::songs {
namespace {

using display_settings::LiveSong;
using qv::test::run;

// With no user there are no saved settings, so the layout starts from its defaults of two lines
// per chunk and middle alignment.
class SignedOut : public AuthNotifier {
public:
    AuthState build(state::Ref&) override { return AuthState::signedOut(); }
};

class LiveSongTest : public test::SongsDbTest {
protected:
    void SetUp() override {
        test::SongsDbTest::SetUp();
        container = std::make_unique<state::Container>();
        // The overrides go in before the first listen, which already builds the provider and what
        // it depends on.
        container->overrideWith(songsRepositoryProvider, repositoryProvider);
        container->overrideWith(authNotifierProvider, auth);
        watcher = container->listen(liveSongProvider, [](const auto&) {});
        // A first section of 3 lines and a second of 4.
        song = insert(
            "Amazing Grace", SongSource::manual,
            {"Amazing grace\nhow sweet\n\nthe sound", "I once\r\nwas lost\nbut now\ram found"});
        other = insert("Other", SongSource::manual, {"x\ny"});
    }
    void TearDown() override {
        // The subscription ends before its container, and the container goes before the base class
        // frees the repository that its providers point to.
        watcher = {};
        container.reset();
        test::SongsDbTest::TearDown();
    }
    // Selects the song, waits for its sections, then puts a chunk on air.
    void goLive(qint64 id, int ordinal) {
        // Selects the fixture's main song whatever id is passed, which lets a test put a chunk of
        // an unselected song on air. The selection comes first because a change of song clears the
        // chunk references.
        container->notifier(selectedSongIdProvider).set(song);
        run(state::future(*container, selectedSongDetailProvider));
        container->notifier(liveSongChunkProvider).set(SongChunkRef{id, ordinal});
    }
    std::optional<LiveSong> live() { return container->read(liveSongProvider); }
    SongsPanelLayoutNotifier& layout() { return container->notifier(songsPanelLayoutProvider); }

    SongsRepository* shared() { return repository.get(); }
    // The empty deleter leaves ownership with the fixture's unique_ptr, so these pointers must not
    // be used after the base TearDown.
    state::Provider<std::shared_ptr<SongsRepository>> repositoryProvider{
        "repository", [this](state::Ref&) {
            return std::shared_ptr<SongsRepository>(shared(), [](SongsRepository*) {});
        }};
    state::NotifierProvider<AuthNotifier> auth{"auth", state::Lifetime::KeepAlive,
                                               [] { return std::make_unique<SignedOut>(); }};
    std::unique_ptr<state::Container> container;
    state::Subscription watcher;
    qint64 song = 0, other = 0;
};

TEST_F(LiveSongTest, CutsTheLiveChunkWithTheLayoutInForce) {
    EXPECT_EQ(live(), std::nullopt) << "nothing on air";
    // At two lines the first section gives chunks 0 and 1 and the second gives 2 and 3. A chunk
    // does not cross a section, so "the sound" stands alone, and ordinal 4 is past the end.
    struct Case {
        int ordinal;
        std::optional<QString> text;
    } cases[] = {
        {0, "Amazing grace\nhow sweet"}, {1, "the sound"}, {2, "I once\nwas lost"},
        {3, "but now\nam found"},        {4, {}},          {-1, {}},
    };
    for (const auto& c : cases) {
        goLive(song, c.ordinal);
        if (c.text)
            EXPECT_EQ(live(), (LiveSong{*c.text, QString("Amazing Grace"), "middle"})) << c.ordinal;
        else
            EXPECT_EQ(live(), std::nullopt) << c.ordinal;
    }
}

TEST_F(LiveSongTest, ReCutsTheSameOrdinalWhenTheLineCountOrPlacementChanges) {
    goLive(song, 1);
    ASSERT_TRUE(live());
    EXPECT_EQ(live()->text, "the sound");

    // At four lines each section fits in one chunk, so the unchanged ordinal 1 now means the whole
    // second section.
    layout().setChunkLines(4);
    ASSERT_TRUE(live());
    EXPECT_EQ(live()->text, "I once\nwas lost\nbut now\nam found");
    layout().setChunkAlignment(SongChunkAlignment::lowerThirds);
    EXPECT_EQ(live()->alignment, "lowerThirds");

    // Ordinal 5 has no chunk at two lines, but the reference is kept. At one line the first
    // section takes ordinals 0 to 2, so 5 is the third line of the second.
    goLive(song, 5);
    layout().setChunkLines(2);
    EXPECT_EQ(live(), std::nullopt) << "4 chunks at two lines";
    layout().setChunkLines(1);
    ASSERT_TRUE(live());
    EXPECT_EQ(live()->text, "but now");
}

TEST_F(LiveSongTest, NoneForAnotherSongOrWhileTheSongLoads) {
    goLive(other, 0);
    EXPECT_EQ(live(), std::nullopt) << "the chunk names a song not selected";

    // Nothing waits for the detail here, so the read below sees the state before the sections
    // arrive.
    container->notifier(selectedSongIdProvider).set(other);
    container->notifier(liveSongChunkProvider).set(SongChunkRef{other, 0});
    EXPECT_EQ(live(), std::nullopt) << "sections still loading";
    run(state::future(*container, selectedSongDetailProvider));
    ASSERT_TRUE(live());
    EXPECT_EQ(live()->text, "x\ny");
    EXPECT_EQ(live()->title, "Other");

    container->notifier(selectedSongIdProvider).set(song);
    EXPECT_EQ(live(), std::nullopt) << "another selection takes the song off air";
}

} // namespace
} // namespace qv::songs
