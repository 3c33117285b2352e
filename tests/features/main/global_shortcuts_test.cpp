/*
 * Presses keys over the GlobalShortcuts layer and reads the verses state to see what was stepped,
 * sent live or left alone. In the first fixture a plain widget and a text field sit under the
 * layer; put() writes the starting state directly, and press() hands a key to the focused widget,
 * from where it can climb to the layer. PromotePreview runs one Enter press over a table of staged
 * previews. PreviewSendTest instead uses the preview panel with real clicks and keys, and starts
 * itself again under X when it is not running there.
 */
#include "../console_panels/panels_fixture.h"
#include "../presenter/console_fixture.h"
#include "core/ui/flash_icon_action.h"
#include "features/console_panels/preview_panel.h"
#include "features/main/global_shortcuts.h"
#include "features/presenter/active_search.h"
#include "features/presenter/bottom_tabs.h"
#include "features/songs/song_chunk_providers.h"
#include "features/verses/verses_controller.h"
#include "features/verses/widgets/word_entry_view.h"
#include "support/test_util.h"
#include "support/x_display_run.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWindow>

namespace qv::main_shell {
namespace {

using verses::VersesState;

// Gives each meaning four long definitions, so word(12) holds 48 of them and fills more than one
// page, while word(1) is enough where paging does not matter.
verses::WordEntryPtr word(int meanings) {
    auto w = std::make_shared<verses::WordEntry>();
    w->word = "grace";
    for (int m = 0; m < meanings; ++m) {
        verses::WordMeaning meaning;
        meaning.partOfSpeech = "noun";
        for (int d = 0; d < 4; ++d)
            meaning.definitions << verses::WordDefinition{
                QString("Definition %1.%2: unmerited favour shown freely to those who "
                        "have not earned it, and the kindness that goes with it.")
                    .arg(m)
                    .arg(d),
                {}};
        w->meanings << meaning;
    }
    return w;
}

verses::StagedStrongsPtr strongs() {
    auto s = std::make_shared<verses::StagedStrongs>();
    s->entry.id = "G5485";
    s->entry.lemma = "charis";
    s->entry.definition = "grace";
    s->tag.strongsId = "G5485";
    return s;
}

// The number also goes into the text, so verse(1) and verse(16) differ in both.
verses::VerseRefPtr verse(int n) {
    return std::make_shared<verses::VerseRef>(
        verses::VerseRef{"John", 3, n, std::nullopt, QString("verse %1").arg(n), "KJV"});
}

// The widgets are children of the content handed to the layer, so plain and field are borrowed
// pointers. The layer itself belongs to the fixture and, as a member of the derived class, is
// destroyed before the container it was given.
class GlobalShortcutsTest : public presenter::test::ConsoleFixture {
protected:
    GlobalShortcutsTest() {
        auto* content = new QWidget;
        plain = new QWidget(content);
        plain->setFocusPolicy(Qt::StrongFocus);
        field = new QLineEdit(content);
        shortcuts = std::make_unique<GlobalShortcuts>(container, content);
        shortcuts->resize(400, 300);
        shortcuts->show();
        shortcuts->activateWindow();
        // Focus is asked for once the window is shown and activated, and goes to the plain widget
        // so that a test starts outside any text field.
        plain->setFocus();
        QApplication::processEvents();
    }
    // A key as the focused widget gets it: unhandled keys climb to the parents.
    bool press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false) {
        // The receiver is picked before the key is sent, so a handler that moves the focus does
        // not change who gets the key first. With nothing focused, the key goes to the plain
        // widget.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : plain;
        QKeyEvent e(QEvent::KeyPress, key, mods, QString(), repeat);
        QApplication::sendEvent(target, &e);
        QApplication::processEvents();
        // The same event object is offered to the parents in turn, so this tells whether any
        // widget on the way took the key.
        return e.isAccepted();
    }
    verses::VersesController& controller() {
        return container.notifier(verses::versesControllerProvider);
    }
    const VersesState& live() { return container.read(verses::versesControllerProvider); }
    // Copies the current state with the given changes, so fields left out keep their values, and
    // bypasses the controller's own sending steps.
    void put(const VersesState::Changes& changes) {
        controller().setState(live().copyWith(changes));
    }

