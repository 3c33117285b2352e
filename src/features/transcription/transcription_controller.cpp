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
#include "features/transcription/stt_protocol.h"
#include "features/transcription/transcript_save_buffer.h"
#include "features/transcription/transcription_timer.h"
#include "platform/audio/audio_recorder.h"
#include "platform/audio/permission_service.h"
#include "platform/lifecycle/app_lifecycle.h"

#include <QTimer>
#include <QWebSocket>
#include <cstdlib>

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
// here may touch the controller. An end that cannot go now (the service does
// not answer, or lines of the session still wait for it) is kept for the
// operator's next sign-in.
QCoro::Task<> endDetachedSession(std::shared_ptr<ApiClient> api, std::shared_ptr<Preferences> prefs,
                                 std::shared_ptr<TranscriptSaveBuffer> save,
                                 PendingSessionEnd end) {
    bool keep = save && save->holdsLinesOf(end.sessionId);
    if (!keep) {
        try {
            // Its owner is gone: one attempt, and what fails is kept for the
            // next sign-in.
            SessionRepository repository(api, nullptr);
            co_await repository.end(end.reason, end.sessionId);
        } catch (...) {
            if (!refusedForGood(std::current_exception())) {
                keep = true;
                spawn(AppErrorHandler::report(
                    report_codes::kSttEndSessionQueued, std::current_exception(),
                    QStringLiteral("session-end POST after retries → queued")));
            }
        }
    }
    if (keep && prefs)
        SessionUsageNotifier::storePendingEnd(*prefs, end);
}

