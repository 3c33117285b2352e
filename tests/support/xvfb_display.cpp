/*
 * Runs an Xvfb server for as long as the object lives and gives tests the means to start programs
 * on it. The constructor waits for the server to be ready and sets name_ only then or when its
 * wait ends with a chosen display's server still running; an empty name_ is how running() reports
 * failure. tool() and environment() both start from the system environment and point DISPLAY at
 * this server.
 */
#include "support/xvfb_display.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace qv::test {

bool XvfbDisplay::available() {
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

XvfbDisplay::XvfbDisplay(const QStringList& arguments) {
    if (!available())
        return;
    QStringList args = arguments;
    // A bare number such as 99, without the colon, which is added where needed.
    const QString chosen = qEnvironmentVariable("QV_XVFB_DISPLAY");
    if (chosen.isEmpty())
        args << QStringLiteral("-displayfd") << QStringLiteral("1");
    else
        args.prepend(QLatin1Char(':') + chosen);
    // Without -noreset the server starts afresh whenever its last client
    // leaves, dropping what a tool set up (RandR monitors) before the program
    // under test connects.
    args << QStringLiteral("-nolisten") << QStringLiteral("tcp") << QStringLiteral("-noreset");
    // Standard output has to carry nothing but the display number, so error messages stay on their
    // own channel.
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.start(QStringLiteral("Xvfb"), args);
    if (!server_.waitForStarted(5000))
        return;
    const QDeadlineTimer deadline(15000);
    if (chosen.isEmpty()) {
        // The server writes the number it took once it accepts connections.
        while (!deadline.hasExpired() && !server_.canReadLine())
            server_.waitForReadyRead(100);
        // If no line came in time this is empty, and so name_ stays empty too.
        const QString number = QString::fromLatin1(server_.readLine()).trimmed();
        if (!number.isEmpty())
            name_ = QLatin1Char(':') + number;
        return;
    }
    const QString socket = QStringLiteral("/tmp/.X11-unix/X") + chosen;
    while (!deadline.hasExpired() && server_.state() == QProcess::Running) {
        // The socket file alone does not prove that the server answers, so a real request follows.
        // tool() returns a null string on failure, hence isNull() and not isEmpty().
        if (QFile::exists(socket) &&
            !tool(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")}).isNull())
            break;
        QThread::msleep(100);
    }
    // A server that ended early, for instance because the display was taken, leaves name_ empty.
    if (server_.state() == QProcess::Running)
        name_ = QLatin1Char(':') + chosen;
}

XvfbDisplay::~XvfbDisplay() {
    if (server_.state() == QProcess::NotRunning)
        return;
    server_.terminate();
    if (!server_.waitForFinished(5000)) {
        server_.kill();
        server_.waitForFinished(2000);
    }
}

QProcessEnvironment XvfbDisplay::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), name_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Keeps a program that prefers Wayland from opening its windows in the desktop session
    // instead.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

QString XvfbDisplay::tool(const QString& program, const QStringList& arguments,
                          QString* failure) const {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The constructor calls this before name_ is set, and then the display comes from the
    // variable.
    env.insert(QStringLiteral("DISPLAY"),
               name_.isEmpty() ? QLatin1Char(':') + qEnvironmentVariable("QV_XVFB_DISPLAY")
                               : name_);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    const bool done = process.waitForFinished(10000);
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    // Null is kept for failure, so a tool that succeeds without printing gives an empty but
    // non-null string.
    if (done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return out.isNull() ? QStringLiteral("") : out;
    if (failure)
        *failure = program + QStringLiteral(": ") +
                   QString::fromLocal8Bit(process.readAllStandardError()) + process.errorString();
    return QString();
}

} // namespace qv::test
