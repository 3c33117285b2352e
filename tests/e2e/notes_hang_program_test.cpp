// The console's notes while the service hangs: the development service runs as
// a process of its own, as scripts/dev-run.sh starts it, and is stopped
// (SIGSTOP) and continued (SIGCONT) around what the operator does through the
// notes tab. Once it goes on, it holds exactly the notes the operator made,
// with their words.

#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/api/api_exception.h"
#include "features/notes/notes_controller.h"
#include "features/notes_panel/note_column.h"
#include "features/notes_panel/note_editor_view.h"
#include "features/notes_panel/note_list_row.h"
#include "features/notes_panel/notes_list_column.h"
#include "features/notes_panel/notes_panel.h"
#include "features/presenter/bottom_tabs.h"
#include "features/presenter/bottom_tabs_panel.h"
#include "features/presenter/presenter_page.h"
#include "support/mouse_click.h"
#include "support/test_util.h"

#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <signal.h>

namespace qv::test {
namespace {

// The development service in a process of its own, on ports of its choosing.
class DevServiceProcess {
public:
    DevServiceProcess() {
        const QString envFile = dir_.filePath(QStringLiteral("env"));
        QObject::connect(&process_, &QProcess::readyReadStandardError,
                         [this] { log_ += process_.readAllStandardError(); });
        process_.start(
            QStringLiteral(QV_DEV_SERVICE),
            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--realtime-port"),
             QStringLiteral("0"), QStringLiteral("--speech-port"), QStringLiteral("0"),
             QStringLiteral("--token-file"), QString(), QStringLiteral("--env-file"), envFile});
        if (!waitUntil(
                [&] { return QFile::exists(envFile) || process_.state() == QProcess::NotRunning; },
                30000))
            return;
        QFile file(envFile);
        if (!file.open(QIODevice::ReadOnly))
            return;
        static const QRegularExpression line(QStringLiteral("^export ([A-Z_]+)='(.*)'$"));
        for (const QString& text : QString::fromUtf8(file.readAll()).split(u'\n')) {
            const auto match = line.match(text);
            if (match.hasMatch())
                environment_.append({match.captured(1), match.captured(2)});
        }
    }
    ~DevServiceProcess() {
        if (process_.state() == QProcess::NotRunning)
            return;
        goOn();
        process_.kill();
        process_.waitForFinished(10000);
    }
    bool ready() const { return !environment_.isEmpty(); }
    const QList<QPair<QString, QString>>& environment() const { return environment_; }
    QString baseUrl() const {
        for (const auto& [name, value] : environment_)
            if (name == QLatin1String("QUORVANTIS_API_BASE_URL"))
                return value;
        return {};
    }
    // What it printed of the requests it answered.
    const QByteArray& log() const { return log_; }
    void stop() { ::kill(pid_t(process_.processId()), SIGSTOP); }
    void goOn() { ::kill(pid_t(process_.processId()), SIGCONT); }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QByteArray log_;
    QList<QPair<QString, QString>> environment_;
};

class NotesHangProgramTest : public ProgramFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.ready());
        useService(service.environment());
        startProgram();
        signIn();
        presenter::PresenterPage* page = shownConsole(*program().root());
        ASSERT_NE(page, nullptr);
        clickMiddle(
            page->findChild<presenter::BottomTabsPanel*>()->pill(presenter::BottomTab::notes));
        panel = page->findChild<notes_panel::NotesPanel*>();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(waitUntil([&] { return rows().size() == 3; }, 20000));
        observer = std::make_shared<ApiClient>(service.baseUrl());
        observer->setToken(*container().read(apiClientProvider)->token());
    }

    notes::NotesController& notes() { return container().notifier(notes::notesControllerProvider); }
    notes_panel::NoteColumn& column() { return *panel->noteColumn(); }
    QList<notes_panel::NoteListRow*> rows() {
        QList<notes_panel::NoteListRow*> out;
        for (QWidget* w : panel->listColumn()->rows())
            out << static_cast<notes_panel::NoteListRow*>(w);
        return out;
    }
    notes_panel::NoteListRow* row(const QString& id) {
        for (auto* r : rows())
            if (r->noteId() == id)
                return r;
        return nullptr;
    }
    // "+" in the list, as the operator presses it; the new note's id.
    QString plus() {
        QToolButton* button = nullptr;
        for (auto* b : panel->listColumn()->findChildren<QToolButton*>())
            if (b->toolTip() == QStringLiteral("New note"))
                button = b;
        EXPECT_NE(button, nullptr);
        if (!button)
            return {};
        clickMiddle(button);
        EXPECT_TRUE(waitUntil(
            [&] {
                return column().editing() && notes().state().activeNoteId &&
                       column().editorNoteId() == notes().state().activeNoteId;
            },
            20000));
        return notes().state().activeNoteId.value_or(QString());
    }
    void typeWords(const QString& text) {
        notes_panel::NoteEditorView& view = *column().editorBody()->view();
        view.setFocus();
        for (const QChar c : text) {
            int key = Qt::Key_Space;
            if (c.isLetter())
                key = Qt::Key_A + (c.toUpper().unicode() - u'A');
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&view, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&view, &release);
        }
    }
    // The notes the service holds, whole, as another client reads them (one
    // deleted between the list and its fetch is gone).
    std::vector<Json> onService() {
        std::vector<Json> notes;
        const Json list = run(observer->get(QStringLiteral("/api/v1/notes")), 20000);
        for (const Json& item : list["notes"]) {
            const QString id = fromStd(item["id"].get<std::string>());
            try {
                notes.push_back(
                    run(observer->get(QStringLiteral("/api/v1/notes/") + id), 20000)["note"]);
            } catch (const ApiException& error) {
                if (error.statusCode() != 404)
                    throw;
            }
        }
        return notes;
    }
    static QString wordsOf(const Json& note) {
        QString text;
        for (const Json& op : note["content"])
            if (op.contains("insert") && op["insert"].is_string())
                text += fromStd(op["insert"].get<std::string>());
        return text.simplified();
    }
    QStringList wordsOnService() {
        QStringList words;
        for (const Json& note : onService())
            words << wordsOf(note);
        words.sort();
        return words;
    }
    // The creation the program sent while the service was stopped has been
    // made there now that it goes on.
    bool creationMade() { return service.log().contains("POST /api/v1/notes -> 201"); }

    DevServiceProcess service;
    notes_panel::NotesPanel* panel = nullptr;
    std::shared_ptr<ApiClient> observer;
};

