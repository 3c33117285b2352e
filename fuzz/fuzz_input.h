#pragma once

// Shared helpers of the fuzz targets: each target is a plain
// LLVMFuzzerTestOneInput that libFuzzer drives (scripts/fuzz.sh) and that the
// regression replay (replay_main.cpp) feeds with every seed and past finding.

#include "base/errors.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unistd.h>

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

// A scratch folder of this process, for readers that take a path.
inline QString scratchDir() {
    static const QString dir = [] {
        const QString path =
            QDir::temp().filePath(QStringLiteral("qv-fuzz-%1").arg(QString::number(::getpid())));
        QDir().mkpath(path);
        return path;
    }();
    return dir;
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
