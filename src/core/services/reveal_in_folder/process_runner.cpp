#include "core/services/reveal_in_folder/process_runner.h"

#include "base/errors.h"

#include <QProcess>

#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorosignal.h>

namespace qv {

QCoro::Task<int> QProcessRunner::run(QString program, QStringList arguments) {
    auto process = std::make_unique<QProcess>();
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(program, arguments);
    // Waiting for started() alone would sit out a 30 s time-out when exec
    // fails: a failed start only leaves the Starting state.
    while (process->state() == QProcess::Starting)
        co_await qCoro(process.get(), &QProcess::stateChanged);
    if (process->state() == QProcess::NotRunning && process->error() == QProcess::FailedToStart)
        throw Error(QStringLiteral("could not start ") + program + QStringLiteral(": ") +
                    process->errorString());
    if (process->state() != QProcess::NotRunning)
        co_await qCoro(process.get()).waitForFinished(-1);
    if (process->exitStatus() == QProcess::CrashExit)
        throw Error(program + QStringLiteral(" crashed"));
    co_return process->exitCode();
}

} // namespace qv
