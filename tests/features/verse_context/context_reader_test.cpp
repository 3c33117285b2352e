/*
 * Drives the reading column the way a user and the rest of the program do, and checks what it
 * shows. In one direction a test loads a chapter or sends verses to live or preview through the
 * verses controller, lets the widgets catch up with a settle, and reads back the title, the row
 * marks, the buttons and the scroll position. In the other it clicks rows, presses keys or taps
 * header switches and reads the resulting state from the controller and the providers. The
 * fixture's container and window are shared by the column and any other widget a test adds, so a
 * change made through one can be seen in another. A settle or a wait belongs between a change and
 * a look at the widgets, because some updates, such as the scroll, do not finish at once.
 */
#include "core/providers/font_scale.h"
#include "core/ui/look.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/verse_context/context_fixture.h"
#include "features/verse_context/context_layout.h"
#include "features/verse_context/context_reader_column.h"
#include "features/verse_context/context_search_input.h"
#include "features/verse_context/context_verse_list.h"
#include "features/verse_context/context_widgets.h"
#include "features/verses/providers/context_preferences.h"
#include "features/verses/providers/strongs_mode_provider.h"
#include "features/verses/widgets/tappable_verse_text.h"
#include "features/verses/widgets/verse_action_buttons.h"
#include "support/look_check.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace qv::verse_context {
namespace {

class ContextReaderTest : public test::ContextFixture {
protected:
    // The column is built before any chapter is loaded, so each test sees it react to changes
    // rather than start out filled. The 500 by 400 size matters to the scrolling tests: it decides
    // which rows are on screen.
    ContextReaderTest() {
        reader = new ContextReaderColumn(container, &window);
        reader->resize(500, 400);
        window.show();
        settle();
    }
    ContextVerseList* list() { return reader->verseList(); }
    // Null for a verse the chapter shown does not have, so a test that is unsure of the row
    // asserts it before using it.
    TapRow* row(int verse) { return list()->rowOf(verse); }
    // Zero stands for no preview; verses count from 1, so it cannot be mistaken for one.
    int preview() { return vs().previewVerse ? vs().previewVerse->verse : 0; }
    // A single verse may carry no end, and then its start is used: verse 3 alone gives 3, and 3 to
    // 5 gives 5.
    int previewEnd() {
        return vs().previewVerse ? vs().previewVerse->verseEnd.value_or(preview()) : 0;
    }
    int live() { return vs().liveVerse ? vs().liveVerse->verse : 0; }
    int liveEnd() { return vs().liveVerse ? vs().liveVerse->verseEnd.value_or(live()) : 0; }

