/*
 * Hands chunks on as signals and counts their bytes; finish() stores the final state before it
 * emits, so receivers can read it.
 */
#include "platform/audio/pcm_stream.h"

namespace qv::audio {

void PcmStream::add(const QByteArray& pcm) {
    if (ended_ || pcm.isEmpty())
        return;
    bytes_ += pcm.size();
    Q_EMIT chunk(pcm);
}

void PcmStream::finish(const QString& error) {
    if (ended_)
        return;
    ended_ = true;
    error_ = error;
    Q_EMIT ended(error);
}

} // namespace qv::audio

#include "moc_pcm_stream.cpp"
