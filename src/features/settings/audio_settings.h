#pragma once

// The operator's transcription engine. It is stored with the user record,
// apart from the preference bundle, by its own request.

#include "base/json/json.h"
#include "platform/state/providers.h"

#include <QString>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

namespace qv {
class Timer;
}

namespace qv::settings {

inline const QString kDefaultEngine = QStringLiteral("cloud1");

struct EngineOption {
    QString id;
    QString label;
};

// The engines the operator can choose from, in the order shown.
const std::vector<EngineOption>& offeredEngines();
bool isOfferedEngine(const QString& id);

struct AudioSettings {
    QString engine = kDefaultEngine;

    AudioSettings copyWith(const QString& nextEngine) const { return {nextEngine}; }
    Json toJson() const;
    bool operator==(const AudioSettings&) const = default;
};

class AudioSettingsNotifier : public state::Notifier<AudioSettings> {
public:
    // The signed-in user's engine ("cloud1" without a user), read again at
    // every change of the user record.
    AudioSettings build(state::Ref& ref) override;
    void setEngine(const QString& engine);
    // Sets the state and asks the writer for a save.
    void update(AudioSettings settings);
    // Writes now; failures reach the caller.
    QCoro::Task<> flushNow();
};

struct AudioSettingsWriterState {
    bool operator==(const AudioSettingsWriterState&) const = default;
};

// Sends the engine 500 ms after the last change.
class AudioSettingsWriter : public state::Notifier<AudioSettingsWriterState> {
public:
    static constexpr int kDelayMs = 500;
    static constexpr auto kPath = "/api/v1/user/transcription-engine";

    AudioSettingsWriter();
    ~AudioSettingsWriter() override;

    AudioSettingsWriterState build(state::Ref& ref) override;
    void schedule();
    QCoro::Task<> flushNow();

private:
    QCoro::Task<> _flush();

    std::unique_ptr<Timer> timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

extern const state::NotifierProvider<AudioSettingsNotifier> audioSettingsNotifierProvider;
extern const state::NotifierProvider<AudioSettingsWriter> audioSettingsWriterProvider;

} // namespace qv::settings
