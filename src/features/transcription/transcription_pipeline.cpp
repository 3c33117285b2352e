// The speech-to-text side of the transcription controller: the key, the
// socket, the microphone's PCM going out and the transcript coming back.

#include "features/transcription/transcription_controller.h"

#include "base/async/deferred.h"
#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/log/debug_print.h"
#include "base/time/delay_while.h"
#include "base/time/time_source.h"
#include "core/services/api/api_client.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/error/report_codes.h"
#include "core/services/power/recording_keep_active.h"
#include "core/services/telemetry/client_event_logger.h"
#include "core/services/telemetry/client_event_logger_provider.h"
#include "core/settings/app_settings.h"
#include "features/transcription/audio_providers.h"
#include "features/transcription/mic_selector.h"
#include "features/transcription/session_usage_notifier.h"
#include "features/transcription/stt_protocol.h"
#include "features/transcription/transcript_save_buffer.h"
#include "features/transcription/transcript_stream.h"
#include "platform/audio/audio_recorder.h"
#include "platform/audio/pcm_stream.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>
#include <chrono>

namespace qv::transcription {

using speech_reading::wordsEndOnANumber;
using speech_reading::wordsEndOnARangeWord;

namespace {

QStringList wordsOf(const QString& text) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.split(space, Qt::SkipEmptyParts);
}

QCoro::Task<> stopAndDispose(std::unique_ptr<audio::AudioRecorder> recorder) {
    if (!recorder)
        co_return;
    try {
        co_await recorder->stop();
    } catch (...) {
    }
    try {
        co_await recorder->dispose();
    } catch (...) {
    }
}

QCoro::Task<> awaitOpen(Deferred<void> opened) {
    co_await opened;
}

// The waits after connections that ended as soon as they opened: 1, 2, 4 ... 30 s.
int reconnectWaitMs(int shortLived) {
    if (shortLived <= 0)
        return 0;
    const int shift = std::min(shortLived - 1, 5);
    return std::min(1000 << shift, TranscriptionController::kMaxReconnectWaitMs);
}

} // namespace

int TranscriptionController::currentWordCount() const {
    return wordCount_ + int(wordsOf(state().currentPartial).size());
}

void TranscriptionController::_addWords(const QString& text) {
    const QStringList words = wordsOf(text);
    wordCount_ += int(words.size());
    recentWords_.append(words);
    while (recentWords_.size() > kRecentWords)
        recentWords_.removeFirst();
}

void TranscriptionController::_runDetection() {
    // The device's own reading costs microseconds and runs with every word,
    // so a verse goes up with the word after its number; waiting for the
    // service's every third word held it up to two words more.
    spawn(_trySpokenDetection(state().currentPartial, currentWordCount()));
    if (currentWordCount() - lastDetectWordCount_ >= kDetectWordStep)
        spawn(_sendForDetection());
}

QCoro::Task<std::optional<QString>> TranscriptionController::_fetchSttKey(bool report) {
    const auto gone = disposed_;
    auto api = api_;
    try {
        const Json reply = co_await api->get(QStringLiteral("/api/v1/config/stt-key"),
                                             std::chrono::milliseconds(kSttKeyTimeoutMs));
        if (*gone)
            co_return std::nullopt;
        const auto key = reply.find("key");
        if (key != reply.end() && key->is_string())
            sttKey_ = QString::fromStdString(key->get<std::string>());
        else
            sttKey_.reset();
        const auto model = reply.find("model");
        if (model != reply.end() && model->is_string())
            sttModel_ = QString::fromStdString(model->get<std::string>());
        else
            sttModel_ = kDefaultSttModel;
    } catch (...) {
        if (report)
            spawn(AppErrorHandler::report(report_codes::kSttFetchKey, std::current_exception(),
                                          QStringLiteral("Deepgram /config/stt-key fetch")));
        if (!*gone)
            sttKey_.reset();
        co_return std::nullopt;
    }
    std::optional<QString> result = sttKey_;
    co_return result;
}

