#pragma once

// A second copy of the running test program, started to run one child test
// in a mode its environment names, for tests that signal a whole process.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <csignal>
#include <sys/types.h>

namespace qv::test {

// Starts the child and reads its output until it printed "ready", it ended,
// or `readyWithinMs` passed; returns what it printed.
inline QByteArray startChildUntilReady(QProcess& child, const char* modeVariable, const char* mode,
                                       const QString& gtestFilter, qint64 readyWithinMs) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(modeVariable), QString::fromLatin1(mode));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + gtestFilter});
    QByteArray out;
    if (!child.waitForStarted(30000))
        return out;
    QElapsedTimer starting;
    starting.start();
    while (!out.contains("ready") && starting.elapsed() < readyWithinMs &&
           child.state() == QProcess::Running) {
        child.waitForReadyRead(100);
        out += child.readAllStandardOutput();
    }
    return out;
}

// Sends SIGTERM and waits up to 10 s for the child to end; returns the
// milliseconds it took, or -1 when it did not end (it is then killed).
inline qint64 terminateAndTime(QProcess& child) {
    QElapsedTimer ending;
    ending.start();
    if (::kill(pid_t(child.processId()), SIGTERM) != 0)
        return -1;
    const bool ended = child.waitForFinished(10000);
    const qint64 tookMs = ending.elapsed();
    if (ended)
        return tookMs;
    child.kill();
    child.waitForFinished(5000);
    return -1;
}

} // namespace qv::test