// A refused start names a session of this device's label that started when
// one of its own earlier sessions did: it is that session, not another device.
bool isOwnEarlierSession(const MultiDeviceConflict& conflict,
                         const std::vector<QDateTime>& ownStarts) {
    if (!conflict.deviceLabel() || conflict.deviceLabel()->trimmed() != kSessionDeviceLabel ||
        !conflict.startedAt())
        return false;
    for (const QDateTime& start : ownStarts)
        if (std::abs(start.msecsTo(*conflict.startedAt())) <= 1000)
            return true;
    return false;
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
    userId_ = bindToSignedInSession(ref).userId;
    signedIn_ = userId_.has_value();

    api_ = ref.read(apiClientProvider);
    prefs_ = ref.read(preferencesProvider);
    saveBuffer_ = ref.read(transcriptSaveBufferProvider);
    metricsBuffer_ = ref.read(detectMetricsBufferProvider);
    if (const SpokenActionsFactory& factory = ref.read(spokenActionsProvider))
        actions_ = factory(ref.container());

    _watchLifecycle(AppLifecycle::instance());
    // A session running at sign-out ends, with its last transcript and
    // metrics batches, while the service still takes the user's token; the
    // sign-out waits for its end, however slow the service.
    auto flushes = ref.read(signOutFlushesProvider);
    const int flushKey = flushes->add(
        [this, gone = disposed_]() -> QCoro::Task<> {
            if (*gone)
                return []() -> QCoro::Task<> { co_return; }();
            return _finishForSignOut();
        },
        kSignOutWaitMs);
    ref.onDispose([this, signedOut, flushes, flushKey] {
        flushes->remove(flushKey);
        *disposed_ = true;
        lifecycleListener_.reset();
        markTimers_.reset();
        actions_.reset();
        backlogTimer_.reset();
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
    co_await _deliverBacklog();
}

QCoro::Task<bool> TranscriptionController::_deliverBacklog() {
    // Nobody's token to send it with.
    if (!signedIn_)
        co_return true;
    if (delivering_ && !delivering_->isDone()) {
        const Deferred<bool> running = *delivering_;
        const bool result = co_await running;
        co_return result;
    }
    const auto gone = disposed_;
    Deferred<bool> done;
    delivering_ = done;
    auto save = saveBuffer_;
    auto api = api_;
    const std::optional<QString> owner = userId_;
    // The lines first: a session's end is sent once its lines are in.
    bool clear = co_await save->deliverHeldOver(owner);
    if (*gone) {
        done.resolve(false);
        co_return false;
    }
    const std::optional<PendingSessionEnd> pending =
        co_await ref().notifier(sessionUsageProvider).readPendingEnd();
    if (pending && !*gone && (!pending->owner || pending->owner == owner)) {
        if (save->holdsLinesOf(pending->sessionId)) {
            clear = false;
        } else {
            bool ended = false;
            try {
                SessionRepository repository(api, markTimers_.get());
                co_await repository.end(pending->reason, pending->sessionId);
                ended = true;
            } catch (...) {
                if (refusedForGood(std::current_exception())) {
                    // Ended already, or never the service's: nothing to send.
                    ended = true;
                } else if (!*gone && !pendingEndReported_) {
                    pendingEndReported_ = true;
                    spawn(AppErrorHandler::report(
                        report_codes::kSttRetryQueuedEnd, std::current_exception(),
                        QStringLiteral("pending session-end retry (will retry next launch)")));
                }
            }
            if (*gone) {
                done.resolve(false);
                co_return false;
            }
            if (ended) {
                auto& usage = ref().notifier(sessionUsageProvider);
                if (usage.state().sessionId == pending->sessionId)
                    co_await usage.applyEndedUsage();
                // Only the end just sent: another may have been kept meanwhile.
                std::optional<PendingSessionEnd> still;
                if (!*gone)
                    still = co_await ref().notifier(sessionUsageProvider).readPendingEnd();
                if (!*gone && still == pending)
                    co_await ref().notifier(sessionUsageProvider).clearPendingEnd();
            } else {
                clear = false;
            }
        }
    }
    if (*gone) {
        done.resolve(false);
        co_return false;
    }
    if (clear) {
        backlogWaitMs_ = kBacklogFirstRetryMs;
        if (backlogTimer_)
            backlogTimer_->stop();
    } else {
        _scheduleBacklog();
    }
    done.resolve(clear);
    co_return clear;
}

// While something of an earlier session waits for the service, it is tried
// again after 5, 10, 20, 40 and then every 60 s.
void TranscriptionController::_scheduleBacklog() {
    if (*disposed_ || !signedIn_)
        return;
    if (!backlogTimer_) {
        backlogTimer_ = std::make_unique<Timer>();
        backlogTimer_->setSingleShot(true);
        QObject::connect(backlogTimer_.get(), &Timer::timeout, [this, gone = disposed_] {
            if (!*gone)
                spawn(_retryPendingEnd());
        });
    }
    if (backlogTimer_->isActive())
        return;
    backlogTimer_->start(backlogWaitMs_);
    backlogWaitMs_ = std::min(backlogWaitMs_ * 2, kBacklogMaxRetryMs);
}

// At sign-out, with the operator's token still good: the running session
// ends, and what earlier sessions still owe the service goes out.
QCoro::Task<> TranscriptionController::_finishForSignOut() {
    const auto gone = disposed_;
    if (state().isListening)
        co_await stop(kEndReasonManual);
    if (*gone)
        co_return;
    co_await _deliverBacklog();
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
    // Only a connection that is gone is opened again: coming back to the
    // window must not cut the words in flight on one that is up.
    if (state().isListening && !starting_ && !reconnecting_ && !_connectionUp())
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
        if (failure)
            _noteRefusedStart(failure);
    }
    if (failure)
        std::rethrow_exception(failure);
}

// A refusal no retry mends stays on screen (also for the start that resumes
// a session at launch, whose errors nobody else shows) until it is read.
void TranscriptionController::_noteRefusedStart(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SpeechServiceRefused& refused) {
        TranscriptionState next = state();
        next.stopNotice = SessionNotice{QString::fromLatin1(kNotStartedTitle), refused.message()};
        setState(std::move(next));
    } catch (...) {
    }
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
    // What this device left open before (a session it could not end, or one
    // still running when the program was closed) ends first, its lines in.
    const std::vector<QDateTime> ownEarlier = co_await _settleEarlierSessions();
    if (*gone)
        co_return;
    SessionRepository repository(_api(), markTimers_.get());
    std::optional<StartedSession> started;
    bool ownTakeover = false;
    try {
        started = co_await repository.start(kSessionDeviceLabel, forceTakeover);
    } catch (const MultiDeviceConflict& conflict) {
        // The service still holds this device's own earlier session: taken
        // over without asking, since nobody else is streaming.
        if (forceTakeover || !isOwnEarlierSession(conflict, ownEarlier))
            throw;
        ownTakeover = true;
    }
    if (ownTakeover) {
        debugPrint(QStringLiteral("Taking over this device's own earlier session"));
        started = co_await repository.start(kSessionDeviceLabel, true);
    }
    if (*gone)
        co_return;
    const StartedSession session = *started;
    progress.sessionId = session.id;
    progress.startedAt = session.startedAt;
    co_await ref().notifier(sessionUsageProvider).hydrateFromStart(session.id, session.startedAt);
    if (*gone)
        co_return;
    _forgetEarlierSessionsWords();
    metricsBuffer_->start(session.id);
    saveBuffer_->start(session.id, userId_);
    if (state().saveTranscript)
        saveBuffer_->enable();
    if (forceTakeover)
        spawn(_emitSessionKick());
    // The service answers: what earlier sessions still owe it can go.
    if (backlogTimer_ && backlogTimer_->isActive())
        spawn(_retryPendingEnd());
    ++sessionGeneration_;
    TranscriptionState listening = state();
    listening.isListening = true;
    listening.stopNotice.reset();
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

QCoro::Task<std::vector<QDateTime>> TranscriptionController::_settleEarlierSessions() {
    const auto gone = disposed_;
    std::vector<QDateTime> ownStarts;
    // Still held when nothing listens: the program was closed or killed while
    // that session ran, and nobody ended it.
    const SessionUsageState left = ref().read(sessionUsageProvider);
    // A delivery already at it (the service is slow) is not waited for: a
    // start that meets the session it was ending takes that over instead.
    const bool busy = delivering_ && !delivering_->isDone();
    bool settled = false;
    if (!busy)
        settled = co_await _deliverBacklog();
    if (*gone)
        co_return ownStarts;
    if (left.sessionId && !state().isListening) {
        if (left.sessionStartedAt)
            ownStarts.push_back(*left.sessionStartedAt);
        // Only one end is kept: this one waits while another is still owed.
        if (settled) {
            co_await ref()
                .notifier(sessionUsageProvider)
                .queuePendingEnd(kEndReasonManual, *left.sessionId, left.sessionStartedAt, userId_);
            if (*gone)
                co_return ownStarts;
            if (ref().read(sessionUsageProvider).sessionId == left.sessionId)
                co_await ref().notifier(sessionUsageProvider).clearLocal();
            if (*gone)
                co_return ownStarts;
            co_await _deliverBacklog();
            if (*gone)
                co_return ownStarts;
        }
    }
    const std::optional<PendingSessionEnd> pending =
        co_await ref().notifier(sessionUsageProvider).readPendingEnd();
    if (pending && pending->startedAt && (!pending->owner || pending->owner == userId_))
        ownStarts.push_back(*pending->startedAt);
    co_return ownStarts;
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
        ++sessionGeneration_;
        reconnecting_ = false;
        TranscriptionState next = state();
        next.isListening = false;
        next.idleWarning = false;
        next.reconnecting = false;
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
    co_await _endSession(kEndReasonManual, progress.sessionId, progress.startedAt);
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
    const std::optional<QDateTime> startedAt = ref().read(sessionUsageProvider).sessionStartedAt;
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
    ++sessionGeneration_;
    reconnecting_ = false;
    next.isListening = false;
    next.idleWarning = false;
    next.reconnecting = false;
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
            co_await endDetachedSession(api, prefs, save, {*sessionId, reason, startedAt, userId_});
        co_return;
    }
    co_await _endSession(reason, sessionId, startedAt);
}