QCoro::Task<> TranscriptionController::_openStreamingPipeline(QString key) {
    if (!sttKeyFitsSubprotocol(key))
        throw ArgumentError(QStringLiteral("the speech-to-text key holds characters a "
                                           "websocket subprotocol cannot carry"));
    const auto gone = disposed_;
    const quint64 connection = ++connectionId_;
    auto* socket = new QWebSocket();
    channel_ = socket;
    wsAbnormalLogged_ = false;

    Deferred<void> opened;
    QObject::connect(socket, &QWebSocket::connected, socket,
                     [opened]() mutable { opened.resolve(); });
    QObject::connect(socket, &QWebSocket::disconnected, socket, [opened]() mutable {
        opened.reject(std::make_exception_ptr(
            NetworkError(QStringLiteral("speech-to-text connection refused"))));
    });
    QObject::connect(
        socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket,
        [opened, socket](QAbstractSocket::SocketError error) mutable {
            debugPrint(QStringLiteral("[stt] cannot open the stream: ") + socket->errorString());
            const QString text = socket->errorString();
            const std::optional<int> status = sttHandshakeStatus(text);
            if (status == 401 || status == 403)
                opened.reject(std::make_exception_ptr(SpeechServiceRefused(*status)));
            else
                opened.reject(
                    std::make_exception_ptr(NetworkError(sttConnectionFailure(error, text))));
        });
    Timer openTimeout;
    openTimeout.setSingleShot(true);
    QObject::connect(&openTimeout, &Timer::timeout, [opened]() mutable {
        opened.reject(std::make_exception_ptr(
            TimeoutError(QStringLiteral("speech-to-text connection timed out"))));
    });
    openTimeout.start(kConnectTimeoutMs);
    opening_ = opened;

    QWebSocketHandshakeOptions options;
    options.setSubprotocols(sttSubprotocols(key));
    socket->open(sttListenUrl(appSettings().speechToTextUrl, sttModel_), options);
    // A teardown while connecting clears the channel and deletes the socket:
    // from here on the socket is only reached through this guard, and an
    // open that was torn down ends quietly.
    const QPointer<QWebSocket> guard = socket;
    bool tornDown = false;
    try {
        co_await awaitOpen(opened);
    } catch (...) {
        tornDown = *gone || channel_ != guard.data();
        if (!*gone && !tornDown)
            opening_.reset();
        if (guard) {
            guard->disconnect();
            guard->abort();
            guard->deleteLater();
        }
        if (!tornDown) {
            channel_ = nullptr;
            throw;
        }
    }
    if (tornDown)
        co_return;
    openTimeout.stop();
    if (*gone || !guard || channel_ != guard.data()) {
        if (guard && channel_ != guard.data()) {
            guard->abort();
            guard->deleteLater();
        }
        co_return;
    }
    opening_.reset();
    socket->disconnect();
    connectionOpenedAtMs_ = nowMs();
    lastOpenedKey_ = key;

    QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                     [this, gone, connection](const QString& text) {
                         if (!*gone && connection == connectionId_ && channel_)
                             _handleWsMessage(text);
                     });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket,
                     [this, gone, connection, socket](QAbstractSocket::SocketError) {
                         if (!*gone)
                             _onSocketClosed(connection, true, socket->errorString());
                     });
    QObject::connect(socket, &QWebSocket::disconnected, socket, [this, gone, connection] {
        if (!*gone)
            _onSocketClosed(connection, false, {});
    });

    co_await _startMicStream();
    if (*gone)
        co_return;
    spawn(ref().notifier(micSelectorProvider).refresh());
    lastFinalAtMs_ = nowMs();
    silenceTimer_ = std::make_unique<Timer>();
    QObject::connect(silenceTimer_.get(), &Timer::timeout, [this] { _checkSilence(); });
    silenceTimer_->start(kSilenceCheckMs);
}

