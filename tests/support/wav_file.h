#pragma once

#include <QByteArray>
#include <QString>

namespace qv::test {

// Writes 16-bit PCM samples as a 16 kHz mono WAV file; returns the path.
QString writeWav(const QString& path, const QByteArray& pcm);
// A WAV of silence of the given length.
QString writeSilenceWav(const QString& path, int seconds);

} // namespace qv::test
