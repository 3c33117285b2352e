#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace qv::studio {

// Reads an ISO 8601 date or date-time: a date alone, or a date and a time
// joined by "T" or a blank, with optional seconds, fraction and zone ("Z" or
// an offset). A stamp with a zone is a UTC instant whose calendar fields are
// read in UTC (the studio shows such stamps in UTC, not in local time); one
// without a zone is local time. Anything else gives nothing.
std::optional<QDateTime> parseStudioDate(const QString& text);

} // namespace qv::studio
