/*
 * Runs the verses controller against a fake service, a fake clock and in-memory preferences, and
 * checks the state it publishes. A load goes through the overridden client to the service and
 * comes back as state in the container; staging calls then write the preview and live sides of
 * that state, together with the song, note and video holders beside it. Verses staged by number
 * are looked up in the loaded chapter, so tests load one first. The last-passage tests open a
 * second container over the same preferences to act as a restarted app, and the table near the end
 * states what the staging operations set, clear or keep.
 */
#include "base/async/spawn.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "features/bibles/bible_version.h"
#include "features/bibles/bible_versions_providers.h"
#include "features/bibles/selected_bible_version_notifier.h"
#include "features/media/video_intent.h"
#include "features/notes/note_display_providers.h"
#include "features/songs/song_chunk_providers.h"
#include "features/verses/providers/last_passage_store.h"
#include "features/verses/verses_controller.h"
#include "platform/state/providers.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/task_probe.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

using qv::Json;
using qv::bibles::BibleVersion;
using qv::bibles::BibleVersionList;
using qv::bibles::BibleVersionSource;
using qv::test::FakeResponse;
using qv::test::FakeService;
using qv::test::RecordedRequest;
using namespace qv::verses;

// The service knows John 1 to 21 in NIV, each with verses 1 to 20 (John 3 has 36).
FakeResponse chapterAnswer(const RecordedRequest& r) {
    QUrlQuery q(QString::fromUtf8(r.query()));
    // QUrlQuery does not turn '+' into a space, so that is done by hand for books such as "1
    // Samuel".
    const QString book = q.queryItemValue("book", QUrl::FullyDecoded).replace('+', ' ');
    const int chapter = q.queryItemValue("chapter").toInt();
    // An unknown chapter gets a normal answer with an empty array where a known one has an object,
    // so the controller has to tell a missing chapter from the payload and not from a status.
    if (book != "John" || chapter < 1 || chapter > 21)
        return FakeResponse::json(Json{{"verses", Json::array()}});
    Json verses = Json::object();
    const int count = chapter == 3 ? 36 : 20;
    // Keys go in from the last verse to the first, which leaves the sorting to the loader.
    for (int v = count; v >= 1; --v)
        verses[std::to_string(v)] = QString("John %1:%2 [text]").arg(chapter).arg(v).toStdString();
    return FakeResponse::json(Json{{"verses", verses}});
}

// The container is declared last and so destroyed first, while the client, the preferences and the
// overriding providers it uses still exist.
class VersesControllerTest : public ::testing::Test {
protected:
    VersesControllerTest() : client(std::make_shared<qv::ApiClient>(service.baseUrl())) {
        service.on("GET", "/api/v1/verses", chapterAnswer);
        overrideSeams(container);
    }
    // Kept apart from the constructor so that a test can give a second container the same client,
    // preferences and versions.
    void overrideSeams(qv::state::Container& c) {
        c.overrideWith(qv::apiClientProvider, testClient);
        c.overrideWith(qv::preferencesProvider, testPreferences);
        c.overrideWith(qv::bibles::mergedBibleVersionsProvider, testVersions);
    }

    VersesController& controller() { return container.notifier(versesControllerProvider); }
    // Returns a reference, so a test that compares the state before and after an operation has to
    // copy the earlier one.
    const VersesState& state() { return container.read(versesControllerProvider); }
    void load(const QString& book, int chapter) {
        qv::test::run(controller().loadChapter(book, chapter));
    }
    // A load served from the cache leaves this count as it was, which is how the tests tell a
    // cached chapter from a fetched one.
    int chapterRequests() { return int(service.requests("GET", "/api/v1/verses").size()); }

    qv::test::FakeTimeSource time;
    FakeService service;
    std::shared_ptr<qv::ApiClient> client;
    // Owned by the fixture and not by a container, so what one container writes can be read by the
    // next.
    std::shared_ptr<qv::MemoryPreferences> preferences = std::make_shared<qv::MemoryPreferences>();
    // NIV comes first and there is no KJV, so NIV, with id 5, is what loads use until another
    // version is selected.
    BibleVersionList versions{
        BibleVersion{5, "New International Version", "NIV", 2011, BibleVersionSource::cloud},
        BibleVersion{6, "English Standard Version", "ESV", 2001, BibleVersionSource::cloud}};
    qv::state::Provider<std::shared_ptr<qv::ApiClient>> testClient{
        "apiClientProvider", [this](qv::state::Ref&) { return client; }};
    qv::state::Provider<std::shared_ptr<qv::Preferences>> testPreferences{
        "preferencesProvider",
        [this](qv::state::Ref&) -> std::shared_ptr<qv::Preferences> { return preferences; }};
    // Copies the list when the provider runs, so a test that wants other versions has to change
    // the member before the first load that needs them.
    qv::state::FutureProvider<BibleVersionList> testVersions{
        "mergedBibleVersionsProvider",
        [this](qv::state::Ref&) -> QCoro::Task<BibleVersionList> { co_return versions; }};
    qv::state::Container container;
};

