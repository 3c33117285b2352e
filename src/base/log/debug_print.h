#pragma once

#include <QString>
#include <QTime>

namespace qv {

// "[HH:MM:SS.mmm] message" - the one shape of every diagnostic line.
QString formatLogLine(const QTime& time, const QString& message);

// Routes every Qt message (qDebug and friends) through the time-stamped printer.
void installDebugPrint();

// Prints one time-stamped diagnostic line; components prefix their own tag
// ("[bibles] ...").
void debugPrint(const QString& message);

// The text itself, or its first `max` characters and "…" when longer: keeps a
// diagnostic or a failure line to a readable length.
QString cutText(const QString& text, qsizetype max);

} // namespace qv