    // Created with the window as its parent; the tests never delete it themselves.
    ContextReaderColumn* reader;
};

TEST_F(ContextReaderTest, TitleNamesThePassage) {
    // With no passage loaded the title falls back to a plain word.
    EXPECT_EQ(reader->title(), "Context");
    load("John", 3);
    verses().sendToPreview(3);
    settle();
    EXPECT_EQ(reader->title(), "John 3:3 (NIV)");
    verses().sendRangeToPreview(3, 5);
    settle();
    EXPECT_EQ(reader->title(), "John 3:3-5 (NIV)");
}

TEST_F(ContextReaderTest, LiveRowsAreTintedAndTheFirstCarriesTheButtons) {
    load("John", 3);
    verses().sendRangeToLive(16, 18);
    settle();
    // Verses 15 and 19 lie just outside the range, so a mark that spills over either end is
    // caught.
    for (int v : {15, 16, 17, 18, 19})
        EXPECT_EQ(row(v)->marked(), v >= 16 && v <= 18) << v;
    EXPECT_TRUE(row(16)->findChild<QWidget*>("contextLiveButtons"));
    EXPECT_FALSE(row(17)->findChild<QWidget*>("contextLiveButtons"));

    // No settle between the two calls, so that they count as one double tap. Presenting verse 16
    // afresh would shrink the live span to 16 alone; the range up to 18 has to survive.
    row(16)->handleTap();
    row(16)->handleTap();
    EXPECT_EQ(live(), 16);
    EXPECT_EQ(liveEnd(), 18) << "a double tap on the first live row keeps the range";

    // John 3:16 is still live and chapter 4 has a row 16 too, so only comparing the chapter as
    // well as the number keeps this row unmarked.
    load("John", 4);
    settle();
    EXPECT_FALSE(row(16)->marked()) << "another chapter: nothing is live here";
}

// A verse going live in the chapter shown marks its rows in place: making
// every row of a long chapter again held the verse back from the screens.
TEST_F(ContextReaderTest, ANewLiveVerseInTheChapterShownKeepsItsRows) {
    load("John", 3);
    verses().sendToLive(16);
    settle();
    // The row pointers are kept to be compared after each step: the same pointer means the row was
    // updated, not replaced.
    std::map<int, TapRow*> rows;
    for (int v = 14; v <= 19; ++v)
        rows[v] = row(v);
    struct Step {
        const char* name;
        std::function<void()> go;
        int from;
        int to;
    };
    // Each span differs from the one before, so rows must lose marks as well as gain them. In the
    // second step 17 loses its mark, 14 and 15 gain one, and only 14, the first of the span, gets
    // the buttons.
    const Step steps[] = {
        {"the next verse", [this] { verses().sendToLive(17); }, 17, 17},
        {"a range", [this] { verses().sendRangeToLive(14, 15); }, 14, 15},
        {"a single verse again", [this] { verses().sendToLive(19); }, 19, 19},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.go();
        settle();
        for (int v = 14; v <= 19; ++v) {
            ASSERT_EQ(row(v), rows[v]) << v;
            EXPECT_EQ(row(v)->marked(), v >= step.from && v <= step.to) << v;
            EXPECT_EQ(row(v)->findChild<QWidget*>("contextLiveButtons") != nullptr, v == step.from)
                << v;
        }
    }
    // The buttons of the span now live act on it.
    auto* present = row(19)->findChild<verses::PresentButton*>();
    ASSERT_NE(present, nullptr);
    verses().sendToLive(3);
    settle();
    // The buttons move with the span: they appear in row 3 and must be gone from row 19, or two
    // rows would offer to act on what is live.
    present = row(3)->findChild<verses::PresentButton*>();
    ASSERT_NE(present, nullptr);
    EXPECT_EQ(row(19)->findChild<verses::PresentButton*>(), nullptr);
}

// A verse going live in another chapter: the rows there are take that
// chapter's verses. Making every row again held the verse back from the
// screens; rows are made only where a chapter is longer than any before.
TEST_F(ContextReaderTest, AVerseLiveInAnotherChapterFillsTheRowsThereAre) {
    load("John", 3);
    settle();
    // The widgets of the list so far; any other one is new.
    QList<QPointer<QWidget>> before;
    // Lists the widgets that were not there at the last snapshot. The snapshot holds QPointers,
    // which turn null when their widget is destroyed, so a new widget that happens to get a freed
    // address still counts as new.
    auto madeSince = [&] {
        QList<QWidget*> made;
        for (QWidget* w : list()->findChildren<QWidget*>()) {
            const bool known = std::any_of(before.begin(), before.end(),
                                           [w](const QPointer<QWidget>& b) { return b == w; });
            // The live row's buttons act on the span live, so they are new.
            bool inButtons = false;
            // Starts at the widget itself and climbs its parents, so the button box and everything
            // inside it are left out.
            for (QWidget* up = w; up && !inButtons; up = up->parentWidget())
                inButtons = up->objectName() == QLatin1String("contextLiveButtons");
            if (!known && !inButtons)
                made << w;
        }
        return made;
    };
    struct Step {
        const char* name;
        int chapter;
        int live;
        int verses;
    };
    // Chapter 3, loaded first, has 36 verses, the most of all the steps, so no step should need a
    // row that was not made already. The order goes down to 20 and up again to 36 to show that
    // spare rows are kept for later use.
    const Step steps[] = {
        {"a shorter chapter", 4, 2, 20},
        {"another chapter as long", 5, 7, 20},
        {"the longer one again", 3, 30, 36},
        {"a short one once more", 6, 20, 20},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The snapshot is taken anew for each step, so a widget made in one step is not counted
        // against the next.
        before.clear();
        for (QWidget* w : list()->findChildren<QWidget*>())
            before << w;
        test::run(verses().presentRef("John", step.chapter, step.live));
        settle(300);
        const QList<QWidget*> made = madeSince();
        EXPECT_EQ(made.size(), 0) << (made.isEmpty() ? "" : made[0]->metaObject()->className());
        // Every row is checked, not only the live one, because a refilled row could keep the text,
        // chapter, number, mark or buttons of the chapter it showed before.
        for (int v = 1; v <= step.verses; ++v) {
            ASSERT_TRUE(row(v)) << v;
            auto* text = row(v)->findChild<verses::TappableVerseText*>();
            EXPECT_EQ(text->text(), QStringLiteral("NIV John %1:%2").arg(step.chapter).arg(v));
            EXPECT_EQ(text->chapter(), step.chapter);
            EXPECT_EQ(row(v)->findChild<QLabel*>()->text(), QString::number(v));
            EXPECT_EQ(row(v)->marked(), v == step.live) << v;
            EXPECT_EQ(row(v)->findChild<QWidget*>("contextLiveButtons") != nullptr, v == step.live)
                << v;
        }
        // After 36 rows have been shown, a chapter of 20 must give null for verse 21, although a
        // spare row may still exist.
        EXPECT_FALSE(row(step.verses + 1)) << "no row past the chapter's last verse";
        // The live verse is scrolled into view (the scroll is animated).
        QScrollArea* area = list()->scrollArea();
        EXPECT_TRUE(test::waitUntil([&] {
            settle();
            // The row's position within the viewport: its place in the list less the scroll value.
            // The row must fit from top to bottom, so one that is half scrolled in does not pass
            // yet and the wait goes on.
            const int top = row(step.live)->y() - area->verticalScrollBar()->value();
            return top >= 0 && top + row(step.live)->height() <= area->viewport()->height();
        })) << "verse "
            << step.live << " is off screen: row at " << row(step.live)->y() << ", scrolled "
            << area->verticalScrollBar()->value() << " of " << area->verticalScrollBar()->maximum()
            << ", viewport " << area->viewport()->height() << ", target "
            << list()->lastScrollTarget().value_or(-1);
    }
    EXPECT_TRUE(qv::test::looksRight(reader, QStringLiteral("context_reader_rows_refilled")));
}

// A larger text scale widens the verse numbers' column of the rows shown.
TEST_F(ContextReaderTest, TheNumberColumnFollowsTheTextScale) {
    load("John", 3);
    verses().sendToLive(16);
    settle();
    TapRow* first = row(1);
    ASSERT_TRUE(first);
    auto number = [&](int v) { return row(v)->findChild<QLabel*>(); };
    const double before = container.read(fontScaleProvider);
    // The column is 32 px times the scale, cut to a whole number: a scale of 1.3 would give 41.6
    // and so 41.
    EXPECT_EQ(number(1)->width(), int(32 * before));
    for (int i = 0; i < 3; ++i)
        container.notifier(fontScaleProvider).increase();
    settle();
    const double scale = container.read(fontScaleProvider);
    // Guards the test itself: if both widths were cut to the same number, the checks below would
    // pass without any row having changed.
    ASSERT_GT(int(32 * scale), int(32 * before));
    EXPECT_EQ(row(1), first) << "the rows stay";
    // An ordinary row, the live row with its buttons, and the chapter's last row.
    for (int v : {1, 16, 36})
        EXPECT_EQ(number(v)->width(), int(32 * scale)) << v;
    EXPECT_TRUE(row(16)->marked());
}

TEST_F(ContextReaderTest, ShiftTapPreviewsARangeAndKeepsTheAnchor) {
    load("John", 3);
    settle();
    click(row(3));
    settle(600);
    EXPECT_EQ(preview(), 3);
    // The tap asks for 3 to 9, seven verses, and the controller keeps the first three, 3 to 5. The
    // anchor stays at 3, the row tapped without Shift.
    click(row(9), Qt::ShiftModifier);
    settle(600);
    EXPECT_EQ(preview(), 3);
    EXPECT_EQ(previewEnd(), 5) << "the verses controller stages at most three";
    EXPECT_EQ(list()->anchor(), 3);
}

TEST_F(ContextReaderTest, ArrowsEnterAndTab) {
    load("John", 3);
    verses().sendToLive(35);
    verses().sendToPreview(35);
    verses().scrollToVerse(35);
    settle();
    key(list()->focusNode(), Qt::Key_Down);
    EXPECT_EQ(vs().selectedVerse, 36);
    key(list()->focusNode(), Qt::Key_Down);
    EXPECT_EQ(vs().selectedVerse, 36) << "the last verse: nothing";
    EXPECT_EQ(list()->anchor(), 36);

    // The range grows upwards from the anchor at 36, yet the preview is stored in reading order,
    // 35 first.
    key(list()->focusNode(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(preview(), 35);
    EXPECT_EQ(previewEnd(), 36);

    // The preview is set apart from the selection left by the arrow keys, so Enter is shown to
    // present the previewed verse. Going live is waited for, as it need not be done when the key
    // press returns.
    verses().sendToPreview(2);
    key(list()->focusNode(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return live() == 2; }));

    auto* input = new ContextPassageSearchInput(container, {}, &window);
    input->show();
    window.activateWindow();
    list()->focusNode()->setFocus();
    key(list()->focusNode(), Qt::Key_Tab);
    // The list finds the search field through this static lookup, with no link between the two
    // widgets.
    EXPECT_EQ(ContextPassageSearchInput::currentFocusNode(), input->field());
    // Keyboard focus is only given in an active window, which a platform may refuse to a test, so
    // the focus itself is checked only when the window is active.
    if (window.isActiveWindow())
        EXPECT_TRUE(input->field()->hasFocus());
}

TEST_F(ContextReaderTest, AnOffScreenSelectionScrollsTo6PercentAndAVisibleOneStays) {
    load("John", 3);
    settle();
    // The row is already visible, so no scroll may be started and no target recorded.
    verses().scrollToVerse(2);
    settle();
    EXPECT_FALSE(list()->lastScrollTarget()) << "verse 2 is on screen";
    verses().scrollToVerse(30);
    settle(300);
    ASSERT_TRUE(list()->lastScrollTarget());
    const int viewport = list()->scrollArea()->viewport()->height();
    // The row should land 6 percent of the viewport's height below its top: with a viewport of 300
    // px and a row at 1500, the target is 1482. Near the chapter's end the scroll bar's maximum
    // limits it.
    EXPECT_EQ(*list()->lastScrollTarget(),
              std::min(int(row(30)->y() - 0.06 * viewport),
                       list()->scrollArea()->verticalScrollBar()->maximum()));
}

TEST_F(ContextReaderTest, NoVerseRowIsClippedInTheNarrowestReadingColumn) {
    // Strong's mode at the default layout leaves the reader 120 to 137 px.
    service.on(
        "GET", "/api/v1/strongs/verses/John/3",
        test::FakeResponse::json(
            Json{{"tags",
                  {{"16", Json::array({{{"english_word", "God"}, {"strongs_id", "G2316"}},
                                       {{"english_word", "John"}, {"strongs_id", "G2491"}}})}}}}));
    container.notifier(verses::strongsModeNotifierProvider).set(true);
    load("John", 3);
    verses().sendToLive(16);
    // The tags arrive after the chapter, and row 16 may not exist at first, so the wait checks for
    // the row before asking for its form. Measuring sooner would measure the untagged text.
    ASSERT_TRUE(test::waitUntil([&] {
        settle();
        return row(16) && row(16)->findChild<verses::TappableVerseText*>()->form() ==
                              verses::TappableVerseText::Form::tagged;
    }));
    const int least = int(ContextLayout::kReaderLeast);
    for (const int width : {least, least + 9, least + 40}) {
        SCOPED_TRACE(width);
        reader->resize(width, 400);
        settle();
        QScrollArea* area = list()->scrollArea();
        ASSERT_TRUE(area);
        const int room = area->viewport()->width();
        EXPECT_LE(area->widget()->width(), room) << "nothing wider than the column";
        for (TapRow* r : area->widget()->findChildren<TapRow*>("contextVerseRow")) {
            const int verse = r->property("verse").toInt();
            for (QWidget* child : r->findChildren<QWidget*>()) {
                // Hidden or empty children take no room. Visibility is asked relative to the row,
                // so rows scrolled out of view are measured as well.
                if (!child->isVisibleTo(r) || child->size().isEmpty())
                    continue;
                // The same child is placed twice: within the whole list to check its right edge
                // against the column, and within its row to check its bottom edge.
                const QRect inList(child->mapTo(area->widget(), QPoint(0, 0)), child->size());
                const QRect inRow(child->mapTo(r, QPoint(0, 0)), child->size());
                // QRect::right() is the last pixel inside, x + width - 1. A child at x 20 that is
                // 100 px wide ends at 119, which just fits a room of 120.
                EXPECT_LE(inList.right(), room - 1)
                    << verse << " " << child->metaObject()->className();
                EXPECT_LE(inRow.bottom(), r->height() - 1)
                    << verse << " " << child->metaObject()->className();
            }
            auto* text = r->findChild<verses::TappableVerseText*>();
            ASSERT_TRUE(text);
            // A narrower column wraps into more lines; a label lower than its height for this
            // width would cut off the last of them.
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << verse;
        }
        // The live row's buttons all show, Copy included.
        auto* copy = row(16)->findChild<verses::CopyButton*>();
        ASSERT_TRUE(copy);
        EXPECT_TRUE(copy->isVisibleTo(row(16)));
        // This point lies one pixel past the button's right edge, so it may equal the room, unlike
        // the QRect edges above.
        EXPECT_LE(copy->mapTo(area->widget(), QPoint(copy->width(), 0)).x(), room);
    }
    // Had resizing put the row back into another form, the narrow widths would not have tested the
    // tagged text.
    EXPECT_EQ(row(16)->findChild<verses::TappableVerseText*>()->form(),
              verses::TappableVerseText::Form::tagged);
}

// Strong's mode never lays the reading column out narrower than its reading
// width (the tab narrows the other columns first): there, and a little wider,
// a verse's lines break between words and no word is split.
TEST_F(ContextReaderTest, LookCheckTheNarrowestColumnReadsItsWordsWhole) {
    ui::installLook(true);
    // Full sentences take the place of the short test text, so that lines have to wrap at these
    // widths. The reply is set before the load that asks for it.
    service.on("GET", "/api/v1/verses",
               test::FakeResponse::json(Json{
                   {"verses",
                    {{"1", "There was a man of the Pharisees, named Nicodemus, a ruler of the "
                           "Jews:"},
                     {"2", "The same came to Jesus by night, and said unto him, Rabbi, we know "
                           "that thou art a teacher come from God: for no man can do these "
                           "miracles that thou doest, except God be with him."}}}}));
    container.notifier(verses::strongsModeNotifierProvider).set(true);
    load("John", 3);
    verses().sendToLive(1);
    const int least = int(ContextLayout::kReaderLeast);
    for (const int width : {least, least + 9, least + 40}) {
        SCOPED_TRACE(width);
        reader->resize(width, 900);
        settle();
        EXPECT_TRUE(
            qv::test::looksRight(reader, QStringLiteral("context_reader_narrow_%1").arg(width)));
    }
}

// At the default layout of a 1280 px console the reading column is about
// 215 px wide: the passage's name, the alignment pill and the Strong's switch
// with its label all read whole, the latter two under the name if need be.
TEST_F(ContextReaderTest, LookCheckTheHeaderReadsWholeInTheDefaultColumn) {
    load("John", 3);
    verses().sendToPreview(16);
    for (const int width : {215, 500}) {
        SCOPED_TRACE(width);
        reader->resize(width, 400);
        settle();
        EXPECT_EQ(reader->title(), "John 3:16 (NIV)");
        EXPECT_TRUE(qv::test::looksRight(reader, QStringLiteral("context_reader_%1").arg(width)));
    }
}

TEST_F(ContextReaderTest, TheAlignPillUpdatesTheDisplaySettings) {
    auto* pill = reader->findChild<VerseAlignPill*>();
    ASSERT_TRUE(pill);
    // Segment 1 is the one selected at the start, so tapping 2 is a real change. The tap must
    // reach the stored setting and also show in the pill.
    EXPECT_EQ(pill->currentSegment(), 1);
    pill->tapSegment(2);
    settle();
    EXPECT_EQ(container.read(display_settings::displaySettingsNotifierProvider).verse.verticalAlign,
              display_settings::VerseVerticalAlign::bottom);
    EXPECT_EQ(pill->currentSegment(), 2);
}

TEST_F(ContextReaderTest, TheStrongsSwitchLeavesTheHeaderInStrongsMode) {
    auto* toggle = reader->findChild<StrongsModeToggle*>();
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isVisible());
    click(toggle->toggle());
    settle();
    // The click is read back from the persisted provider, so it changes the saved preference and
    // not only the look of the switch.
    EXPECT_TRUE(container.read(verses::strongsModePersistedProvider));
    EXPECT_FALSE(toggle->isVisible());
}

TEST_F(ContextReaderTest, TheStrongsSwitchShowsTheModeWhoeverSetsIt) {
    // The reader's switch and the Strong's column's switch, side by side.
    auto* strongs = new StrongsColumn(container, &window);
    settle();
    auto* readerSwitch = reader->findChild<StrongsModeToggle*>()->toggle();
    auto* columnSwitch = strongs->findChild<StrongsModeToggle*>()->toggle();
    EXPECT_FALSE(readerSwitch->isOn());
    click(readerSwitch);
    settle();
    // The reader's switch is hidden while the mode is on, but must still follow it, because it
    // comes back into view as soon as the mode goes off.
    EXPECT_TRUE(readerSwitch->isOn());
    EXPECT_TRUE(columnSwitch->isOn()) << "the other switch follows the mode";
    // Off from the Strong's column: the reader's switch shows off, and one
    // click turns the mode on again.
    click(columnSwitch);
    settle();
    EXPECT_FALSE(container.read(verses::strongsModeProvider));
    EXPECT_FALSE(readerSwitch->isOn());
    // A switch that had missed the change would still be on, and this click would turn it off
    // instead of starting the mode again.
    click(readerSwitch);
    settle();
    EXPECT_TRUE(container.read(verses::strongsModeProvider));
    EXPECT_TRUE(readerSwitch->isOn());
    // Set from elsewhere (another device, a saved preference).
    container.notifier(verses::strongsModeNotifierProvider).set(false);
    // Neither switch was clicked this time, so both can only have learned of the change from the
    // provider.
    settle();
    EXPECT_FALSE(readerSwitch->isOn());
    EXPECT_FALSE(columnSwitch->isOn());
}

} // namespace
} // namespace qv::verse_context