    QWidget* plain;
    QLineEdit* field;
    std::unique_ptr<GlobalShortcuts> shortcuts;
};

TEST_F(GlobalShortcutsTest, ArrowsStepALiveWordWithinItsPages) {
    const auto w = word(12);
    // The slides the screens draw.
    const int pages = verses::WordEntryView::canvasPageCount(*w, QApplication::font());
    ASSERT_GE(pages, 2);
    // Starts on the last page, so the first Down has nowhere to go. With three pages, the steps
    // below run 2, 2, 1, 0.
    put({.liveWord = w, .liveWordPage = pages - 1});
    press(Qt::Key_Down);
    EXPECT_EQ(live().liveWordPage, pages - 1) << "on the last page Down does nothing";
    press(Qt::Key_Up);
    EXPECT_EQ(live().liveWordPage, pages - 2);
    press(Qt::Key_Left);
    // With only two pages, Up has already reached page 0 and Left must stay there, hence the lower
    // bound.
    EXPECT_EQ(live().liveWordPage, std::max(0, pages - 3));
}

TEST_F(GlobalShortcutsTest, BothWordsStepAndAWordWinsOverALiveVerse) {
    // A live word and a live verse are staged together, so the one key press has two things it
    // could move.
    put({.liveVerse = verse(16), .previewWord = word(12), .liveWord = word(12)});
    press(Qt::Key_Right);
    EXPECT_EQ(live().liveWordPage, 1);
    EXPECT_EQ(live().previewWordPage, 1);
    EXPECT_EQ(live().liveVerse->verse, 16) << "the verse does not move";
}

TEST_F(GlobalShortcutsTest, ChordsAndTextFieldsKeepTheirKeys) {
    put({.previewVerse = verse(16)});
    press(Qt::Key_Return, Qt::ControlModifier);
    press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_FALSE(live().liveVerse);
    field->setFocus();
    QApplication::processEvents();
    // Without real focus in the field, the presses below would go to the plain widget and test
    // something else.
    ASSERT_TRUE(GlobalShortcuts::textInputHasFocus());
    press(Qt::Key_Return);
    // The keypad's Enter carries a modifier of its own, so it is tried apart from Return.
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(live().liveVerse) << "Enter in the search field promotes nothing";
}

// A field whose Enter confirms it (a title being renamed) and that gives the
// focus away as it closes: the key stays the field's, the preview stays put.
TEST_F(GlobalShortcutsTest, EnterThatConfirmsAFieldPromotesNothing) {
    put({.previewVerse = verse(16)});
    int confirmed = 0;
    // The focus moves while the key is still being delivered. A check of the focus made after the
    // field has handled the key would find the plain widget and take the Enter for a free one.
    QObject::connect(field, &QLineEdit::returnPressed, field, [&] {
        ++confirmed;
        field->hide();
        plain->setFocus();
    });
    field->show();
    field->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), field);
    press(Qt::Key_Return);
    EXPECT_EQ(confirmed, 1);
    ASSERT_EQ(QApplication::focusWidget(), plain) << "the field handed the focus on";
    EXPECT_FALSE(live().liveVerse) << "the field's Enter sent the preview live";

    // The next Enter, where no field has the focus, goes live.
    press(Qt::Key_Return);
    ASSERT_TRUE(qv::test::waitUntil([&] { return live().liveVerse != nullptr; }));
    EXPECT_EQ(live().liveVerse->verse, 16);
}

// One row of the table: the flags say which previews are staged, and expected names the one that
// Enter must send. Names become part of the test names, so they must be unique and made of
// letters, digits or underscores.
struct PromoteCase {
    const char* name;
    bool strongs, word, verse, image, video, chunk;
    const char* expected; // what is live afterwards
};

class PromotePreview : public GlobalShortcutsTest,
                       public ::testing::WithParamInterface<PromoteCase> {};

