/*
 * Builds the file browser command for the platform and runs it through a ProcessRunner, turning an
 * exception into a printed line.
 */
#include "core/services/reveal_in_folder/reveal_in_folder.h"

#include "base/errors.h"
#include "base/log/debug_print.h"
#include "core/services/reveal_in_folder/process_runner.h"

#include <QFileInfo>

namespace qv {

ProcessCommand revealInFolderCommand(const QString& path, bool windows) {
    if (windows) {
        QString native = path;
        native.replace(QLatin1Char('/'), QLatin1Char('\\'));
        return {QStringLiteral("explorer"), {QStringLiteral("/select,"), native}};
    }
    // For /home/a/b.txt the argument is /home/a; a relative path is resolved against the current
    // directory first.
    return {QStringLiteral("xdg-open"), {QFileInfo(path).absolutePath()}};
}

QCoro::Task<> revealInFolder(QString path) {
    QProcessRunner runner;
    // The runner lives in this coroutine's frame, so waiting here keeps it alive until the run
    // ends.
    co_await revealInFolder(std::move(path), runner);
}

QCoro::Task<> revealInFolder(QString path, ProcessRunner& runner) {
    try {
#ifdef Q_OS_WIN
        constexpr bool windows = true;
#else
        constexpr bool windows = false;
#endif
        ProcessCommand command = revealInFolderCommand(path, windows);
        // The exit code is dropped: only an exception counts as a failure.
        co_await runner.run(command.program, command.arguments);
    } catch (...) {
        debugPrint(QStringLiteral("revealInFolder failed: ") +
                   describeException(std::current_exception()));
    }
}

} // namespace qv