QCoro::Task<> TranscriptionController::_startMicStream() {
    const auto gone = disposed_;
    const MicSelectorState& mics = ref().read(micSelectorProvider);
    std::optional<audio::InputDevice> device;
    if (!mics.useDefault)
        device = mics.selected;
    if (!recorder_)
        recorder_ = ref().read(audioRecorderFactoryProvider)();
    auto config = audio::RecordConfig::speech(device);
    std::shared_ptr<audio::PcmStream> stream = co_await recorder_->startStream(config);
    if (*gone)
        co_return;
    micStream_ = stream;
    micSubscription_ = QObject::connect(stream.get(), &audio::PcmStream::chunk, stream.get(),
                                        [this, gone](const QByteArray& pcm) {
                                            if (!*gone && channel_)
                                                channel_->sendBinaryMessage(pcm);
                                        });
}

void TranscriptionController::_onSocketClosed(quint64 connection, bool isError,
                                              const QString& error) {
    if (connection != connectionId_ || !channel_)
        return;
    if (isError) {
        debugPrint(QStringLiteral("WebSocket error: ") + error);
        _logWsAbnormal(QStringLiteral("onError"), error);
        if (state().isListening)
            spawn(_checkAndReconnect());
        return;
    }
    debugPrint(QStringLiteral("WebSocket closed"));
    if (state().isListening) {
        _logWsAbnormal(QStringLiteral("onDone"));
        spawn(_checkAndReconnect());
    }
}

void TranscriptionController::_handleWsMessage(const QString& text) {
    std::optional<SttResult> result;
    try {
        result = parseSttFrame(text);
    } catch (const FormatError&) {
        spawn(AppErrorHandler::report(report_codes::kSttMessageNotJson, std::current_exception(),
                                      QStringLiteral("Deepgram WS payload jsonDecode")));
        return;
    }
    if (result)
        _applyTranscriptUpdate(result->text, result->isFinal, result->end, result->start);
}

void TranscriptionController::_applyTranscriptUpdate(const QString& text, bool isFinal,
                                                     std::optional<double> end,
                                                     std::optional<double> start) {
    if (text.isEmpty())
        return;
    ref().read(transcriptSinkProvider).add(TranscriptChunk{text});
    if (isFinal) {
        lastFinalAtMs_ = nowMs();
        if (state().idleWarning) {
            TranscriptionState next = state();
            next.idleWarning = false;
            setState(std::move(next));
        }
        const auto& lines = state().transcriptLines;
        if (!lines.isEmpty() && lines.last().contains(text)) {
            // The words that asked were no new line: the next line asks anew.
            interimCommandLine_.reset();
            TranscriptionState next = state();
            next.currentPartial.clear();
            setState(std::move(next));
            return;
        }
        // The final line reads the words a held pass waited on.
        passHeldOnNumber_ = false;
        _addWords(text);
        {
            const QStringList words = wordsOf(text);
            reading_.keep(words, wordCount_ - words.size());
        }
        // The verse a final line names is looked up before the line is shown,
        // so the lookup's answer is back ahead of the console's repaint for
        // the line instead of waiting behind it.
        spawn(_trySpokenDetection(QString(), wordCount_, text));
        TranscriptionState next = state();
        next.transcriptLines.append(text);
        next.transcriptLineTimes.push_back(now());
        next.currentPartial.clear();
        setState(std::move(next));
        const double startSeconds = start.value_or(0.0);
        saveBuffer_->recordChunk(text, startSeconds, end.value_or(startSeconds));
        _tryCommandRegex();
        reading_.checkReadAloud(QString());
        spawn(_sendForDetection());
        return;
    }
    TranscriptionState next = state();
    next.currentPartial = text;
    setState(std::move(next));
    _readAheadChapter(text);
    _tryInterimCommand(text);
    reading_.checkReadAloud(text);
    // A range's first verse is not put up alone while its end is being said:
    // the pass waits for the next word (its words still count as new for the
    // service).
    if (wordsEndOnARangeWord(text)) {
        passHeldOnNumber_ = true;
        return;
    }
    // Nor while the number that ends the words heard may still open one:
    // the next word or the final line tells, however slowly it comes (a
    // wait of a fixed time showed "verses 16 to 18" as verse 16 alone when
    // the words came slower than it).
    if (wordsEndOnANumber(text)) {
        passHeldOnNumber_ = true;
        return;
    }
    passHeldOnNumber_ = false;
    _runDetection();
}

