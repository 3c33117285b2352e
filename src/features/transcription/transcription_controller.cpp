#include "features/transcription/transcription_controller.h"

#include "base/async/spawn.h"
#include "base/log/debug_print.h"
#include "base/time/time_source.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/sign_out_flushes.h"
#include "core/services/auth/signed_in_session.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/error/report_codes.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "core/services/power/recording_keep_active.h"
#include "core/services/preferences/display_settings_writer.h"
#include "core/services/realtime/realtime_client_provider.h"
#include "core/services/realtime/reverb_client.h"
#include "core/services/telemetry/client_event_logger.h"
#include "core/services/telemetry/client_event_logger_provider.h"
#include "core/services/wakelock/wakelock_manager.h"
#include "features/bibles/bible_versions_providers.h"
#include "features/transcription/audio_providers.h"
#include "features/transcription/detect_metrics_buffer.h"
#include "features/transcription/mic_selector.h"
#include "features/transcription/session_repository.h"
#include "features/transcription/session_usage_notifier.h"
#include "features/transcription/transcript_save_buffer.h"
#include "features/transcription/transcription_timer.h"
#include "platform/audio/audio_recorder.h"
#include "platform/audio/permission_service.h"
#include "platform/lifecycle/app_lifecycle.h"

#include <QTimer>
#include <QWebSocket>

