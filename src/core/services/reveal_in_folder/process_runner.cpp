#include "core/services/reveal_in_folder/process_runner.h"

#include "base/errors.h"

#include <QProcess>

#include <qcoro/qcoroprocess.h>

namespace qv {

QCoro::Task<int> QProcessRunner::run(QString program, QStringList arguments) {
    auto process = std::make_unique<QProcess>();
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    if (!co_await qCoro(process.get()).start(program, arguments))
        throw Error(QStringLiteral("could not start ") + program + QStringLiteral(": ") +
                    process->errorString());
    if (process->state() != QProcess::NotRunning)
        co_await qCoro(process.get()).waitForFinished(-1);
    if (process->exitStatus() == QProcess::CrashExit)
        throw Error(program + QStringLiteral(" crashed"));
    co_return process->exitCode();
}

} // namespace qv
