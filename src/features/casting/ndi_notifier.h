#pragma once

#include "features/live_output/render_capture_service.h"
#include "platform/state/providers.h"

#include <QString>
#include <memory>
#include <optional>

namespace qv::casting {

class NdiSender;

struct NdiState {
    bool isActive = false;
    // The source name the runtime accepted.
    std::optional<QString> activeName;
    // The last start failure, or the first send failure since the last start.
    std::optional<QString> lastError;

    bool usingFallbackName() const {
        return activeName && *activeName != QLatin1String("QuorVantis Live Verse");
    }

    struct Changes {
        std::optional<bool> isActive;
        std::optional<QString> activeName;
        std::optional<QString> lastError;
        bool clearActiveName = false;
        bool clearError = false;
    };
    NdiState copyWith(const Changes& c) const {
        NdiState next = *this;
        if (c.isActive)
            next.isActive = *c.isActive;
        if (c.clearActiveName)
            next.activeName.reset();
        else if (c.activeName)
            next.activeName = c.activeName;
        if (c.clearError)
            next.lastError.reset();
        else if (c.lastError)
            next.lastError = c.lastError;
        return next;
    }
    bool operator==(const NdiState&) const = default;
};

// Switches the NDI source on and off and feeds it the captured live screen.
// NDI always carries the live screen, never the cast video.
class NdiNotifier : public state::Notifier<NdiState> {
public:
    static constexpr int kSlowReadBackMs = 50;
    static constexpr int kSlowSendMs = 20;
    static constexpr qint64 kBaselineEveryMs = 60'000;
    static constexpr qint64 kLogEveryMs = 1'000;

    ~NdiNotifier() override;
    NdiState build(state::Ref& ref) override;

    QCoro::Task<> startBroadcast();
    QCoro::Task<> stopBroadcast();
    bool isSupported();

    // One captured frame with how long the send took (the capture path
    // measures it; tests give their own numbers).
    void handleFrame(const live_output::CaptureFrame& frame, std::optional<int> sendMs = {});

private:
    void _onFrame(const live_output::CaptureFrame& frame);
    void logTelemetry(const live_output::CaptureFrame& frame, int sendMs);
    void cancelSubscription();

    state::Container* container_ = nullptr;
    std::optional<live_output::RenderCaptureSubscription> subscription_;
    std::optional<qint64> lastLogAt_;
    std::optional<qint64> lastBaselineAt_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

extern const state::NotifierProvider<NdiNotifier> ndiNotifierProvider;

} // namespace qv::casting
