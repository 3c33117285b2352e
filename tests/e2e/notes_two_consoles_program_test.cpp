// Two consoles of one account on the same note: the program, used through its
// notes tab, and a second console of the account (a notes controller with a
// client, store and journal of its own) against the same development
// service. The second saves first; the program's save then never goes over
// those words: what its operator wrote becomes "... (this computer)", said in
// a notice, and the editor goes on with it.

#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/auth/auth_notifier.h"
#include "core/ui/app_notification.h"
#include "features/notes/notes_controller.h"
#include "features/notes/notes_journal.h"
#include "features/notes_panel/note_column.h"
#include "features/notes_panel/note_editor_controller.h"
#include "features/notes_panel/note_editor_view.h"
#include "features/notes_panel/note_list_row.h"
#include "features/notes_panel/notes_list_column.h"
#include "features/notes_panel/notes_panel.h"
#include "features/presenter/bottom_tabs.h"
#include "features/presenter/bottom_tabs_panel.h"
#include "features/presenter/presenter_page.h"
#include "support/dev_notes_data.h"
#include "support/mouse_click.h"
#include "support/test_util.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QTemporaryDir>

namespace qv::test {
namespace {

class SignedInAuth : public AuthNotifier {
public:
    explicit SignedInAuth(Json user) : user_(std::move(user)) {}
    AuthState build(state::Ref&) override { return AuthState::signedIn(User::fromJson(user_)); }

private:
    Json user_;
};

// The other computer's console: its own container, client, store and journal.
class OtherConsole {
public:
    OtherConsole(const QString& baseUrl, const QString& token, Json user)
        : api_(std::make_shared<ApiClient>(baseUrl)),
          journal_(std::make_shared<notes::NotesJournal>(dir_.path())),
          apiOverride_("otherApi", [this](state::Ref&) { return api_; }),
          journalOverride_("otherJournal", [this](state::Ref&) { return journal_; }),
          auth_("otherAuth", state::Lifetime::KeepAlive,
                [user] { return std::make_unique<SignedInAuth>(user); }) {
        api_->setToken(token);
        container_.overrideWith(apiClientProvider, apiOverride_);
        container_.overrideWith(authNotifierProvider, auth_);
        container_.overrideWith(notes::notesJournalProvider, journalOverride_);
    }
    notes::NotesController& notes() { return container_.notifier(notes::notesControllerProvider); }
    const notes::NotesState& state() { return container_.read(notes::notesControllerProvider); }

private:
    QTemporaryDir dir_;
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<notes::NotesJournal> journal_;
    state::Provider<std::shared_ptr<ApiClient>> apiOverride_;
    state::Provider<std::shared_ptr<notes::NotesJournal>> journalOverride_;
    state::NotifierProvider<AuthNotifier> auth_;
    state::Container container_;
};

using NotesTwoConsolesProgramTest = ProgramFixture;

QString wordsOf(const Json& content) {
    QString text;
    for (const Json& op : content)
        if (op.contains("insert") && op["insert"].is_string())
            text += fromStd(op["insert"].get<std::string>());
    return text.simplified();
}

void typeInto(QWidget& view, const QString& text) {
    for (const QChar c : text) {
        int key = Qt::Key_Space;
        if (c.isLetter())
            key = Qt::Key_A + (c.toUpper().unicode() - u'A');
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&view, &press);
    }
}

TEST_F(NotesTwoConsolesProgramTest, TheSecondSaveKeepsItsWordsApartAndSaysSo) {
    startProgram();
    signIn();
    presenter::PresenterPage* page = shownConsole(*program().root());
    ASSERT_NE(page, nullptr);
    clickMiddle(page->findChild<presenter::BottomTabsPanel*>()->pill(presenter::BottomTab::notes));
    auto* panel = page->findChild<notes_panel::NotesPanel*>();
    ASSERT_NE(panel, nullptr);
    auto rowTitled = [&](const QString& title) -> notes_panel::NoteListRow* {
        for (QWidget* w : panel->listColumn()->rows()) {
            auto* row = static_cast<notes_panel::NoteListRow*>(w);
            if (row->titleText() == title)
                return row;
        }
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return rowTitled(QStringLiteral("Sunday outline")); }, 20000));
    const QString id = rowTitled(QStringLiteral("Sunday outline"))->noteId();
    clickMiddle(rowTitled(QStringLiteral("Sunday outline")));
    notes_panel::NoteColumn& column = *panel->noteColumn();
    ASSERT_TRUE(waitUntil([&] { return column.shownPage() == QLatin1String("note"); }, 20000));

    // The other computer opens the note too, and saves its words first.
    OtherConsole other(dev.baseUrl(), *container().read(apiClientProvider)->token(), dev.user());
    ASSERT_TRUE(waitUntil([&] { return !other.state().list.isLoading(); }, 20000));
    run(other.notes().selectNote(id), 20000);
    ASSERT_EQ(other.state().lifecycle, notes::NoteLifecycle::loaded);
    Json theirs = *other.state().baselineDelta;
    theirs.insert(theirs.begin(), Json{{"insert", "Written on the other computer\n"}});
    other.notes().updateLocalDelta(id, theirs);
    run(other.notes().flushSave(), 20000);
    ASSERT_EQ(wordsOf(dev.notes().note(id)["content"]).left(29),
              QStringLiteral("Written on the other computer"));

    // This console's operator, who read the note before, writes at its end.
    column.editSwitch()->click();
    notes_panel::NoteEditorView& view = *column.editorBody()->view();
    view.setFocus();
    QTextCursor end = view.textCursor();
    end.movePosition(QTextCursor::End);
    view.setTextCursor(end);
    typeInto(view, QStringLiteral(" Amen"));
    notes_panel::NoteEditorController* editor = column.editorController();
    ASSERT_TRUE(waitUntil(
        [&] { return column.titleText() == QStringLiteral("Sunday outline (this computer)"); },
        30000))
        << column.titleText().toStdString();
    // The note the other computer saved keeps its words.
    EXPECT_EQ(wordsOf(dev.notes().note(id)["content"]).left(29),
              QStringLiteral("Written on the other computer"));
    // Said in words, long enough to read.
    ui::ToastCard* notice = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto* toast : program().root()->window()->findChildren<ui::ToastCard*>())
            if (toast->spec().title == QStringLiteral("Changed on another computer"))
                notice = toast;
        return notice != nullptr;
    }));
    EXPECT_TRUE(notice->spec().message.contains(QStringLiteral("\u201cSunday outline\u201d")));
    EXPECT_TRUE(notice->spec().message.contains(
        QStringLiteral("\u201cSunday outline (this computer)\u201d")));
    EXPECT_GE(notice->spec().durationMs,
              ui::AppNotification::errorDurationMs(notice->spec().title, notice->spec().message));
    // The same editor goes on, into the note of its own.
    EXPECT_EQ(column.editorController(), editor);
    typeInto(view, QStringLiteral(" again"));
    Json mine;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const Json& note : dev.notes().notes())
                if (note["title"] == "Sunday outline (this computer)")
                    mine = note;
            return !mine.is_null() &&
                   wordsOf(mine["content"]).endsWith(QStringLiteral("Amen again"));
        },
        30000));
    EXPECT_FALSE(
        wordsOf(mine["content"]).contains(QStringLiteral("Written on the other computer")));
    EXPECT_EQ(dev.notes().notes().size(), 4u);

    // Opening the note again shows the other computer's words.
    ASSERT_TRUE(waitUntil([&] { return rowTitled(QStringLiteral("Sunday outline")); }));
    clickMiddle(rowTitled(QStringLiteral("Sunday outline")));
    ASSERT_TRUE(waitUntil(
        [&] { return column.editorNoteId() == id && column.shownPage() == QLatin1String("note"); },
        20000));
    EXPECT_TRUE(column.editorController()->document().plainText().startsWith(
        QStringLiteral("Written on the other computer")));
}

} // namespace
} // namespace qv::test
