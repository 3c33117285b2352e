/*
 * Picks up a crash trace left by an earlier run, deletes the file and reports its text.
 * checkAndUpload asks tracePath for the location and readTrace for a bounded number of bytes, and
 * leaves quietly at the first step that gives nothing. The file is removed before the report is
 * sent, so a trace is reported at most once, even if sending fails.
 */
#include "features/casting/cast_crash_recovery.h"

#include "base/errors.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/error/report_codes.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::casting {

QString CastCrashRecovery::tracePath() {
    const QString base = qEnvironmentVariable("LOCALAPPDATA");
    if (base.isEmpty())
        return {};
    return QDir(base).filePath(
        QStringLiteral("%1/%2").arg(QLatin1String(kFolderName), QLatin1String(kFileName)));
}

std::optional<QByteArray> CastCrashRecovery::readTrace(const QString& path) {
    // O_NOFOLLOW: a link put in the trace's place is never followed.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    // The check is made on the open descriptor, so it concerns the very file that is read below.
    // Directories, pipes and devices are turned away.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes;
    // The extra byte lets the caller tell a full trace from a cut one: 262144 bytes are whole,
    // 262145 mean there was more.
    bytes.resize(kMaxTraceBytes + 1);
    qsizetype total = 0;
    while (total < bytes.size()) {
        const ssize_t n =
            ::read(fd, bytes.data() + total, static_cast<size_t>(bytes.size() - total));
        // A signal interrupted the read before any data came, so it is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        total += n;
    }
    ::close(fd);
    bytes.truncate(total);
    return bytes;
}

QCoro::Task<> CastCrashRecovery::checkAndUpload() {
    try {
        const QString path = tracePath();
        if (path.isEmpty())
            co_return;
        const std::optional<QByteArray> bytes = readTrace(path);
        if (!bytes)
            co_return;
        // Decoding errors hold back only a whole trace; a cut one is reported in spite of them.
        const bool cut = bytes->size() > kMaxTraceBytes;
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder.decode(bytes->left(kMaxTraceBytes));
        // An undecodable trace stays where it is.
        if (decoder.hasError() && !cut)
            co_return;
        // If the file cannot be removed nothing is sent, since the same trace would otherwise be
        // reported at every start.
        if (!QFile::remove(path))
            co_return;
        // A blank trace has been deleted by now and is not reported.
        if (text.trimmed().isEmpty())
            co_return;
        if (cut)
            text += QStringLiteral("\n[trace cut at %1 bytes]").arg(kMaxTraceBytes);
        QString message = QStringLiteral("Cast crash trace from prior launch:\n") + text;
        co_await AppErrorHandler::report(
            QString::fromLatin1(report_codes::kPresenterCastCrashTrace), std::move(message),
            QStringLiteral("recovered from %LOCALAPPDATA%/QuorVantis/cast-crash-trace.txt"));
    } catch (...) {
        // A trace that cannot be handled now is not worth a failure.
    }
}

} // namespace qv::casting
