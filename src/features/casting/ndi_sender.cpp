/*
 * Runs one NDI source: start() loads the runtime, initializes it and opens a source under the
 * first free name, sendFrame() hands over RGBA pictures, and stop() closes the source. The
 * instance pointer marks whether a source is open: a second start() returns at once, and frames
 * without a source are dropped quietly. stop() leaves the runtime initialized, while dispose()
 * shuts it down as well. Failures to start and frames of the wrong size are thrown as Error.
 */
#include "features/casting/ndi_sender.h"

#include "base/errors.h"
#include "base/log/debug_print.h"
#include "base/time/time_source.h"

#include <algorithm>

namespace qv::casting {

NdiSender::NdiSender(QStringList candidates) : candidates_(std::move(candidates)) {}

NdiSender::~NdiSender() {
    dispose();
}

// Gives six names in order of preference: the base name, the base with (#2) to (#5), and last the
// base with the time, such as (1700000000), which is unlikely to be taken.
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
    if (!bindings) {
        // The loader's own words are for a developer, not the operator.
        debugPrint(QStringLiteral("[ndi] no runtime; last attempt: ") + NdiBindings::lastFailure());
        throw Error(runtimeMissingText(candidates_));
    }
    bindings_ = bindings;
    // stop() does not shut the runtime down, so a restart, or a retry after no name was accepted,
    // closes the earlier initialization here before making a new one. The flag drops with it, so a
    // failed initialize() leaves dispose() nothing to shut down.
    bindings_->destroy();
    initialized_ = false;
    if (!bindings_->initialize())
        throw Error(QStringLiteral("The NDI runtime on this computer would not start; this "
                                   "usually means the processor does not support it. Use "
                                   "another computer for NDI. Detail: NDIlib_initialize() "
                                   "returned false."));
    initialized_ = true;
    for (const QString& name : candidateNames(nowMs() / 1000)) {
        // The record holds a bare pointer into these bytes, so they need a named variable that
        // lives through sendCreate().
        const QByteArray utf8 = name.toUtf8();
        const ndi::NdiSendCreateT create{utf8.constData(), nullptr, true, false};
        // Null means this name was refused and the next is tried; activeName_ records the one
        // accepted, which may differ from the base name.
        if (void* made = bindings_->sendCreate(&create)) {
            instance_ = made;
            activeName_ = name;
            return;
        }
    }
    throw Error(QStringLiteral(
        "The NDI runtime could not open a source under any name; it may have run out of network "
        "ports. Quit QuorVantis fully and open it again. Detail: NDIlib_send_create returned "
        "null for every name."));
}

QString NdiSender::runtimeMissingText(const QStringList& candidates) {
    QStringList names;
    QStringList folders;
    bool searched = false;
    for (const QString& path : candidates) {
        // Split by hand: the Windows paths keep their own separators anywhere.
        const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
        // Without a separator cut is -1, so mid(0) takes the whole path as the name. For
        // /opt/ndi/libndi.so.6 cut is 8, giving the name libndi.so.6 and the folder /opt/ndi.
        const QString name = path.mid(cut + 1);
        if (!names.contains(name))
            names << name;
        // A bare name is looked up where the system keeps its libraries.
        if (cut < 0)
            searched = true;
        else if (const QString folder = path.left(cut); !folders.contains(folder))
            folders << folder;
    }
    QString where;
    if (searched)
        where = QStringLiteral(" in the system's library folders");
    if (!folders.isEmpty())
        where += (searched ? QStringLiteral(" and in ") : QStringLiteral(" in ")) +
                 folders.join(QStringLiteral(", "));
    // Both texts go into one arg() call, so a percent sequence inside a file name is not taken for
    // a placeholder.
    return QStringLiteral("The NDI runtime is not installed on this computer. Install the NDI "
                          "Runtime (it comes with NDI Tools), then switch NDI on again. Looked "
                          "for %1%2.")
        .arg(names.join(QStringLiteral(", ")), where);
}

void NdiSender::sendFrame(const QByteArray& rgba, int width, int height) {
    if (!instance_ || !bindings_)
        return;
    // Widened before multiplying, so the product is not computed in int: 1920x1080 needs 8294400
    // bytes. The sign checks below are still needed, since -2 by -3 would also give a positive 24.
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
    // Rows are packed without padding, as the size check requires; 1920 pixels make 7680 bytes.
    frame.line_stride_in_bytes = width * 4;
    frame.p_metadata = nullptr;
    frame.timestamp = 0;
    bindings_->sendVideoV2(instance_, &frame);
}

// Can be called again without effect, as the cleared pointer keeps the source from being destroyed
// twice. The bindings stay for the next start().
void NdiSender::stop() {
    if (instance_ && bindings_) {
        bindings_->sendDestroy(instance_);
        instance_ = nullptr;
    }
    activeName_.reset();
}

void NdiSender::dispose() {
    // The source has to go before the runtime that made it is shut down. The flag and the reset
    // pointer make a second call harmless, which happens when the destructor follows the
    // provider's disposal.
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
        // The callback holds a shared pointer, so the sender lives at least until disposal, and it
        // is shut down then even if others still hold it.
        ref.onDispose([sender] { sender->dispose(); });
        return sender;
    });

} // namespace qv::casting