// "+", typing and the trash while the service is stopped: the header says
// "Not saved yet" 5 s after the save went without an answer, the row goes
// at once, and once the service goes on, the note its creation made there
// is deleted and never shows again.
TEST_F(NotesHangProgramTest, PlusTypingAndDeleteDuringAHangLeaveNothingOnTheService) {
    const QStringList before = wordsOnService();
    ASSERT_EQ(before.size(), 3);
    service.stop();
    const QString made = plus();
    ASSERT_FALSE(made.isEmpty());
    QElapsedTimer sinceSave;
    sinceSave.start();
    typeWords(QStringLiteral("Words nobody keeps"));
    EXPECT_EQ(column().saveText(), QStringLiteral("Saving\u2026"));
    ASSERT_TRUE(
        waitUntil([&] { return column().saveText() == QStringLiteral("Not saved yet"); }, 12000))
        << column().saveText().toStdString();
    EXPECT_LT(sinceSave.elapsed(), 9000) << "said only when the creation failed";
    ASSERT_NE(row(made), nullptr);
    // Its row reads the words typed, not "Untitled".
    EXPECT_EQ(row(made)->titleText(), QStringLiteral("Words nobody keeps"));
    clickMiddle(row(made)->deleteButton());
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 3 && !row(made); }));
    // The creation goes unanswered: its time-out ends the save.
    ASSERT_TRUE(waitUntil([&] { return !notes().saveInFlight(); }, 40000));
    service.goOn();
    ASSERT_TRUE(waitUntil([&] { return creationMade(); }, 30000)) << service.log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return wordsOnService() == before; }, 60000))
        << wordsOnService().join(u'|').toStdString();
    EXPECT_EQ(rows().size(), 3);
    run(notes().loadList(), 20000);
    EXPECT_EQ(rows().size(), 3);
    EXPECT_EQ(wordsOnService(), before);
}

