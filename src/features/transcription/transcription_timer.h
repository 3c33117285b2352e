#pragma once

#include "platform/state/providers.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv {
class Preferences;
}

namespace qv::transcription {

// When the current transcription started on this device (nothing: none runs),
// for the session button's elapsed time and for following devices. Kept in
// the local preferences, so the display goes on from the first start after a
// restart; a stored start also tells the controller to resume the session.
class TranscriptionTimer : public state::Notifier<std::optional<QDateTime>> {
public:
    static constexpr const char* kStartedAtKey = "quorvantis_tx_started_at";

    TranscriptionTimer();
    ~TranscriptionTimer() override;

    // Nothing at first; the stored start is read right after.
    std::optional<QDateTime> build(state::Ref& ref) override;

    // Starts now and stores it.
    QCoro::Task<> start();
    // Clears the start and the stored key.
    QCoro::Task<> stop();
    // Reads the stored start again: a removed key clears the state, a valid
    // time replaces it, anything else changes nothing.
    QCoro::Task<> rehydrate();
    // Follow mode: the start of the device being followed, not stored.
    void setRemoteStart(std::optional<QDateTime> startedAt);

    // Raised only while setRemoteStart changes the state.
    bool applyingRemote = false;

private:
    Preferences& _prefs();
    void _loadFromPrefs();

    std::shared_ptr<Preferences> prefs_;
    std::shared_ptr<bool> alive_;
};

// Lives for the whole run; signing out keeps it.
extern const state::NotifierProvider<TranscriptionTimer> transcriptionTimerProvider;

} // namespace qv::transcription
