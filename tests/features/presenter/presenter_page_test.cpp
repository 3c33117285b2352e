/*
 * Builds the whole presenter page on the fixture's container and checks how it ties the console
 * together: window size, theme, column drags, live content, warnings and the passage reopened at
 * start. Most tests change provider state and then run the event loop, because the page answers
 * through listeners and posted work. Results are read from the widgets, the open dialogs or the
 * providers. Pages are locals of each test, so they are gone before the fixture's container is.
 */
#include "console_fixture.h"
#include "core/registry/feature_registry.h"
#include "core/services/persistence/persistent_store.h"
#include "core/ui/app_colors.h"
#include "core/ui/column_split_grip.h"
#include "core/ui/resizable_column.h"
#include "core/ui/scaled_text.h"
#include "core/ui/theme_host.h"
#include "features/presenter/bottom_tabs.h"
#include "features/presenter/bottom_tabs_panel.h"
#include "features/presenter/console_canvas.h"
#include "features/presenter/idle_warning_dialog.h"
#include "features/presenter/narrow_fallback.h"
#include "features/presenter/presenter_layout.h"
#include "features/presenter/presenter_page.h"
#include "features/songs/song_chunk_providers.h"
#include "features/transcription/session_usage_notifier.h"
#include "features/transcription/transcription_controller.h"
#include "features/verse_context/context_panel.h"
#include "features/verse_context/context_search_input.h"
#include "features/verse_context/context_verse_list.h"
#include "features/verses/providers/last_passage_store.h"
#include "features/verses/verses_controller.h"
#include "support/task_probe.h"
#include "support/test_util.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace qv::presenter {
namespace {

using test::ConsoleFixture;

class PresenterPageTest : public ConsoleFixture {
protected:
    // The size is set before showing, so the page is first laid out at the width under test.
    // Running the event loop afterwards lets the work that waits for the first frame begin.
    std::unique_ptr<PresenterPage> show(int w, int h, ConsolePlaces places = {}) {
        auto page = std::make_unique<PresenterPage>(container, std::move(places));
        page->resize(w, h);
        page->show();
        QApplication::processEvents();
        return page;
    }
    transcription::TranscriptionController& transcription() {
        return container.notifier(transcription::transcriptionControllerProvider);
    }
    // Edits a copy of the current state and puts it back, so the other fields keep their values.
    // Passing false for listening while idle stays true imitates a session that was stopped
    // somewhere else during the warning.
    void setIdle(bool idle, bool listening = true) {
        auto s = container.read(transcription::transcriptionControllerProvider);
        s.idleWarning = idle;
        s.isListening = listening;
        transcription().setState(s);
        QApplication::processEvents();
    }
    // Searches the top-level windows by object name. Hidden dialogs are skipped, because one that
    // was closed can remain in the list until it is deleted.
    QList<QDialog*> openDialogs(const QString& name) {
        QList<QDialog*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == name)
                out << d;
        return out;
    }
};

// The limit is exactly 600 px: at 599 there is a fallback and no console, at 600 the reverse.
// Resizing a live page swaps one for the other.
TEST_F(PresenterPageTest, NarrowWindowShowsTheFallbackAndReactsToNothing) {
    auto page = show(599, 700);
    ASSERT_NE(page->fallback(), nullptr);
    EXPECT_EQ(page->console(), nullptr);
    render(*page, "presenter-narrow");
    setIdle(true);
    EXPECT_TRUE(openDialogs("idleWarningDialog").isEmpty()) << "no listener below 600 px";

    page->resize(600, 700);
    QApplication::processEvents();
    EXPECT_NE(page->console(), nullptr);
    EXPECT_EQ(page->fallback(), nullptr);
}

