/*
 * Drives the notes tab of the running program against the development service and checks both what
 * the panel shows and what the service ends up holding. NotesConsole brings the panel up and finds
 * rows by title, and the note id taken from a row ties the panel's checks to the service's. One
 * test hands edits to the notes controller and saves them by a flush or by signing out; the other
 * sends key events to the editor and leaves the save to the timer. Both must start the program and
 * sign in before a NotesConsole is built.
 */
#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "core/services/auth/auth_notifier.h"
#include "features/notes/note_display_providers.h"
#include "features/notes/notes_controller.h"
#include "features/notes/notes_panel_layout.h"
#include "features/notes_panel/note_block_view.h"
#include "features/notes_panel/note_column.h"
#include "features/notes_panel/note_editor_controller.h"
#include "features/notes_panel/note_editor_view.h"
#include "features/notes_panel/note_list_row.h"
#include "features/notes_panel/notes_list_column.h"
#include "features/notes_panel/notes_panel.h"
#include "features/presenter/bottom_tabs.h"
#include "features/presenter/bottom_tabs_panel.h"
#include "features/presenter/presenter_page.h"
#include "platform/delta/json_equal.h"
#include "support/dev_notes_data.h"
#include "support/fake_service.h"
#include "support/mouse_click.h"
#include "support/test_util.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>

namespace qv::test {
namespace {

using NotesProgramTest = ProgramFixture;

QList<notes_panel::NoteListRow*> rowsOf(notes_panel::NotesPanel& panel) {
    QList<notes_panel::NoteListRow*> out;
    // The cast is unchecked, so this holds only while the list column's rows() gives out nothing
    // but NoteListRow widgets.
    for (QWidget* w : panel.listColumn()->rows())
        out << static_cast<notes_panel::NoteListRow*>(w);
    return out;
}

// The console's notes tab after sign-in, shown with its pill as the operator
// does, with the "Prayer list" note of the development service open.
class NotesConsole {
public:
    // GoogleTest's ASSERT macros cannot be used in a constructor, so a missing page is recorded
    // with EXPECT and panel stays null. A test must check panel before it calls row(), which
    // dereferences it.
    explicit NotesConsole(app::QuorvantisApp& root) {
        presenter::PresenterPage* page = shownConsole(root);
        EXPECT_NE(page, nullptr);
        if (!page)
            return;
        auto* tabs = page->findChild<presenter::BottomTabsPanel*>();
        clickMiddle(tabs->pill(presenter::BottomTab::notes));
        panel = page->findChild<notes_panel::NotesPanel*>();
    }
    notes_panel::NoteListRow* row(const QString& title) {
        for (auto* r : rowsOf(*panel)) {
            if (r->titleText() == title)
                return r;
        }
        return nullptr;
    }
    notes_panel::NotesPanel* panel = nullptr;
};

// The notes path against the development service, through the console's
// notes tab: the account's notes listed, one opened, an edit saved, the list
// collapsed with the layout saved in the preference bundle, and an edit still
// pending at sign-out sent before the logout.
TEST_F(NotesProgramTest, ListsOpensSavesAndFlushesNotesAtSignOut) {
    startProgram();
    signIn();
    NotesConsole console(*program().root());
    ASSERT_NE(console.panel, nullptr);
    notes_panel::NotesPanel& panel = *console.panel;
    ASSERT_TRUE(panel.isVisible());
    ASSERT_TRUE(waitUntil([&] { return rowsOf(panel).size() == 3; }, 20000));
    notes_panel::NoteListRow* prayer = console.row(QStringLiteral("Prayer list"));
    ASSERT_NE(prayer, nullptr);
    // The id is copied out before the click; all later checks against the service use it, and the
    // row itself is not touched again.
    const QString id = prayer->noteId();
    clickMiddle(prayer);
    ASSERT_TRUE(
        waitUntil([&] { return panel.noteColumn()->shownPage() == QLatin1String("note"); }, 20000));
    EXPECT_EQ(panel.noteColumn()->titleText(), QStringLiteral("Prayer list"));

    auto& notes = container().notifier(notes::notesControllerProvider);
    // Text and line end are separate inserts, and the bullet attribute sits on the "\n" that ends
    // a line, so this is a list of two items.
    const Json edited = Json::parse(R"([{"insert": "The Okafor family"},
        {"insert": "\n", "attributes": {"list": "bullet"}}, {"insert": "The choir"},
        {"insert": "\n", "attributes": {"list": "bullet"}}])");
    notes.updateLocalDelta(id, edited);
    // Read with no wait in between, so the column must already say this when updateLocalDelta
    // returns.
    EXPECT_EQ(panel.noteColumn()->saveText(), QStringLiteral("Typing\u2026"));
    run(notes.flushSave());
    EXPECT_EQ(panel.noteColumn()->saveText(), QStringLiteral("Saved"));
    EXPECT_EQ(dev.notes().note(id)["content"], edited);

