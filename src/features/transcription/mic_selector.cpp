/*
 * Keeps the microphone choice in step with the devices present. Building the notifier queues a
 * first listing, after which a timer repeats it; each successful listing goes through _apply,
 * which keeps the selection, restores the saved one or falls back to the default. Devices are
 * matched by label, in the list and in the preferences. Only the user's choices are saved, never a
 * fallback. Asynchronous steps check a shared alive flag before touching the object.
 */
#include "features/transcription/mic_selector.h"

#include "base/async/spawn.h"
#include "base/json/json.h"
#include "base/log/debug_print.h"
#include "base/time/time_source.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "core/services/telemetry/client_event_logger.h"
#include "core/services/telemetry/client_event_logger_provider.h"
#include "features/transcription/audio_providers.h"
#include "platform/audio/audio_recorder.h"

#include <QCoreApplication>

namespace qv::transcription {

namespace {

// If several devices carry one label, the first listed wins.
std::optional<InputDevice> findByLabel(const std::vector<InputDevice>& devices,
                                       const QString& label) {
    for (const InputDevice& device : devices)
        if (device.label == label)
            return device;
    return std::nullopt;
}

} // namespace

MicSelectorState MicSelectorState::copyWith(const Changes& changes) const {
    MicSelectorState next = *this;
    if (changes.devices)
        next.devices = *changes.devices;
    if (changes.useDefault)
        next.useDefault = *changes.useDefault;
    // Clearing wins over a new value given in the same change; the message below follows the same
    // rule.
    if (changes.clearSelected)
        next.selected.reset();
    else if (changes.selected)
        next.selected = changes.selected;
    if (changes.permissionDenied)
        next.permissionDenied = *changes.permissionDenied;
    if (changes.clearMessage)
        next.lastUnplugMessage.reset();
    else if (changes.lastUnplugMessage)
        next.lastUnplugMessage = changes.lastUnplugMessage;
    return next;
}

// The default takes precedence over a selected device; with neither, as before a choice is made,
// there is no key.
std::optional<QString> MicSelectorState::selectionKey() const {
    if (useDefault)
        return kDefaultMicLabel;
    if (selected)
        return selected->label;
    return std::nullopt;
}

MicSelector::MicSelector() = default;

MicSelector::~MicSelector() {
    *alive_ = false;
}

MicSelectorState MicSelector::build(state::Ref& ref) {
    // A rebuild returns a fresh state but keeps the recorder, the preferences and the polling of
    // the first build.
    if (!started_) {
        started_ = true;
        recorder_ = ref.read(audioRecorderFactoryProvider)();
        preferences_ = ref.read(preferencesProvider);
        // The recorder is captured by itself so that it can be disposed of even when the notifier
        // has already gone; errors from its disposal are dropped.
        ref.onDispose([this, alive = alive_, recorder = recorder_] {
            if (*alive)
                poll_.reset();
            spawn(recorder->dispose(), [](std::exception_ptr) {});
        });
        // Started after build has returned its state, so that a listing that
        // answers at once can already replace it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive = alive_] {
                if (*alive)
                    spawn(_bootstrap());
            },
            Qt::QueuedConnection);
    }
    return MicSelectorState{};
}

QCoro::Task<> MicSelector::_bootstrap() {
    const auto alive = alive_;
    co_await refresh(true);
    if (!*alive)
        co_return;
    // Polling begins after the first listing has ended, even a failed one, so a later success can
    // still lift the denied state.
    poll_ = std::make_unique<Timer>();
    QObject::connect(poll_.get(), &Timer::timeout, poll_.get(), [this, alive] {
        if (*alive)
            spawn(refresh());
    });
    poll_->start(kPollIntervalMs);
}