TEST_F(VersesControllerTest, LoadsAChapterSortedThenServesItFromTheCache) {
    load("John", 3);
    EXPECT_EQ(state().loadedBook, "John");
    EXPECT_EQ(state().loadedChapter, 3);
    EXPECT_EQ(state().loadedVersion, "NIV") << "no KJV in the list: the first version";
    ASSERT_EQ(state().verses.size(), 36);
    EXPECT_EQ(state().verses.front().verse, 1);
    EXPECT_EQ(state().verses.back().verse, 36);
    EXPECT_EQ(service.requests()[0].target,
              "/api/v1/verses?book=John&chapter=3&verse_start=1&verse_end=200&version_id=5");

    // The selection serves as a marker: a load that really ran would drop it, as the load of John
    // 4 below does.
    controller().scrollToVerse(16);
    load("John", 3);
    EXPECT_EQ(state().selectedVerse, 16) << "loading the loaded chapter again does nothing";
    load("John", 4);
    EXPECT_FALSE(state().selectedVerse);
    // The listener is added after John 3 and John 4 were fetched, so it sees just the cached load.
    int states = 0;
    bool sawLoading = false;
    auto sub = container.listen(versesControllerProvider, [&](const VersesState& s) {
        ++states;
        sawLoading = sawLoading || s.loading;
    });
    load("John", 3);
    EXPECT_EQ(chapterRequests(), 2) << "John 3 came from the cache";
    EXPECT_EQ(state().verses.size(), 36);
    EXPECT_FALSE(sawLoading);
    // The cached chapter arrives in a single state change, with no loading state before it.
    EXPECT_EQ(states, 1);

    // Another version is another cache entry.
    container.notifier(qv::bibles::selectedBibleVersionProvider).set("ESV");
    qv::test::run(controller().reloadForSelectedVersion());
    EXPECT_EQ(state().loadedVersion, "ESV");
    // Same book and chapter, but a third request: the version is part of what the cache looks up.
    EXPECT_EQ(chapterRequests(), 3);
}

TEST_F(VersesControllerTest, NothingHappensForAnEmptyBookChapterZeroOrNoVersion) {
    load("", 3);
    load("John", 0);
    // Emptied before a chapter has been fetched, so the controller finds no version to load from.
    versions.clear();
    load("John", 3);
    EXPECT_EQ(service.requestCount(), 0);
    EXPECT_FALSE(state().loadedBook);
    // Such calls are ignored quietly, without an error text.
    EXPECT_FALSE(state().error);
}

TEST_F(VersesControllerTest, MissingChapterAndUnreachableServiceShowTheirTexts) {
    load("John", 3);
    controller().scrollToVerse(16);
    ASSERT_EQ(state().selectedVerse, 16);
    load("John", 99);
    EXPECT_EQ(state().error, "John has no chapter 99 — try a different number.");
    // A chapter that turns out not to exist still becomes the loaded one, with no verses. A
    // network failure, further down, leaves the loaded chapter as it was.
    EXPECT_EQ(state().loadedChapter, 99);
    EXPECT_TRUE(state().verses.isEmpty());
    EXPECT_FALSE(state().selectedVerse) << "no verse 16 of a chapter that is not there";
    controller().scrollToVerse(1);
    EXPECT_FALSE(state().selectedVerse) << "nor a verse chosen in it";
    // The service's NIV here holds John only: Ephesians 2 exists, but not in it.
    load("Ephesians", 2);
    EXPECT_EQ(state().error, "Ephesians 2 is not in NIV — choose another version.");
    EXPECT_TRUE(state().verses.isEmpty());
    // The service answers Ephesians 2 and 7 alike, with an empty list. The texts differ because
    // the book has six chapters: 7 cannot exist, while 2 is merely absent from this version.
    load("Ephesians", 7);
    EXPECT_EQ(state().error, "Ephesians has no chapter 7 — try a different number.");
    load("John", 2);
    EXPECT_FALSE(state().error);

    // From here on requests fail at the connection, so a load that succeeds must have come from
    // the cache.
    service.on("GET", "/api/v1/verses", FakeResponse::json({}).drop());
    load("John", 5);
    EXPECT_EQ(state().error, VersesController::kNetworkError);
    // Compared with the literal as well, so that a change to the constant's wording shows up here.
    EXPECT_EQ(state().error, "Could not reach the server — check your connection.");
    EXPECT_EQ(state().loadedChapter, 2) << "a failed load keeps the loaded chapter";
    EXPECT_TRUE(state().verses.isEmpty());
    EXPECT_FALSE(state().loading);
    // John 2 is still the loaded chapter, but its verses were emptied by the failure. The load
    // must therefore not be skipped as already done.
    load("John", 2);
    EXPECT_EQ(state().verses.size(), 20) << "served from the cache";
    EXPECT_FALSE(state().error);

    // A payload of the wrong shape shows the parser's message.
    service.on("GET", "/api/v1/verses", FakeResponse::json(Json{{"verses", "x"}}));
    load("John", 6);
    EXPECT_EQ(state().error, "Unexpected verses payload");
}

TEST_F(VersesControllerTest, AnOlderSlowerLoadNeverOverwritesANewerOne) {
    service.on("GET", "/api/v1/verses", [](const RecordedRequest& r) {
        FakeResponse answer = chapterAnswer(r);
        // The ampersand ends the number, so that only chapter 7 itself is delayed.
        if (r.query().contains("chapter=7&"))
            answer.delay(300);
        return answer;
    });
    auto slow = qv::test::launch(controller().loadChapter("John", 7));
    // Makes sure the request for chapter 7 is out before chapter 8 is asked for; otherwise the
    // order under test would not be certain.
    ASSERT_TRUE(service.waitForRequests(1));
    EXPECT_TRUE(state().loading);
    load("John", 8);
    EXPECT_EQ(state().loadedChapter, 8);
    ASSERT_TRUE(slow->wait());
    EXPECT_EQ(state().loadedChapter, 8);
    EXPECT_EQ(state().verses.front().text, "John 8:1 [text]");
    // The late answer must not touch the loading flag either, since that now belongs to the newer
    // load.
    EXPECT_FALSE(state().loading);
    load("John", 7);
    EXPECT_EQ(chapterRequests(), 2) << "the slow answer still went into the cache";
}