// An untitled empty note of another console is on the service; "+" and
// typing while the service is stopped: once it goes on, the words are in the
// note "+" made, the other note is as it was, and the list shows each once.
TEST_F(NotesHangProgramTest, AHangBesideAnOlderEmptyNoteKeepsTheWordsInTheNoteOfThePlus) {
    const Json older = run(observer->post(QStringLiteral("/api/v1/notes"),
                                          Json{{"content", Json::array({Json{{"insert", "\n"}}})}}),
                           20000)["note"];
    run(notes().loadList(), 20000);
    ASSERT_EQ(rows().size(), 4);
    service.stop();
    const QString made = plus();
    ASSERT_FALSE(made.isEmpty());
    typeWords(QStringLiteral("Words of the new note"));
    // The creation goes unanswered, and the header says the save failed.
    ASSERT_TRUE(waitUntil([&] { return notes().state().errorMessage.has_value(); }, 40000));
    service.goOn();
    ASSERT_TRUE(waitUntil([&] { return creationMade(); }, 30000)) << service.log().toStdString();
    ASSERT_TRUE(waitUntil(
        [&] { return wordsOnService().contains(QStringLiteral("Words of the new note")); }, 60000))
        << wordsOnService().join(u'|').toStdString();
    ASSERT_TRUE(waitUntil([&] { return column().saveText() == QStringLiteral("Saved"); }, 30000));
    const std::vector<Json> notesNow = onService();
    EXPECT_EQ(notesNow.size(), 5u);
    for (const Json& note : notesNow) {
        if (note["id"] == older["id"])
            EXPECT_EQ(wordsOf(note), QString()) << "the words went into the older note";
    }
    EXPECT_EQ(wordsOnService().count(QStringLiteral("Words of the new note")), 1);
    EXPECT_EQ(rows().size(), 5);
    EXPECT_EQ(notes().state().activeNoteId, made);
    ASSERT_NE(row(made), nullptr);
    EXPECT_EQ(row(made)->titleText(), QStringLiteral("Words of the new note"));
}

// A note of the service open, words typed while the service is stopped:
// the save's check of its copy and the trash go unanswered past their
// time-outs, though the service takes both once it goes on. The note stays
// deleted: no row, no note made of its words, the service holds the others.
TEST_F(NotesHangProgramTest, ANoteDeletedDuringAHangStaysDeletedWhenTheServiceGoesOn) {
    const QStringList before = wordsOnService();
    ASSERT_EQ(before.size(), 3);
    QString id;
    for (auto* r : rows())
        if (r->titleText() == QStringLiteral("Sunday outline"))
            id = r->noteId();
    ASSERT_FALSE(id.isEmpty());
    clickMiddle(row(id));
    ASSERT_TRUE(waitUntil([&] { return column().editorNoteId() == id; }, 20000));
    column().setEditing(true);
    service.stop();
    typeWords(QStringLiteral("Words nobody keeps"));
    ASSERT_TRUE(
        waitUntil([&] { return column().saveText() == QStringLiteral("Not saved yet"); }, 12000))
        << column().saveText().toStdString();
    ASSERT_NE(row(id), nullptr);
    clickMiddle(row(id)->deleteButton());
    // Neither is answered in time: the note is gone here at the delete's
    // time-out, and its delete is sent again.
    ASSERT_TRUE(waitUntil([&] { return !row(id) && column().shownPage() == "idle"; }, 40000));
    service.goOn();
    ASSERT_TRUE(waitUntil(
        [&] { return service.log().contains("DELETE /api/v1/notes/" + id.toUtf8()); }, 30000))
        << service.log().toStdString();
    ASSERT_TRUE(waitUntil(
        [&] { return !notes().deleteInFlight() && !notes().saveInFlight() && rows().size() == 2; },
        60000));
    EXPECT_EQ(row(id), nullptr);
    QStringList after = before;
    after.removeIf([](const QString& words) { return words.startsWith(QStringLiteral("Grace")); });
    EXPECT_EQ(wordsOnService(), after) << wordsOnService().join(u'|').toStdString();
    EXPECT_EQ(rows().size(), 2);
    run(notes().loadList(), 20000);
    EXPECT_EQ(rows().size(), 2);
    EXPECT_EQ(wordsOnService(), after);
}

} // namespace
} // namespace qv::test
