// The program killed while the operator types a note without a pause, then
// started again on the same profile: what was typed up to a moment before the
// kill reaches the service, and no empty note is left behind. Each program is
// a process of its own (the DISABLED_ roles below) against the development
// service of this test.

#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "features/notes/notes_controller.h"
#include "features/notes_panel/note_column.h"
#include "features/notes_panel/note_editor_view.h"
#include "features/notes_panel/notes_list_column.h"
#include "features/notes_panel/notes_panel.h"
#include "features/presenter/bottom_tabs.h"
#include "features/presenter/bottom_tabs_panel.h"
#include "features/presenter/presenter_page.h"
#include "support/dev_notes_data.h"
#include "support/fake_service.h"
#include "support/mouse_click.h"
#include "support/test_util.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <signal.h>

namespace qv::test {
namespace {

using NotesKillProgramTest = ProgramFixture;

// The kill falls somewhere in the 18th or 19th second of typing: not on the
// beat of the autosave, so what the service lacks must come from elsewhere.
constexpr qint64 kTypingMinMs = 17'500;
constexpr qint64 kTypingMaxMs = 19'000;
// What the operator may lose: the last moment before the kill.
constexpr qint64 kMayLoseMs = 2'000;

// The n-th word typed: letters only, each word different.
QString typedWord(int n) {
    QString word = QStringLiteral("w");
    do {
        word += QChar(u'a' + n % 26);
        n /= 26;
    } while (n > 0);
    return word;
}

// The words of a note's content, in order.
QStringList wordsOfContent(const Json& content) {
    QString text;
    if (content.is_array())
        for (const Json& op : content)
            if (op.is_object() && op.contains("insert") && op["insert"].is_string())
                text += fromStd(op["insert"].get<std::string>());
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

struct TypedWord {
    int index = 0;
    qint64 atMs = 0;
};

std::vector<TypedWord> readTypingReport(const QString& path) {
    std::vector<TypedWord> words;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return words;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2 && parts[0] != "note")
            words.push_back({parts[0].toInt(), parts[1].toLongLong()});
    }
    return words;
}

// A program of the test in a process of its own, with a role below.
class NotesProgramProcess {
public:
    NotesProgramProcess(DevService& dev, const QString& role, const QString& home,
                        const QString& report, const QString& done) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QStringList names;
        for (const auto& [variable, value] : dev.environment()) {
            names << variable;
            env.insert(QStringLiteral("QV_PEER_") + variable, value);
        }
        env.insert(QStringLiteral("QV_NOTES_PEER_NAMES"), names.join(u','));
        env.insert(QStringLiteral("QV_NOTES_PROFILE"), home);
        env.insert(QStringLiteral("QV_NOTES_REPORT"), report);
        env.insert(QStringLiteral("QV_NOTES_DONE"), done);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_also_run_disabled_tests"),
                        QStringLiteral("--gtest_filter=NotesKillProgramTest.DISABLED_") + role});
    }
    ~NotesProgramProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    bool started() { return process_.waitForStarted(20000); }
    bool running() const { return process_.state() == QProcess::Running; }
    void killHard() { ::kill(pid_t(process_.processId()), SIGKILL); }
    // Waits with the event loop running: the service of this test answers.
    bool finished(int ms) {
        return waitUntil([&] { return process_.state() == QProcess::NotRunning; }, ms);
    }
    int exitCode() const { return process_.exitCode(); }
    std::string output() { return process_.readAll().toStdString(); }

private:
    QProcess process_;
};

QList<QPair<QString, QString>> peerService() {
    QList<QPair<QString, QString>> service;
    for (const QString& name : qEnvironmentVariable("QV_NOTES_PEER_NAMES").split(u','))
        service.append({name, qEnvironmentVariable(("QV_PEER_" + name).toUtf8().constData())});
    return service;
}

void appendLine(const QString& path, const QByteArray& line) {
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(line + '\n');
}

