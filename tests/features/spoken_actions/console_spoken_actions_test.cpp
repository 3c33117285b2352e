/*
 * Drives the spoken actions built by consoleSpokenActions() against a real provider container and
 * checks what reaches the verse preview, the live side and the dictionary search. HTTP goes to two
 * fake services, one for chapters and three dictionary sources, one for the public dictionary, and
 * container overrides point the clients at them. A test calls an action, waits with waitUntil
 * where the result arrives through a request, then reads the shared state back from the container.
 * The trailing bool of most actions picks the side: false stages in the preview alone, true also
 * sends live.
 */
#include "features/spoken_actions/console_spoken_actions.h"

#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "features/bibles/bible_versions_providers.h"
#include "features/bibles/selected_bible_version_notifier.h"
#include "features/dictionary/dictionary_search.h"
#include "features/dictionary/public_dictionary_client.h"
#include "features/presenter/bottom_tabs.h"
#include "features/songs/live_song_provider.h"
#include "features/verses/verses_controller.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/test_util.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace spoken_actions;
using dictionary::DictionarySource;
using transcription::StagedVerse;
using transcription::TargetVerse;

// John 1 to 21 in every version, 20 verses each (John 3 has 36), text naming
// the version.
FakeResponse chapterAnswer(const RecordedRequest& r) {
    // The chapter and version are read back from the request, so a verse's text proves which
    // request produced it. The version is the numeric id, not the abbreviation: John 3:30 asked
    // for in NIV reads "John 3:30 in 5".
    QUrlQuery q(QString::fromUtf8(r.query()));
    const int chapter = q.queryItemValue("chapter").toInt();
    const QString version = q.queryItemValue("version_id");
    Json verses = Json::object();
    // The uneven lengths matter to the tests: verses 30, 33 and 36 exist in John 3 alone, so a
    // lookup in the wrong chapter finds nothing instead of passing by chance.
    const int count = chapter == 3 ? 36 : 20;
    for (int v = 1; v <= count; ++v)
        verses[std::to_string(v)] =
            QString("John %1:%2 in %3").arg(chapter).arg(v).arg(version).toStdString();
    return FakeResponse::json(Json{{"verses", verses}});
}

// Smallest answer a service source gives: one word with one noun meaning and one definition,
// wrapped in "entry". The public source uses a different shape, an array of words without that
// wrapper.
Json serviceEntry(const char* word, const char* meaning) {
    return Json{{"entry",
                 {{"word", word},
                  {"meanings",
                   {{{"partOfSpeech", "noun"}, {"definitions", {{{"definition", meaning}}}}}}}}}};
}

class ConsoleSpokenActionsTest : public ::testing::Test {
protected:
    // Default member initialisers run before this body, so actions already exists when the
    // overrides are registered. A provider read while actions was being created would not see
    // them; the tests depend on providers being read later.
    ConsoleSpokenActionsTest() {
        service.on("GET", "/api/v1/verses", chapterAnswer);
        container.overrideWith(apiClientProvider, apiOverride);
        container.overrideWith(preferencesProvider, prefsOverride);
        container.overrideWith(bibles::mergedBibleVersionsProvider, versionsOverride);
        container.overrideWith(dictionary::publicDictionaryClientProvider, webOverride);
    }

    verses::VersesController& verses() {
        return container.notifier(verses::versesControllerProvider);
    }
    // Reads the container again on each call, so a waitUntil condition built on it sees the state
    // change between polls. Keep calling it rather than holding on to the returned reference.
    const verses::VersesState& versesState() {
        return container.read(verses::versesControllerProvider);
    }
    const dictionary::DictionarySearchState& search() {
        return container.read(dictionary::dictionarySearchProvider);
    }
    // The public source answers at once; the service's sources, when held,
    // only once released.
    void answerSources(bool holdService) {
        for (const char* path : {"/api/v1/define-mw", "/api/v1/define", "/api/v1/define-webster"}) {
            // The path doubles as the definition text, which makes the three service answers
            // differ from each other and from the public "favour".
            FakeResponse answer = FakeResponse::json(serviceEntry("grace", path));
            // A held answer leaves its request open until releaseHeld() lets it go, which fixes
            // the order in which sources finish.
            if (holdService)
                answer.hang();
            service.on("POST", path, answer);
        }
        web.on("GET", "/api/v2/entries/en/*",
               FakeResponse::json(
                   Json::array({{{"word", "grace"},
                                 {"meanings",
                                  {{{"partOfSpeech", "noun"},
                                    {"definitions", {{{"definition", "favour"}}}}}}}}})));
    }

