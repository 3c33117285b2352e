/*
 * Turns a moment into the time text put before copied entries.
 */
#include "features/transcription_panels/time_format.h"

namespace qv::transcription_panels {

QString formatCopyTimestamp(const QDateTime& at, const std::optional<QDateTime>& sessionStart) {
    if (sessionStart && sessionStart->isValid() && *sessionStart <= at) {
        // Part seconds are dropped: 3,909,800 ms gives 3909 s, so 1 hour, 65 % 60 = 5 minutes and
        // 9 seconds.
        const qint64 seconds = sessionStart->msecsTo(at) / 1000;
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    return at.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace qv::transcription_panels