TEST_P(PromotePreview, EnterSendsThePreviewByPrecedence) {
    const PromoteCase& c = GetParam();
    VersesState::Changes changes;
    if (c.strongs)
        changes.previewStrongs = strongs();
    if (c.word)
        changes.previewWord = word(1);
    if (c.verse)
        changes.previewVerse = verse(16);
    if (c.image)
        changes.previewLibraryImage = "https://example.org/a.png";
    if (c.video)
        changes.previewVideo = "/tmp/clip.mp4";
    // Verse 1 is live from the start in every case. It shows whether Enter replaced it with the
    // staged verse 16, cleared it or left it alone.
    changes.liveVerse = verse(1);
    put(changes);
    // The song chunk lives in a provider of its own, so it is staged apart from the verses state.
    if (c.chunk)
        container.notifier(songs::previewSongChunkProvider).set(songs::SongChunkRef{4, 2});
    press(Qt::Key_Enter, Qt::KeypadModifier);
    // Only the verse case really waits, until the live number goes from 1 to 16. For the other
    // cases the first half is true at once, and the checks below read the state as the key press
    // left it.
    ASSERT_TRUE(qv::test::waitUntil(
        [&] { return QString(c.expected) != "verse" || live().liveVerse->verse == 16; }));
    const QString expected = c.expected;
    // Each slot must be filled exactly when it is the expected one, so these lines also catch a
    // preview that went live along with the winner.
    EXPECT_EQ(bool(live().liveStrongs), expected == "strongs");
    EXPECT_EQ(bool(live().liveWord), expected == "word");
    EXPECT_EQ(bool(live().liveLibraryImage), expected == "image");
    EXPECT_EQ(live().liveVideo,
              expected == "video" ? std::optional<QString>("/tmp/clip.mp4") : std::nullopt);
    EXPECT_EQ(container.read(songs::liveSongChunkProvider).has_value(), expected == "chunk");
    if (expected == "chunk")
        EXPECT_FALSE(live().liveVerse) << "everything live was cleared first";
    if (expected == "nothing")
        EXPECT_EQ(live().liveVerse->verse, 1);
}

// The order shows where several previews are staged: the strongs entry beats word and verse, the
// word beats the verse, and a verse or an image beats a song chunk. The video is tried only alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, PromotePreview,
    ::testing::Values(
        PromoteCase{"StrongsBeforeWord", true, true, true, false, false, false, "strongs"},
        PromoteCase{"WordBeforeVerse", false, true, true, false, false, false, "word"},
        PromoteCase{"Verse", false, false, true, false, false, true, "verse"},
        PromoteCase{"Image", false, false, false, true, false, true, "image"},
        PromoteCase{"SongChunkAlone", false, false, false, false, false, true, "chunk"},
        PromoteCase{"PreviewVideoAlone", false, false, false, false, true, false, "video"},
        PromoteCase{"NothingToSend", false, false, false, false, false, false, "nothing"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlobalShortcutsTest, CtrlFFocusesTheOpenTabsSearchFieldOnKeyDownOnly) {
    int focused = 0;
    // The entry is filed under the notes tab with the field as its owner. The callback counts its
    // calls and moves the focus, as a real search field would.
    presenter::registerActiveSearch(container, presenter::BottomTab::notes, {field, [&] {
                                                                                 ++focused;
                                                                                 field->setFocus();
                                                                             }});
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(focused, 0) << "the open context tab has no field: the key goes on";
    container.notifier(presenter::bottomTabsProvider).setActive(presenter::BottomTab::notes);
    plain->setFocus();
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(focused, 1);
    press(Qt::Key_F, Qt::ControlModifier, true);
    EXPECT_EQ(focused, 1) << "holding the keys does not repeat";
    // The focus is in the field by now, so these chords also have to work from inside a text
    // field. Extra Shift and the Meta key both count, which takes the total from 1 to 3; a bare F
    // then adds nothing.
    press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::Key_F, Qt::MetaModifier);
    EXPECT_EQ(focused, 3);
    press(Qt::Key_F);
    EXPECT_EQ(focused, 3);

    // The plain widget never registered, so naming it as the owner must leave the field's entry in
    // place.
    presenter::unregisterActiveSearch(container, presenter::BottomTab::notes, plain);
    EXPECT_EQ(container.read(presenter::activeSearchFocusProvider).size(), 1u)
        << "only the field's own entry is removed";
    presenter::unregisterActiveSearch(container, presenter::BottomTab::notes, field);
    EXPECT_TRUE(container.read(presenter::activeSearchFocusProvider).empty());
}