void TranscriptionController::_checkSilence() {
    if (!state().isListening || state().idleWarning || !lastFinalAtMs_)
        return;
    if (nowMs() - *lastFinalAtMs_ < kIdleWarningMs)
        return;
    TranscriptionState next = state();
    next.idleWarning = true;
    setState(std::move(next));
}

void TranscriptionController::_logWsAbnormal(const QString& reason, const QString& errorMessage) {
    if (wsAbnormalLogged_)
        return;
    wsAbnormalLogged_ = true;
    try {
        Json metadata = Json::object();
        metadata["service"] = "deepgram";
        metadata["reason"] = reason.toStdString();
        if (!errorMessage.isEmpty())
            metadata["error_message"] = errorMessage.left(200).toStdString();
        const std::optional<QString> sessionId = ref().read(sessionUsageProvider).sessionId;
        ref()
            .read(clientEventLoggerProvider)
            ->log(QStringLiteral("client_error"), metadata,
                  QStringLiteral("ws_disconnect_abnormal"), std::nullopt, sessionId,
                  QStringLiteral("error"));
    } catch (...) {
        spawn(AppErrorHandler::report(report_codes::kWsSttAbnormalCloseLog,
                                      std::current_exception(),
                                      QStringLiteral("logWsAbnormal event emit")));
    }
}

// The session goes on while the connection is opened again: at once after a
// connection that had been up for a while (after a growing wait when they keep
// ending as soon as they open), then after 1, 2, 4, 8 and every 15 s, for two
// minutes. A key the service cannot hand out meanwhile is taken from the last
// connection.
QCoro::Task<> TranscriptionController::_checkAndReconnect() {
    if (reconnecting_ || !state().isListening)
        co_return;
    reconnecting_ = true;
    _setReconnecting(true);
    const auto gone = disposed_;
    const quint64 session = sessionGeneration_;
    auto sameSession = [this, gone, session] {
        return !*gone && session == sessionGeneration_ && state().isListening;
    };
    // A service that closes every connection at once is not hammered.
    const bool shortLived = nowMs() - connectionOpenedAtMs_ < kShortLivedConnectionMs;
    shortLivedConnections_ = shortLived ? shortLivedConnections_ + 1 : 0;
    co_await _teardownStreamingPipeline();
    if (!sameSession())
        co_return;
    const qint64 lostAtMs = nowMs();
    int wait = reconnectWaitMs(shortLivedConnections_);
    int nextRetry = kReconnectFirstRetryMs;
    bool reported = false;
    for (;;) {
        if (wait > 0) {
            // The controller's timers own the wait: one that goes ends it.
            const bool waited = co_await delayWhile(markTimers_.get(), wait);
            if (!waited || !sameSession())
                co_return;
        }
        std::exception_ptr failure;
        try {
            std::optional<QString> key = co_await _fetchSttKey(!reported);
            if (!sameSession())
                co_return;
            if (!key)
                key = lastOpenedKey_;
            if (!key)
                throw NetworkError(QStringLiteral("no speech-to-text key"));
            co_await _openStreamingPipeline(*key);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!sameSession())
            co_return;
        // Up, and still up once its microphone started.
        if (!failure && _connectionUp())
            break;
        if (!failure)
            failure = std::make_exception_ptr(
                NetworkError(QStringLiteral("speech-to-text connection closed at once")));
        if (!reported) {
            reported = true;
            debugPrint(QStringLiteral("Reconnect failed, trying again: ") +
                       describeException(failure));
            spawn(AppErrorHandler::report(report_codes::kSttReconnect, failure,
                                          QStringLiteral("Deepgram reconnect after teardown")));
        }
        co_await _teardownStreamingPipeline();
        if (!sameSession())
            co_return;
        if (nowMs() - lostAtMs >= kReconnectGiveUpMs) {
            co_await _giveUpReconnecting();
            co_return;
        }
        // The last attempt falls on the end of the two minutes.
        wait = int(std::clamp<qint64>(lostAtMs + kReconnectGiveUpMs - nowMs(), 0, nextRetry));
        nextRetry = std::min(nextRetry * 2, kReconnectRetryCapMs);
    }
    reconnecting_ = false;
    _setReconnecting(false);
    // The service answers again: what waited for it goes out now.
    spawn(saveBuffer_->flushNow());
    spawn(metricsBuffer_->flushNow());
}

