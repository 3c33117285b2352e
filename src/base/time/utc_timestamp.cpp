#include "base/time/utc_timestamp.h"

#include <QDateTime>

namespace qv {

// Formats in UTC, so the machine's time zone does not affect the text.
QString utcTimestamp(qint64 msSinceEpoch) {
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC).toString(Qt::ISODateWithMs);
}

} // namespace qv