TEST_F(VersesControllerTest, RestagingTheSameVerseIsAChangeEveryTime) {
    load("John", 3);
    std::vector<VerseRefPtr> seen;
    // The selected value is a shared pointer, compared by address. Sending a verse again reaches
    // this listener only if the controller builds a new object for it.
    auto sub = container.listen(qv::state::select(versesControllerProvider,
                                                  [](const VersesState& s) { return s.liveVerse; }),
                                [&](const VerseRefPtr& v) { seen.push_back(v); });
    controller().sendToLive(16);
    controller().sendToLive(16);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_EQ(seen[1]->displayRef(), "John 3:16 (NIV)");
    EXPECT_EQ(seen[1]->text, "John 3:16 [text]");
}

TEST_F(VersesControllerTest, RangesHoldAtMostThreeVerses) {
    load("John", 3);
    // Verses 16 to 30 are cut to 16 to 18, and the lines of text are prefixed with their verse
    // numbers.
    controller().sendRangeToPreview(16, 30);
    EXPECT_EQ(state().previewVerse->verse, 16);
    EXPECT_EQ(state().previewVerse->verseEnd, 18);
    EXPECT_EQ(state().previewVerse->text,
              "16 John 3:16 [text]\n17 John 3:17 [text]\n18 John 3:18 [text]");
    // An end before the start collapses the range to its first verse, which keeps its number
    // prefix.
    controller().sendRangeToPreview(16, 10);
    EXPECT_EQ(state().previewVerse->verseEnd, 16);
    EXPECT_EQ(state().previewVerse->text, "16 John 3:16 [text]");
    // Two limits meet: three verses from 35 would reach 37, but the chapter ends at 36, which
    // leaves 35-36.
    controller().sendRangeToLive(35, 40);
    EXPECT_EQ(state().liveVerse->displayRef(), "John 3:35-36 (NIV)");
    auto before = state().previewVerse;
    // Both calls name verses beyond 36. Comparing pointers afterwards shows that the staged verse
    // was not even rebuilt.
    controller().sendRangeToPreview(50, 52);
    controller().sendToPreview(99);
    EXPECT_EQ(state().previewVerse, before) << "nothing to stage, nothing changes";
}

TEST_F(VersesControllerTest, StepsThroughTheChapter) {
    load("John", 3);
    // With nothing staged or selected, steps count from verse 1. The result is read without
    // awaiting the call, so with the chapter already loaded the step has to be complete on return.
    controller().selectAdjacent(-1);
    EXPECT_FALSE(state().liveVerse) << "from verse 1 backwards changes nothing";
    controller().selectAdjacent(1);
    // One step moves the live verse, the preview and the selection together.
    EXPECT_EQ(state().liveVerse->verse, 2);
    EXPECT_EQ(state().previewVerse->verse, 2);
    EXPECT_EQ(state().selectedVerse, 2);
    controller().sendToLive(36);
    auto live = state().liveVerse;
    controller().selectAdjacent(1);
    // The same pointer as before: a step past the end does not stage the last verse anew.
    EXPECT_EQ(state().liveVerse, live) << "the last verse stays";
    // A step too large is clamped to the chapter: 36 minus 40 gives verse 1.
    controller().selectAdjacent(-40);
    EXPECT_EQ(state().liveVerse->verse, 1);
}

TEST_F(VersesControllerTest, MoveAdjacentLoadsTheStagedChapterInItsVersion) {
    auto ref = std::make_shared<const VerseRef>(VerseRef{"John", 3, 16, {}, "For God", "ESV"});
    // Staging into preview leaves the reading column alone, hence no request yet.
    qv::test::run(controller().stageDetectionRef(ref, false));
    EXPECT_EQ(chapterRequests(), 0);
    // The step needs the neighbours of verse 16, so it first selects ESV, the version of the
    // staged verse, and loads John 3 in it; then 16 + 1 gives 17.
    qv::test::run(controller().moveAdjacent(1, false));
    EXPECT_EQ(container.read(qv::bibles::selectedBibleVersionProvider), "ESV");
    EXPECT_EQ(state().loadedVersion, "ESV");
    EXPECT_EQ(state().previewVerse->verse, 17);
    EXPECT_FALSE(state().liveVerse);
    qv::test::run(controller().moveAdjacent(1, true));
    // No live verse: the step starts from the selection (17).
    EXPECT_EQ(state().liveVerse->verse, 18);
    EXPECT_EQ(state().previewVerse->verse, 18);
}

// The reading column shows John 5; the staged verse is John 3:16. A step
// counts within the staged verse's own chapter, loaded first.
struct StepCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the table.
    const char* name;
    bool stagedLive; // the staged verse: live (true) or in preview
    bool goLive;     // moveAdjacent's flag; unused by the arrow keys
    bool keys;       // selectAdjacent (the arrow keys) instead of moveAdjacent
    int delta;
    // The verse expected on this side, written as chapter:verse, or "none" when the side should be
    // empty.
    const char* preview;
    const char* live;
};

