#pragma once

// Shared helpers of the fuzz targets: each target is a plain
// LLVMFuzzerTestOneInput that libFuzzer drives (scripts/fuzz.sh) and that the
// regression replay (replay_main.cpp) feeds with every seed and past finding.

#include "base/errors.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace qv::fuzz {

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Runs a reader: its documented failures (the qv::Error family) are answers,
// anything else escapes and counts as a finding.
inline void expectOnlyErrors(const std::function<void()>& read) {
    try {
        read();
    } catch (const qv::Error&) {
    }
}

// A scratch folder of this process, for readers that take a path: new and
// empty, and removed when the process ends. One named after the process id
// was left behind, and a later replay given the same id found another
// target's files in it.
inline QString scratchDir() {
    static const QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("qv-fuzz-XXXXXX")));
    if (!dir.isValid())
        qFatal("cannot make a scratch folder for the fuzz input");
    return dir.path();
}

// Writes the input to a file in the scratch folder and returns its path.
inline QString writeScratch(const QString& name, const QByteArray& bytes) {
    const QString path = QDir(scratchDir()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the fuzz input to %s", qPrintable(path));
    file.write(bytes);
    return path;
}

} // namespace qv::fuzz