// The preview panel under the shell's shortcut layer, in a window of its own.
class PreviewSendTest : public console_panels::test::PanelsFixture {
protected:
    // Takes the window down first, while the base fixture and the container its widgets were given
    // are still whole.
    ~PreviewSendTest() override { shortcuts.reset(); }

    // Builds a new window around the panel and replaces the one held before. The returned pointer
    // is borrowed: the layout has made the panel a child of the content widget.
    console_panels::PreviewPanel* showPreview() {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* panel = new console_panels::PreviewPanel(container);
        column->addWidget(panel);
        shortcuts = std::make_unique<GlobalShortcuts>(container, content);
        shortcuts->setGeometry(0, 0, 900, 560);
        shortcuts->show();
        shortcuts->activateWindow();
        QApplication::setActiveWindow(shortcuts.get());
        QApplication::processEvents();
        return panel;
    }

    std::unique_ptr<GlobalShortcuts> shortcuts;
};

// Through the window system, as the operator clicks and types: a video alone
// in preview goes live by the send button and by Enter, as its tile's double
// click sends it. The button said "Send Preview to Live" and flashed, and
// nothing went live.
TEST_F(PreviewSendTest, ThroughTheWindowSystemAVideoInPreviewGoesLiveByTheButtonAndByEnter) {
    // Outside X the test only starts itself again by name and judges that run. The name has to
    // match this test exactly, so renaming one means changing the other.
    if (!qv::test::runningUnderX()) {
        const auto run = qv::test::runTestUnderX(
            "PreviewSendTest.ThroughTheWindowSystemAVideoInPreviewGoesLiveByTheButtonAndByEnter");
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        // A run that matches no test can still exit with 0, so the output must also report one
        // test passed.
        EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
        return;
    }
    console_panels::PreviewPanel* panel = showPreview();
    // Real clicks and keys reach only a window that is on the screen and active, so both are
    // waited for.
    ASSERT_TRUE(qv::test::waitUntil([&] {
        return shortcuts->windowHandle()->isExposed() &&
               QApplication::activeWindow() == shortcuts.get();
    }));
    const QString clip = QStringLiteral("/nowhere/Welcome.mp4");
    // A verse is live first, so that sending the video has something to replace.
    stage({.liveVerse = console_panels::test::verseRef(16)});
    verses().sendVideoToPreview(clip);
    ASSERT_TRUE(qv::test::waitUntil([&] { return panel->hasContent(); }));
    EXPECT_EQ(panel->sendTooltip(), QStringLiteral("Send Preview to Live"));

    // The button is built anew for content: wait until it stands in the header.
    ui::FlashOnTapIcon* send = nullptr;
    // The button is fetched again at each poll, so a pointer to one since replaced is not kept.
    // The width shows that the layout has given it its size, which the click position depends on.
    ASSERT_TRUE(qv::test::waitUntil([&] {
        send = panel->sendButton();
        return send && send->isVisible() && send->width() >= 26;
    }));
    // The pointer is moved in screen coordinates, not in those of the window.
    const QPoint at = send->mapToGlobal(send->rect().center());
    ASSERT_TRUE(qv::test::xdotool(
        {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
    ASSERT_TRUE(qv::test::waitUntil([&] { return versesState().liveVideo == clip; }, 30000))
        << "the send button sent nothing";
    EXPECT_FALSE(versesState().liveVerse);
    EXPECT_EQ(versesState().previewVideo, clip) << "the preview keeps it, as the tile's does";

    // The verse live again; Enter, where no field has the focus.
    stage({.liveVerse = console_panels::test::verseRef(16), .clearLiveVideo = true});
    // The click left this same clip live. Were it still there, the wait after Enter would succeed
    // at once and prove nothing.
    ASSERT_FALSE(versesState().liveVideo);
    ASSERT_FALSE(GlobalShortcuts::textInputHasFocus());
    ASSERT_TRUE(qv::test::xdotool({"key", "Return"}));
    ASSERT_TRUE(qv::test::waitUntil([&] { return versesState().liveVideo == clip; }, 30000))
        << "Enter sent nothing";
    EXPECT_FALSE(versesState().liveVerse);
}

} // namespace
} // namespace qv::main_shell