// Types into the console's notes editor as the operator does, one letter at
// a time, until it is killed: "+" makes a note, then words without a pause.
// Each finished word is reported with the time it was complete.
TEST_F(NotesKillProgramTest, DISABLED_TypingProcess) {
    const QString report = qEnvironmentVariable("QV_NOTES_REPORT");
    ASSERT_FALSE(report.isEmpty());
    useService(peerService());
    useProfile(qEnvironmentVariable("QV_NOTES_PROFILE"));
    startProgram();
    signIn();
    presenter::PresenterPage* page = shownConsole(*program().root());
    ASSERT_NE(page, nullptr);
    auto* tabs = page->findChild<presenter::BottomTabsPanel*>();
    ASSERT_NE(tabs, nullptr);
    clickMiddle(tabs->pill(presenter::BottomTab::notes));
    auto* panel = page->findChild<notes_panel::NotesPanel*>();
    ASSERT_NE(panel, nullptr);
    auto& notes = container().notifier(notes::notesControllerProvider);
    ASSERT_TRUE(waitUntil([&] { return !notes.state().list.isLoading(); }, 20000));
    QToolButton* plus = nullptr;
    for (auto* b : panel->listColumn()->findChildren<QToolButton*>())
        if (b->toolTip() == QStringLiteral("New note"))
            plus = b;
    ASSERT_NE(plus, nullptr);
    clickMiddle(plus);
    notes_panel::NoteColumn& column = *panel->noteColumn();
    ASSERT_TRUE(waitUntil(
        [&] {
            return notes.state().lifecycle == notes::NoteLifecycle::loaded && column.editing() &&
                   column.editorNoteId() == notes.state().activeNoteId && !notes.state().onlyHere;
        },
        20000));
    appendLine(report, "note " + notes.state().activeNoteId->toUtf8());
    notes_panel::NoteEditorView& view = *column.editorBody()->view();
    view.setFocus();
    for (int n = 0;; ++n) {
        for (const QChar c : typedWord(n) + QLatin1Char(' ')) {
            const int key = c == u' ' ? int(Qt::Key_Space) : Qt::Key_A + (c.unicode() - u'a');
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&view, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&view, &release);
            // A quick typist's pace, with the program's own work in between.
            waitUntil([] { return false; }, 45);
        }
        appendLine(report, QByteArray::number(n) + ' ' +
                               QByteArray::number(QDateTime::currentMSecsSinceEpoch()));
    }
}

// The program started again on the same profile: signed in, it says so and
// stays until the parent is done.
TEST_F(NotesKillProgramTest, DISABLED_RestartedProcess) {
    const QString report = qEnvironmentVariable("QV_NOTES_REPORT");
    const QString done = qEnvironmentVariable("QV_NOTES_DONE");
    ASSERT_FALSE(done.isEmpty());
    useService(peerService());
    useProfile(qEnvironmentVariable("QV_NOTES_PROFILE"));
    startProgram();
    signIn();
    ASSERT_NE(shownConsole(*program().root()), nullptr);
    appendLine(report, "restarted signed-in");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(done); }, 240000));
}

