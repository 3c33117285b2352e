#pragma once

// An event written out for copying and for its details: plain data, never
// interpreted.

#include "features/admin/admin_event.h"

#include <QColor>
#include <QString>

namespace qv::admin::events {

// JSON with two-space indent in the fixed key order; absent fields left out,
// empty texts kept.
QString eventAsJson(const AdminEvent& event);

// "key: value" lines for the details; absent and empty values left out.
QString eventSummary(const AdminEvent& event);

// The metadata as indented JSON, or "(empty)".
QString metadataText(const AdminEvent& event);

// "[admin-event #12] {...}"
QString eventLogLine(const AdminEvent& event);

// The status dot's colour.
QColor statusColor(const std::optional<QString>& status);

// Local "HH:mm:ss".
QString clockTime(const QDateTime& time);

} // namespace qv::admin::events