QCoro::Task<> TranscriptionController::_endSession(QString reason, std::optional<QString> sessionId,
                                                   std::optional<QDateTime> startedAt) {
    if (!sessionId)
        co_return;
    const auto gone = disposed_;
    auto prefs = prefs_;
    const PendingSessionEnd end{*sessionId, reason, startedAt, userId_};
    // Lines the service has not taken yet go first; the end follows them.
    if (saveBuffer_->holdsLinesOf(*sessionId)) {
        auto& usage = ref().notifier(sessionUsageProvider);
        co_await usage.queuePendingEnd(end.reason, end.sessionId, end.startedAt, end.owner);
        if (*gone)
            co_return;
        if (ref().read(sessionUsageProvider).sessionId == sessionId)
            co_await ref().notifier(sessionUsageProvider).clearLocal();
        if (!*gone)
            co_await _deliverBacklog();
        co_return;
    }
    bool ended = false;
    try {
        SessionRepository repository(_api(), markTimers_.get());
        co_await repository.end(reason, *sessionId);
        ended = true;
    } catch (...) {
        if (refusedForGood(std::current_exception()))
            ended = true;
        else
            spawn(AppErrorHandler::report(
                report_codes::kSttEndSessionQueued, std::current_exception(),
                QStringLiteral("session-end POST after retries → queued")));
    }
    if (*gone) {
        if (!ended && prefs)
            SessionUsageNotifier::storePendingEnd(*prefs, end);
        co_return;
    }
    // Only the bookkeeping of this very session is forgotten.
    const bool current = ref().read(sessionUsageProvider).sessionId == sessionId;
    auto& usage = ref().notifier(sessionUsageProvider);
    if (ended) {
        if (current)
            co_await usage.applyEndedUsage();
    } else {
        co_await usage.queuePendingEnd(end.reason, end.sessionId, end.startedAt, end.owner);
        if (current && !*gone)
            co_await ref().notifier(sessionUsageProvider).clearLocal();
        // Sent as soon as the service answers again.
        if (!*gone)
            _scheduleBacklog();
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
    std::optional<QDateTime> startedAt;
    try {
        const SessionUsageState& usage = ref().read(sessionUsageProvider);
        sessionId = usage.sessionId;
        startedAt = usage.sessionStartedAt;
    } catch (...) {
    }
    if (prefs_) {
        prefs_->remove(QString::fromLatin1(SessionUsageNotifier::kSessionIdKey));
        prefs_->remove(QString::fromLatin1(SessionUsageNotifier::kSessionStartedAtKey));
    }
    if (sessionId)
        spawn(endDetachedSession(api_, prefs_, saveBuffer_,
                                 {*sessionId, kEndReasonManual, startedAt, userId_}));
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
    reading_.forgetHeard();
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
    reading_.forgetHeard();
    spokenDetector_.reset();
    reading_.forgetPlace();
    sessionFirstLine_ = state().transcriptLines.size();
}

void TranscriptionController::clearTranscript() {
    lastDetectContext_.clear();
    lastDetectWordCount_ = 0;
    wordCount_ = 0;
    ++transcriptGeneration_;
    recentWords_.clear();
    reading_.forgetHeard();
    spokenDetector_.reset();
    reading_.clear();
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

QCoro::Task<> TranscriptionController::stopUnattended(QString message) {
    if (!state().isListening)
        co_return;
    TranscriptionState next = state();
    next.stopNotice = SessionNotice{QString::fromLatin1(kStoppedTitle), std::move(message)};
    setState(std::move(next));
    co_await stop(kEndReasonManual);
}

void TranscriptionController::acknowledgeStopNotice() {
    if (!state().stopNotice)
        return;
    TranscriptionState next = state();
    next.stopNotice.reset();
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