QCoro::Task<> TranscriptionController::_giveUpReconnecting() {
    debugPrint(QStringLiteral("Reconnect aborted: the speech service stayed out of reach"));
    TranscriptionState next = state();
    next.stopNotice = SessionNotice{
        QString::fromLatin1(kStoppedTitle),
        QStringLiteral("The speech service could not be reached for two minutes, so transcription "
                       "stopped. The transcript so far is kept. Press Start to go on.")};
    setState(std::move(next));
    co_await stop(kEndReasonManual);
}

void TranscriptionController::_setReconnecting(bool reconnecting) {
    if (state().reconnecting == reconnecting)
        return;
    TranscriptionState next = state();
    next.reconnecting = reconnecting;
    setState(std::move(next));
}

bool TranscriptionController::_connectionUp() const {
    return opening_.has_value() ||
           (channel_ && channel_->state() == QAbstractSocket::ConnectedState);
}

QCoro::Task<> TranscriptionController::_teardownStreamingPipeline() {
    const auto gone = disposed_;
    silenceTimer_.reset();
    QObject::disconnect(micSubscription_);
    micStream_.reset();
    co_await stopAndDispose(std::move(recorder_));
    if (*gone)
        co_return;
    // Cleared before the close, so the close's own events are ignored.
    QPointer<QWebSocket> socket = channel_;
    channel_ = nullptr;
    _cancelOpening();
    if (socket) {
        socket->disconnect();
        socket->close();
        socket->deleteLater();
    }
}

// An open still waiting for its handshake gives up now rather than at its
// time-out, so a stop during connecting frees the start at once. Queued: the
// opening resumes after the teardown, which has already cleared the channel,
// so it ends quietly.
void TranscriptionController::_cancelOpening() {
    if (!opening_)
        return;
    Deferred<void> opening = *opening_;
    opening_.reset();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [opening]() mutable {
            opening.reject(std::make_exception_ptr(
                NetworkError(QStringLiteral("speech-to-text connection torn down"))));
        },
        Qt::QueuedConnection);
}

QCoro::Task<> TranscriptionController::_swapMicDevice() {
    if (!state().isListening || !channel_)
        co_return;
    const auto gone = disposed_;
    QObject::disconnect(micSubscription_);
    micStream_.reset();
    co_await stopAndDispose(std::move(recorder_));
    if (*gone)
        co_return;
    recorder_ = ref().read(audioRecorderFactoryProvider)();
    bool failed = false;
    try {
        co_await _startMicStream();
    } catch (...) {
        spawn(AppErrorHandler::report(report_codes::kSttSwitchMicrophone, std::current_exception(),
                                      QStringLiteral("mic-swap startStream mid-session")));
        failed = true;
    }
    if (failed && !*gone && state().isListening)
        co_await _checkAndReconnect();
}

QCoro::Task<> TranscriptionController::_teardown() {
    // Runs as the controller goes: nothing below may touch it after the
    // first suspension.
    silenceTimer_.reset();
    QObject::disconnect(micSubscription_);
    micStream_.reset();
    QPointer<QWebSocket> socket = channel_;
    channel_ = nullptr;
    _cancelOpening();
    if (socket) {
        socket->disconnect();
        socket->close();
        socket->deleteLater();
    }
    std::unique_ptr<audio::AudioRecorder> recorder = std::move(recorder_);
    co_await stopAndDispose(std::move(recorder));
    co_await RecordingKeepActive::begin();
}

} // namespace qv::transcription
