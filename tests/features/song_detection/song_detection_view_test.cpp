/*
 * Checks what the song detection view shows and what its cards do, with matches that come through
 * the real controller. makeView() builds the view, hear() or libraryMatch() produces matches, and
 * settle() must run before reading cards() or placeholder(), because the view redraws later. The
 * percent text and the title line of a single card are tested without a container.
 */
#include "song_detection_fixture.h"

#include "core/ui/app_colors.h"
#include "features/song_detection/song_detection_view.h"
#include "features/songs/song_selection.h"

#include <QDir>

namespace qv::song_detection::test {
namespace {

using qv::test::waitUntil;

TEST(SongMatchBadge, ConfidenceInWholePercentHalvesAwayFromZero) {
    // Halves go up: 0.125 is 12.5 and gives 13%, 0.005 gives 1%, while 0.004 gives 0%. The hard
    // case is 0.145: multiplied by 100 as a double it lands just under 14.5, so plain rounding
    // would say 14%, yet 15% is expected.
    struct Case {
        double confidence;
        const char* text;
    } cases[] = {{0.876, "88%"}, {0.125, "13%"}, {0.95, "95%"}, {0.145, "15%"},
                 {0.0, "0%"},    {1.0, "100%"},  {0.004, "0%"}, {0.005, "1%"}};
    for (const Case& c : cases)
        EXPECT_EQ(confidencePercentText(c.confidence), c.text) << c.confidence;
}

class SongDetectionViewTest : public SongDetectionFixture {
protected:
    void makeView(bool listening = true) {
        view = std::make_unique<SongDetectionView>(*container, listening);
        view->resize(420, 360);
        view->show();
        settle();
    }
    // The view redraws on the next turn, on the fake clock.
    void settle() {
        // Queued events come first, since they may be what schedules the redraw; moving the clock
        // before them would find nothing to fire.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        time.advance(1);
    }
    void saveShot(const char* name) {
        const QString folder =
            QString::fromUtf8(QV_SOURCE_DIR) + QStringLiteral("/build/screenshots");
        QDir().mkpath(folder);
        // The result of save() is not checked, so a picture that cannot be written does not fail
        // the test.
        view->grab().save(folder + QLatin1Char('/') + QString::fromLatin1(name));
    }
    // Adds library matches through the detector: song id -> (title, author).
    void libraryMatch(qint64 id, const QString& line) {
        // A score of -12 is enough to produce a card, whereas the -6 used in the empty state test
        // leaves the view without one.
        library->scores[line] = {{id, -12}};
        hear(line);
        settle();
    }

    // A member of the derived class, so it is destroyed before the base destructor takes down the
    // container it was given.
    std::unique_ptr<SongDetectionView> view;
};

TEST_F(SongDetectionViewTest, ThreeEmptyStates) {
    makeView(false);
    EXPECT_EQ(view->placeholder(), "Tap Start to begin detecting.");
    makeView(true);
    EXPECT_EQ(view->placeholder(), "Listening for songs…");
    library->scores["half a line"] = {{1, -6}};
    hear("half a line");
    settle();
    EXPECT_EQ(view->placeholder(), "Listening for songs… analysing");
}

TEST_F(SongDetectionViewTest, CardsShowTheMatchAndALibraryMatchOpensTheSongsTab) {
    makeView();
    libraryMatch(4, QStringLiteral("how sweet the sound"));
    // The line heard next has no entry in the library table, so its card can come from nothing but
    // this answer.
    answer(0.876, "Be Thou My Vision");
    advance(6000);
    hear("o lord of my heart");
    settle();
    const auto cards = view->cards();
    ASSERT_EQ(cards.size(), 2u);
    // The later match is on top although its 88% is below the other card's 95%, so the order does
    // not follow confidence.
    SongMatchCard* soft = cards[0];
    SongMatchCard* known = cards[1];
    EXPECT_EQ(soft->titleText(), "Be Thou My Vision");
    EXPECT_EQ(soft->badgeText(), "88%");
    EXPECT_EQ(soft->lineText(), "AI guess — song not in your library");
    EXPECT_EQ(soft->lineColor(), ui::accentText(ui::AppColors::amber500).now());
    EXPECT_EQ(known->titleText(), "Song 4");
    EXPECT_EQ(known->badgeText(), "95%");
    EXPECT_EQ(known->lineText(), "\"how sweet the sound\"");
    saveShot("song-detection-view-dark.png");

    auto& tabs = container->notifier(presenter::bottomTabsProvider);
    // Starts from another tab, so that a tap which wrongly switches tabs, or a library tap which
    // fails to, can be noticed.
    tabs.setActive(presenter::BottomTab::notes);
    soft->tap();
    EXPECT_FALSE(container->read(songs::selectedSongIdProvider)) << "outside the library";
    EXPECT_EQ(container->read(presenter::bottomTabsProvider), presenter::BottomTab::notes);
    known->tap();
    EXPECT_EQ(container->read(songs::selectedSongIdProvider), 4);
    EXPECT_EQ(container->read(presenter::bottomTabsProvider), presenter::BottomTab::songs);
    EXPECT_EQ(container->read(presenter::detectionModeProvider), presenter::DetectionMode::song)
        << "the mode stays";

    soft->dismiss();
    settle();
    // The cards are fetched again after the redraw; the pointers taken earlier may no longer be
    // valid.
    ASSERT_EQ(view->cards().size(), 1u);
    EXPECT_EQ(view->cards()[0]->titleText(), "Song 4");
}

TEST_F(SongDetectionViewTest, AnAuthorFollowsTheTitle) {
    // The match is put together by hand and the callbacks do nothing, because the texts depend on
    // the match alone.
    auto match = std::make_shared<const SongMatchDisplay>(
        SongMatchDisplay{songs::Song{.id = 3,
                                     .title = QStringLiteral("Amazing Grace"),
                                     .author = QStringLiteral("John Newton")},
                         QStringLiteral("I once was lost"), 0.5, 0, true});
    SongMatchCard withAuthor(
        match, [] {}, [] {});
    EXPECT_EQ(withAuthor.titleText(), "Amazing Grace  ·  John Newton");
    EXPECT_EQ(withAuthor.badgeText(), "50%");
    // Without an author the separator must vanish as well, and without a matched line the text
    // under the title stays empty.
    auto bare = std::make_shared<const SongMatchDisplay>(SongMatchDisplay{
        songs::Song{.id = 3, .title = QStringLiteral("Amazing Grace"), .author = QString()},
        std::nullopt, 0.125, 0, true});
    SongMatchCard alone(
        bare, [] {}, [] {});
    EXPECT_EQ(alone.titleText(), "Amazing Grace");
    EXPECT_EQ(alone.badgeText(), "13%");
    EXPECT_EQ(alone.lineText(), "") << "no line to show";
}

} // namespace
} // namespace qv::song_detection::test