QCoro::Task<> MicSelector::refresh(bool initial) {
    const auto alive = alive_;
    // A local pointer keeps the recorder alive while the listing is awaited, whatever happens to
    // the notifier.
    const auto recorder = recorder_;
    std::vector<InputDevice> devices;
    try {
        devices = co_await recorder->listInputDevices();
    } catch (...) {
        // Later failures keep the last list: a device list that blinks must
        // not look like an unplug.
        if (*alive && initial && mounted())
            setState(state().copyWith({.permissionDenied = true}));
        co_return;
    }
    if (*alive && mounted())
        _apply(devices);
}

void MicSelector::_apply(const std::vector<InputDevice>& devices) {
    const MicSelectorState& current = state();
    MicSelectorState::Changes changes{.devices = devices};
    // A listing that succeeds shows that access is there, so an earlier denial is withdrawn.
    if (current.permissionDenied)
        changes.permissionDenied = false;
    const auto choose = [&changes](const InputDevice& device) {
        changes.selected = device;
        changes.useDefault = false;
        changes.clearMessage = true;
    };
    const auto fallBack = [&changes](std::optional<QString> message) {
        changes.clearSelected = true;
        changes.useDefault = true;
        changes.lastUnplugMessage = message;
        changes.clearMessage = !message;
    };

    if (current.selected) {
        const QString label = current.selected->label;
        if (const auto listed = findByLabel(devices, label)) {
            // Takes the device as just listed, in case something other than its label has changed.
            choose(*listed);
        } else if (!devices.empty()) {
            debugPrint(QStringLiteral("Mic unplugged: %1 → Default").arg(label));
            _reportDeviceLost(label, int(devices.size()));
            fallBack(kMicDisconnectedMessage);
        } else {
            // An empty list falls back without a message or a report, as it does not show that
            // this one device was unplugged.
            fallBack(std::nullopt);
        }
    } else {
        // With no device selected, the saved label is looked up at every listing. Since a fallback
        // leaves the preference alone, a microphone that was unplugged is selected again once it
        // is back.
        const std::optional<QString> saved = _savedLabel();
        std::optional<InputDevice> listed;
        if (saved && *saved != kDefaultMicLabel)
            listed = findByLabel(devices, *saved);
        if (listed)
            choose(*listed);
        else
            fallBack(std::nullopt);
    }
    setState(current.copyWith(changes));
}

// The count comes from the new listing, without the lost device: of two microphones, one unplugged
// leaves 1. It is at least 1, as an empty list is not reported.
void MicSelector::_reportDeviceLost(const QString& lostLabel, int remaining) {
    try {
        Json metadata{{"lost_label", toStd(lostLabel)},
                      {"fallback_label", "Default"},
                      {"remaining_count", remaining}};
        ref()
            .read(clientEventLoggerProvider)
            ->log(QStringLiteral("client_error"), std::move(metadata),
                  QStringLiteral("stt_device_lost"), std::nullopt, std::nullopt,
                  QStringLiteral("error"));
    } catch (...) {
        // Telemetry never stands in the way of the fallback.
    }
}

std::optional<QString> MicSelector::_savedLabel() const {
    return preferences_->getString(kSelectedMicLabelKey);
}

void MicSelector::select(const InputDevice& device) {
    setState(state().copyWith({.useDefault = false, .selected = device, .clearMessage = true}));
    preferences_->setString(kSelectedMicLabelKey, device.label);
}

void MicSelector::selectDefault() {
    setState(state().copyWith({.useDefault = true, .clearSelected = true, .clearMessage = true}));
    // Replaces the saved device label; were it left in place, the next listing would select that
    // device again.
    preferences_->setString(kSelectedMicLabelKey, kDefaultMicLabel);
}

void MicSelector::acknowledgeUnplugMessage() {
    // Without a message there is nothing to clear, and the state is not set needlessly.
    if (state().lastUnplugMessage)
        setState(state().copyWith({.clearMessage = true}));
}

const state::NotifierProvider<MicSelector> micSelectorProvider("micSelectorProvider");

} // namespace qv::transcription