class StepsWithinTheStagedChapter : public VersesControllerTest,
                                    public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepsWithinTheStagedChapter, FromTheStagedVerse) {
    const StepCase& c = GetParam();
    load("John", 5);
    auto ref = std::make_shared<const VerseRef>(VerseRef{"John", 3, 16, {}, "For God", "NIV"});
    qv::test::run(controller().stageDetectionRef(ref, false));
    // The detection was staged in preview. For the live rows the same verse is put live by hand
    // and the preview cleared, so the step has just the live verse to start from.
    if (c.stagedLive) {
        controller().setState(state().copyWith({.liveVerse = ref}));
        controller().clearPreview();
    }
    // The column still shows John 5, so finding chapter 3 afterwards proves that the step loaded
    // it.
    ASSERT_EQ(state().loadedChapter, 5);
    if (c.keys)
        qv::test::run(controller().selectAdjacent(c.delta));
    else
        qv::test::run(controller().moveAdjacent(c.delta, c.goLive));
    auto shown = [](const VerseRefPtr& v) {
        return v ? QStringLiteral("%1:%2").arg(v->chapter).arg(v->verse) : QStringLiteral("none");
    };
    EXPECT_EQ(state().loadedChapter, 3) << "the staged verse's chapter is loaded";
    EXPECT_EQ(shown(state().previewVerse), c.preview);
    EXPECT_EQ(shown(state().liveVerse), c.live);
    // The text must be the one from the loaded chapter, such as "John 3:17 [text]", and not the
    // "For God" that came with the staged verse.
    if (state().previewVerse)
        EXPECT_EQ(state().previewVerse->text, QStringLiteral("John %1 [text]").arg(c.preview));
}

