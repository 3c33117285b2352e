/*
 * Records from an input device through QAudioSource in push mode. startStream() picks the device,
 * checks the format and starts a source that writes into a PushSink, which copies each write into
 * the PcmStream given to the caller. source_, sink_ and stream_ are set together once the start
 * has worked and taken out together in _stop(), so source_ alone tells whether a recording runs.
 * stop(), dispose(), the destructor and a source that fails by itself end up in _stop().
 */
#include "platform/audio/qt_audio_recorder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QtEndian>

namespace qv::audio {

// Receives what the source pushes and hands it on as one chunk per write.
class PushSink final : public QIODevice {
public:
    explicit PushSink(std::shared_ptr<PcmStream> stream) : stream_(std::move(stream)) {}

protected:
    // The sink only takes data, so reading fails.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        // A deep copy: `data` belongs to the caller of write(), while a subscriber may keep the
        // chunk.
        QByteArray pcm(data, size);
        // Qt delivers native byte order; the stream promises little-endian.
        if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
            auto* samples = reinterpret_cast<qint16*>(pcm.data());
            for (qsizetype i = 0; i < pcm.size() / 2; ++i)
                samples[i] = qToLittleEndian(samples[i]);
        }
        stream_->add(pcm);
        return size;
    }

private:
    std::shared_ptr<PcmStream> stream_;
};

namespace {

// The id becomes text as UTF-8 here and bytes again in findDevice(); the two conversions must stay
// in step or no stored device is found.
InputDevice toInputDevice(const QAudioDevice& device) {
    return InputDevice{QString::fromUtf8(device.id()), device.description()};
}

QAudioDevice findDevice(const std::optional<InputDevice>& wanted) {
    if (!wanted) {
        const QAudioDevice fallback = QMediaDevices::defaultAudioInput();
        if (fallback.isNull())
            throw AudioError(QStringLiteral("No audio input device is available"));
        return fallback;
    }
    // A named device that is gone is an error; the default input does not step in for it.
    const QByteArray id = wanted->id.toUtf8();
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        if (device.id() == id)
            return device;
    throw AudioError(QStringLiteral("Audio input \"%1\" is not connected").arg(wanted->label));
}

QString describe(QAudio::Error error) {
    switch (error) {
    case QAudio::OpenError:
        return QStringLiteral("the audio input could not be opened");
    case QAudio::IOError:
        return QStringLiteral("the audio input stopped delivering");
    case QAudio::UnderrunError:
        return QStringLiteral("the audio input ran dry");
    case QAudio::FatalError:
        return QStringLiteral("the audio system failed");
    case QAudio::NoError:
        // Gives an empty text, for which startStream() puts "not started" in its message.
        break;
    }
    return {};
}

} // namespace

QtAudioRecorder::QtAudioRecorder() = default;

QtAudioRecorder::~QtAudioRecorder() {
    _stop({});
}

QCoro::Task<std::vector<InputDevice>> QtAudioRecorder::listInputDevices() {
    if (disposed_)
        throw StateError("audio recorder used after dispose");
    std::vector<InputDevice> devices;
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        devices.push_back(toInputDevice(device));
    co_return devices;
}

QCoro::Task<std::shared_ptr<PcmStream>> QtAudioRecorder::startStream(RecordConfig config) {
    if (disposed_)
        throw StateError("audio recorder used after dispose");
    if (source_)
        throw StateError("audio recorder is already recording");
    const QAudioDevice device = findDevice(config.device);
    QAudioFormat format;
    format.setSampleRate(config.sampleRate);
    format.setChannelCount(config.numChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    // Refused here rather than recorded in a nearby format, since the stream carries no format of
    // its own to tell subscribers.
    if (!device.isFormatSupported(format))
        throw AudioError(QStringLiteral("Audio input \"%1\" cannot record %2 Hz, %3 channel(s)")
                             .arg(device.description())
                             .arg(config.sampleRate)
                             .arg(config.numChannels));

    auto stream = std::make_shared<PcmStream>();
    auto sink = std::make_unique<PushSink>(stream);
    sink->open(QIODevice::WriteOnly);
    // Declared after the sink, so that on a throw below the source is destroyed before the device
    // it writes into.
    auto source = std::make_unique<QAudioSource>(device, format);
    source->start(sink.get());
    // start() with a device returns nothing; a failure shows only in the error and the state.
    if (source->error() != QAudio::NoError || source->state() == QAudio::StoppedState) {
        const QString why = describe(source->error());
        source->stop();
        throw AudioError(QStringLiteral("Recording from \"%1\" failed: %2")
                             .arg(device.description(), why.isEmpty() ? "not started" : why));
    }
    // A source that stops by itself (the device went away) ends the stream.
    // Queued: the source must not be destroyed inside its own signal.
    QObject::connect(
        source.get(), &QAudioSource::stateChanged, &guard_,
        [this, current = stream.get()](QAudio::State state) {
            // This call is queued, so the recording may be over and another one running by now.
            // `current` is only compared, never dereferenced, as its stream may be gone.
            if (state != QAudio::StoppedState || stream_.get() != current || !source_)
                return;
            if (source_->error() != QAudio::NoError)
                _stop(describe(source_->error()));
        },
        Qt::QueuedConnection);
    // Kept only after a successful start, so a throw above leaves the recorder idle.
    source_ = std::move(source);
    sink_ = std::move(sink);
    stream_ = stream;
    co_return stream;
}

// An empty error means a plain stop. Does nothing when no recording runs, so it can be called
// repeatedly.
void QtAudioRecorder::_stop(const QString& error) {
    if (!source_)
        return;
    // Taken out first: stop() reports StoppedState synchronously.
    auto source = std::move(source_);
    auto sink = std::move(sink_);
    auto stream = std::move(stream_);
    // Before stop(), so the state change that stop() causes does not queue another call to the
    // handler.
    source->disconnect();
    source->stop();
    sink->close();
    // Comes last: the members are empty by now, so a receiver of ended() can start the next
    // recording.
    stream->finish(error);
}

QCoro::Task<> QtAudioRecorder::stop() {
    _stop({});
    co_return;
}

QCoro::Task<> QtAudioRecorder::dispose() {
    _stop({});
    // Blocks listing and starting from here on; a later stop() still does nothing.
    disposed_ = true;
    co_return;
}

} // namespace qv::audio
