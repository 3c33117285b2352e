#pragma once

#include <QString>

namespace qv {

// ISO 8601 in UTC with milliseconds and a trailing "Z"
// ("2026-12-14T09:05:07.042Z"), as the service's client_ts and
// client_created_at fields take it.
QString utcTimestamp(qint64 msSinceEpoch);

} // namespace qv