TEST_F(PresenterPageTest, ThemeFramesOfTheSameBrightnessKeepTheConsole) {
    auto page = show(1600, 900);
    // A guarded pointer becomes null when the console is deleted. A plain one could match by
    // chance if a new console were placed at the same address.
    QPointer<PresenterConsole> console = page->console();
    emit ui::ThemeHost::instance().themeChanged();
    emit ui::ThemeHost::instance().themeChanged();
    EXPECT_EQ(page->console(), console.data()) << "panels keep their state across animation frames";
}

// The operator's check: "Rom" typed in the verse context search, a verse
// selected and the chapter scrolled; two flips of the theme keep all of it,
// while the colours change in place.
TEST_F(PresenterPageTest, AThemeChangeRestylesTheConsoleInPlaceAndKeepsEveryPanelsState) {
    // 32 long verses make the chapter taller than its panel, which the scroll position checked
    // later depends on.
    service.on("GET", "/api/v1/verses", [](const qv::test::RecordedRequest&) {
        Json verses = Json::object();
        for (int v = 1; v <= 32; ++v)
            verses[std::to_string(v)] =
                "Paul, a servant of Jesus Christ, called to be an apostle, separated unto the "
                "gospel of God, verse " +
                std::to_string(v);
        return qv::test::FakeResponse::json(Json{{"verses", verses}});
    });
    registry::FeatureRegistry registry;
    registry.addPanel(places::kContextPanel, [](state::Container& c, QWidget* p) {
        return new verse_context::ContextPanel(c, p);
    });
    // The colours expected below assume a dark start: slate200, then slate800 in the light look,
    // then slate200 again.
    ASSERT_TRUE(ui::activeThemeIsDark());
    auto page = show(1600, 900, registry.panelSlots());
    QPointer<PresenterConsole> console = page->console();
    QPointer<verse_context::ContextPanel> context = page->findChild<verse_context::ContextPanel*>();
    ASSERT_TRUE(context);
    auto* input = context->findChild<verse_context::ContextPassageSearchInput*>();
    QPointer<QLineEdit> field = qobject_cast<QLineEdit*>(input->field());
    ASSERT_TRUE(field);

    field->setFocus();
    for (QChar c : QStringLiteral("Rom")) {
        // The key code can be 0 because a line edit inserts the event's text.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
    // The bare book opens Romans 1 a moment later.
    time.advance(300);
    ASSERT_TRUE(qv::test::waitUntil(
        [&] { return container.read(verses::versesControllerProvider).loadedBook == "Romans"; }));
    QApplication::processEvents();
    container.notifier(verses::versesControllerProvider).sendToPreview(5);
    // One character in and two long, so "om" is selected. A rebuilt field, or one whose text was
    // set again, would lose this selection.
    field->setSelection(1, 2);
    auto* list = context->findChild<verse_context::ContextVerseList*>();
    ASSERT_TRUE(list && list->scrollArea());
    QPointer<QScrollArea> area = list->scrollArea();
    QScrollBar* bar = area->verticalScrollBar();
    // Ensures a real range to scroll, so that the middle differs clearly from the top, where a
    // rebuilt list would start.
    ASSERT_GT(bar->maximum(), 100);
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    const auto selected = container.read(verses::versesControllerProvider).selectedVerse;
    auto* title = context->findChild<ui::StyledLabel*>(QStringLiteral("contextReaderTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->shownColor(), QColor::fromRgba(ui::AppColors::slate200));

    // Bundles everything that must survive a flip, so both directions are held to the same list. A
    // failed ASSERT leaves only this lambda, and the test goes on with the next step.
    auto kept = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(page->console(), console.data()) << "the console is not rebuilt";
        EXPECT_EQ(page->findChild<verse_context::ContextPanel*>(), context.data());
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), "Rom");
        EXPECT_EQ(field->selectedText(), "om");
        EXPECT_EQ(list->scrollArea(), area.data());
        EXPECT_EQ(bar->value(), scrolled);
        EXPECT_EQ(container.read(verses::versesControllerProvider).selectedVerse, selected);
        EXPECT_EQ(container.read(verses::versesControllerProvider).previewVerse->verse, 5);
    };
    ui::ThemeHost::instance().setDark(false, false);
    QApplication::processEvents();
    kept("light");
    EXPECT_EQ(title->shownColor(), QColor::fromRgba(ui::AppColors::slate800))
        << "the colours follow the look";
    render(*page, "presenter-theme-light");
    ui::ThemeHost::instance().setDark(true, false);
    QApplication::processEvents();
    kept("dark again");
    EXPECT_EQ(title->shownColor(), QColor::fromRgba(ui::AppColors::slate200));
    render(*page, "presenter-theme-dark");
}

