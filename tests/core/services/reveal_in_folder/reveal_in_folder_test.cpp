/*
 * Checks how a file is shown in the desktop's file manager, in two halves. The command is built
 * from a path and a platform and handed to a ProcessRunner, so a recording runner can take the
 * place of a real program; the last two tests start real processes through QProcessRunner.
 */
#include "core/services/reveal_in_folder/process_runner.h"
#include "core/services/reveal_in_folder/reveal_in_folder.h"

#include "base/errors.h"
#include "support/test_util.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv {
namespace {

class RecordingRunner final : public ProcessRunner {
public:
    // Notes the call first, so it is on record even when the run fails. As this is a coroutine,
    // the error is kept in the task and comes out where the task is awaited.
    QCoro::Task<int> run(QString program, QStringList arguments) override {
        this->program = program;
        this->arguments = arguments;
        if (fail)
            throw Error("no such program");
        co_return 0;
    }
    QString program;
    QStringList arguments;
    bool fail = false;
};

TEST(RevealInFolder, WindowsSelectsTheFileWithThePathAsOneArgument) {
    // The flag asks for the Windows form on whatever platform the test runs. Slashes become
    // backslashes, and the path with its blanks stays apart from the switch.
    const ProcessCommand command =
        revealInFolderCommand(QStringLiteral("C:/Users/Jo Ann/Downloads/Grace notes.pdf"), true);
    EXPECT_EQ(command.program, QStringLiteral("explorer"));
    EXPECT_EQ(command.arguments,
              (QStringList{QStringLiteral("/select,"),
                           QStringLiteral("C:\\Users\\Jo Ann\\Downloads\\Grace notes.pdf")}));
}

TEST(RevealInFolder, ElsewhereOpensTheHoldingFolderAsOneArgument) {
    RecordingRunner runner;
    test::run(revealInFolder(QStringLiteral("/home/jo ann/Down loads/Grace notes.pdf"), runner));
#ifndef Q_OS_WIN
    EXPECT_EQ(runner.program, QStringLiteral("xdg-open"));
    EXPECT_EQ(runner.arguments, QStringList{QStringLiteral("/home/jo ann/Down loads")});
#endif
}

TEST(RevealInFolder, AFailureIsOnlyPrinted) {
    RecordingRunner runner;
    runner.fail = true;
    // The runner raises inside the awaited call, so the error has to be caught by revealInFolder
    // itself.
    EXPECT_NO_THROW(test::run(revealInFolder(QStringLiteral("/tmp/x.pdf"), runner)));
}

TEST(ProcessRunner, PassesEachArgumentWholeWithoutAShell) {
    QProcessRunner runner;
    // "test" only succeeds when it sees exactly three arguments: a blank or a
    // quote inside one is never split or interpreted.
    EXPECT_EQ(test::run(runner.run(
                  QStringLiteral("test"),
                  {QStringLiteral("a b;$(x)"), QStringLiteral("="), QStringLiteral("a b;$(x)")})),
              0);
    // Two different texts make "test" exit with a non-zero code, which shows that the exit code is
    // handed back and not merely assumed to be 0.
    EXPECT_NE(
        test::run(runner.run(QStringLiteral("test"),
                             {QStringLiteral("a b"), QStringLiteral("="), QStringLiteral("a c")})),
        0);
}

// The failure is reported as soon as exec fails, not after a start time-out:
// the watchdog is far below QCoro's 30 s wait for started().
TEST(ProcessRunner, AProgramThatCannotStartRaisesAtOnce) {
    QProcessRunner runner;
    try {
        test::run(runner.run(QStringLiteral("/nonexistent/qv-no-such-program"), {}), 5000);
        ADD_FAILURE() << "no error";
    } catch (const TimeoutError&) {
        ADD_FAILURE() << "the failed start was not reported before the watchdog";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("could not start ")))
            << e.message().toStdString();
    }
}

} // namespace
} // namespace qv
