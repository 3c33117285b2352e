/*
 * Builds a whole WAV file in memory, a 44-byte header followed by the samples unchanged, and
 * writes it out.
 */
#include "support/wav_file.h"

#include <QFile>

namespace qv::test {

QString writeWav(const QString& path, const QByteArray& pcm) {
    QByteArray wav("RIFF");
    auto le32 = [&wav](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char((v >> (8 * i)) & 0xff));
    };
    auto le16 = [&wav](quint16 v) {
        wav.append(char(v & 0xff));
        wav.append(char(v >> 8));
    };
    // Counts what follows this field: 4 bytes of "WAVE", 24 of format chunk, 8 of data header,
    // then the samples.
    le32(quint32(36 + pcm.size()));
    wav += "WAVEfmt ";
    le32(16);
    le16(1);
    le16(1);
    le32(16000);
    // Bytes per second: 16000 samples of 2 bytes, one channel.
    le32(32000);
    le16(2);
    le16(16);
    wav += "data";
    le32(quint32(pcm.size()));
    wav += pcm;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(wav);
    return path;
}

QString writeSilenceWav(const QString& path, int seconds) {
    return writeWav(path, QByteArray(seconds * 32000, '\0'));
}

} // namespace qv::test