namespace qv::transcription {

namespace {

const QString kKickEvent = QStringLiteral("client-session-kicked");

const Json* userSettings(const std::optional<User>& user) {
    if (!user || !user->displaySettings || !user->displaySettings->is_object())
        return nullptr;
    return user->displaySettings.get();
}

} // namespace

AutoFireMode storedAutoFireMode(const std::optional<User>& user) {
    const Json* settings = userSettings(user);
    if (!settings)
        return AutoFireMode::hybrid;
    const auto detection = settings->find("detection");
    if (detection == settings->end() || !detection->is_object())
        return AutoFireMode::hybrid;
    const auto autoFire = detection->find("autoFire");
    return autoFire == detection->end() ? AutoFireMode::hybrid : autoFireModeFromJson(*autoFire);
}

bool storedSaveTranscript(const std::optional<User>& user) {
    const Json* settings = userSettings(user);
    if (!settings)
        return false;
    const auto save = settings->find("saveTranscript");
    return save != settings->end() && save->is_boolean() && save->get<bool>();
}

namespace {

// The last steps of a session whose controller is gone (sign-out): nothing
// here may touch the controller.
QCoro::Task<> endDetachedSession(std::shared_ptr<ApiClient> api, std::shared_ptr<Preferences> prefs,
                                 QString reason, QString sessionId) {
    try {
        SessionRepository repository(api);
        co_await repository.end(reason, sessionId);
    } catch (...) {
        spawn(AppErrorHandler::report(report_codes::kSttEndSessionQueued, std::current_exception(),
                                      QStringLiteral("session-end POST after retries → queued")));
        if (prefs) {
            prefs->setString(SessionUsageNotifier::kPendingEndIdKey, sessionId);
            prefs->setString(SessionUsageNotifier::kPendingEndReasonKey, reason);
        }
    }
}

} // namespace

AutoFireMode autoFireModeFromJson(const Json& value) {
    if (value.is_boolean())
        return value.get<bool>() ? AutoFireMode::auto_ : AutoFireMode::manual;
    if (value.is_string()) {
        const std::string name = value.get<std::string>();
        if (name == "manual")
            return AutoFireMode::manual;
        if (name == "auto")
            return AutoFireMode::auto_;
    }
    return AutoFireMode::hybrid;
}

QString autoFireModeName(AutoFireMode mode) {
    switch (mode) {
    case AutoFireMode::manual:
        return QStringLiteral("manual");
    case AutoFireMode::hybrid:
        return QStringLiteral("hybrid");
    case AutoFireMode::auto_:
        return QStringLiteral("auto");
    }
    return QStringLiteral("hybrid");
}

AutoFireMode nextAutoFireMode(AutoFireMode mode) {
    switch (mode) {
    case AutoFireMode::manual:
        return AutoFireMode::hybrid;
    case AutoFireMode::hybrid:
        return AutoFireMode::auto_;
    case AutoFireMode::auto_:
        return AutoFireMode::manual;
    }
    return AutoFireMode::hybrid;
}

TranscriptionController::TranscriptionController() = default;
TranscriptionController::~TranscriptionController() = default;

TranscriptionState TranscriptionController::build(state::Ref& ref) {
    // Registered before the binding below, so it hears the sign-out first:
    // the session must end with the account that started it.
    auto signedOut = std::make_shared<bool>(false);
    ref.listen(signedInSessionProvider, [signedOut](const SignedInSession&) { *signedOut = true; });
    // A signed-out build (a page still watching at sign-out reads it again)
    // asks nobody for anything: no permission, no speech key, no versions.
    signedIn_ = bindToSignedInSession(ref).userId.has_value();

    api_ = ref.read(apiClientProvider);
    prefs_ = ref.read(preferencesProvider);
    saveBuffer_ = ref.read(transcriptSaveBufferProvider);
    metricsBuffer_ = ref.read(detectMetricsBufferProvider);
    if (const SpokenActionsFactory& factory = ref.read(spokenActionsProvider))
        actions_ = factory(ref.container());

    _watchLifecycle(AppLifecycle::instance());
    // A session running at sign-out ends, with its last transcript and
    // metrics batches, while the service still takes the user's token.
    auto flushes = ref.read(signOutFlushesProvider);
    const int flushKey = flushes->add([this, gone = disposed_]() -> QCoro::Task<> {
        if (*gone || !state().isListening)
            return []() -> QCoro::Task<> { co_return; }();
        return stop(kEndReasonManual);
    });
    ref.onDispose([this, signedOut, flushes, flushKey] {
        flushes->remove(flushKey);
        *disposed_ = true;
        lifecycleListener_.reset();
        markTimers_.reset();
        actions_.reset();
        if (*signedOut)
            _stopOnDispose();
        spawn(_teardown());
    });
    ref.listen(micSelectorProvider,
               [this](const MicSelectorState& previous, const MicSelectorState& next) {
                   if (state().isListening && previous.selectionKey() != next.selectionKey())
                       spawn(_swapMicDevice());
               });
    ref.listen(authNotifierProvider, [this](const AuthState&) { _hydrateFromUser(); });

    if (signedIn_)
        QTimer::singleShot(0, lifecycleListener_.get(), [this] { spawn(_startupSequence()); });
    else
        startupDone_ = true;

    TranscriptionState initial;
    const auto& user = ref.read(authNotifierProvider).user;
    initial.detectionMode = storedAutoFireMode(user);
    initial.saveTranscript = storedSaveTranscript(user);
    return initial;
}

std::shared_ptr<ApiClient> TranscriptionController::_api() {
    return api_;
}

std::shared_ptr<Preferences> TranscriptionController::_prefs() {
    return prefs_;
}

void TranscriptionController::_hydrateFromUser() {
    if (!mounted())
        return;
    const auto& user = ref().read(authNotifierProvider).user;
    if (!user)
        return;
    const AutoFireMode mode = storedAutoFireMode(user);
    const bool save = storedSaveTranscript(user);
    if (mode == state().detectionMode && save == state().saveTranscript)
        return;
    TranscriptionState next = state();
    next.detectionMode = mode;
    next.saveTranscript = save;
    setState(std::move(next));
}

QCoro::Task<> TranscriptionController::_startupSequence() {
    const auto gone = disposed_;
    co_await _requestPermissions();
    if (*gone)
        co_return;
    co_await _fetchSttKey();
    if (*gone)
        co_return;
    co_await _findLocalKjv();
    if (*gone)
        co_return;
    spawn(_retryPendingEnd());
    co_await _resumeStoredSession();
    if (!*gone)
        startupDone_ = true;
}

QCoro::Task<> TranscriptionController::_requestPermissions() {
    auto service = ref().read(permissionServiceProvider);
    const auto gone = disposed_;
    audio::PermissionStatus status = audio::PermissionStatus::denied;
    try {
        status = co_await service->requestMicrophone();
    } catch (...) {
    }
    if (*gone)
        co_return;
    const bool granted = status == audio::PermissionStatus::granted;
    if (!granted) {
        Json metadata = Json::object();
        metadata["platform"] = AppErrorHandler::platform().toStdString();
        metadata["permission_status"] = audio::permissionStatusName(status).toStdString();
        ref()
            .read(clientEventLoggerProvider)
            ->log(QStringLiteral("client_error"), metadata, QStringLiteral("stt_permission_denied"),
                  std::nullopt, std::nullopt, QStringLiteral("error"));
    }
    TranscriptionState next = state();
    next.permissionsReady = granted;
    setState(std::move(next));
}

QCoro::Task<> TranscriptionController::_findLocalKjv() {
    const auto gone = disposed_;
    try {
        auto& container = ref().container();
        const bibles::BibleVersionList versions =
            co_await state::future(container, bibles::localBibleVersionsProvider);
        if (*gone)
            co_return;
        for (const auto& version : versions) {
            if (version.abbreviation == QLatin1String("KJV") &&
                version.source == bibles::BibleVersionSource::bundled) {
                localKjvVersionId_ = version.id;
                break;
            }
        }
    } catch (...) {
        // Local detection stays off for this controller.
    }
}

QCoro::Task<> TranscriptionController::_retryPendingEnd() {
    const auto gone = disposed_;
    auto& usage = ref().notifier(sessionUsageProvider);
    const std::optional<PendingSessionEnd> pending = co_await usage.readPendingEnd();
    if (!pending || *gone)
        co_return;
    try {
        SessionRepository repository(_api());
        co_await repository.end(pending->reason, pending->sessionId);
        if (*gone)
            co_return;
        auto& current = ref().notifier(sessionUsageProvider);
        co_await current.applyEndedUsage();
        co_await current.clearPendingEnd();
    } catch (...) {
        spawn(AppErrorHandler::report(
            report_codes::kSttRetryQueuedEnd, std::current_exception(),
            QStringLiteral("pending session-end retry (will retry next launch)")));
    }
}

QCoro::Task<> TranscriptionController::_resumeStoredSession() {
    const auto gone = disposed_;
    auto& timer = ref().notifier(transcriptionTimerProvider);
    co_await timer.rehydrate();
    if (*gone)
        co_return;
    if (!ref().read(transcriptionTimerProvider) || state().isListening)
        co_return;
    bool failed = false;
    try {
        co_await start();
    } catch (...) {
        failed = true;
    }
    if (failed && !*gone)
        co_await ref().notifier(transcriptionTimerProvider).stop();
}

void TranscriptionController::_watchLifecycle(AppLifecycle& lifecycle) {
    lifecycleListener_ = std::make_unique<QObject>();
    QObject::connect(&lifecycle, &AppLifecycle::stateChanged, lifecycleListener_.get(),
                     [this](AppLifecycleState state) {
                         if (!mounted())
                             return;
                         if (state == AppLifecycleState::resumed)
                             _onAppVisible();
                         else if (state == AppLifecycleState::hidden ||
                                  state == AppLifecycleState::paused)
                             _onAppHidden();
                     });
}

void TranscriptionController::_onAppVisible() {
    // Another part of the program may have ended or started the session
    // while the window was away.
    spawn(ref().notifier(transcriptionTimerProvider).rehydrate());
    if (state().isListening)
        spawn(_checkAndReconnect());
}

void TranscriptionController::_onAppHidden() {
    // The window may not come back (a closed laptop): upload what is buffered.
    spawn(metricsBuffer_->flushNow());
    spawn(saveBuffer_->flushNow());
}

QCoro::Task<> TranscriptionController::start(bool forceTakeover) {
    if (state().isListening || starting_ || !signedIn_)
        co_return;
    starting_ = true;
    _setStarting(true);
    const auto gone = disposed_;
    StartProgress progress;
    std::exception_ptr failure;
    try {
        co_await _startSession(forceTakeover, progress);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*gone && failure)
        co_await _abandonStart(progress);
    if (!*gone) {
        starting_ = false;
        _setStarting(false);
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> TranscriptionController::_startSession(bool forceTakeover, StartProgress& progress) {
    const auto gone = disposed_;
    if (stopping_ && !stopping_->isDone()) {
        // The previous session's buffers and bookkeeping are still being
        // closed; its last detection does not hold this start.
        const Deferred<void> previous = *stopping_;
        co_await previous;
        if (*gone)
            co_return;
    }
    if (!state().permissionsReady) {
        auto service = ref().read(permissionServiceProvider);
        audio::PermissionStatus status = co_await service->microphoneStatus();
        if (status != audio::PermissionStatus::granted)
            status = co_await service->requestMicrophone();
        if (*gone || status != audio::PermissionStatus::granted)
            co_return;
        TranscriptionState next = state();
        next.permissionsReady = true;
        setState(std::move(next));
    }
    const std::optional<QString> key = co_await _fetchSttKey();
    if (*gone)
        co_return;
    if (!key) {
        debugPrint(QStringLiteral("No STT API key"));
        co_return;
    }
    SessionRepository repository(_api());
    const StartedSession session = co_await repository.start(kSessionDeviceLabel, forceTakeover);
    if (*gone)
        co_return;
    progress.sessionId = session.id;
    co_await ref().notifier(sessionUsageProvider).hydrateFromStart(session.id, session.startedAt);
    if (*gone)
        co_return;
    _forgetEarlierSessionsWords();
    metricsBuffer_->start(session.id);
    saveBuffer_->start(session.id);
    if (state().saveTranscript)
        saveBuffer_->enable();
    if (forceTakeover)
        spawn(_emitSessionKick());
    TranscriptionState listening = state();
    listening.isListening = true;
    setState(std::move(listening));
    progress.listening = true;
    if (!ref().read(transcriptionTimerProvider)) {
        co_await ref().notifier(transcriptionTimerProvider).start();
        progress.timerStarted = true;
    }
    co_await WakelockManager::acquire();
    progress.wakeLockHeld = true;
    co_await RecordingKeepActive::begin();
    if (*gone)
        co_return;
    co_await _openStreamingPipeline(*key);
}

// A start that failed leaves nothing of itself running: no recorder, no
// socket, no timers, no wake lock, and the service session it opened ends,
// so the controls show an idle session and the account is free to start
// again here or on another device.
QCoro::Task<> TranscriptionController::_abandonStart(StartProgress progress) {
    const auto gone = disposed_;
    // A stop while the start was on its way has ended everything already.
    if (progress.listening && !state().isListening)
        co_return;
    if (state().isListening) {
        // First, so that the socket's close starts no reconnect.
        TranscriptionState next = state();
        next.isListening = false;
        next.idleWarning = false;
        next.currentPartial.clear();
        setState(std::move(next));
    }
    co_await _teardownStreamingPipeline();
    if (progress.wakeLockHeld) {
        co_await WakelockManager::release();
        co_await RecordingKeepActive::begin();
    }
    if (*gone)
        co_return;
    if (progress.timerStarted)
        co_await ref().notifier(transcriptionTimerProvider).stop();
    if (*gone || !progress.sessionId)
        co_return;
    co_await metricsBuffer_->stop();
    co_await saveBuffer_->stop();
    if (*gone)
        co_return;
    co_await _endSession(kEndReasonManual, progress.sessionId);
}

void TranscriptionController::_setStarting(bool starting) {
    if (state().isStarting == starting)
        return;
    TranscriptionState next = state();
    next.isStarting = starting;
    setState(std::move(next));
}

QCoro::Task<> TranscriptionController::stop(QString reason) {
    if (!state().isListening)
        co_return;
    Deferred<void> stopped;
    stopping_ = stopped;
    std::exception_ptr failure;
    try {
        co_await _stopSession(std::move(reason));
    } catch (...) {
        failure = std::current_exception();
    }
    stopped.resolve();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> TranscriptionController::_stopSession(QString reason) {
    const auto gone = disposed_;
    // The session this stop ends, whatever starts after it; and what the
    // last steps need should the controller go meanwhile (sign-out).
    const std::optional<QString> sessionId = ref().read(sessionUsageProvider).sessionId;
    auto api = api_;
    auto prefs = prefs_;
    auto metrics = metricsBuffer_;
    auto save = saveBuffer_;

    TranscriptionState next = state();
    const QString partial = next.currentPartial;
    if (!partial.isEmpty()) {
        _addWords(partial);
        next.transcriptLines.append(partial);
        next.transcriptLineTimes.push_back(now());
    }
    silenceTimer_.reset();
    lastFinalAtMs_.reset();
    next.isListening = false;
    next.idleWarning = false;
    next.currentPartial.clear();
    setState(std::move(next));

    if (channel_) {
        channel_->sendTextMessage(QStringLiteral("{\"type\":\"CloseStream\"}"));
        channel_->flush();
    }
    co_await _teardownStreamingPipeline();
    co_await WakelockManager::release();
    co_await RecordingKeepActive::begin();
    if (!*gone)
        co_await ref().notifier(transcriptionTimerProvider).stop();
    else if (prefs)
        prefs->remove(QString::fromLatin1(TranscriptionTimer::kStartedAtKey));
    co_await metrics->stop();
    co_await save->stop();
    // Not awaited: a slow answer neither delays the end of this session nor
    // the next start, and what it finds still reaches the screens.
    if (!*gone)
        spawn(_sendForDetection());
    if (*gone) {
        if (prefs) {
            prefs->remove(QString::fromLatin1(SessionUsageNotifier::kSessionIdKey));
            prefs->remove(QString::fromLatin1(SessionUsageNotifier::kSessionStartedAtKey));
        }
        if (sessionId)
            co_await endDetachedSession(api, prefs, reason, *sessionId);
        co_return;
    }
    co_await _endSession(reason, sessionId);
}

QCoro::Task<> TranscriptionController::_endSession(QString reason,
                                                   std::optional<QString> sessionId) {
    if (!sessionId)
        co_return;
    const auto gone = disposed_;
    auto prefs = prefs_;
    bool ended = false;
    try {
        SessionRepository repository(_api());
        co_await repository.end(reason, *sessionId);
        ended = true;
    } catch (...) {
        spawn(AppErrorHandler::report(report_codes::kSttEndSessionQueued, std::current_exception(),
                                      QStringLiteral("session-end POST after retries → queued")));
    }
    if (*gone) {
        if (!ended && prefs) {
            prefs->setString(SessionUsageNotifier::kPendingEndIdKey, *sessionId);
            prefs->setString(SessionUsageNotifier::kPendingEndReasonKey, reason);
        }
        co_return;
    }
    // Only the bookkeeping of this very session is forgotten.
    const bool current = ref().read(sessionUsageProvider).sessionId == sessionId;
    auto& usage = ref().notifier(sessionUsageProvider);
    if (ended) {
        if (current)
            co_await usage.applyEndedUsage();
    } else {
        co_await usage.queuePendingEnd(reason, *sessionId);
        if (current && !*gone)
            co_await ref().notifier(sessionUsageProvider).clearLocal();
    }
}

void TranscriptionController::_stopOnDispose() {
    if (!state().isListening)
        return;
    if (channel_) {
        channel_->sendTextMessage(QStringLiteral("{\"type\":\"CloseStream\"}"));
        channel_->flush();
    }
    spawn(WakelockManager::release());
    if (prefs_)
        prefs_->remove(QString::fromLatin1(TranscriptionTimer::kStartedAtKey));
    try {
        spawn(ref().notifier(transcriptionTimerProvider).stop());
    } catch (...) {
    }
    spawn(metricsBuffer_->stop());
    spawn(saveBuffer_->stop());
    std::optional<QString> sessionId;
    try {
        sessionId = ref().read(sessionUsageProvider).sessionId;
    } catch (...) {
    }
    if (prefs_) {
        prefs_->remove(QString::fromLatin1(SessionUsageNotifier::kSessionIdKey));
        prefs_->remove(QString::fromLatin1(SessionUsageNotifier::kSessionStartedAtKey));
    }
    if (sessionId)
        spawn(endDetachedSession(api_, prefs_, kEndReasonManual, *sessionId));
}

QCoro::Task<> TranscriptionController::handleKickedFromElsewhere() {
    const auto gone = disposed_;
    // Every device of the account hears the kick. One that runs no session
    // here (a follower, a console left idle) has nothing to end and nothing
    // to tell its operator.
    if (!state().isListening && !ref().read(sessionUsageProvider).sessionId) {
        debugPrint(QStringLiteral("Session kicked from another device — none runs here"));
        co_return;
    }
    debugPrint(QStringLiteral("Session kicked from another device — tearing down locally"));
    if (state().isListening)
        co_await stop(kEndReasonKicked);
    if (*gone)
        co_return;
    co_await ref().notifier(sessionUsageProvider).clearLocal(true);
}

QCoro::Task<> TranscriptionController::_emitSessionKick() {
    const auto gone = disposed_;
    try {
        const std::optional<QString> userId = ref().read(signedInSessionProvider).userId;
        if (!userId)
            co_return;
        auto& container = ref().container();
        const std::shared_ptr<ReverbClient> client =
            co_await state::future(container, realtimeClientProvider);
        if (*gone)
            co_return;
        const QString channel =
            QStringLiteral("private-user.") + *userId + QStringLiteral(".session");
        client->emitEvent(channel, kKickEvent, Json::object());
    } catch (...) {
        spawn(AppErrorHandler::report(report_codes::kSttTakeoverEvent, std::current_exception(),
                                      QStringLiteral("session-kick emit on private-user")));
    }
}

void TranscriptionController::receiveRemoteDetection(const Json& detection) {
    applyingRemote = true;
    try {
        TranscriptionState next = state();
        next.detections.insert(next.detections.begin(), detection);
        setState(std::move(next));
    } catch (...) {
        applyingRemote = false;
        throw;
    }
    applyingRemote = false;
}

void TranscriptionController::receiveRemoteTranscriptLine(const QString& line) {
    applyingRemote = true;
    try {
        _addWords(line);
        TranscriptionState next = state();
        next.transcriptLines.append(line);
        next.transcriptLineTimes.push_back(now());
        setState(std::move(next));
    } catch (...) {
        applyingRemote = false;
        throw;
    }
    applyingRemote = false;
}

void TranscriptionController::dismissIdleWarning() {
    lastFinalAtMs_ = nowMs();
    TranscriptionState next = state();
    next.idleWarning = false;
    setState(std::move(next));
}

void TranscriptionController::clearDetections() {
    lastSpokenRef_.reset();
    spokenDetector_.reset();
    TranscriptionState next = state();
    next.detections.clear();
    setState(std::move(next));
}

void TranscriptionController::_forgetEarlierSessionsWords() {
    // What the last session ended with is no context for this one: neither
    // for the service, nor for the book or reference the detector remembers,
    // nor as the newest line that might be a command.
    recentWords_.clear();
    lastDetectContext_.clear();
    lastSpokenRef_.reset();
    spokenDetector_.reset();
    sessionFirstLine_ = state().transcriptLines.size();
}

void TranscriptionController::clearTranscript() {
    lastDetectContext_.clear();
    lastDetectWordCount_ = 0;
    wordCount_ = 0;
    lastAutoFireWordCount_ = -1;
    autoFireSuppressedUntil_.clear();
    recentWords_.clear();
    lastSpokenRef_.reset();
    spokenDetector_.reset();
    sessionFirstLine_ = 0;
    TranscriptionState next = state();
    next.transcriptLines.clear();
    next.transcriptLineTimes.clear();
    next.currentPartial.clear();
    setState(std::move(next));
}

void TranscriptionController::cycleAutoFireMode() {
    setAutoFireMode(nextAutoFireMode(state().detectionMode));
}

void TranscriptionController::setAutoFireMode(AutoFireMode mode) {
    if (mode == state().detectionMode)
        return;
    TranscriptionState next = state();
    next.detectionMode = mode;
    setState(std::move(next));
    ref().notifier(displaySettingsWriterProvider).schedule();
}

void TranscriptionController::setSaveTranscript(bool save) {
    if (save == state().saveTranscript)
        return;
    TranscriptionState next = state();
    next.saveTranscript = save;
    setState(std::move(next));
    if (save)
        saveBuffer_->enable();
    else
        saveBuffer_->disable();
    ref().notifier(displaySettingsWriterProvider).schedule();
}

void TranscriptionController::setThreshold(double threshold) {
    TranscriptionState next = state();
    next.threshold = threshold;
    setState(std::move(next));
}

void TranscriptionController::setShowSourceText(bool show) {
    TranscriptionState next = state();
    next.showSourceText = show;
    setState(std::move(next));
}

const state::NotifierProvider<TranscriptionController>
    transcriptionControllerProvider("transcriptionControllerProvider");

} // namespace qv::transcription