    // The list collapses and the layout goes to the service with the bundle.
    panel.listColumn()->findChild<QToolButton*>()->click();
    ASSERT_TRUE(waitUntil(
        [&] {
            // Settings may be sent more than once, so all the recorded PUTs are searched on each
            // poll for one that has the list collapsed.
            for (const auto& r : dev.service().requests("PUT", "/api/v1/user/display-settings"))
                if (r.json()["notes"]["listExpanded"] == false)
                    return true;
            return false;
        },
        20000));
    EXPECT_EQ(panel.listAreaWidth(), 40);

    // An edit still waiting for its autosave goes out before the logout.
    const Json last = Json::parse(R"([{"insert": "Pray for the new families\n"}])");
    notes.updateLocalDelta(id, last);
    run(container().notifier(authNotifierProvider).signOut(), 20000);
    EXPECT_EQ(dev.notes().note(id)["content"], last);
    const auto requests = dev.service().requests();
    // The loop keeps the last match of each kind: saves at 5 and 12 with the logout at 13 give 12
    // < 13. With no save, -1 < 13 would still pass, hence the check for save >= 0; with no logout,
    // 12 < -1 fails.
    qsizetype save = -1, logout = -1;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (requests[i].method == "PUT" && requests[i].path().startsWith("/api/v1/notes/"))
            save = i;
        if (requests[i].path() == "/api/v1/auth/logout")
            logout = i;
    }
    EXPECT_GE(save, 0);
    EXPECT_LT(save, logout);
}

// Typing in the console's editor reaches the service by the autosave alone;
// with editing off, a block tapped twice goes live and stays in preview.
TEST_F(NotesProgramTest, WritesANoteThatAutosavesAndPutsABlockLive) {
    startProgram();
    signIn();
    NotesConsole console(*program().root());
    ASSERT_NE(console.panel, nullptr);
    notes_panel::NotesPanel& panel = *console.panel;
    ASSERT_TRUE(waitUntil([&] { return rowsOf(panel).size() == 3; }, 20000));
    notes_panel::NoteListRow* outline = console.row(QStringLiteral("Sunday outline"));
    ASSERT_NE(outline, nullptr);
    const QString id = outline->noteId();
    clickMiddle(outline);
    notes_panel::NoteColumn& column = *panel.noteColumn();
    ASSERT_TRUE(waitUntil([&] { return column.shownPage() == QLatin1String("note"); }, 20000));

    column.editSwitch()->click();
    ASSERT_TRUE(column.editing());
    notes_panel::NoteEditorView& view = *column.editorBody()->view();
    view.setFocus();
    // textCursor() returns a copy, so the moved cursor has to be set back on the view to take
    // effect.
    QTextCursor end = view.textCursor();
    end.movePosition(QTextCursor::End);
    view.setTextCursor(end);
    for (const QChar c : QStringLiteral("Amen")) {
        // The key code counts on from Key_A: 'm' becomes 'M', 12 after 'A', which is Key_M. The
        // case of the letter travels in the event's text, not in a modifier.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c.toUpper().unicode() - 'A'), Qt::NoModifier,
                        QString(c));
        QCoreApplication::sendEvent(&view, &press);
    }
    EXPECT_EQ(column.saveText(), QStringLiteral("Typing\u2026"));
    // Taken right after the typing, as the content the service must reach without any flushSave
    // from the test.
    const Json typed = column.editorController()->operations();
    ASSERT_TRUE(waitUntil([&] { return delta::jsonEquals(dev.notes().note(id)["content"], typed); },
                          20000));
    ASSERT_TRUE(waitUntil([&] { return column.saveText() == QLatin1String("Saved"); }, 30000));
    // The cursor stood directly after "boast.", so the typed letters join the last line with no
    // space or break between.
    EXPECT_TRUE(dev.notes().note(id)["content"].dump().find("boast.Amen") != std::string::npos);

    column.editSwitch()->click();
    ASSERT_FALSE(column.editing());
    notes_panel::BlockView& blocks = *column.blockView();
    ASSERT_EQ(blocks.blockCount(), 3);
    // Tiles count from zero, so this is the second of the three blocks.
    doubleClickMiddle(blocks.tile(1));
    ASSERT_TRUE(
        waitUntil([&] { return container().read(notes::liveNoteTextProvider).has_value(); }));
    const auto live = container().read(notes::liveNoteTextProvider);
    EXPECT_EQ(live->plainText, QStringLiteral("Ephesians 2:8-9"));
    ASSERT_TRUE(container().read(notes::previewNoteTextProvider).has_value());
    EXPECT_EQ(*container().read(notes::previewNoteTextProvider), *live);
    // The arrow key goes on to the next block.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(&blocks, &down);
    // The third block ends in the letters typed above, so this also shows that the block view
    // works from the edited note.
    EXPECT_EQ(container().read(notes::liveNoteTextProvider)->plainText,
              QStringLiteral("Not by works, so no one can boast.Amen"));
}

} // namespace
} // namespace qv::test