// Files of the profile that hold kept notes.
QStringList journalFilesIn(const QString& home) {
    QStringList files;
    QDirIterator it(home, {QStringLiteral("notes-*.json")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

TEST_F(NotesKillProgramTest, TypingWithoutAPauseKilledAndStartedAgainLosesOnlyTheLastMoment) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString home = scratch.filePath(QStringLiteral("home"));
    const QString report = scratch.filePath(QStringLiteral("typed.txt"));
    const QString restartReport = scratch.filePath(QStringLiteral("restarted.txt"));
    const QString done = scratch.filePath(QStringLiteral("done"));
    const qsizetype notesBefore = qsizetype(dev.notes().notes().size());

    qint64 killedAt = 0;
    QString noteId;
    {
        NotesProgramProcess typist(dev, QStringLiteral("TypingProcess"), home, report, done);
        ASSERT_TRUE(typist.started());
        // About twenty seconds of typing by the typist's own clock, then SIGKILL.
        const qint64 typingMs =
            kTypingMinMs + QRandomGenerator::global()->bounded(int(kTypingMaxMs - kTypingMinMs));
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto words = readTypingReport(report);
                return !typist.running() ||
                       (words.size() > 1 && words.back().atMs - words.front().atMs >= typingMs);
            },
            240000))
            << typist.output();
        ASSERT_TRUE(typist.running()) << typist.output();
        typist.killHard();
        killedAt = QDateTime::currentMSecsSinceEpoch();
        ASSERT_TRUE(typist.finished(20000));
    }
    // The note "+" made, as the service keeps it (the program names it by an
    // id of its own).
    ASSERT_EQ(qsizetype(dev.notes().notes().size()), notesBefore + 1);
    noteId = fromStd(dev.notes().notes().back()["id"].get<std::string>());
    const std::vector<TypedWord> typed = readTypingReport(report);
    int mustHave = -1;
    for (const TypedWord& w : typed)
        if (w.atMs <= killedAt - kMayLoseMs)
            mustHave = std::max(mustHave, w.index);
    ASSERT_GT(mustHave, 20) << "too little was typed to tell anything";
    std::cout << "[ typed    ] " << typed.size() << " words in "
              << typed.back().atMs - typed.front().atMs << " ms; " << mustHave + 1
              << " of them before " << kMayLoseMs << " ms ahead of the kill; the service had "
              << wordsOfContent(dev.notes().note(noteId)["content"]).size() << std::endl;

    // The words the note must start with once the program is back.
    QStringList expected;
    for (int n = 0; n <= mustHave; ++n)
        expected << typedWord(n);
    auto stored = [&] { return wordsOfContent(dev.notes().note(noteId)["content"]); };
    auto holdsExpected = [&] { return stored().mid(0, expected.size()) == expected; };

    // The kept words are on this computer (unless a save had just taken them
    // all), without the session's token.
    const QStringList kept = journalFilesIn(home);
    ASSERT_LE(kept.size(), 1);
    if (!kept.isEmpty()) {
        QFile file(kept.front());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        for (const auto& r : dev.service().requests("POST", "/api/v1/notes")) {
            const QByteArray auth = r.header("Authorization").value_or(QByteArray());
            ASSERT_TRUE(auth.startsWith("Bearer "));
            EXPECT_FALSE(bytes.contains(auth.mid(7))) << "the token is in the kept notes";
        }
        EXPECT_EQ(QFileInfo(kept.front()).permissions() &
                      (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                  QFileDevice::Permissions());
    }

    NotesProgramProcess restarted(dev, QStringLiteral("RestartedProcess"), home, restartReport,
                                  done);
    ASSERT_TRUE(restarted.started());
    ASSERT_TRUE(waitUntil(
        [&] {
            QFile file(restartReport);
            return !restarted.running() ||
                   (file.open(QIODevice::ReadOnly) && file.readAll().contains("signed-in"));
        },
        120000));
    ASSERT_TRUE(restarted.running()) << restarted.output();
    EXPECT_TRUE(waitUntil(holdsExpected, 120000))
        << "the note holds " << stored().size() << " words, " << expected.size()
        << " were typed two seconds before the kill; first ones: "
        << stored().mid(0, 5).join(u' ').toStdString() << "\n"
        << restarted.output();
    // Once the service has them, nothing stays kept.
    EXPECT_TRUE(waitUntil([&] { return journalFilesIn(home).isEmpty(); }, 20000));
    QFile(done).open(QIODevice::WriteOnly);
    EXPECT_TRUE(restarted.finished(60000)) << restarted.output();
    EXPECT_EQ(restarted.exitCode(), 0) << restarted.output();

    // One note was made, and it holds the typing: no empty note is left.
    EXPECT_EQ(qsizetype(dev.notes().notes().size()), notesBefore + 1);
    for (const Json& note : dev.notes().notes())
        EXPECT_FALSE(wordsOfContent(note["content"]).isEmpty()) << note.dump();
}

} // namespace
} // namespace qv::test
