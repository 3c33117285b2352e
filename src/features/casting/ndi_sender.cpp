#include "features/casting/ndi_sender.h"

#include "base/errors.h"
#include "base/time/time_source.h"

namespace qv::casting {

NdiSender::NdiSender(QStringList candidates) : candidates_(std::move(candidates)) {}

NdiSender::~NdiSender() {
    dispose();
}

QStringList NdiSender::candidateNames(qint64 unixSeconds) {
    const QString base = QString::fromLatin1(kBaseName);
    QStringList names{base};
    for (int n = 2; n <= 5; ++n)
        names << base + QStringLiteral(" (#%1)").arg(n);
    names << base + QStringLiteral(" (%1)").arg(unixSeconds);
    return names;
}

void NdiSender::start() {
    if (instance_)
        return;
    auto bindings = NdiBindings::tryLoad(candidates_);
    if (!bindings)
        throw Error(QStringLiteral("%1 could not be loaded (tried %2). Last attempt: %3")
                        .arg(NdiBindings::runtimeName(), candidates_.join(QStringLiteral(", ")),
                             NdiBindings::lastFailure()));
    bindings_ = bindings;
    bindings_->destroy();
    initialized_ = false;
    if (!bindings_->initialize())
        throw Error(QStringLiteral("NDIlib_initialize() returned false. This usually means the "
                                   "CPU does not support the NDI runtime."));
    initialized_ = true;
    for (const QString& name : candidateNames(nowMs() / 1000)) {
        const QByteArray utf8 = name.toUtf8();
        const ndi::NdiSendCreateT create{utf8.constData(), nullptr, true, false};
        if (void* made = bindings_->sendCreate(&create)) {
            instance_ = made;
            activeName_ = name;
            return;
        }
    }
    throw Error(QStringLiteral(
        "NDIlib_send_create returned null even with timestamp-suffixed fallback. libndi may be "
        "unable to bind a port (port exhaustion or kernel state corruption); fully quit "
        "QuorVantis + relaunch."));
}

void NdiSender::sendFrame(const QByteArray& rgba, int width, int height) {
    if (!instance_ || !bindings_)
        return;
    const qint64 expected = qint64(width) * height * 4;
    if (width <= 0 || height <= 0 || rgba.size() != expected)
        throw Error(QStringLiteral("bytesRgba length %1 != %2 for %3x%4")
                        .arg(rgba.size())
                        .arg(expected)
                        .arg(width)
                        .arg(height));
    ndi::NdiVideoFrameV2T frame{};
    frame.xres = width;
    frame.yres = height;
    frame.fourCC = ndi::kFourCcRgba;
    frame.frame_rate_N = 30;
    frame.frame_rate_D = 1;
    frame.picture_aspect_ratio = 0.0f;
    frame.frame_format_type = ndi::kFrameFormatProgressive;
    frame.timecode = ndi::kTimecodeSynthesize;
    // Read only during the synchronous send; the buffer is never written.
    frame.p_data = reinterpret_cast<std::uint8_t*>(const_cast<char*>(rgba.constData()));
    frame.line_stride_in_bytes = width * 4;
    frame.p_metadata = nullptr;
    frame.timestamp = 0;
    bindings_->sendVideoV2(instance_, &frame);
}

void NdiSender::stop() {
    if (instance_ && bindings_) {
        bindings_->sendDestroy(instance_);
        instance_ = nullptr;
    }
    activeName_.reset();
}

void NdiSender::dispose() {
    stop();
    if (bindings_ && initialized_) {
        bindings_->destroy();
        initialized_ = false;
    }
    bindings_.reset();
}

const state::Provider<QStringList>
    ndiRuntimeCandidatesProvider("ndiRuntimeCandidatesProvider",
                                 [](state::Ref&) { return NdiBindings::productionCandidates(); });

const state::Provider<std::shared_ptr<NdiSender>>
    ndiSenderProvider("ndiSenderProvider", [](state::Ref& ref) {
        auto sender = std::make_shared<NdiSender>(ref.read(ndiRuntimeCandidatesProvider));
        ref.onDispose([sender] { sender->dispose(); });
        return sender;
    });

} // namespace qv::casting
