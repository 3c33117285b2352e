/*
 * Drives a whole DetectionsPanel with Qt events and controller state, then checks its tiles,
 * badge, header and clipboard text and what reaches the verse, song and mode providers. The usual
 * path is script() to change the transcription state, settle() to let the panel catch up, and then
 * a look at the panel. State changed by a click can be read at once, while the widgets that show
 * it need settle() first. Glows, tap delays and call ages are tested by moving the fixture's clock
 * with time.advance(). Several tests compare tile pointers, because keeping a widget is itself
 * part of the behaviour tested.
 */
#include "core/ui/flash_icon_action.h"
#include "core/ui/look.h"
#include "core/ui/scaled_text.h"
#include "features/presenter/bottom_tabs.h"
#include "features/song_detection/songs_detection_controller.h"
#include "features/transcription/widgets/session_toggles.h"
#include "features/transcription_panels/detection_tile.h"
#include "features/transcription_panels/detections_header.h"
#include "features/transcription_panels/detections_panel.h"
#include "features/transcription_panels/panel_fixture.h"
#include "features/verses/providers/passage_search_provider.h"
#include "features/verses/verses_controller.h"
#include "features/verses/widgets/kjv_formatted_text.h"
#include "features/verses/widgets/verse_action_buttons.h"
#include "support/look_check.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleHints>
#include <gtest/gtest.h>
#include <map>

