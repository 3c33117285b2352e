/*
 * Writes time-stamped lines to standard error, from debugPrint directly and, once
 * installDebugPrint has put messageHandler in place, from Qt's own messages too. Until then
 * debugPrint goes through qDebug, so Qt's current handler decides what is shown.
 */
#include "base/log/debug_print.h"

#include <QDateTime>
#include <cstdio>

namespace qv {

namespace {
bool g_installed = false;

void printLine(const QString& message) {
    const QByteArray line = formatLogLine(QTime::currentTime(), message).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void messageHandler(QtMsgType, const QMessageLogContext&, const QString& message) {
    printLine(message);
}
} // namespace

QString formatLogLine(const QTime& time, const QString& message) {
    return QLatin1Char('[') + time.toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("] ") +
           message;
}

void installDebugPrint() {
    g_installed = true;
    qInstallMessageHandler(messageHandler);
}

void debugPrint(const QString& message) {
    if (g_installed)
        printLine(message);
    else
        qDebug().noquote() << message;
}

// The "…" comes on top of max: with max 5, "abcdefg" becomes "abcde…".
QString cutText(const QString& text, qsizetype max) {
    return text.size() > max ? text.left(max) + QStringLiteral("…") : text;
}

} // namespace qv
