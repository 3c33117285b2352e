#pragma once

#include <QDateTime>
#include <QString>

namespace qv::notes_panel {

// "Just now", "5m ago", "3h ago", "6d ago", or from 7 days on the day, month
// and year of `when` as written (not in local time), day first: "3/11/2025".
// Whole units, truncated.
QString noteRelativeDate(const QDateTime& when, qint64 nowMs);

} // namespace qv::notes_panel
