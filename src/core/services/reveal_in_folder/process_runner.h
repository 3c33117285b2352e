#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include <qcoro/qcorotask.h>

namespace qv {

// Starts a program with an argument list (never through a shell, so no
// argument is ever split or interpreted) and waits for it to end.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // The exit code; raises when the program cannot be started or crashes.
    virtual QCoro::Task<int> run(QString program, QStringList arguments) = 0;
};

// Runs real processes with QProcess, without input or a window.
class QProcessRunner final : public ProcessRunner {
public:
    QCoro::Task<int> run(QString program, QStringList arguments) override;
};

} // namespace qv
