#pragma once

#include "platform/audio/input_device.h"
#include "platform/state/providers.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace qv {
class Preferences;
class Timer;
namespace audio {
class AudioRecorder;
}
} // namespace qv

namespace qv::transcription {

using audio::InputDevice;

// The stored choice, and the selection key, of the system default input.
inline const QString kDefaultMicLabel = QStringLiteral("__default__");
inline const QString kSelectedMicLabelKey = QStringLiteral("quorvantis_selected_mic_label");
inline const QString kMicDisconnectedMessage =
    QStringLiteral("Mic disconnected, switched to Default");

struct MicSelectorState {
    std::vector<InputDevice> devices;
    bool useDefault = true;
    std::optional<InputDevice> selected;
    // The first listing failed (typically no microphone permission).
    bool permissionDenied = false;
    // Shown once after a fallback to the default input.
    std::optional<QString> lastUnplugMessage;

    struct Changes {
        std::optional<std::vector<InputDevice>> devices = {};
        std::optional<bool> useDefault = {};
        std::optional<InputDevice> selected = {};
        std::optional<bool> permissionDenied = {};
        std::optional<QString> lastUnplugMessage = {};
        bool clearSelected = false;
        bool clearMessage = false;
    };
    MicSelectorState copyWith(const Changes& changes) const;

    // kDefaultMicLabel on the default input, else the selected device's label,
    // else nothing: a change of key means the recording must move.
    std::optional<QString> selectionKey() const;

    bool operator==(const MicSelectorState&) const = default;
};

// Keeps the list of audio inputs current and remembers the operator's choice
// for transcription: the default input or one device, by its label. Polls every
// 2 s so a microphone plugged in during a service shows up, and falls back to
// the default input when the chosen one disappears while others remain.
class MicSelector : public state::Notifier<MicSelectorState> {
public:
    static constexpr int kPollIntervalMs = 2000;

    MicSelector();
    ~MicSelector() override;

    MicSelectorState build(state::Ref& ref) override;

    // Lists the devices again and reconciles the choice. A failed listing
    // changes nothing, except that a failed first one raises permissionDenied.
    QCoro::Task<> refresh(bool initial = false);
    // Chooses a device and stores its label.
    void select(const InputDevice& device);
    // Chooses the default input and stores kDefaultMicLabel.
    void selectDefault();
    // The user has seen the fallback message.
    void acknowledgeUnplugMessage();

private:
    QCoro::Task<> _bootstrap();
    void _apply(const std::vector<InputDevice>& devices);
    void _reportDeviceLost(const QString& lostLabel, int remaining);
    std::optional<QString> _savedLabel() const;

    std::shared_ptr<audio::AudioRecorder> recorder_;
    std::shared_ptr<Preferences> preferences_;
    std::unique_ptr<Timer> poll_;
    bool started_ = false;
    // Listings that answer after the selector is gone must not touch it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Lives for the whole run: signing out keeps the microphone choice.
extern const state::NotifierProvider<MicSelector> micSelectorProvider;

} // namespace qv::transcription
