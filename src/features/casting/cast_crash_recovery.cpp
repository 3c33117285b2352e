#include "features/casting/cast_crash_recovery.h"

#include "base/errors.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/error/report_codes.h"

#include <QDir>
#include <QFile>

namespace qv::casting {

QString CastCrashRecovery::tracePath() {
    const QString base = qEnvironmentVariable("LOCALAPPDATA");
    if (base.isEmpty())
        return {};
    return QDir(base).filePath(
        QStringLiteral("%1/%2").arg(QLatin1String(kFolderName), QLatin1String(kFileName)));
}

QCoro::Task<> CastCrashRecovery::checkAndUpload() {
    try {
        const QString path = tracePath();
        if (path.isEmpty() || !QFile::exists(path))
            co_return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("cannot read ") + path + QStringLiteral(": ") +
                        file.errorString());
        const QString text = QString::fromUtf8(file.readAll());
        file.close();
        if (!file.remove())
            throw Error(QStringLiteral("cannot delete ") + path + QStringLiteral(": ") +
                        file.errorString());
        if (text.trimmed().isEmpty())
            co_return;
        QString message = QStringLiteral("Cast crash trace from prior launch:\n") + text;
        co_await AppErrorHandler::report(
            QString::fromLatin1(report_codes::kPresenterCastCrashTrace), std::move(message));
    } catch (...) {
        // A trace that cannot be handled now is not worth a failure.
    }
}

} // namespace qv::casting
