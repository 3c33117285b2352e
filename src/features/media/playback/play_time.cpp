/*
 * Turns milliseconds into minutes and seconds and drops the fraction, so 61999 gives "1:01".
 */
#include "features/media/playback/play_time.h"

namespace qv::media {

QString formatPlayTime(qint64 ms) {
    const qint64 seconds = ms > 0 ? ms / 1000 : 0;
    return QString::number(seconds / 60) + QLatin1Char(':') +
           QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace qv::media