    // Declaration order matters: members are destroyed in reverse, so actions and the container go
    // before the overrides, preferences and fake services that their callbacks reach through this.
    FakeTimeSource time;
    FakeService service;
    FakeService web;
    state::Provider<std::shared_ptr<ApiClient>> apiOverride{
        "apiClientProvider",
        [this](state::Ref&) { return std::make_shared<ApiClient>(service.baseUrl()); }};
    std::shared_ptr<Preferences> prefs = std::make_shared<MemoryPreferences>();
    state::Provider<std::shared_ptr<Preferences>> prefsOverride{
        "preferencesProvider", [this](state::Ref&) { return prefs; }};
    // The ids here are what chapterAnswer echoes: NIV text ends "in 5" and ESV text "in 6".
    state::FutureProvider<bibles::BibleVersionList> versionsOverride{
        "mergedBibleVersionsProvider", [](state::Ref&) -> QCoro::Task<bibles::BibleVersionList> {
            co_return bibles::BibleVersionList{
                {5, "New International Version", "NIV", 2011, bibles::BibleVersionSource::cloud},
                {6, "English Standard Version", "ESV", 2001, bibles::BibleVersionSource::cloud}};
        }};
    state::Provider<std::shared_ptr<dictionary::PublicDictionaryClient>> webOverride{
        "publicDictionaryClientProvider", [this](state::Ref&) {
            return std::make_shared<dictionary::PublicDictionaryClient>(web.baseUrl());
        }};
    state::Container container;
    std::unique_ptr<transcription::SpokenActions> actions = consoleSpokenActions()(container);
};

// A song's lyrics live or in the preview are a song up for the reading;
// none on either side is none.
TEST_F(ConsoleSpokenActionsTest, ASongLiveOrInThePreviewIsASongShown) {
    using display_settings::LiveSong;
    // These two local providers stand for the two sides. The overrides below watch them, so
    // setting one changes what songShown() sees without any song being loaded.
    const state::StateProvider<std::optional<LiveSong>> liveChunk{"liveChunk", std::nullopt};
    const state::StateProvider<std::optional<LiveSong>> previewChunk{"previewChunk", std::nullopt};
    const state::Provider<std::optional<LiveSong>> liveOverride{
        "liveSongProvider", [&](state::Ref& ref) { return ref.watch(liveChunk); }};
    const state::Provider<std::optional<LiveSong>> previewOverride{
        "previewSongProvider", [&](state::Ref& ref) { return ref.watch(previewChunk); }};
    container.overrideWith(songs::liveSongProvider, liveOverride);
    container.overrideWith(songs::previewSongProvider, previewOverride);
    EXPECT_FALSE(actions->songShown());
    container.notifier(previewChunk).set(LiveSong{QStringLiteral("Amazing grace")});
    EXPECT_TRUE(actions->songShown());
    // Live is set before the preview is cleared, so the next check sees a song on the live side
    // alone.
    container.notifier(liveChunk).set(LiveSong{QStringLiteral("Amazing grace")});
    container.notifier(previewChunk).set(std::nullopt);
    EXPECT_TRUE(actions->songShown());
    container.notifier(liveChunk).set(std::nullopt);
    EXPECT_FALSE(actions->songShown());
}

TEST_F(ConsoleSpokenActionsTest, ADetectionIsStagedAndBecomesTheTarget) {
    // Staged in the preview, the verse keeps the text the detection carried; a text fetched from
    // the service would read "John 3:16 in" and an id.
    actions->stageDetection(StagedVerse{"John", 3, 16, std::nullopt, "For God so loved", "ESV"},
                            false);
    ASSERT_TRUE(versesState().previewVerse);
    EXPECT_EQ(versesState().previewVerse->text, "For God so loved");
    EXPECT_FALSE(versesState().liveVerse);
    EXPECT_EQ(actions->target(false)->key(), "John:3:16");
    EXPECT_FALSE(actions->target(true));

    // Sending live also loads the verse's chapter, which takes a request, hence the wait before
    // the target and reading version are checked.
    actions->stageDetection(StagedVerse{"John", 3, 17, std::nullopt, "For God sent", "ESV"}, true);
    ASSERT_TRUE(waitUntil([&] { return versesState().loadedChapter == 3; }));
    EXPECT_EQ(actions->target(true)->key(), "John:3:17");
    EXPECT_EQ(container.read(bibles::selectedBibleVersionProvider), "ESV")
        << "the reading version follows a verse sent live";
}

