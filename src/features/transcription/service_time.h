#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace qv::transcription {

// ISO 8601 times as the service and the local preferences write them: with
// "Z", an offset or no zone (local time), and any number of fraction digits
// (kept to milliseconds). Nothing when the text is not such a time.
std::optional<QDateTime> parseIsoTime(const QString& text);

// The same, for replies that must carry a time: throws FormatError naming the
// field when the text is not one.
QDateTime parseIsoTimeStrict(const QString& text, const char* field);

// "2026-12-14T09:05:07.042Z": the instant in UTC.
QString isoUtcText(const QDateTime& time);
// "2026-12-14T10:05:07.042": the local wall-clock time, no zone suffix.
QString isoLocalText(const QDateTime& time);

} // namespace qv::transcription
