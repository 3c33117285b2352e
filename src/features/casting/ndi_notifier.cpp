#include "features/casting/ndi_notifier.h"

#include "base/async/spawn.h"
#include "base/log/debug_print.h"
#include "base/time/time_source.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/error/report_codes.h"
#include "core/services/telemetry/client_event_logger.h"
#include "core/services/telemetry/client_event_logger_provider.h"
#include "features/casting/ndi_sender.h"
#include "features/live_output/render_capture_service_provider.h"

#include <QElapsedTimer>

namespace qv::casting {

namespace {

QString textOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

NdiNotifier::~NdiNotifier() {
    *alive_ = false;
    cancelSubscription();
}

NdiState NdiNotifier::build(state::Ref& ref) {
    container_ = &ref.container();
    ref.onDispose([this, alive = alive_] {
        if (*alive)
            cancelSubscription();
    });
    return NdiState{};
}

bool NdiNotifier::isSupported() {
    container_->read(ndiSenderProvider);
    return true;
}

void NdiNotifier::cancelSubscription() {
    if (subscription_)
        subscription_->cancel();
    subscription_.reset();
}

QCoro::Task<> NdiNotifier::startBroadcast() {
    if (state().isActive)
        co_return;
    try {
        const auto sender = container_->read(ndiSenderProvider);
        sender->start();
        setState(state().copyWith(
            {.isActive = true, .activeName = sender->activeName(), .clearError = true}));
        cancelSubscription();
        subscription_ =
            container_->read(live_output::renderCaptureServiceProvider)
                ->subscribe([this](const live_output::CaptureFrame& frame) { _onFrame(frame); });
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        spawn(AppErrorHandler::report(
            QString::fromLatin1(report_codes::kPresenterNdiStart), error,
            QStringLiteral("NDI startBroadcast (sender + capture subscribe)")));
        setState(state().copyWith({.isActive = false, .lastError = textOf(error)}));
    }
    co_return;
}

QCoro::Task<> NdiNotifier::stopBroadcast() {
    if (!state().isActive)
        co_return;
    cancelSubscription();
    setState(state().copyWith({.isActive = false}));
    try {
        container_->read(ndiSenderProvider)->stop();
    } catch (...) {
    }
    setState(state().copyWith({.clearActiveName = true, .clearError = true}));
    co_return;
}

void NdiNotifier::_onFrame(const live_output::CaptureFrame& frame) {
    handleFrame(frame);
}

void NdiNotifier::handleFrame(const live_output::CaptureFrame& frame, std::optional<int> sendMs) {
    QElapsedTimer clock;
    clock.start();
    try {
        container_->read(ndiSenderProvider)->sendFrame(frame.rgba, frame.width, frame.height);
    } catch (...) {
        if (!state().lastError) {
            const std::exception_ptr error = std::current_exception();
            spawn(AppErrorHandler::report(
                QString::fromLatin1(report_codes::kPresenterNdiFirstFailedFrame), error,
                QStringLiteral("NDI sendFrame FFI (first failure of session)")));
            setState(state().copyWith({.lastError = textOf(error)}));
        }
        return;
    }
    const int sent = sendMs.value_or(static_cast<int>(clock.elapsed()));
    const qint64 now = nowMs();
    if (!lastLogAt_ || now - *lastLogAt_ >= kLogEveryMs) {
        debugPrint(QStringLiteral("[ndi] capture %1x%2 toImageSync=%3ms toByteData=%4ms "
                                  "sendFrame=%5ms")
                       .arg(frame.width)
                       .arg(frame.height)
                       .arg(frame.toImageSyncMs)
                       .arg(frame.toByteDataMs)
                       .arg(sent));
        lastLogAt_ = now;
    }
    logTelemetry(frame, sent);
}

void NdiNotifier::logTelemetry(const live_output::CaptureFrame& frame, int sendMs) {
    const qint64 now = nowMs();
    const bool slow = frame.toByteDataMs > kSlowReadBackMs || sendMs > kSlowSendMs;
    const bool baselineDue =
        !slow && (!lastBaselineAt_ || now - *lastBaselineAt_ >= kBaselineEveryMs);
    if (!slow && !baselineDue)
        return;
    if (baselineDue)
        lastBaselineAt_ = now;
    try {
        Json metadata{{"to_image_sync_ms", frame.toImageSyncMs},
                      {"to_byte_data_ms", frame.toByteDataMs},
                      {"send_frame_ms", sendMs},
                      {"width", frame.width},
                      {"height", frame.height}};
        container_->read(clientEventLoggerProvider)
            ->log(QStringLiteral("network_signal"), std::move(metadata),
                  slow ? QStringLiteral("ndi_capture_slow")
                       : QStringLiteral("ndi_capture_baseline"),
                  qint64(frame.toImageSyncMs) + frame.toByteDataMs + sendMs);
    } catch (const std::exception& e) {
        debugPrint(QStringLiteral("[ndi] telemetry log failed: ") + QString::fromUtf8(e.what()));
    }
}

const state::NotifierProvider<NdiNotifier> ndiNotifierProvider("ndiNotifierProvider");

} // namespace qv::casting