// The canvas does not shrink below 1280 x 664. At 1000 x 600 it is too large both ways, so both
// scroll bars appear.
TEST_F(PresenterPageTest, SmallWindowScrollsAFullSizeCanvas) {
    auto page = show(1000, 600);
    ASSERT_NE(page->console(), nullptr);
    ConsoleCanvas* canvas = page->console()->canvas();
    EXPECT_EQ(canvas->size(), QSize(1280, 664));
    EXPECT_TRUE(page->console()->scrollArea()->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(page->console()->scrollArea()->verticalScrollBar()->isVisible());
}

// A 1280 x 720 window leaves the page 1280 x 664 under the shell's app bar:
// the console fills it whole, without a scroll bar either way.
TEST_F(PresenterPageTest, TheAreaOfA1280By720WindowHoldsTheWholeCanvas) {
    auto page = show(1280, 664);
    ASSERT_NE(page->console(), nullptr);
    EXPECT_EQ(page->console()->canvas()->size(), QSize(1280, 664));
    EXPECT_FALSE(page->console()->scrollArea()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(page->console()->scrollArea()->verticalScrollBar()->isVisible());
}

TEST_F(PresenterPageTest, ColumnsFollowTheLayoutAndEveryPlaceIsNamed) {
    auto page = show(1600, 900);
    ConsoleCanvas* canvas = page->console()->canvas();
    ASSERT_EQ(canvas->size(), QSize(1600, 900));
    // Equal flexes: four equal columns of the usable 1560 px.
    EXPECT_EQ(canvas->transcriptColumn()->parentWidget()->width(), 390);
    // The canvas spends 40 px on margins and gaps of 8. Here 8 + 390 + 8 lie left of the group and
    // 8 right of it, which leaves 1186: three columns of 390 and two gaps.
    EXPECT_EQ(canvas->rightGroup()->width(), 1600 - 8 - (8 + 390 + 8));
    for (const QString& place :
         {places::kLiveTranscriptPanel, places::kDetectionsPanel, places::kDeckPanel,
          places::kPreviewPanel, places::kGoLivePanel, places::kContextPanel, places::kSongsPanel,
          places::kNotesPanel, places::kDictionaryPanel, places::kMediaPanel})
        EXPECT_NE(page->findChild<QWidget*>(place), nullptr) << place.toStdString();
    render(*page, "presenter-console");
}

TEST_F(PresenterPageTest, AFilledPlaceShowsItsOwnersPanel) {
    registry::FeatureRegistry registry;
    // The local shares its name with the namespace, but in front of :: only the namespace is
    // considered, so places::kNotesPanel still works.
    auto places = registry.panelSlots();
    // Filled after the page's feature took the places, as a later feature does.
    registry.addPanel(places::kNotesPanel, [](state::Container&, QWidget* parent) {
        auto* w = new QLabel("notes", parent);
        w->setObjectName("realNotes");
        return w;
    });
    auto page = show(1600, 900, places);
    auto* notes = page->findChild<QLabel*>("realNotes");
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(page->findChild<QWidget*>(places::kNotesPanel), nullptr);
    EXPECT_EQ(page->console()->canvas()->rightGroup()->bottomTabs()->panel(BottomTab::notes),
              notes);
}

// During a drag the widths live only in the canvas. The release turns them into flexes and changes
// the layout provider once, and that change is what a save would follow.
TEST_F(PresenterPageTest, GripDragCommitsOnceAndRefusesMovesBelowMinimums) {
    auto page = show(1600, 900);
    ConsoleCanvas* canvas = page->console()->canvas();
    int changes = 0;
    auto sub =
        container.listen(presenterLayoutProvider, [&](const PresenterLayoutState&) { ++changes; });
    // usable 1560, flexes equal: go-live pinned at 530, others 343.33.
    canvas->resizeColumn(1, -200);
    // 343.33 - 200 leaves 143.33, under the deck's floor. The move is refused whole, so no drag
    // widths exist yet.
    EXPECT_FALSE(canvas->liveWidths()) << "the deck would fall below 200";
    // The deck grows to 443.33 and the preview gives way to 243.33. The two outer columns keep
    // their widths.
    canvas->resizeColumn(1, 100);
    ASSERT_TRUE(canvas->liveWidths());
    EXPECT_NEAR((*canvas->liveWidths())[1], 443.333, 0.001);
    EXPECT_NEAR((*canvas->liveWidths())[2], 243.333, 0.001);
    EXPECT_EQ(changes, 0) << "nothing is saved during the drag";
    canvas->commitColFlex();
    EXPECT_EQ(changes, 1);
    // Tenths of a pixel: 343.33 becomes 3433 and the pinned 530 becomes 5300.
    EXPECT_EQ(container.read(presenterLayoutProvider).colFlex,
              (ColumnFlexes{3433, 4433, 2433, 5300}));
    canvas->commitColFlex();
    EXPECT_EQ(changes, 1) << "a release without a move saves nothing";
}

// 1240 usable px is less than the floors' sum of 1270, so each column already stands on its floor.
// Whichever way a grip moves, some column would shrink below it, even by half a pixel.
TEST_F(PresenterPageTest, AtTheMinimumCanvasEveryColumnMoveIsRefused) {
    auto page = show(1280, 720);
    ConsoleCanvas* canvas = page->console()->canvas();
    ASSERT_EQ(canvas->usableWidth(), 1240);
    for (double dx : {-5.0, 5.0, 0.5}) {
        canvas->resizeColumn(1, dx);
        canvas->resizeColumn(2, dx);
        canvas->resizeOuterGrip(dx);
    }
    EXPECT_FALSE(canvas->liveWidths());
}

TEST_F(PresenterPageTest, LiveContentClearsTheLiveSongChunkButClearingLiveDoesNot) {
    auto page = show(1600, 900);
    auto& chunk = container.notifier(songs::liveSongChunkProvider);
    auto& verses = container.notifier(verses::versesControllerProvider);
    chunk.set(songs::SongChunkRef{7, 2});
    verses.sendLibraryImageToLive("https://example.org/a.png");
    QApplication::processEvents();
    EXPECT_EQ(container.read(songs::liveSongChunkProvider), std::nullopt);

    // Clearing live content (all four gone) leaves a chunk put live meanwhile.
    verses.sendLibraryImageToLive("https://example.org/b.png");
    // The order matters. An image put live after the chunk would clear it, as in the first half.
    // Here the image comes first and only its removal follows, so this chunk must remain.
    chunk.set(songs::SongChunkRef{7, 3});
    container.notifier(verses::versesControllerProvider)
        .setState(container.read(verses::versesControllerProvider)
                      .copyWith({.clearLiveLibraryImage = true}));
    QApplication::processEvents();
    EXPECT_EQ(container.read(songs::liveSongChunkProvider), (songs::SongChunkRef{7, 3}));
}

// The dialog follows the warning in the transcription state. It closes unanswered when the warning
// or the session ends, and its own button writes back to that state.
TEST_F(PresenterPageTest, IdleWarningOpensTheDialogAndClosesItWhenSpeechReturns) {
    auto page = show(1600, 900);
    setIdle(true);
    ASSERT_EQ(openDialogs("idleWarningDialog").size(), 1);
    render(*openDialogs("idleWarningDialog").front(), "idle-warning-dialog");
    // Listening stays true here: only the warning is withdrawn. If closing counted as an answer,
    // the session could be stopped while somebody is speaking.
    setIdle(false);
    QApplication::processEvents();
    EXPECT_TRUE(openDialogs("idleWarningDialog").isEmpty())
        << "a warning cleared by speech closes the dialog";
    EXPECT_TRUE(container.read(transcription::transcriptionControllerProvider).isListening)
        << "and stops nothing";

    setIdle(true);
    ASSERT_EQ(openDialogs("idleWarningDialog").size(), 1);
    auto* dialog = static_cast<IdleWarningDialog*>(openDialogs("idleWarningDialog").front());
    EXPECT_EQ(dialog->remaining(), 120) << "a fresh dialog at 02:00";
    dialog->pressContinue();
    QApplication::processEvents();
    EXPECT_FALSE(container.read(transcription::transcriptionControllerProvider).idleWarning)
        << "Continue dismisses the warning";

    // A session stopped elsewhere while the dialog is open closes it too.
    setIdle(true);
    ASSERT_EQ(openDialogs("idleWarningDialog").size(), 1);
    // The warning flag is still set, so it is the end of listening alone that closes the dialog.
    setIdle(true, false);
    EXPECT_TRUE(openDialogs("idleWarningDialog").isEmpty());
}

// Nobody answers "Are you still there?": the countdown's stop leaves a notice
// that says transcription stopped, why and when (it stays like the other
// "Transcription stopped"); a Stop the operator presses leaves none.
TEST_F(PresenterPageTest, AStopAfterTheSilenceWarningLeavesANoticeSayingWhy) {
    // A fixed time of day makes the minute in the notice predictable: starting at 10:42:05, the
    // countdown of 120 seconds ends at 10:44:05 and the notice says 10:44.
    time.setNowMs(QDateTime(QDate(2026, 12, 20), QTime(10, 42, 5)).toMSecsSinceEpoch());
    auto page = show(1600, 900);
    auto tx = [&] { return container.read(transcription::transcriptionControllerProvider); };

    setIdle(true);
    ASSERT_EQ(openDialogs("idleWarningDialog").size(), 1);
    static_cast<IdleWarningDialog*>(openDialogs("idleWarningDialog").front())->pressStop();
    ASSERT_TRUE(qv::test::waitUntil([&] { return !tx().isListening; }));
    EXPECT_FALSE(tx().stopNotice) << "the operator stopped it: nothing to tell";

    // Also switches listening back on, which the operator's stop had ended.
    setIdle(true);
    ASSERT_EQ(openDialogs("idleWarningDialog").size(), 1);
    // Moves one second at a time and ends as soon as the dialog is gone, so the clock stays at the
    // moment of the stop and can be compared with the notice. The upper bound keeps a broken
    // countdown from looping forever.
    for (int s = 0; s < IdleWarningDialog::kSeconds && !openDialogs("idleWarningDialog").isEmpty();
         ++s)
        time.advance(1000);
    ASSERT_TRUE(qv::test::waitUntil([&] { return !tx().isListening; }));
    ASSERT_TRUE(tx().stopNotice);
    EXPECT_EQ(tx().stopNotice->title, "Transcription stopped");
    const QString stoppedAt = qv::now().toLocalTime().toString(QStringLiteral("HH:mm"));
    EXPECT_EQ(tx().stopNotice->message,
              QStringLiteral("No speech was heard for 5 minutes and nobody answered \u201cAre you "
                             "still there?\u201d, so transcription stopped at ") +
                  stoppedAt +
                  QStringLiteral(". The transcript so far is kept. Press Start to go on."));
}

// The flag stays set as long as the dialog is open. Closing the dialog is what clears it, so the
// message counts as told only then.
TEST_F(PresenterPageTest, KickOpensItsDialogAndClosingItAcknowledges) {
    auto page = show(1600, 900);
    auto& usage = container.notifier(transcription::sessionUsageProvider);
    qv::test::run(usage.clearLocal(true));
    QApplication::processEvents();
    auto dialogs = openDialogs("kickedElsewhereDialog");
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(container.read(transcription::sessionUsageProvider).sessionEndedElsewhere);
    dialogs.front()->accept();
    QApplication::processEvents();
    EXPECT_FALSE(container.read(transcription::sessionUsageProvider).sessionEndedElsewhere);
}

// The take-over message is for the operator at the console. While another
// page is in front (the follow display), it waits for the console to show.
TEST_F(PresenterPageTest, AKickWhileAnotherPageIsInFrontIsToldWhenTheConsoleShows) {
    auto page = show(1600, 900);
    page->hide();
    qv::test::run(container.notifier(transcription::sessionUsageProvider).clearLocal(true));
    QApplication::processEvents();
    // The event is kept in the provider's flag, not lost, which is why showing the page later can
    // still bring up the message.
    EXPECT_TRUE(openDialogs("kickedElsewhereDialog").isEmpty()) << "over another page";
    page->show();
    QApplication::processEvents();
    auto dialogs = openDialogs("kickedElsewhereDialog");
    ASSERT_EQ(dialogs.size(), 1);
    dialogs.front()->accept();
    QApplication::processEvents();
    EXPECT_FALSE(container.read(transcription::sessionUsageProvider).sessionEndedElsewhere);
    // Hiding and showing once more checks that the acknowledged message does not return with each
    // visit to the console.
    page->hide();
    page->show();
    QApplication::processEvents();
    EXPECT_TRUE(openDialogs("kickedElsewhereDialog").isEmpty());
}

// The passage is stored before the page exists, since the page reads it on its own after starting.
// The chapter then comes from the local service over a real connection, so the result is waited
// for.
TEST_F(PresenterPageTest, ReopensTheLastPassageAfterTheFirstFrame) {
    service.on("GET", "/api/v1/verses", [](const qv::test::RecordedRequest&) {
        Json verses = Json::object();
        for (int v = 1; v <= 20; ++v)
            verses[std::to_string(v)] = "verse " + std::to_string(v);
        return qv::test::FakeResponse::json(Json{{"verses", verses}});
    });
    PersistentStore(*prefs).writeJson(QString::fromLatin1(verses::LastPassageStore::kKey),
                                      Json{{"book", "John"}, {"chapter", 3}, {"verse", 16}});
    auto page = show(1600, 900);
    ASSERT_TRUE(qv::test::waitUntil(
        [&] { return container.read(verses::versesControllerProvider).selectedVerse == 16; }));
    EXPECT_EQ(container.read(verses::versesControllerProvider).loadedBook, "John");
    EXPECT_EQ(container.read(verses::versesControllerProvider).loadedChapter, 3);
}

// The operator loads a chapter while the page reopens the last passage: the
// operator's chapter is the one that stays, whichever answer comes last.
struct RestoreRace {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    // The operator's load is asked before the page reads the stored passage.
    bool operatorFirst;
    // Answer times of the stored chapter (John 3) and the operator's (Romans 8).
    int storedMs;
    int operatorsMs;
};

// GoogleTest finds this through the type's namespace. Without it a failing case would be printed
// as raw bytes.
void PrintTo(const RestoreRace& race, std::ostream* os) {
    *os << race.name;
}

// The page fixture already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in that base a second time.
class PresenterRestoreRaceTest : public PresenterPageTest,
                                 public ::testing::WithParamInterface<RestoreRace> {};

// Two ways to lose the race. In one the page asks first and John arrives 400 ms later, after
// Romans is shown. In the other the operator asks first, and John arrives while Romans is still on
// its way. Romans 8:28 must stay in both.
TEST_P(PresenterRestoreRaceTest, TheOperatorsChapterWinsOverTheReopenedOne) {
    const RestoreRace race = GetParam();
    service.on("GET", "/api/v1/verses", [race](const qv::test::RecordedRequest& r) {
        // Both loads use the same address, so the book in the query tells them apart and picks the
        // delay.
        const bool stored = r.target.contains("book=John");
        Json verses = Json::object();
        for (int v = 1; v <= 30; ++v)
            verses[std::to_string(v)] = (stored ? "John " : "Romans ") + std::to_string(v);
        auto answer = qv::test::FakeResponse::json(Json{{"verses", verses}});
        answer.delay(stored ? race.storedMs : race.operatorsMs);
        return answer;
    });
    const QString key = QString::fromLatin1(verses::LastPassageStore::kKey);
    PersistentStore(*prefs).writeJson(key, Json{{"book", "John"}, {"chapter", 3}, {"verse", 16}});
    auto& controller = container.notifier(verses::versesControllerProvider);

    std::shared_ptr<qv::test::TaskProbe<void>> presented;
    std::unique_ptr<PresenterPage> page;
    if (race.operatorFirst) {
        // The operator's load is started before the page is built, so it is already under way when
        // the page reads the stored passage.
        presented = qv::test::launch(controller.presentRef("Romans", 8, 28));
        page = show(1600, 900);
    } else {
        page = show(1600, 900);
        // Waits until the page's own request has arrived. Without this the operator could overtake
        // it and the case would test the other order.
        ASSERT_TRUE(qv::test::waitUntil([&] {
            return !service.requests("GET", "/api/v1/verses").isEmpty();
        })) << "the page asked for the stored chapter";
        presented = qv::test::launch(controller.presentRef("Romans", 8, 28));
    }
    ASSERT_TRUE(presented->wait());
    // Both answers are in, the slower one included.
    qv::test::waitUntil([] { return false; }, std::max(race.storedMs, race.operatorsMs) + 300);

    // The reader, the live screen and the selection are checked separately, because a late answer
    // could overwrite one of them and spare the others.
    const verses::VersesState& s = container.read(verses::versesControllerProvider);
    EXPECT_EQ(s.loadedBook, "Romans");
    EXPECT_EQ(s.loadedChapter, 8);
    ASSERT_TRUE(s.liveVerse) << "the operator's verse went live";
    EXPECT_EQ(s.liveVerse->book, "Romans");
    EXPECT_EQ(s.liveVerse->chapter, 8);
    EXPECT_EQ(s.liveVerse->verse, 28);
    EXPECT_EQ(s.selectedVerse, 28);
    // Written a moment after the screens.
    const Json operators{{"book", "Romans"}, {"chapter", 8}, {"verse", 28}};
    // The waiting above passes in real time only, so the delayed write is still due on the fake
    // clock. It must store the operator's passage in place of John 3:16.
    time.advance(verses::LastPassageStore::kWriteDelayMs);
    EXPECT_EQ(PersistentStore(*prefs).readJson(key), operators);
}

// The empty first argument leaves the suite's name without a prefix. The delays of 400 and 0 are
// swapped between the cases, so the stored chapter is once the slower answer and once the faster.
INSTANTIATE_TEST_SUITE_P(
    , PresenterRestoreRaceTest,
    ::testing::Values(RestoreRace{"TheStoredChapterAnswersAfterTheOperatorsChoice", false, 400, 0},
                      RestoreRace{"TheOperatorAsksBeforeTheStoredPassageIsRead", true, 0, 400}),
    [](const ::testing::TestParamInfo<RestoreRace>& info) { return info.param.name; });

} // namespace
} // namespace qv::presenter