namespace qv::test {
namespace {

using namespace qv::transcription_panels;

// Sends one event straight to the widget, at its middle and 8 px below its top edge. The buttons
// argument is the state after the event, so a release reports none held. A full click takes two
// calls, press and release.
void mouse(QWidget* w, QEvent::Type type) {
    const QPointF at(w->width() / 2.0, 8);
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Adds the panel and a view of the verse state to the shared fixture, which holds the container,
// window, clock, clipboard and toasts used below.
class DetectionsPanelTest : public PanelFixture {
protected:
    // The window is the parent and so owns the panel. The panel is made before window.show(),
    // because a child added to a window already visible would stay hidden until shown itself.
    DetectionsPanel* makePanel() {
        auto* panel = new DetectionsPanel(container, false, &window);
        panel->resize(window.size());
        window.show();
        return panel;
    }
    // Reads the container at each call, so a check made after an event sees the state as it is
    // then.
    const verses::VersesState& verses() { return container.read(verses::versesControllerProvider); }
};

// The badge counts the shown detections of those the confidence filter can
// show: one hidden by the threshold counts, one that no setting shows (not
// verified: the built-in text has no such verse) does not. All are copied.
TEST_F(DetectionsPanelTest, HiddenDetectionsCountInTheBadgeAndAreStillCopied) {
    auto* panel = makePanel();
    EXPECT_FALSE(panel->badgeVisible());
    EXPECT_EQ(panel->placeholder(), "Tap Start to begin detecting.");
    EXPECT_FALSE(panel->copyAction()->isEnabledAction());

    script([](auto& s) {
        s.threshold = 0.5;
        s.detections = {detection("John", 11, 35, 1.0, false)};
    });
    settle();
    EXPECT_FALSE(panel->badgeVisible()) << "nothing any filter shows";
    EXPECT_TRUE(panel->copyAction()->isEnabledAction()) << "yet something to copy";

    // Verified but at 0.3 below the threshold of 0.5, so it is counted and not shown: 0 / 1.
    script([](auto& s) { s.detections.push_back(detection("John", 3, 16, 0.3, true)); });
    settle();
    EXPECT_TRUE(panel->badgeVisible());
    EXPECT_EQ(panel->badgeText(), "0 / 1");
    EXPECT_TRUE(panel->tiles().empty());
    EXPECT_EQ(panel->thresholdText(), "50%");
    ASSERT_TRUE(panel->copyAction()->isEnabledAction());

    // John 3:16 was pushed last and is copied first, since the copy runs from the end of the list.
    // The unverified John 11:35 follows although the badge leaves it out.
    panel->copyAll();
    // One entry in the history means that the whole text went to the clipboard in a single write.
    ASSERT_EQ(clipboard->history.size(), 1);
    EXPECT_TRUE(clipboard->text().startsWith("John 3:16 (KJV) \u00b7 30%\n"));
    EXPECT_TRUE(clipboard->text().contains("---\n\nJohn 11:35 (KJV) \u00b7 100%\n"));
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_EQ(toasts()[0]->spec().message, "All detections copied to clipboard");
    EXPECT_EQ(toasts()[0]->spec().durationMs, 2000);

    script([](auto& s) { s.detections.push_back(detection("Psalms", 23, 1, 0.9, true)); });
    settle();
    EXPECT_EQ(panel->badgeText(), "1 / 2");
    ASSERT_EQ(panel->tiles().size(), 1u);
    EXPECT_EQ(panel->tiles()[0]->fields().referenceLabel(), "Psalms 23:1 (KJV)");
    EXPECT_EQ(panel->tiles()[0]->percentText(), "90%");
    // Below the filter's lowest step: no setting shows it.
    script([](auto& s) { s.detections.push_back(detection("Psalms", 23, 2, 0.1, true)); });
    settle();
    EXPECT_EQ(panel->badgeText(), "1 / 2");
    // At the lowest step every counted one shows.
    script([](auto& s) { s.threshold = 0.2; });
    settle();
    // At 0.2 the verses at 0.3 and 0.9 show. The one at 0.1 is still missing from both numbers.
    EXPECT_EQ(panel->badgeText(), "2 / 2");
    EXPECT_EQ(panel->tiles().size(), 2u);

    script([](auto& s) {
        s.isListening = true;
        s.detections.clear();
    });
    settle();
    // With no tiles the placeholder depends on isListening: this text while listening, the Tap
    // Start hint otherwise.
    EXPECT_EQ(panel->placeholder(), "Listening for scripture references...");
    EXPECT_FALSE(panel->badgeVisible());
}

TEST_F(DetectionsPanelTest, SliderStepsByTenthsBetweenTwentyAndSeventyPercent) {
    auto* panel = makePanel();
    ConfidenceSlider* slider = panel->slider();
    // Positions outside the slider are held to its ends, so a drag past the edge cannot leave the
    // range.
    EXPECT_DOUBLE_EQ(slider->valueAt(-50), 0.2);
    EXPECT_DOUBLE_EQ(slider->valueAt(slider->width() + 50), 0.7);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 12), slider->mapToGlobal(QPointF(0, 12)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &press);
    // The press reaches the state at once; only the label has to wait for settle().
    EXPECT_EQ(txState().threshold, 0.2);
    settle();
    EXPECT_EQ(panel->thresholdText(), "20%");

    // Five steps lead from 0.2 to 0.7, so the other five presses must change nothing.
    for (int i = 0; i < 10; ++i) {
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(slider, &right);
    }
    // An exact comparison: a threshold that had gathered rounding error over the steps would fail
    // here.
    EXPECT_EQ(txState().threshold, 0.7);
    settle();
    EXPECT_EQ(panel->thresholdText(), "70%");
}

TEST_F(DetectionsPanelTest, AnAutoFiredDetectionGlowsFor1100Ms) {
    auto* panel = makePanel();
    Json recent = detection("John", 3, 16, 1.0, true);
    // Fired 1000 ms ago, this one has 100 ms of glow left, while the older one at 1200 ms is past
    // its end.
    recent["auto_fired_at"] = isoAgo(1000);
    Json older = detection("John", 3, 17, 1.0, true);
    older["auto_fired_at"] = isoAgo(1200);
    script([&](auto& s) { s.detections = {recent, older}; });
    settle();
    ASSERT_EQ(panel->tiles().size(), 2u);
    EXPECT_TRUE(panel->tiles()[0]->glowing());
    EXPECT_FALSE(panel->tiles()[1]->glowing());
    // No state change or settle() follows, so the tile has to end its glow by itself. At an age of
    // exactly 1100 ms it is already off.
    time.advance(100);
    EXPECT_FALSE(panel->tiles()[0]->glowing());
}

TEST_F(DetectionsPanelTest, OutsideTextIsShownLiterally) {
    auto* panel = makePanel();
    Json record = detection("<b>John</b>", 3, 16, 1.0, true);
    record["text"] = "<i>x</i>";
    record["source_text"] = "<b>x</b>";
    script([&](auto& s) {
        s.detections = {record};
        s.showSourceText = true;
    });
    settle();
    ASSERT_EQ(panel->tiles().size(), 1u);
    DetectionTile* tile = panel->tiles()[0];
    EXPECT_EQ(tile->triggerText(), "\"<b>x</b>\"");
    // A QLabel left at Qt's default format guesses whether its text is rich and would draw <b> as
    // bold, so every label in the tile must be set to plain text.
    for (QLabel* label : tile->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    EXPECT_TRUE(panel->eyeToggle()->value());
}

TEST_F(DetectionsPanelTest, TapPreviewsAfterTheDoubleTapIntervalAndDoubleTapGoesLiveAtOnce) {
    auto* panel = makePanel();
    Json range = detection("John", 3, 16, 1.0, true);
    // Makes the record a range. The preview keeps the end verse 18, while the passage search is
    // given only John 3:16.
    range["verse_end"] = 18;
    script([&](auto& s) { s.detections = {range, detection("John", 11, 35, 1.0, true)}; });
    settle();
    ASSERT_EQ(panel->tiles().size(), 2u);

    DetectionTile* first = panel->tiles()[0];
    mouse(first, QEvent::MouseButtonPress);
    mouse(first, QEvent::MouseButtonRelease);
    EXPECT_TRUE(first->singleTapPending());
    EXPECT_FALSE(verses().previewVerse);
    // A first tap may be half of a double tap, so it stays pending until the system's double-click
    // interval has passed, and only then previews.
    time.advance(QApplication::styleHints()->mouseDoubleClickInterval());
    ASSERT_TRUE(verses().previewVerse);
    EXPECT_EQ(verses().previewVerse->displayRef(), "John 3:16-18 (KJV)");
    EXPECT_EQ(verses().previewVerse->verseEnd, 18);
    EXPECT_FALSE(verses().liveVerse);
    EXPECT_EQ(container.read(verses::passageSearchProvider).lastQuery, "John 3:16");

    // In preview, the tile carries the verse buttons; the deck takes it without its end.
    settle();
    // The tile is fetched from the panel again and first is not reused, because the preview
    // changes its look and a tile whose look changes is made anew.
    ASSERT_TRUE(panel->tiles()[0]->hasActions());
    EXPECT_FALSE(panel->tiles()[1]->hasActions());
    auto* deck = panel->tiles()[0]->actions()->findChild<verses::DeckButton*>();
    ASSERT_NE(deck, nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(13, 13), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(13, 13), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(deck, &press);
    QApplication::sendEvent(deck, &release);
    ASSERT_EQ(verses().deck.size(), 1);

    // A double tap on the other tile: live, with no preview of it first.
    const auto previewBefore = verses().previewVerse;
    DetectionTile* second = panel->tiles()[1];
    mouse(second, QEvent::MouseButtonPress);
    mouse(second, QEvent::MouseButtonRelease);
    EXPECT_EQ(verses().previewVerse, previewBefore);
    // Qt reports a double click as press, release, double-click, release, and the calls here
    // follow that order. The clock does not move in between, so going live cannot depend on the
    // tap delay.
    mouse(second, QEvent::MouseButtonDblClick);
    mouse(second, QEvent::MouseButtonRelease);
    ASSERT_TRUE(verses().liveVerse);
    EXPECT_EQ(verses().liveVerse->displayRef(), "John 11:35 (KJV)");
    EXPECT_FALSE(second->singleTapPending());
    // Goes past the interval, so a single tap left pending would have fired by now. The live verse
    // must be unchanged.
    time.advance(QApplication::styleHints()->mouseDoubleClickInterval() + 1);
    EXPECT_EQ(verses().liveVerse->displayRef(), "John 11:35 (KJV)");
}

TEST_F(DetectionsPanelTest, SongModeShowsTheSongViewAndThePillSwitchesOnlyTheOtherSide) {
    auto* panel = makePanel();
    script([](auto& s) { s.detections = {detection("John", 3, 16, 1.0, true)}; });
    settle();
    EXPECT_FALSE(panel->showsSongView());
    // Scripture is already the mode, so a tap on its own side leaves it; the second tap on songs
    // below checks the same for that side.
    panel->modePill()->sermon()->tap();
    EXPECT_EQ(container.read(presenter::detectionModeProvider),
              presenter::DetectionMode::scripture);
    panel->modePill()->songs()->tap();
    EXPECT_EQ(container.read(presenter::detectionModeProvider), presenter::DetectionMode::song);
    settle();
    EXPECT_TRUE(panel->showsSongView());
    // The detections are still in the state, only not drawn: going back to sermon shows the tile
    // again without a new script().
    EXPECT_TRUE(panel->tiles().empty());
    EXPECT_TRUE(panel->modePill()->songs()->selected());
    panel->modePill()->songs()->tap();
    EXPECT_EQ(container.read(presenter::detectionModeProvider), presenter::DetectionMode::song);
    panel->modePill()->sermon()->tap();
    settle();
    EXPECT_FALSE(panel->showsSongView());
    EXPECT_EQ(panel->tiles().size(), 1u);
}

// In Songs mode the badge counts the song cards listed, not the sermon's
// detections (it kept reading "1 / 1" beside the songs).
TEST_F(DetectionsPanelTest, InSongModeTheBadgeCountsTheSongCards) {
    auto* panel = makePanel();
    script([](auto& s) { s.detections = {detection("John", 3, 16, 1.0, true)}; });
    settle();
    ASSERT_EQ(panel->badgeText(), "1 / 1");
    panel->modePill()->songs()->tap();
    settle();
    ASSERT_TRUE(panel->showsSongView());
    EXPECT_FALSE(panel->badgeVisible()) << "no song recognised yet";

    auto& songs = container.notifier(song_detection::songsDetectionControllerProvider);
    // The matches are set directly on the controller, so the badge is tested without any song
    // recognition.
    song_detection::SongsDetectionState listed;
    for (int id = 1; id <= 3; ++id) {
        songs::Song song;
        song.id = id;
        song.title = QStringLiteral("Hymn %1").arg(id);
        listed.matches.push_back(std::make_shared<const song_detection::SongMatchDisplay>(
            song_detection::SongMatchDisplay{song, QStringLiteral("a line"), 0.95, 0, true}));
    }
    songs.setState(listed);
    settle();
    EXPECT_TRUE(panel->badgeVisible());
    EXPECT_EQ(panel->badgeText(), "3");
    // Takes the middle match itself, not an index. One of three goes, and the badge must follow to
    // 2.
    songs.dismiss(container.read(song_detection::songsDetectionControllerProvider).matches[1]);
    settle();
    EXPECT_EQ(panel->badgeText(), "2");

    panel->modePill()->sermon()->tap();
    settle();
    EXPECT_EQ(panel->badgeText(), "1 / 1");
}

TEST_F(DetectionsPanelTest, CallCounterTicksOnlyWhileListening) {
    auto* panel = makePanel();
    script([](auto& s) {
        s.detectCallCount = 12;
        // 59 s is one second short of a minute, so a single tick is enough to change the text.
        s.lastDetectCallAt = qv::now().addSecs(-59);
    });
    settle();
    EXPECT_EQ(panel->callCounter()->text(), "Calls: 12 \u00b7 59s ago");
    EXPECT_FALSE(panel->callCounter()->ticking());
    time.advance(1000);
    // Now 60 s old, yet the text still reads 59s, because the counter does not refresh while not
    // listening.
    EXPECT_EQ(panel->callCounter()->text(), "Calls: 12 \u00b7 59s ago");

    script([](auto& s) { s.isListening = true; });
    settle();
    EXPECT_TRUE(panel->callCounter()->ticking());
    // Starting to listen refreshes the text at once: 59 s and the 1 s advanced make one minute.
    EXPECT_EQ(panel->callCounter()->text(), "Calls: 12 \u00b7 1m ago");
    // One minute and 59 more make an hour. No settle() follows, so the counter's own ticking has
    // to update the text.
    time.advance(59 * 60 * 1000);
    EXPECT_EQ(panel->callCounter()->text(), "Calls: 12 \u00b7 1h ago");
    script([](auto& s) { s.isListening = false; });
    settle();
    EXPECT_FALSE(panel->callCounter()->ticking());
}

// In the detections column of a 1280 by 800 console (about 310 px wide) and
// in a wide one, the call counter reads whole and the slider keeps room for
// its five steps: where both do not fit beside the threshold, the counter
// takes a line of its own under it.
TEST_F(DetectionsPanelTest, LookCheckTheCounterReadsWholeAndTheSliderKeepsItsRoom) {
    // Installed before the panel is made, so the widths measured below are those of this look.
    ui::installLook(true);
    auto* panel = makePanel();
    script([](auto& s) {
        s.isListening = true;
        s.detectCallCount = 58;
        s.lastDetectCallAt = qv::now();
    });
    settle();
    // One panel goes from narrow to wide, so the header must also be able to return to a single
    // line.
    for (const int width : {310, 600}) {
        SCOPED_TRACE(width);
        panel->resize(width, 700);
        settle();
        EXPECT_EQ(panel->callCounter()->text(), "Calls: 58 \u00b7 0s ago");
        EXPECT_TRUE(looksRight(panel, QStringLiteral("detections_header_%1").arg(width)));
        EXPECT_GE(panel->slider()->width(), 100) << "five steps of about 20 px each";
        if (width == 600)
            EXPECT_GE(panel->slider()->width(), 160) << "its usual width where there is room";
        // Both rectangles are mapped to the panel, since each widget's own position is relative to
        // its parent and could not be compared directly.
        const QRect counter(panel->callCounter()->mapTo(panel, QPoint()),
                            panel->callCounter()->size());
        const QRect slider(panel->slider()->mapTo(panel, QPoint()), panel->slider()->size());
        EXPECT_FALSE(counter.intersects(slider));
        // Checks both ways: at 310 px the counter must start below the slider, and at 600 px it
        // must not.
        EXPECT_EQ(counter.top() >= slider.bottom(), width == 310) << "a line of its own";
    }
}

TEST_F(DetectionsPanelTest, NewCallsKeepTheTilesAndTheOperatorsScrollPosition) {
    auto* panel = makePanel();
    panel->resize(500, 320);
    script([](auto& s) {
        for (int v = 1; v <= 12; ++v)
            s.detections.push_back(detection("Psalms", 119, v, 0.9, true));
    });
    settle();
    auto* list = panel->findChild<QScrollArea*>("detectionList");
    ASSERT_NE(list, nullptr);
    // Twelve tiles in 320 px must overflow by more than 100 px, or the scroll bar would cut the
    // value set next and the later check would mean little.
    ASSERT_GT(list->verticalScrollBar()->maximum(), 100);
    list->verticalScrollBar()->setValue(100);
    const auto tiles = panel->tiles();

    script([](auto& s) {
        s.detectCallCount = 3;
        s.lastDetectCallAt = qv::now();
    });
    settle();
    // Compares pointers: new call figures must leave the very same tile widgets in place, not
    // equal copies.
    EXPECT_EQ(panel->tiles(), tiles);
    EXPECT_EQ(panel->callCounter()->text(), "Calls: 3 \u00b7 0s ago");

    // A new detection draws the list anew in the same place.
    script([](auto& s) {
        s.detections.insert(s.detections.begin(), detection("John", 1, 1, 1, true));
    });
    settle();
    // Looked up again, so the check does not depend on the scroll area being the same object as
    // before.
    list = panel->findChild<QScrollArea*>("detectionList");
    EXPECT_EQ(panel->tiles().size(), 13u);
    // The offset in pixels is what stays, although a tile has been put in above.
    EXPECT_EQ(list->verticalScrollBar()->value(), 100);
}

// A change makes anew only the tiles whose record or look it changes: on a
// long sermon every detection, mark and preview would otherwise make every
// tile and lay out every verse again.
TEST_F(DetectionsPanelTest, AChangeRemakesOnlyTheTilesItChanges) {
    auto* panel = makePanel();
    script([](auto& s) {
        for (int v = 1; v <= 3; ++v)
            s.detections.push_back(detection("Psalms", 119, v, 0.9, true));
    });
    settle();
    auto* list = panel->findChild<QScrollArea*>("detectionList");
    ASSERT_NE(list, nullptr);
    // Holds the tile pointers, so the comparisons below are about identity and not about equal
    // content.
    const auto before = panel->tiles();
    ASSERT_EQ(before.size(), 3u);

    // A new detection comes first; the others follow as they were.
    script([](auto& s) {
        s.detections.insert(s.detections.begin(), detection("John", 1, 1, 1, true));
    });
    settle();
    auto now = panel->tiles();
    ASSERT_EQ(now.size(), 4u);
    // The old tiles 0 to 2 must now be tiles 1 to 3, the same objects shifted by one.
    EXPECT_EQ(std::vector(now.begin() + 1, now.end()), before);
    EXPECT_EQ(now[0]->fields().referenceLabel(), "John 1:1 (KJV)");
    EXPECT_EQ(panel->findChild<QScrollArea*>("detectionList"), list);

    // An auto-fire mark makes its own tile anew (it glows), no other.
    script([](auto& s) { s.detections[2].edit()["auto_fired_at"] = isoAgo(0); });
    settle();
    const auto marked = panel->tiles();
    ASSERT_EQ(marked.size(), 4u);
    EXPECT_EQ(marked[0], now[0]);
    EXPECT_NE(marked[2], now[2]);
    EXPECT_TRUE(marked[2]->glowing());
    EXPECT_EQ(marked[1], now[1]);
    EXPECT_EQ(marked[3], now[3]);

    // A detection that goes away takes its tile; the order stays.
    script([](auto& s) { s.detections.removeAt(1); });
    settle();
    const auto fewer = panel->tiles();
    ASSERT_EQ(fewer.size(), 3u);
    EXPECT_EQ(fewer[0], marked[0]);
    EXPECT_EQ(fewer[1], marked[2]);
    EXPECT_EQ(fewer[2], marked[3]);
    // A kept tile must also hold the record now at its new place, so that its fields and actions
    // belong to the verse it shows.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fewer[size_t(i)]->record(), txState().detections[i]);
}

// Late in a sermon the list is full and every detection moves the tiles
// below it: the tiles that stay keep their place in the list's layout (and
// the sizes it knows of them), their verses and labels are not measured
// again, and their verses are drawn again without being laid out again. Only
// the new tile costs a layout.
TEST_F(DetectionsPanelTest, ANewDetectionLaysOutOnlyItsOwnTile) {
    auto* panel = makePanel();
    panel->resize(500, 480);
    script([](auto& s) {
        for (int v = 1; v <= 12; ++v)
            s.detections.push_back(detection("Psalms", 119, v, 0.9, true));
    });
    settle();
    auto* list = panel->findChild<QScrollArea*>("detectionList");
    ASSERT_NE(list, nullptr);
    auto* column = qobject_cast<QBoxLayout*>(list->widget()->layout());
    ASSERT_NE(column, nullptr);
    // A layout makes a new item when a widget is taken out and added again, so an unchanged item
    // shows that the tile never left the layout.
    const auto itemOf = [&](QWidget* tile) { return column->itemAt(column->indexOf(tile)); };
    const auto verseOf = [](DetectionTile* tile) {
        return tile->findChild<verses::KjvFormattedText*>();
    };
    // Adds up the height measurements of all labels in the tile, so one more in any of them
    // changes the sum.
    const auto labelLayoutsOf = [](DetectionTile* tile) {
        int layouts = 0;
        for (const ui::StyledLabel* label : tile->findChildren<ui::StyledLabel*>())
            layouts += label->heightLayouts();
        return layouts;
    };
    // Grabbing the window paints it at once, which fills the paint counts read below.
    window.grab();
    const auto before = panel->tiles();
    std::vector<QLayoutItem*> items;
    std::map<DetectionTile*, int> painted;
    std::vector<int> measured;
    std::vector<int> labelsMeasured;
    for (DetectionTile* tile : before) {
        items.push_back(itemOf(tile));
        labelsMeasured.push_back(labelLayoutsOf(tile));
        ASSERT_NE(verseOf(tile), nullptr);
        measured.push_back(verseOf(tile)->heightLayouts());
        // Tiles outside the visible part of the list are not painted and have no count to compare,
        // so only the painted ones are kept.
        if (verseOf(tile)->paintLayouts() > 0)
            painted[tile] = verseOf(tile)->paintLayouts();
    }
    // Without a few painted tiles the last loop would have nothing to check and would pass
    // emptily.
    ASSERT_GE(painted.size(), 3u);

    script([](auto& s) {
        s.detections.insert(s.detections.begin(), detection("John", 3, 16, 1, true));
    });
    settle();
    // Paints again after the insertion. A verse that is laid out anew for this drawing raises its
    // count.
    window.grab();
    const auto now = panel->tiles();
    ASSERT_EQ(now.size(), 13u);
    EXPECT_EQ(std::vector(now.begin() + 1, now.end()), before);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(itemOf(before[i]), items[i]) << "tile " << i << " was placed again";
        // The text width has not changed, so the height known from before still holds and no new
        // measurement is due.
        EXPECT_EQ(verseOf(before[i])->heightLayouts(), measured[i])
            << "tile " << i << " was measured again";
        EXPECT_EQ(labelLayoutsOf(before[i]), labelsMeasured[i])
            << "tile " << i << "'s labels were measured again";
    }
    for (const auto& [tile, layouts] : painted)
        EXPECT_EQ(verseOf(tile)->paintLayouts(), layouts)
            << tile->fields().referenceLabel().toStdString() << " was laid out again to paint";
    // The new tile comes first and is in view, so its verse is laid out exactly once to be
    // painted.
    EXPECT_EQ(verseOf(now[0])->paintLayouts(), 1);
}

TEST_F(DetectionsPanelTest, ClearAndEyeActionsReachTheController) {
    auto* panel = makePanel();
    script([](auto& s) { s.detections = {detection("John", 3, 16, 1.0, true)}; });
    settle();
    panel->eyeToggle()->tap();
    // Read without settle(): the tap changes the controller's state directly, not through a redraw
    // of the panel.
    EXPECT_TRUE(txState().showSourceText);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // The action is worked with a press and a release, as by a real click, and the state is empty
    // as soon as both are delivered.
    QApplication::sendEvent(panel->clearAction(), &press);
    QApplication::sendEvent(panel->clearAction(), &release);
    EXPECT_TRUE(txState().detections.empty());
    settle();
    EXPECT_TRUE(panel->tiles().empty());
    // With no detections left there is nothing to copy, so clearing also disables the copy action.
    EXPECT_FALSE(panel->copyAction()->isEnabledAction());
}

} // namespace
} // namespace qv::test
