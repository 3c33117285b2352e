/*
 * Feeds the samples of a file into a PcmStream, 100 ms of audio at a time. startStream() opens the
 * file, finds where the samples lie and sets the read position and dataEnd_; from then on _tick()
 * calls _emitChunk(), driven by a timer or by calls queued on the event loop. A non-null stream_
 * marks a running recording. _end() clears it, and stop(), dispose(), the destructor and the end
 * of the data go through there.
 */
#include "platform/audio/file_audio_recorder.h"

#include "base/time/time_source.h"

#include <QFileInfo>
#include <QtEndian>

namespace qv::audio {

namespace {

constexpr quint32 kUnknownSize = 0xFFFFFFFF;
constexpr quint16 kFormatPcm = 1;
constexpr quint16 kFormatExtensible = 0xFFFE;

struct WavData {
    qint64 offset = 0;
    qint64 size = 0;
};

quint16 u16(const QByteArray& b, int at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 u32(const QByteArray& b, int at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// Peeks, so the position stays at 0 and a raw file is then read from its first byte.
bool isWav(QFile& file) {
    const QByteArray head = file.peek(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

// Throws unless the block describes the recording's format exactly; nothing is resampled or
// converted here.
void checkFormat(const QByteArray& fmt, const RecordConfig& config, const QString& path) {
    if (fmt.size() < 16)
        throw AudioError(QStringLiteral("%1: the WAV format block is too short").arg(path));
    quint16 format = u16(fmt, 0);
    // The extensible form keeps the real format code in the first two bytes of its sub-format, at
    // offset 24, so at least 26 bytes are needed to read it.
    if (format == kFormatExtensible && fmt.size() >= 26)
        format = u16(fmt, 24);
    const bool matches = format == kFormatPcm && u16(fmt, 2) == config.numChannels &&
                         int(u32(fmt, 4)) == config.sampleRate && u16(fmt, 14) == 16;
    if (!matches)
        throw AudioError(
            QStringLiteral("%1: the WAV file must hold 16-bit PCM at %2 Hz with %3 channel(s)")
                .arg(path)
                .arg(config.sampleRate)
                .arg(config.numChannels));
}

// Walks the RIFF chunks to the samples; the format block must come first.
WavData findWavData(QFile& file, const RecordConfig& config) {
    const QString path = file.fileName();
    file.seek(12);
    bool formatSeen = false;
    for (;;) {
        const QByteArray header = file.read(8);
        if (header.size() < 8)
            throw AudioError(QStringLiteral("%1: the WAV file has no data block").arg(path));
        const QByteArray id = header.left(4);
        const quint32 size = u32(header, 4);
        const qint64 body = file.pos();
        if (id == "data") {
            if (!formatSeen)
                throw AudioError(
                    QStringLiteral("%1: the WAV data comes before its format").arg(path));
            // Recorders that never finished their file leave the size unknown or too large.
            const qint64 rest = file.size() - body;
            // Never reaches past the file: a block that claims 5000 bytes with 3000 left gives
            // 3000.
            const qint64 length = size == kUnknownSize ? rest : qMin<qint64>(size, rest);
            return WavData{body, length};
        }
        if (id == "fmt ") {
            // 64 bytes cover the fields checkFormat() reads, and the cap keeps a huge stated size
            // from being read in. The seek below counts from `body`, so a partial read does no
            // harm.
            checkFormat(file.read(qMin<quint32>(size, 64)), config, path);
            formatSeen = true;
        }
        // Blocks are padded to an even length.
        if (!file.seek(body + size + (size & 1)))
            throw AudioError(QStringLiteral("%1: the WAV file is cut short").arg(path));
    }
}

} // namespace

FileAudioRecorder::FileAudioRecorder(QString path, Pace pace)
    : path_(std::move(path)), pace_(pace) {}

FileAudioRecorder::~FileAudioRecorder() {
    _end();
}

InputDevice FileAudioRecorder::device() const {
    return InputDevice{kDeviceId, QFileInfo(path_).fileName()};
}

QCoro::Task<std::vector<InputDevice>> FileAudioRecorder::listInputDevices() {
    if (disposed_)
        throw StateError("audio recorder used after dispose");
    // An unreadable file shows as no device at all, not as an error.
    if (!QFileInfo(path_).isReadable())
        co_return std::vector<InputDevice>{};
    co_return std::vector<InputDevice>{device()};
}

void FileAudioRecorder::_openData(const RecordConfig& config) {
    file_.setFileName(path_);
    if (!file_.open(QIODevice::ReadOnly))
        throw AudioError(QStringLiteral("%1: %2").arg(path_, file_.errorString()));
    // Closed again on a failure, since a QFile that is still open cannot be opened by the next
    // startStream().
    try {
        if (isWav(file_)) {
            const WavData data = findWavData(file_, config);
            file_.seek(data.offset);
            dataEnd_ = data.offset + data.size;
        } else {
            dataEnd_ = file_.size();
        }
    } catch (...) {
        file_.close();
        throw;
    }
    // For 16 kHz mono this is 32000 * 100 / 1000 = 3200 bytes. The lower bound of one sample keeps
    // a tiny rate from giving empty chunks, which would read as the end of the data.
    chunkBytes_ = qMax(2, config.bytesPerSecond() * kChunkMs / 1000);
}

QCoro::Task<std::shared_ptr<PcmStream>> FileAudioRecorder::startStream(RecordConfig config) {
    if (disposed_)
        throw StateError("audio recorder used after dispose");
    if (stream_)
        throw StateError("audio recorder is already recording");
    if (config.device && config.device->id != kDeviceId)
        throw AudioError(
            QStringLiteral("Audio input \"%1\" is not connected").arg(config.device->label));
    // Comes before any recording state is set, so a throw leaves the recorder idle.
    _openData(config);
    auto stream = std::make_shared<PcmStream>();
    stream_ = stream;
    // Makes turns that _scheduleFast() queued for an earlier recording stale.
    ++recording_;
    chunksSent_ = 0;
    startedMs_ = nowMs();
    if (pace_ == Pace::RealTime) {
        timer_ = std::make_unique<Timer>();
        // With guard_ as the context, the connection ends with the recorder.
        QObject::connect(timer_.get(), &Timer::timeout, &guard_, [this] { _tick(); });
        timer_->start(kChunkMs);
    } else {
        _scheduleFast();
    }
    co_return stream;
}

void FileAudioRecorder::_scheduleFast() {
    // A turn queued for an earlier recording must not feed this one.
    QMetaObject::invokeMethod(
        &guard_,
        [this, recording = recording_] {
            if (recording == recording_)
                _tick();
        },
        Qt::QueuedConnection);
}

void FileAudioRecorder::_tick() {
    if (!stream_)
        return;
    // Each turn queues the next one only while data remains, so other events get their share
    // between chunks.
    if (pace_ == Pace::Fast) {
        if (_emitChunk())
            _scheduleFast();
        return;
    }
    // Catches up when the timer fired late, so the pace holds over the whole file.
    const qint64 due = (nowMs() - startedMs_) / kChunkMs;
    // A turn 350 ms after the start has 3 chunks due; if one went out so far, two follow now.
    while (stream_ && chunksSent_ < due)
        if (!_emitChunk())
            return;
}

// False once the data is exhausted (the stream has then ended).
bool FileAudioRecorder::_emitChunk() {
    // With 3200-byte chunks, 7000 bytes go out as 3200, 3200 and 600.
    const qint64 left = dataEnd_ - file_.pos();
    const QByteArray pcm = left > 0 ? file_.read(qMin<qint64>(chunkBytes_, left)) : QByteArray();
    // Reached without a single chunk when the file holds no samples; a failed read ends the stream
    // the same way.
    if (pcm.isEmpty()) {
        _end();
        return false;
    }
    ++chunksSent_;
    // Asked before the chunk goes out, because a stop() from a subscriber closes the file and its
    // position is lost.
    const bool last = file_.pos() >= dataEnd_;
    // A subscriber may stop the recorder while it handles the chunk.
    auto stream = stream_;
    stream->add(pcm);
    // Ends the stream together with its last chunk instead of one turn later. The comparison
    // leaves alone a recording that a subscriber started in place of this one.
    if (last && stream_ == stream)
        _end();
    return stream_ != nullptr;
}

void FileAudioRecorder::_end() {
    timer_.reset();
    file_.close();
    // Moved out before finish(), so a receiver of ended() finds the recorder idle and can start
    // again. A second call finds no stream and emits nothing.
    if (auto stream = std::move(stream_))
        stream->finish();
}

QCoro::Task<> FileAudioRecorder::stop() {
    _end();
    co_return;
}

QCoro::Task<> FileAudioRecorder::dispose() {
    _end();
    disposed_ = true;
    co_return;
}

} // namespace qv::audio
