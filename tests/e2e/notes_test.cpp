#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "core/services/auth/auth_notifier.h"
#include "features/notes/notes_controller.h"
#include "features/notes/notes_panel_layout.h"
#include "features/notes_panel/note_column.h"
#include "features/notes_panel/note_list_row.h"
#include "features/notes_panel/notes_list_column.h"
#include "features/notes_panel/notes_panel.h"
#include "support/dev_notes_data.h"
#include "support/fake_service.h"
#include "support/test_util.h"

#include <QMouseEvent>
#include <QToolButton>

namespace qv::test {
namespace {

using NotesProgramTest = ProgramFixture;

void click(QWidget* widget) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

QList<notes_panel::NoteListRow*> rowsOf(notes_panel::NotesPanel& panel) {
    QList<notes_panel::NoteListRow*> out;
    for (QWidget* w : panel.listColumn()->rows())
        out << static_cast<notes_panel::NoteListRow*>(w);
    return out;
}

// The notes path against the development service: the signed-in account's
// notes listed, one opened, an edit saved, the list collapsed with the layout
// saved in the preference bundle, and an edit still pending at sign-out sent
// before the logout.
TEST_F(NotesProgramTest, ListsOpensSavesAndFlushesNotesAtSignOut) {
    startProgram();
    signIn();
    notes_panel::NotesPanel panel(container(), true);
    panel.resize(900, 420);
    panel.show();
    ASSERT_TRUE(waitUntil([&] { return rowsOf(panel).size() == 3; }, 20000));
    notes_panel::NoteListRow* prayer = nullptr;
    for (auto* row : rowsOf(panel)) {
        if (row->titleText() == QLatin1String("Prayer list"))
            prayer = row;
    }
    ASSERT_NE(prayer, nullptr);
    const QString id = prayer->noteId();
    click(prayer);
    ASSERT_TRUE(
        waitUntil([&] { return panel.noteColumn()->shownPage() == QLatin1String("note"); }, 20000));
    EXPECT_EQ(panel.noteColumn()->titleText(), QStringLiteral("Prayer list"));

    auto& notes = container().notifier(notes::notesControllerProvider);
    const Json edited = Json::parse(R"([{"insert": "The Okafor family"},
        {"insert": "\n", "attributes": {"list": "bullet"}}, {"insert": "The choir"},
        {"insert": "\n", "attributes": {"list": "bullet"}}])");
    notes.updateLocalDelta(id, edited);
    EXPECT_EQ(panel.noteColumn()->saveText(), QStringLiteral("Typing\u2026"));
    run(notes.flushSave());
    EXPECT_EQ(panel.noteColumn()->saveText(), QStringLiteral("Saved"));
    EXPECT_EQ(dev.notes().note(id)["content"], edited);

    // The list collapses and the layout goes to the service with the bundle.
    panel.listColumn()->findChild<QToolButton*>()->click();
    ASSERT_TRUE(waitUntil(
        [&] {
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

} // namespace
} // namespace qv::test
