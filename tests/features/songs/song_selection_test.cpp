/*
 * Checks how the song panel's selection drives what depends on it. The first test covers the plain
 * function that finds a chunk by its ordinal across sections. The others use a state container on
 * a scratch database: they set the selected song or the source filter, then read the chunk
 * references, the song detail or the song list. Changing the song drops chunk references that
 * belonged to the old one.
 */
#include "features/songs/song_chunk_providers.h"
#include "features/songs/song_chunk_text.h"
#include "features/songs/song_selection.h"
#include "platform/state/container.h"
#include "songs_fixture.h"
#include "support/test_util.h"

namespace qv::songs {
namespace {

using qv::test::run;

TEST(SongChunkText, CountsChunksAcrossSections) {
    // The middle section has only blank lines, so it gives no chunk and takes no ordinal. At two
    // lines the verse has chunks 0 and 1, and the chorus follows at once with 2 and 3.
    const std::vector<SongSection> sections{
        {"Verse 1", 0, "a\nb\n\nc"}, {"Empty", 1, " \n "}, {"Chorus", 2, "d\r\ne\rf\ng"}};
    struct Case {
        int lines, ordinal;
        // In {3, 1} the verse fills chunk 0 exactly, so chunk 1 starts the chorus. In {1, 5} each
        // line is a chunk and f is the sixth.
        std::optional<QString> text;
    } cases[] = {
        {2, 0, "a\nb"}, {2, 1, "c"}, {2, 2, "d\ne"},       {2, 3, "f\ng"},
        {2, 4, {}},     {2, -1, {}}, {4, 0, "a\nb\nc"},    {4, 1, "d\ne\nf\ng"},
        {4, 2, {}},     {1, 5, "f"}, {8, 1, "d\ne\nf\ng"}, {3, 1, "d\ne\nf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(songChunkText(sections, c.lines, c.ordinal), c.text)
            << c.lines << " lines, ordinal " << c.ordinal;
}

class SongSelection : public test::SongsDbTest {
protected:
    void SetUp() override {
        test::SongsDbTest::SetUp();
        container = std::make_unique<state::Container>();
        container->overrideWith(songsRepositoryProvider, repositoryProvider);
    }
    void TearDown() override {
        // The container goes first because its providers hold plain views of the repository, which
        // the base class then destroys.
        container.reset();
        test::SongsDbTest::TearDown();
    }
    void select(std::optional<qint64> id) { container->notifier(selectedSongIdProvider).set(id); }
    template <typename P> void put(const P& provider, SongChunkRef ref) {
        container->notifier(provider).set(ref);
    }

    SongsRepository* shared() { return repository.get(); }
    // shared() is called when the provider is built, so it returns the repository made in SetUp
    // and not the null pointer held while this member is initialised.
    state::Provider<std::shared_ptr<SongsRepository>> repositoryProvider{
        "repository", [this](state::Ref&) {
            return std::shared_ptr<SongsRepository>(shared(), [](SongsRepository*) {});
        }};
    std::unique_ptr<state::Container> container;
};

TEST_F(SongSelection, SelectingAnotherSongClearsTheChunkReferences) {
    const state::NotifierProvider<SongChunkHolder>* holders[] = {
        &selectedSongChunkProvider, &previewSongChunkProvider, &liveSongChunkProvider};
    // No song has been inserted, so these ids match no row: the references are kept or cleared by
    // comparing ids alone.
    select(1);
    for (auto* holder : holders)
        put(*holder, {1, 3});

    // Setting the id already selected is not a change, so the chunks stay.
    select(1);
    for (auto* holder : holders)
        EXPECT_EQ(container->read(*holder), (SongChunkRef{1, 3})) << "same song kept";

    select(2);
    for (auto* holder : holders)
        EXPECT_FALSE(container->read(*holder)) << "another song";

    // The references are filled again, or the check after clearing the selection would pass
    // without proving anything.
    for (auto* holder : holders)
        put(*holder, {2, 0});
    select(std::nullopt);
    for (auto* holder : holders)
        EXPECT_FALSE(container->read(*holder)) << "selection cleared";
}

TEST_F(SongSelection, DetailFollowsTheSelectedSong) {
    const qint64 first = insert("First", SongSource::manual, {"one\ntwo"});
    const qint64 second = insert("Second", SongSource::freeshow, {"three", "four"});

    // With nothing selected the future still completes, with an empty detail.
    EXPECT_FALSE(run(state::future(*container, selectedSongDetailProvider)));

    select(second);
    auto detail = run(state::future(*container, selectedSongDetailProvider));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->song.title, "Second");
    EXPECT_EQ(detail->sections.size(), 2u);

    select(first);
    detail = run(state::future(*container, selectedSongDetailProvider));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->song.id, first);

    // An id that no song has ends in an empty detail, not in an error.
    select(second + 100);
    EXPECT_FALSE(run(state::future(*container, selectedSongDetailProvider)));
}

TEST_F(SongSelection, ListFollowsTheFilterAndAnImportIntoAnEmptyLibrary) {
    auto titles = [this] {
        QStringList out;
        for (const auto& e : run(state::future(*container, browseSongsProvider)))
            out << e.song.title;
        return out;
    };
    // Holding the subscription keeps the list in use between reads, so the later steps must
    // refresh a provider that already has a result.
    auto keepAlive = container->listen(browseSongsProvider, [](const auto&) {});
    EXPECT_EQ(titles(), QStringList());

    // Written straight to the repository, after the empty list has been read once. The invalidate
    // below makes the provider query again.
    insert("Beta", SongSource::easyworship, {"b"});
    insert("alpha", SongSource::propresenter, {"a"});
    container->invalidate(browseSongsProvider); // what a successful import does
    // The order ignores case: by character code "Beta" would come before "alpha", and it was also
    // inserted first.
    EXPECT_EQ(titles(), QStringList({"alpha", "Beta"}));

    container->notifier(selectedSongSourceFilterProvider).set(SongSource::easyworship);
    EXPECT_EQ(titles(), QStringList({"Beta"}));
    // An empty filter means all sources again.
    container->notifier(selectedSongSourceFilterProvider).set(std::nullopt);
    EXPECT_EQ(titles(), QStringList({"alpha", "Beta"}));
}

} // namespace
} // namespace qv::songs
