#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace qv::casting {

// The native cast-window host writes a trace when it crashes; the next start
// sends it to the service once and removes it.
class CastCrashRecovery {
public:
    static constexpr const char* kFileName = "cast-crash-trace.txt";
    static constexpr const char* kFolderName = "QuorVantis";

    // <LOCALAPPDATA>/QuorVantis/cast-crash-trace.txt, or empty when the
    // variable is not set.
    static QString tracePath();

    // Reads and deletes a leftover trace and reports its text when that is
    // not blank. Never throws.
    static QCoro::Task<> checkAndUpload();
};

} // namespace qv::casting
