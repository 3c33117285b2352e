/*
 * Starts Xvfb, runs one gtest case of this same binary against it and collects the exit code and
 * output. startXvfb() returns only once the display's socket exists, so the child does not try to
 * connect too early. The server's QProcess belongs to runTestUnderX(), which stops it after the
 * child has ended. runningUnderX() and xdotool() are for use inside the child, which has the right
 * DISPLAY.
 */
#include "support/x_display_run.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

namespace qv::test {

namespace {

// The display comes with its colon, which mid(1) drops: ":99" looks for X99.
bool socketExists(const QString& display) {
    return QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + display.mid(1));
}

// The display Xvfb serves, or "" when it could not start.
QString startXvfb(QProcess& xvfb, const QString& screen) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        ADD_FAILURE() << "Xvfb is missing (scripts/install-deps.sh installs it)";
        return {};
    }
    const QString wanted = qEnvironmentVariable("QV_TEST_DISPLAY");
    QStringList args{QStringLiteral("-screen"), QStringLiteral("0"), screen,
                     QStringLiteral("-nolisten"), QStringLiteral("tcp")};
    // A given display must include the colon, as in ":99", because it is passed on unchanged.
    // Otherwise the server picks a number and writes it to its standard output.
    if (!wanted.isEmpty())
        args.prepend(wanted);
    else
        args << QStringLiteral("-displayfd") << QStringLiteral("1");
    xvfb.start(program, args);
    if (!xvfb.waitForStarted(10000))
        return {};
    QString display = wanted;
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        // Only a display picked by the server is still empty here; the line "5" becomes ":5".
        if (display.isEmpty() && xvfb.waitForReadyRead(100)) {
            const QString line = QString::fromLatin1(xvfb.readLine()).trimmed();
            if (!line.isEmpty())
                display = QLatin1Char(':') + line;
        }
        if (!display.isEmpty() && socketExists(display))
            return display;
        // A server that has already quit will not create the socket, so there is no point in
        // waiting for the deadline.
        if (xvfb.state() == QProcess::NotRunning)
            return {};
        QThread::msleep(20);
    }
    return {};
}

} // namespace

bool runningUnderX() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

XRunResult runTestUnderX(const QString& testName, int timeoutMs, const QString& screen) {
    XRunResult result;
    QProcess xvfb;
    const QString display = startXvfb(xvfb, screen);
    if (display.isEmpty()) {
        ADD_FAILURE() << "Xvfb did not start: " << xvfb.readAllStandardError().toStdString();
        return result;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The shared test main() falls back to offscreen only when this variable is empty, so xcb
    // holds in the child.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + testName});
    // On a timeout exitCode keeps its -1, and whatever the child printed until then is still
    // returned.
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished();
    } else {
        result.exitCode = child.exitCode();
    }
    result.output = QString::fromUtf8(child.readAll());
    xvfb.terminate();
    if (!xvfb.waitForFinished(5000)) {
        xvfb.kill();
        xvfb.waitForFinished();
    }
    return result;
}

// The tool inherits this process's DISPLAY. Called outside the child, it would act on whatever
// display the test program was started with.
bool xdotool(const QStringList& args) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (program.isEmpty()) {
        ADD_FAILURE() << "xdotool is missing (scripts/install-deps.sh installs it)";
        return false;
    }
    QProcess process;
    process.start(program, args);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace qv::test