TEST_F(ConsoleSpokenActionsTest, GoToAVerseOfTheLoadedChapterOnly) {
    actions->gotoVerse(5, std::nullopt, false);
    EXPECT_FALSE(versesState().previewVerse) << "no chapter loaded";
    run(verses().loadChapter("John", 3));
    // John 3 ends at 36 here, so 99 is out of range and must leave both sides empty even though
    // live was asked for.
    actions->gotoVerse(99, std::nullopt, true);
    EXPECT_FALSE(versesState().previewVerse);
    EXPECT_FALSE(versesState().liveVerse);
    actions->gotoVerse(5, std::nullopt, false);
    ASSERT_TRUE(versesState().previewVerse);
    EXPECT_EQ(versesState().previewVerse->verse, 5);
    EXPECT_FALSE(versesState().liveVerse);
    // The last verse of the chapter is still in range. Going live also moves the selection in the
    // reading column.
    actions->gotoVerse(36, std::nullopt, true);
    EXPECT_EQ(versesState().liveVerse->verse, 36);
    EXPECT_EQ(versesState().selectedVerse, 36);
}

TEST_F(ConsoleSpokenActionsTest, GoToAVerseOfTheStagedVersesChapter) {
    run(verses().loadChapter("John", 1));
    // A detection in preview loads no chapter; "verse 30" is of its chapter.
    actions->stageDetection(StagedVerse{"John", 3, 16, std::nullopt, "For God so loved", "NIV"},
                            false);
    ASSERT_EQ(versesState().loadedChapter, 1);
    // The loaded John 1 stops at verse 20, so 30 can be found only by following the staged John
    // 3:16 to its chapter.
    actions->gotoVerse(30, std::nullopt, false);
    // A preview verse already exists, 3:16, so the condition must test the number as well;
    // presence alone would end the wait before the new chapter arrives.
    ASSERT_TRUE(waitUntil(
        [&] { return versesState().previewVerse && versesState().previewVerse->verse == 30; }));
    EXPECT_EQ(versesState().previewVerse->chapter, 3);
    EXPECT_EQ(versesState().previewVerse->text, "John 3:30 in 5");
    EXPECT_EQ(versesState().loadedChapter, 3);
    EXPECT_FALSE(versesState().liveVerse);

    // Live: of the live verse's chapter, whatever the reading column shows.
    verses().sendToLive(30);
    // Moves the reading column away from the live verse. John 2 has no verse 33, so success below
    // means the live verse's chapter was used.
    run(verses().loadChapter("John", 2));
    actions->gotoVerse(33, std::nullopt, true);
    ASSERT_TRUE(
        waitUntil([&] { return versesState().liveVerse && versesState().liveVerse->verse == 33; }));
    EXPECT_EQ(versesState().liveVerse->chapter, 3);
    EXPECT_EQ(versesState().previewVerse->chapter, 3);
    EXPECT_EQ(versesState().previewVerse->verse, 33);
}

// A verse of a chapter neither staged nor loaded (the chapter the preacher
// named): its chapter is loaded and the verse, or range, staged; a verse the
// chapter lacks stages nothing.
TEST_F(ConsoleSpokenActionsTest, ShowAVerseOfTheChapterItNames) {
    run(verses().loadChapter("John", 1));
    // Puts John 2:1 live and loads its chapter, so John 3 and 4 below are neither staged nor
    // loaded when they are asked for.
    actions->stageDetection(StagedVerse{"John", 2, 1, std::nullopt, "And the third day", "NIV"},
                            true);
    ASSERT_TRUE(waitUntil([&] { return versesState().loadedChapter == 2; }));

    actions->showVerse(TargetVerse{"John", 3, 34, 35}, false);
    ASSERT_TRUE(waitUntil(
        [&] { return versesState().previewVerse && versesState().previewVerse->chapter == 3; }));
    EXPECT_EQ(versesState().previewVerse->verse, 34);
    EXPECT_EQ(versesState().previewVerse->verseEnd, 35);
    EXPECT_EQ(versesState().loadedChapter, 3);
    EXPECT_EQ(versesState().liveVerse->chapter, 2) << "the preview only";

    actions->showVerse(TargetVerse{"John", 4, 4, std::nullopt}, true);
    ASSERT_TRUE(waitUntil(
        [&] { return versesState().liveVerse && versesState().liveVerse->chapter == 4; }));
    EXPECT_EQ(versesState().liveVerse->verse, 4);
    EXPECT_EQ(versesState().liveVerse->text, "John 4:4 in 5");
    // A verse shown live is placed in the preview too, replacing the John 3:34-35 range left
    // there.
    EXPECT_EQ(versesState().previewVerse->displayRef(), versesState().liveVerse->displayRef());
    EXPECT_EQ(versesState().selectedVerse, 4);

    // Verse 21 is one past the end. The chapter still loads, and that is the one visible change
    // the test can wait for before checking that both sides kept John 4:4.
    actions->showVerse(TargetVerse{"John", 5, 21, std::nullopt}, true);
    ASSERT_TRUE(waitUntil([&] { return versesState().loadedChapter == 5; }));
    EXPECT_EQ(versesState().liveVerse->chapter, 4) << "John 5 has 20 verses here";
    EXPECT_EQ(versesState().previewVerse->chapter, 4);
}

