#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace qv::audio {

// The raw PCM of one recording, delivered on the event loop in the chunks the
// source produced. Subscribers connect to chunk() and disconnect to cancel;
// ended() comes once, with an empty error when the recording was stopped or
// its source ran out, else with what went wrong.
class PcmStream : public QObject {
    Q_OBJECT
public:
    bool isEnded() const { return ended_; }
    const QString& error() const { return error_; }
    qint64 bytesDelivered() const { return bytes_; }

    // For recorders: hand one chunk on unchanged (ignored once ended).
    void add(const QByteArray& pcm);
    // For recorders: end the stream (only the first call counts).
    void finish(const QString& error = {});

Q_SIGNALS:
    void chunk(const QByteArray& pcm);
    void ended(const QString& error);

private:
    bool ended_ = false;
    QString error_;
    qint64 bytes_ = 0;
};

} // namespace qv::audio
