#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv::casting {

// The native cast-window host writes a trace when it crashes; the next start
// sends it to the service once and removes it.
class CastCrashRecovery {
public:
    static constexpr const char* kFileName = "cast-crash-trace.txt";
    static constexpr const char* kFolderName = "QuorVantis";
    // More than this is cut before the report (the host writes a few lines).
    static constexpr qsizetype kMaxTraceBytes = 256 * 1024;

    // <LOCALAPPDATA>/QuorVantis/cast-crash-trace.txt, or empty when the
    // variable is not set.
    static QString tracePath();

    // Reads and deletes a leftover trace and reports its text when that is
    // not blank. Never throws.
    static QCoro::Task<> checkAndUpload();

    // The first kMaxTraceBytes + 1 bytes of a regular file, without following
    // a link; nullopt when there is none or it cannot be read.
    static std::optional<QByteArray> readTrace(const QString& path);
};

} // namespace qv::casting