TEST_F(ConsoleSpokenActionsTest, ATranslationReloadsAndRestagesTheLiveRange) {
    run(verses().loadChapter("John", 3));
    verses().sendRangeToLive(3, 5);
    EXPECT_EQ(versesState().loadedVersion, "NIV");
    // run() finishes the whole task, so the version, the reloaded chapter and the restaged range
    // can be checked without polling.
    run(actions->swapVersionAndRestage("ESV", true));
    EXPECT_EQ(container.read(bibles::selectedBibleVersionProvider), "ESV");
    EXPECT_EQ(versesState().loadedVersion, "ESV");
    ASSERT_TRUE(versesState().liveVerse && versesState().previewVerse);
    // Both sides must keep the range 3 to 5 while its text changes from version 5 to version 6; a
    // restage of the first verse alone would lose verseEnd.
    for (const auto& verse : {versesState().liveVerse, versesState().previewVerse}) {
        EXPECT_EQ(verse->verse, 3);
        EXPECT_EQ(verse->verseEnd, 5);
        EXPECT_TRUE(verse->text.contains("in 6")) << verse->text.toStdString();
    }

    // In the preview only, from the preview verse.
    verses().clearLive();
    // With live cleared, verse 7 in the preview is the sole source for the restage, and the swap
    // must not bring a live verse back.
    verses().sendToPreview(7);
    run(actions->swapVersionAndRestage("NIV", false));
    EXPECT_EQ(versesState().previewVerse->verse, 7);
    EXPECT_TRUE(versesState().previewVerse->text.contains("in 5"));
    EXPECT_FALSE(versesState().liveVerse);
}

TEST_F(ConsoleSpokenActionsTest, ADefineShowsTheFirstLoadedSourceOnceAndGoesLiveInAuto) {
    answerSources(true);
    // The capital checks that the word is lowered before the search: the query becomes "grace".
    actions->define("Grace", true);
    EXPECT_EQ(container.read(presenter::bottomTabsProvider), presenter::BottomTab::dictionary);
    EXPECT_EQ(search().query, "grace");
    ASSERT_TRUE(waitUntil([&] { return versesState().previewWord != nullptr; }));
    // Keeps the entry shown first, so the checks after the release can tell whether a later source
    // replaced it.
    const auto shown = search().resultFor(DictionarySource::dictionary).entry;
    EXPECT_EQ(versesState().previewWord, shown) << "the public source answered first";
    EXPECT_EQ(versesState().liveWord, shown);

    // All three requests must have arrived before the release loop starts; the loop stops once
    // nothing is held, and a request arriving afterwards would hang.
    ASSERT_TRUE(waitUntil([&] { return service.heldCount() == 3; }));
    while (service.releaseHeld()) {
    }
    ASSERT_TRUE(
        waitUntil([&] { return search().resultFor(DictionarySource::merriamWebster).isLoaded(); }));
    EXPECT_EQ(versesState().previewWord, shown) << "later sources change nothing";
    EXPECT_EQ(versesState().liveWord, shown);
}

TEST_F(ConsoleSpokenActionsTest, ADefineOfTheWordAlreadyShownCompletesAtOnce) {
    answerSources(false);
    // The lookup is started on the search itself, not through define(), so the results are loaded
    // before any action has asked to show them.
    container.notifier(dictionary::dictionarySearchProvider).startLookup("grace");
    ASSERT_TRUE(waitUntil([&] {
        return search().resultFor(DictionarySource::merriamWebster).isLoaded() &&
               search().resultFor(DictionarySource::dictionary).isLoaded();
    }));
    // No wait follows: with results already loaded, the word must be in the preview when define()
    // returns. Two sources are ready, so source order decides, unlike the case above where arrival
    // decided.
    actions->define("grace", false);
    ASSERT_TRUE(versesState().previewWord);
    EXPECT_EQ(versesState().previewWord, search().resultFor(DictionarySource::merriamWebster).entry)
        << "the first source in source order";
    EXPECT_FALSE(versesState().liveWord);
}

} // namespace
} // namespace qv::test
