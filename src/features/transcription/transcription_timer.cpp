/*
 * Holds the start time of the running transcription as notifier state and mirrors it in the
 * preferences as text under one key. build() begins empty and queues a read of the stored text;
 * start() and stop() change the state first and the key second. rehydrate() repeats the read on
 * request, while setRemoteStart() touches the state alone.
 */
#include "features/transcription/transcription_timer.h"

#include "base/time/time_source.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "features/transcription/service_time.h"

#include <QCoreApplication>

namespace qv::transcription {

namespace {

QString startedAtKey() {
    return QString::fromLatin1(TranscriptionTimer::kStartedAtKey);
}

} // namespace

TranscriptionTimer::TranscriptionTimer() : alive_(std::make_shared<bool>(true)) {}

TranscriptionTimer::~TranscriptionTimer() {
    *alive_ = false;
}

std::optional<QDateTime> TranscriptionTimer::build(state::Ref&) {
    // After the build has returned, so the stored start replaces its state.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive = alive_] {
            // The copied flag is tested first: this call may run after the destructor, and
            // mounted() would then read a destroyed object.
            if (*alive && mounted())
                _loadFromPrefs();
        },
        Qt::QueuedConnection);
    return std::nullopt;
}

Preferences& TranscriptionTimer::_prefs() {
    if (!prefs_)
        prefs_ = ref().read(preferencesProvider);
    return *prefs_;
}

void TranscriptionTimer::_loadFromPrefs() {
    if (auto text = _prefs().getString(startedAtKey()))
        if (auto time = parseIsoTime(*text))
            setState(*time);
}

// QCoro runs a task at once up to its first wait, so state and key are set before the call
// returns.
QCoro::Task<> TranscriptionTimer::start() {
    const QDateTime startedAt = now();
    setState(startedAt);
    _prefs().setString(startedAtKey(), isoLocalText(startedAt));
    co_return;
}

QCoro::Task<> TranscriptionTimer::stop() {
    setState(std::nullopt);
    _prefs().remove(startedAtKey());
    co_return;
}

QCoro::Task<> TranscriptionTimer::rehydrate() {
    if (!_prefs().contains(startedAtKey())) {
        if (state())
            setState(std::nullopt);
        co_return;
    }
    const std::optional<QString> text = _prefs().getString(startedAtKey());
    const std::optional<QDateTime> time = text ? parseIsoTime(*text) : std::nullopt;
    if (time && time != state())
        setState(*time);
}

void TranscriptionTimer::setRemoteStart(std::optional<QDateTime> startedAt) {
    if (startedAt == state())
        return;
    applyingRemote = true;
    try {
        setState(std::move(startedAt));
    } catch (...) {
        // Lowered on a throw too, or later local changes would pass for remote ones.
        applyingRemote = false;
        throw;
    }
    applyingRemote = false;
}

const state::NotifierProvider<TranscriptionTimer>
    transcriptionTimerProvider("transcriptionTimerProvider");

} // namespace qv::transcription