// The arrow-key rows pass false for goLive yet expect both sides to move, since those keys stage
// preview and live together. The rows that start in preview leave live empty.
INSTANTIATE_TEST_SUITE_P(
    Table, StepsWithinTheStagedChapter,
    ::testing::Values(
        StepCase{"NextFromThePreview", false, false, false, 1, "3:17", "none"},
        StepCase{"PreviousFromThePreview", false, false, false, -1, "3:15", "none"},
        StepCase{"NextFromTheLiveVerseGoesLive", true, true, false, 1, "3:17", "3:17"},
        StepCase{"ArrowKeysFromTheLiveVerse", true, false, true, 1, "3:17", "3:17"},
        StepCase{"ArrowKeysBackFromTheLiveVerse", true, false, true, -1, "3:15", "3:15"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VersesControllerTest, DetectionGoingLiveKeepsTheVideoAndFollowsTheReadingColumn) {
    controller().sendVideoToLive("/media/intro.mp4");
    EXPECT_EQ(container.read(qv::media::videoIntentProvider),
              (qv::media::VideoIntent{"/media/intro.mp4", false, 0}));
    auto ref =
        std::make_shared<const VerseRef>(VerseRef{"John", 4, 24, {}, "God is a Spirit", "ESV"});
    qv::test::run(controller().stageDetectionRef(ref, true, true));
    EXPECT_EQ(state().liveVideo, "/media/intro.mp4");
    EXPECT_EQ(state().liveVerse, ref);
    // Nothing was loaded before: going live brings the reading column to the verse, with its
    // chapter, its version and the selection.
    EXPECT_EQ(state().loadedChapter, 4);
    EXPECT_EQ(state().loadedVersion, "ESV");
    EXPECT_EQ(state().selectedVerse, 24);
    // An ordinary send, unlike the detection above, takes the video off and empties the video
    // intent with it. Verse 1 can be sent because John 4 is loaded by now.
    controller().sendToLive(1);
    EXPECT_FALSE(state().liveVideo);
    EXPECT_FALSE(container.read(qv::media::videoIntentProvider));
}

TEST_F(VersesControllerTest, SendPreviewToLiveFollowsWithTheReadingColumn) {
    load("John", 3);
    auto ref = std::make_shared<const VerseRef>(VerseRef{"John", 5, 2, {}, "x", "ESV"});
    qv::test::run(controller().stageDetectionRef(ref, false));
    qv::test::run(controller().sendPreviewToLive());
    // The previewed object itself goes live, not a copy, and it stays in preview too.
    EXPECT_EQ(state().liveVerse, ref);
    EXPECT_EQ(state().previewVerse, ref);
    EXPECT_EQ(state().loadedChapter, 5);
    EXPECT_EQ(state().loadedVersion, "ESV");
    EXPECT_EQ(state().selectedVerse, 2);

    // The image replaces the verse in preview, so the next send puts the image live and clears the
    // live verse.
    controller().sendLibraryImageToPreview("https://img/1.jpg");
    qv::test::run(controller().sendPreviewToLive());
    EXPECT_EQ(state().liveLibraryImage, "https://img/1.jpg");
    EXPECT_FALSE(state().liveVerse);
}

TEST_F(VersesControllerTest, RemoteLiveStateKeepsTheVideoAndIsAppliedWithTheFlagRaised) {
    controller().sendVideoToLive("/media/intro.mp4");
    controller().sendLibraryImageToPreview("https://img/p.jpg");
    // Fills the live song holder, so that the check further down can show the remote state
    // emptying it.
    container.notifier(qv::songs::liveSongChunkProvider)
        .set(qv::songs::SongChunkRef{.songId = 1, .ordinal = 0});
    std::vector<bool> flags;
    // Records the flag as listeners see it, during the change itself. The expected single true
    // proves both that the state changed once and that the flag was up at that moment.
    auto sub = container.listen(versesControllerProvider, [&](const VersesState&) {
        flags.push_back(controller().applyingRemote());
    });
    auto word = std::make_shared<const WordEntry>(WordEntry{.word = "grace"});
    controller().applyRemoteLiveState(
        {.liveWord = word, .liveWordPage = 2, .liveBg = LiveBg::white});
    EXPECT_EQ(flags, std::vector<bool>{true});
    // Lowered again on return, so that later local changes are not taken for remote ones.
    EXPECT_FALSE(controller().applyingRemote());
    EXPECT_EQ(state().liveWord, word);
    EXPECT_EQ(state().liveWordPage, 2);
    EXPECT_EQ(state().liveBg, LiveBg::white);
    EXPECT_EQ(state().liveVideo, "/media/intro.mp4");
    EXPECT_EQ(state().previewLibraryImage, "https://img/p.jpg");
    EXPECT_FALSE(container.read(qv::songs::liveSongChunkProvider));

    // An empty remote state clears the word but still leaves the local video running.
    controller().applyRemoteLiveState({});
    EXPECT_FALSE(state().liveWord);
    EXPECT_EQ(state().liveVideo, "/media/intro.mp4");
}

TEST_F(VersesControllerTest, BackgroundAndImages) {
    controller().sendLibraryImageToLive("https://img/a.jpg");
    controller().setLiveBg(LiveBg::white);
    EXPECT_EQ(state().liveLibraryImage, "https://img/a.jpg");
    controller().setLiveBg(LiveBg::black);
    controller().sendLibraryImageToLive("https://img/b.jpg");
    EXPECT_EQ(state().liveBg, LiveBg::black) << "a black screen stays black";
    // The broom hides the image; it does not take it off: live shows it again.
    controller().setLiveBg(LiveBg::clear);
    EXPECT_EQ(state().liveLibraryImage, "https://img/b.jpg");
    controller().setLiveBg(LiveBg::live);
    EXPECT_EQ(state().liveLibraryImage, "https://img/b.jpg");
    // A cleared background behaves unlike black: sending an image raises it to live, so that the
    // image can be seen.
    controller().setLiveBg(LiveBg::clear);
    controller().sendLibraryImageToLive("https://img/c.jpg");
    EXPECT_EQ(state().liveBg, LiveBg::live);
    int states = 0;
    auto sub = container.listen(versesControllerProvider, [&](const VersesState&) { ++states; });
    controller().setLiveBg(LiveBg::live);
    // Setting the background to its present value publishes no state.
    EXPECT_EQ(states, 0);
}

TEST_F(VersesControllerTest, Deck) {
    load("John", 3);
    controller().addToDeck(16);
    // John 3 has no verse 99, so nothing is added and the deck ends up with three items.
    controller().addToDeck(99);
    auto word = std::make_shared<const WordEntry>(WordEntry{.word = "grace"});
    controller().addWordToDeck(word);
    controller().addStrongsToDeck(StrongsEntry{.id = "G26"}, SelectedStrongsTag{"G26", {}, {}}, 3);
    ASSERT_EQ(state().deck.size(), 3);
    // Indexes outside 0 to 2 are ignored, the size itself included.
    controller().removeFromDeck(-1);
    controller().removeFromDeck(3);
    EXPECT_EQ(state().deck.size(), 3);

    // Leaves the live word on page 4, so that the reset to page 0 by the deck can be seen.
    controller().sendWordToLive(word, 4);
    qv::test::run(controller().presentFromDeck(1));
    EXPECT_EQ(state().liveWord, word);
    EXPECT_EQ(state().liveWordPage, 0) << "a deck word is shown from its first page";
    EXPECT_EQ(state().previewWord, word);
    qv::test::run(controller().presentFromDeck(2));
    // Both sides share one staged object, and the entry opens at the page stored in the deck,
    // unlike a word.
    EXPECT_EQ(state().liveStrongs, state().previewStrongs);
    EXPECT_EQ(state().liveStrongsPage, 3);
    // Moves the reading column away, so presenting the first item has to bring John 3 back.
    load("John", 4);
    qv::test::run(controller().presentFromDeck(0));
    EXPECT_EQ(state().loadedChapter, 3);
    EXPECT_EQ(state().liveVerse->verse, 16);
    controller().removeFromDeck(0);
    // Removing index 0 shifts the rest down, which brings the word to the front.
    EXPECT_TRUE(std::dynamic_pointer_cast<const DeckWord>(state().deck.front()));
    controller().clearDeck();
    EXPECT_TRUE(state().deck.isEmpty());
}

TEST_F(VersesControllerTest, TheLastPassageReopensWithinThreeHoursOnly) {
    load("John", 3);
    controller().scrollToVerse(16);
    {
        qv::state::Container restarted;
        overrideSeams(restarted);
        // Two hours lie within the three-hour limit. Moving the clock also lets the delayed write
        // happen, which the second container depends on.
        time.advance(2 * 60 * 60 * 1000);
        auto passage = qv::test::run(restarted.notifier(lastPassageStoreProvider).loadIfFresh());
        ASSERT_TRUE(passage);
        EXPECT_EQ(passage->book, "John");
        EXPECT_EQ(passage->chapter, 3);
        EXPECT_EQ(passage->verse, 16);
        // The passage is published as the store's state as well as returned.
        EXPECT_EQ(restarted.read(lastPassageStoreProvider)->chapter, 3);
    }
    load("John", 3); // the loaded chapter: nothing is remembered anew
    time.advance(2 * 60 * 60 * 1000);
    qv::state::Container later;
    overrideSeams(later);
    // Four hours have passed since John 3 was opened. Had the repeated load renewed the time, the
    // age would be two hours and the passage still fresh.
    EXPECT_FALSE(qv::test::run(later.notifier(lastPassageStoreProvider).loadIfFresh()));
    // A stale passage is deleted from the preferences, not just passed over.
    EXPECT_FALSE(preferences->contains(LastPassageStore::kKey));
}

// Opening a chapter is often a verse going live: the settings file is not
// rewritten on its way to the screens, yet the snapshot keeps the time the
// chapter opened, and quitting with a write pending keeps it.
TEST_F(VersesControllerTest, AnOpenedChapterIsWrittenAfterwardsWithTheTimeItOpened) {
    // Reads the preferences directly, past the store, to tell what is written from what is merely
    // held in memory. It yields nothing until the first write.
    const auto stored = [&]() -> std::optional<Json> {
        const auto text = preferences->getString(LastPassageStore::kKey);
        if (!text)
            return std::nullopt;
        return Json::parse(text->toStdString());
    };
    load("John", 3);
    // The store knows the chapter at once; the preferences, checked next, do not have it yet.
    EXPECT_EQ(container.read(lastPassageStoreProvider)->chapter, 3);
    EXPECT_FALSE(stored());
    time.advance(LastPassageStore::kWriteDelayMs / 2);
    const qint64 opened = qv::nowMs();
    load("John", 4);
    EXPECT_FALSE(stored());
    // The full delay has now passed since John 3, but half of it since John 4. The write still
    // happens, so the second chapter did not restart the wait; it only replaced what gets written.
    time.advance(LastPassageStore::kWriteDelayMs / 2);
    ASSERT_TRUE(stored());
    EXPECT_EQ((*stored())["data"]["chapter"], 4);
    // The time is that of opening John 4, half a delay before the write, so the age of a passage
    // does not depend on when it was saved.
    EXPECT_EQ((*stored())["writtenAt"], opened);

    {
        qv::state::Container quitting;
        overrideSeams(quitting);
        // Spawned and not awaited, so the block ends with the write still pending.
        qv::spawn(quitting.notifier(lastPassageStoreProvider).remember("Romans", 8));
        EXPECT_EQ((*stored())["data"]["chapter"], 4);
    }
    // The clock has not moved since: destroying the container is what made the store write the
    // pending passage.
    EXPECT_EQ((*stored())["data"]["book"], "Romans");
    EXPECT_EQ((*stored())["data"]["chapter"], 8);
}

// The wait before the write goes with the store: left suspended, it would
// hold its timer and the call's frame for good.
TEST_F(VersesControllerTest, AWriteStillToComeEndsWithTheStore) {
    // Timers that exist already are counted first, so that the checks below concern just the one
    // for the write.
    const int before = time.activeTimers();
    {
        qv::state::Container quitting;
        overrideSeams(quitting);
        qv::spawn(quitting.notifier(lastPassageStoreProvider).remember("Romans", 8));
        ASSERT_EQ(time.activeTimers(), before + 1);
    }
    EXPECT_EQ(time.activeTimers(), before);
    const auto text = preferences->getString(LastPassageStore::kKey);
    // The timer is gone, but its passage is not lost: it was written as the store went away.
    ASSERT_TRUE(text);
    EXPECT_EQ(Json::parse(text->toStdString())["data"]["chapter"], 8);
}

TEST(LastPassageJson, Rules) {
    // A passage without a verse leaves the key out instead of writing null.
    EXPECT_EQ((LastPassage{"John", 3, {}}).toJson().dump(), R"({"book":"John","chapter":3})");
    EXPECT_EQ(LastPassage::fromJson(Json::parse(R"({"book":"John","chapter":3.0})"))->chapter, 3);
    // A chapter of 0, a missing chapter or an empty book yields no passage, whereas a value of the
    // wrong type, as in the next check, throws.
    for (const char* none :
         {R"({"book":"John","chapter":0})", R"({"book":"John"})", R"({"book":"","chapter":3})"})
        EXPECT_FALSE(LastPassage::fromJson(Json::parse(none))) << none;
    EXPECT_THROW(LastPassage::fromJson(Json::parse(R"({"book":"John","chapter":"3"})")),
                 qv::FormatError);
    // A chapter or verse beyond an int is refused (and so forgotten), never wrapped.
    for (const char* bad :
         {R"({"book":"John","chapter":4294967297})", R"({"book":"John","chapter":4294967297.0})",
          R"({"book":"John","chapter":18446744073709551615})",
          R"({"book":"John","chapter":3,"verse":4294967297})"})
        EXPECT_THROW(LastPassage::fromJson(Json::parse(bad)), qv::FormatError) << bad;
}

// ---- What each staging operation writes, on both sides, the background and
// the song and note holders.

struct Row {
    // The test body compares this with "sendPreviewToLive" and "stageNoteText" for their special
    // cases, so renaming those rows means changing it there too.
    const char* name;
    // Per side: verse, word, Strong's, image, video; S set anew, C cleared, K kept.
    const char* preview;
    // Five letters in the order given above: "SCCCK" means a new verse, with word, Strong's and
    // image cleared and the video kept.
    const char* live;
    std::optional<LiveBg> bg; // nullopt: unchanged (black)
    // P for the preview side, L for the live side, both or neither. A side's song and note holders
    // are emptied together.
    const char* holders;      // which sides' song and note holders are emptied
    std::function<void(VersesController&, qv::state::Container&)> run;
};
// GoogleTest finds this overload by argument lookup and uses it to print the parameter, so a
// failure names its row.
void PrintTo(const Row& r, std::ostream* os) {
    *os << r.name;
}

const StrongsEntry kEntry{.id = "G26"};
const SelectedStrongsTag kTag{"G26", "John 3:16", "love"};
// Builds a separate object on each call, so a newly staged word differs by address from the old
// one although the text is the same.
WordEntryPtr newWord() {
    return std::make_shared<const WordEntry>(WordEntry{.word = "grace"});
}

class StagingTableTest : public VersesControllerTest, public ::testing::WithParamInterface<Row> {};

TEST_P(StagingTableTest, WritesItsRow) {
    const Row& row = GetParam();
    // Rows that stage by number need verses 16 to 18 in the loaded chapter.
    load("John", 3);
    // Everything set on both sides, a black screen, all four holders full.
    auto verse = std::make_shared<const VerseRef>(VerseRef{"John", 3, 1, {}, "v", "NIV"});
    auto staged = std::make_shared<const StagedStrongs>(StagedStrongs{kEntry, kTag});
    VersesState full = state();
    full.previewVerse = verse;
    // A copy, so that the two sides hold different pointers. When the previewed verse is sent
    // live, the live pointer then changes and counts as set anew.
    full.liveVerse = std::make_shared<const VerseRef>(*verse);
    full.previewWord = full.liveWord = newWord();
    full.previewStrongs = full.liveStrongs = staged;
    full.previewLibraryImage = full.liveLibraryImage = QString("https://img/old.jpg");
    full.previewVideo = full.liveVideo = QString("/old.mp4");
    full.liveBg = LiveBg::black;
    if (std::string(row.name) == "sendPreviewToLive")
        full.previewLibraryImage.reset(); // else the image would go live
    controller().setState(full);
    // Default values are enough, because the checks mostly ask whether a holder is filled.
    container.notifier(qv::songs::previewSongChunkProvider).set(qv::songs::SongChunkRef{});
    container.notifier(qv::songs::liveSongChunkProvider).set(qv::songs::SongChunkRef{});
    container.notifier(qv::notes::previewNoteTextProvider).set(qv::notes::NoteDisplay{});
    container.notifier(qv::notes::liveNoteTextProvider).set(qv::notes::NoteDisplay{});
    // Copied so that the operation cannot change what it is compared with.
    const VersesState before = state();

    row.run(controller(), container);
    const VersesState& after = state();

    // "now" says whether the field holds a value after the operation, "same" whether it equals the
    // one before. Verses, words and Strong's compare by pointer, images and videos by value, which
    // is why the rows use new names for those.
    auto check = [&](char want, bool now, bool same, const char* what) {
        switch (want) {
        case 'S':
            EXPECT_TRUE(now && !same) << what << " should be set anew";
            break;
        case 'C':
            EXPECT_FALSE(now) << what << " should be cleared";
            break;
        case 'K':
            EXPECT_TRUE(same) << what << " should be kept";
            break;
        }
    };
    check(row.preview[0], bool(after.previewVerse), after.previewVerse == before.previewVerse,
          "preview verse");
    check(row.preview[1], bool(after.previewWord), after.previewWord == before.previewWord,
          "preview word");
    check(row.preview[2], bool(after.previewStrongs), after.previewStrongs == before.previewStrongs,
          "preview Strong's");
    check(row.preview[3], bool(after.previewLibraryImage),
          after.previewLibraryImage == before.previewLibraryImage, "preview image");
    check(row.preview[4], bool(after.previewVideo), after.previewVideo == before.previewVideo,
          "preview video");
    check(row.live[0], bool(after.liveVerse), after.liveVerse == before.liveVerse, "live verse");
    check(row.live[1], bool(after.liveWord), after.liveWord == before.liveWord, "live word");
    check(row.live[2], bool(after.liveStrongs), after.liveStrongs == before.liveStrongs,
          "live Strong's");
    check(row.live[3], bool(after.liveLibraryImage),
          after.liveLibraryImage == before.liveLibraryImage, "live image");
    check(row.live[4], bool(after.liveVideo), after.liveVideo == before.liveVideo, "live video");
    // A row without a background expects the black screen from the setup to remain.
    EXPECT_EQ(after.liveBg, row.bg.value_or(LiveBg::black));

    const std::string holders = row.holders;
    const bool previewEmptied = holders.find('P') != std::string::npos;
    const bool liveEmptied = holders.find('L') != std::string::npos;
    EXPECT_EQ(!container.read(qv::songs::previewSongChunkProvider), previewEmptied)
        << "preview song";
    EXPECT_EQ(!container.read(qv::notes::previewNoteTextProvider), previewEmptied)
        << "preview note";
    EXPECT_EQ(!container.read(qv::songs::liveSongChunkProvider), liveEmptied) << "live song";
    if (std::string(row.name) == "stageNoteText")
        EXPECT_EQ(container.read(qv::notes::liveNoteTextProvider)->plainText, "Sermon notes")
            << "the note goes live after the live side is emptied";
    else
        EXPECT_EQ(!container.read(qv::notes::liveNoteTextProvider), liveEmptied) << "live note";
}

// Names John 3 in NIV, the chapter the table test has loaded, and builds a new object for each
// call.
VerseRefPtr detected() {
    return std::make_shared<const VerseRef>(VerseRef{"John", 3, 16, {}, "For God", "NIV"});
}

using C = VersesController;
using Ct = qv::state::Container;
// The columns follow the fields of Row: name, preview, live, background, holders and the call.
// Empty braces for the background mean that the screen stays black, as it does when a video goes
// live or the live side is cleared.
INSTANTIATE_TEST_SUITE_P(
    Operations, StagingTableTest,
    ::testing::Values(
        Row{"sendToPreview", "SCCCC", "KKKKK", {}, "P", [](C& c, Ct&) { c.sendToPreview(16); }},
        Row{"sendRangeToPreview", "SCCCC", "KKKKK", {}, "P",
            [](C& c, Ct&) { c.sendRangeToPreview(16, 18); }},
        Row{"sendToLive", "KKKKK", "SCCCC", LiveBg::live, "L", [](C& c, Ct&) { c.sendToLive(16); }},
        Row{"sendRangeToLive", "KKKKK", "SCCCC", LiveBg::live, "L",
            [](C& c, Ct&) { c.sendRangeToLive(16, 17); }},
        Row{"sendPreviewToLive", "KKKKK", "SCCCC", LiveBg::live, "PL",
            [](C& c, Ct&) { qv::test::run(c.sendPreviewToLive()); }},
        Row{"stageDetectionRefToPreview", "SCCCC", "KKKKK", {}, "P",
            [](C& c, Ct&) { qv::test::run(c.stageDetectionRef(detected(), false)); }},
        // Exception: a detection going live keeps a live video playing.
        Row{"stageDetectionRefGoLive", "SCCCC", "SCCCK", LiveBg::live, "PL",
            [](C& c, Ct&) { qv::test::run(c.stageDetectionRef(detected(), true)); }},
        // A word or Strong's entry takes the place of a previewed image or
        // video: Preview shows what its send puts live.
        Row{"sendWordToPreview", "CSCCC", "KKKKK", {}, "P",
            [](C& c, Ct&) { c.sendWordToPreview(newWord(), 1); }},
        Row{"sendWordToLive", "KKKKK", "CSCCC", LiveBg::live, "L",
            [](C& c, Ct&) { c.sendWordToLive(newWord(), 1); }},
        Row{"presentWord", "CSCCC", "CSCCC", LiveBg::live, "PL",
            [](C& c, Ct&) { c.presentWord(newWord()); }},
        Row{"sendStrongsToPreview", "CCSCC", "KKKKK", {}, "P",
            [](C& c, Ct&) { c.sendStrongsToPreview(kEntry, kTag, 1); }},
        Row{"sendStrongsToLive", "KKKKK", "CCSCC", LiveBg::live, "L",
            [](C& c, Ct&) { c.sendStrongsToLive(kEntry, kTag, 1); }},
        Row{"presentStrongs", "CCSCC", "CCSCC", LiveBg::live, "PL",
            [](C& c, Ct&) { c.presentStrongs(kEntry, kTag, 1); }},
        Row{"sendLibraryImageToPreview", "CCCSC", "KKKKK", {}, "P",
            [](C& c, Ct&) { c.sendLibraryImageToPreview("https://img/new.jpg"); }},
        // Exception: a library image going live keeps a black or white screen.
        Row{"sendLibraryImageToLive", "KKKKK", "CCCSC", {}, "L",
            [](C& c, Ct&) { c.sendLibraryImageToLive("https://img/new.jpg"); }},
        Row{"sendVideoToPreview", "CCCCS", "KKKKK", {}, "P",
            [](C& c, Ct&) { c.sendVideoToPreview("/new.mp4"); }},
        Row{"sendVideoToLive", "KKKKK", "CCCCS", {}, "L",
            [](C& c, Ct&) { c.sendVideoToLive("/new.mp4"); }},
        Row{"clearPreview", "CCCCC", "KKKKK", {}, "P", [](C& c, Ct&) { c.clearPreview(); }},
        Row{"clearLive", "KKKKK", "CCCCC", {}, "L", [](C& c, Ct&) { c.clearLive(); }},
        Row{"stageNoteText", "KKKKK", "CCCCC", LiveBg::live, "L",
            [](C& c, Ct&) { c.stageNoteText(qv::notes::NoteDisplay{.plainText = "Sermon notes"}); }},
        Row{"clearPreviewVideo", "KKKKC", "KKKKK", {}, "", [](C& c, Ct&) { c.clearPreviewVideo(); }},
        Row{"clearLiveVideo", "KKKKK", "KKKKC", {}, "", [](C& c, Ct&) { c.clearLiveVideo(); }},
        Row{"setLiveBgClear", "KKKKK", "KKKKK", LiveBg::clear, "",
            [](C& c, Ct&) { c.setLiveBg(LiveBg::clear); }},
        Row{"setPreviewWordPage", "KKKKK", "KKKKK", {}, "",
            [](C& c, Ct& container) {
                // The letters do not cover pages, so this row checks for itself, first making sure
                // that the page is not 2 already.
                ASSERT_NE(container.read(versesControllerProvider).previewWordPage, 2);
                c.setPreviewWordPage(2);
                EXPECT_EQ(container.read(versesControllerProvider).previewWordPage, 2);
            }},
        Row{"addRefToDeck", "KKKKK", "KKKKK", {}, "", [](C& c, Ct&) { c.addRefToDeck(detected()); }},
        // Exception: a remote live state keeps the local live video.
        Row{"applyRemoteLiveState", "KKKKK", "SSSSK", LiveBg::white, "L",
            [](C& c, Ct&) {
                // The verse, word, Strong's entry and image are given together and all are taken
                // over, whereas a local send sets one kind and clears the others.
                c.applyRemoteLiveState(
                    {.liveVerse = detected(),
                     .liveWord = newWord(),
                     .liveStrongs = std::make_shared<const StagedStrongs>(StagedStrongs{kEntry, kTag}),
                     .liveBg = LiveBg::white,
                     .liveLibraryImage = QString("https://img/remote.jpg")});
            }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
