/*
 * Converts session times between ISO 8601 text and QDateTime; the strict parser builds on the
 * lenient one and turns its empty result into a FormatError.
 */
#include "features/transcription/service_time.h"

#include "base/errors.h"

namespace qv::transcription {

std::optional<QDateTime> parseIsoTime(const QString& text) {
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

QDateTime parseIsoTimeStrict(const QString& text, const char* field) {
    if (auto time = parseIsoTime(text))
        return *time;
    // Only the first 64 characters are quoted, so a long malformed value cannot swell the message.
    throw FormatError(QStringLiteral("%1 is not an ISO 8601 time: \"%2\"")
                          .arg(QString::fromLatin1(field), text.left(64)));
}

QString isoUtcText(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QString isoLocalText(const QDateTime& time) {
    return time.toLocalTime().toString(Qt::ISODateWithMs);
}

} // namespace qv::transcription
