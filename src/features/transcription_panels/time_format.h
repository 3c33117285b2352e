#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace qv::transcription_panels {

// The time of a copied transcript line or detection: the session's elapsed
// time ("1:05:09", hours unpadded) when the session start is known and not
// after `at`, else the local wall-clock time of `at` ("20:05:09").
QString formatCopyTimestamp(const QDateTime& at, const std::optional<QDateTime>& sessionStart);

} // namespace qv::transcription_panels
