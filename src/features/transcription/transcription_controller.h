#pragma once

// This device's live transcription session: the microphone permission, the
// session on the service, the speech-to-text socket fed with the microphone's
// PCM, the transcript it returns, and the take-over between devices. On a
// following device the same controller mirrors the publishing one.

#include "base/async/deferred.h"
#include "base/containers/append_only_list.h"
#include "base/json/json.h"
#include "core/services/auth/user.h"
#include "features/speech_reading/read_aloud.h"
#include "features/speech_reading/reading_place.h"
#include "features/speech_reading/sermon_command_classifier.h"
#include "features/speech_reading/sermon_reading.h"
#include "features/speech_reading/spoken_reference_detector.h"
#include "features/transcription/detection_records.h"
#include "features/transcription/spoken_actions.h"
#include "platform/state/providers.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

class QWebSocket;

namespace qv {
class AppLifecycle;
class ApiClient;
class Preferences;
class Timer;
namespace audio {
class AudioRecorder;
class PcmStream;
} // namespace audio
} // namespace qv

namespace qv::transcription {

// The reading of what was said (features/speech_reading), which the
// controller feeds and whose decisions it carries out.
using speech_reading::DefineCommand;
using speech_reading::GotoChapterCommand;
using speech_reading::GotoVerseCommand;
using speech_reading::NextVerseCommand;
using speech_reading::PreviousVerseCommand;
using speech_reading::ReadAloud;
using speech_reading::ReadingPlace;
using speech_reading::ReferenceCues;
using speech_reading::SermonCommand;
using speech_reading::SermonCommandClassifier;
using speech_reading::SpokenReferenceDetector;
using speech_reading::SpokenRefResult;
using speech_reading::SpokenWindow;
using speech_reading::TranslationCommand;

class TranscriptSaveBuffer;
class DetectMetricsBuffer;

// How far detections and spoken commands reach: nowhere, the preview, or the
// preview and live. (Not the presenter's scripture/song detection mode.)
enum class AutoFireMode { manual, hybrid, auto_ };

// true: auto, false: manual (the older stored form); a known name: that mode;
// anything else: hybrid.
AutoFireMode autoFireModeFromJson(const Json& value);
QString autoFireModeName(AutoFireMode mode);
AutoFireMode nextAutoFireMode(AutoFireMode mode);
// The two switches as the user's display settings store them ("detection" →
// "autoFire", "saveTranscript"); hybrid and false when absent or unreadable.
AutoFireMode storedAutoFireMode(const std::optional<User>& user);
bool storedSaveTranscript(const std::optional<User>& user);

// What the operator is told when a session stopped, or never began, without
// being asked: it stays until it is closed or Start is pressed.
struct SessionNotice {
    QString title;
    QString message;

    bool operator==(const SessionNotice&) const = default;
};

struct TranscriptionState {
    // Shared lists: an update copies and compares them in constant time,
    // however long the session, also one that keeps another line.
    AppendOnlyList<QString> transcriptLines;
    AppendOnlyList<QDateTime> transcriptLineTimes;
    QString currentPartial;
    DetectionList detections;
    bool isListening = false;
    // A start is on its way (permission, key, session, pipeline): the
    // controls show it is working until it ends, either way.
    bool isStarting = false;
    // The speech connection was lost and is being opened again; the session
    // and its clock go on meanwhile.
    bool reconnecting = false;
    // Why the session stopped by itself (the speech service stayed out of
    // reach, nobody answered after a long silence) or a start was refused,
    // kept until the operator closes its notice or starts again.
    std::optional<SessionNotice> stopNotice;
    bool permissionsReady = false;
    double threshold = 0.5;
    bool showSourceText = false;
    bool idleWarning = false;
    int detectCallCount = 0;
    std::optional<QDateTime> lastDetectCallAt;
    AutoFireMode detectionMode = AutoFireMode::hybrid;
    bool saveTranscript = false;

    bool operator==(const TranscriptionState&) const = default;
};

class TranscriptionController : public state::Notifier<TranscriptionState> {
public:
    static constexpr int kSttKeyTimeoutMs = 5'000;
    static constexpr int kConnectTimeoutMs = 10'000;
    static constexpr int kSilenceCheckMs = 10'000;
    static constexpr int kIdleWarningMs = 180'000;
    static constexpr int kRecentWords = 25;
    static constexpr int kDetectWordStep = 3;
    // A connection that ends sooner than this counts as refused at once, and
    // the next reconnect waits 1, 2, 4 ... 30 s.
    static constexpr int kShortLivedConnectionMs = 5'000;
    static constexpr int kMaxReconnectWaitMs = 30'000;
    // A lost connection is tried again after 1, 2, 4, 8, then every 15 s, for
    // two minutes; then the session stops with a notice.
    static constexpr int kReconnectFirstRetryMs = 1'000;
    static constexpr int kReconnectRetryCapMs = 15'000;
    static constexpr int kReconnectGiveUpMs = 120'000;
    // Detection.
    static constexpr int kLocalWindowWords = 15;
    static constexpr int kMinNewWords = 3;
    static constexpr int kMaxNewWords = 10;
    static constexpr int kMaxDetectInFlight = 2;
    static constexpr int kDetectTimeoutMs = 10'000;
    static constexpr int kDetectRetryWaitMs = 400;
    static constexpr double kContinuationConfidence =
        speech_reading::SermonReading::kContinuationConfidence;
    static constexpr double kGuessConfidence = speech_reading::SermonReading::kGuessConfidence;
    // Auto-fire and spoken commands (what they decide is the reading's).
    static constexpr double kAutoThreshold = speech_reading::SermonReading::kAutoThreshold;
    static constexpr double kHybridThreshold = speech_reading::SermonReading::kHybridThreshold;
    static constexpr int kAutoFireMarkMs = 1100;
    static constexpr int kCommandDebounceMs = 1000;
    // What earlier sessions still owe the service (held-over lines, a kept
    // end) is tried again after 5, 10, 20, 40, then every 60 s.
    static constexpr int kBacklogFirstRetryMs = 5'000;
    static constexpr int kBacklogMaxRetryMs = 60'000;
    // How long a sign-out waits for the running session's end.
    static constexpr int kSignOutWaitMs = 60'000;

    // The titles of the notices that stay until they are closed or Start.
    static constexpr const char* kStoppedTitle = "Transcription stopped";
    static constexpr const char* kNotStartedTitle = "Transcription didn't start";

    TranscriptionController();
    ~TranscriptionController() override;

    TranscriptionState build(state::Ref& ref) override;

    QCoro::Task<> start(bool forceTakeover = false);
    QCoro::Task<> stop(QString reason = QStringLiteral("manual"));
    QCoro::Task<> handleKickedFromElsewhere();
    void receiveRemoteDetection(const Json& detection);
    void receiveRemoteTranscriptLine(const QString& line);
    void dismissIdleWarning();
    void clearDetections();
    void clearTranscript();
    void cycleAutoFireMode();
    void setAutoFireMode(AutoFireMode mode);
    void setSaveTranscript(bool save);
    void setThreshold(double threshold);
    void setShowSourceText(bool show);
    // The operator has seen why the session stopped.
    void acknowledgeStopNotice();
    // Stops a running session that nobody attends (silence, then no answer)
    // and leaves a notice of it.
    QCoro::Task<> stopUnattended(QString message);

    // Raised while a follow-mode change is applied, so it is not published back.
    bool applyingRemote = false;

    int currentWordCount() const;
    int lastDetectWordCount() const { return lastDetectWordCount_; }
    // No service detection is waiting for its answer or queued to run again.
    bool serviceDetectionIdle() const { return detectInFlight_ == 0 && !detectRerunQueued_; }
    const QStringList& recentWords() const { return recentWords_; }
    std::optional<qint64> localKjvVersionId() const { return localKjvVersionId_; }
    // The chapter of the last reference heard is held, its verses at hand.
    bool holdsChapter(const QString& book, int chapter) const {
        return heardChapter_ && localKjvVersionId_ &&
               heardChapter_->versionId == *localKjvVersionId_ && heardChapter_->book == book &&
               heardChapter_->chapter == chapter;
    }
    SpokenReferenceDetector& spokenDetector() { return spokenDetector_; }
    bool isDisposed() const { return *disposed_; }
    // Resolves once the start-up sequence of this build has run (at once for
    // a signed-out build, which has none).
    bool startupDone() const { return startupDone_; }
    // Built for a signed-in user: only such a controller asks the service or
    // the platform for anything.
    bool isSignedIn() const { return signedIn_; }

private:
    // What a start has set going so far, so that a start that fails can undo
    // exactly that.
    struct StartProgress {
        std::optional<QString> sessionId;
        std::optional<QDateTime> startedAt;
        bool listening = false;
        bool timerStarted = false;
        bool wakeLockHeld = false;
    };
    QCoro::Task<> _startSession(bool forceTakeover, StartProgress& progress);
    QCoro::Task<> _abandonStart(StartProgress progress);
    void _setStarting(bool starting);
    QCoro::Task<> _startupSequence();
    QCoro::Task<> _requestPermissions();
    QCoro::Task<> _findLocalKjv();
    // Delivers what earlier sessions owe the service (the backlog below).
    QCoro::Task<> _retryPendingEnd();
    // Held-over lines of this operator's earlier sessions, then a kept end
    // (once its lines are in); true when nothing is owed any more. Retried
    // with growing waits while something is. One at a time.
    QCoro::Task<bool> _deliverBacklog();
    void _scheduleBacklog();
    // Before a start: what this device left open ends first. The start times
    // of its own earlier sessions the service may still hold.
    QCoro::Task<std::vector<QDateTime>> _settleEarlierSessions();
    QCoro::Task<> _finishForSignOut();
    QCoro::Task<> _resumeStoredSession();
    QCoro::Task<> _emitSessionKick();
    void _watchLifecycle(AppLifecycle& lifecycle);
    void _onAppVisible();
    void _onAppHidden();
    void _hydrateFromUser();
    QCoro::Task<> _stopSession(QString reason);
    QCoro::Task<> _endSession(QString reason, std::optional<QString> sessionId,
                              std::optional<QDateTime> startedAt);
    // A new session starts its detections from its own words.
    void _forgetEarlierSessionsWords();

    // The speech-to-text pipeline.
    // `report`: a failure is reported (the first of a reconnect's attempts only).
    QCoro::Task<std::optional<QString>> _fetchSttKey(bool report = true);
    QCoro::Task<> _openStreamingPipeline(QString key);
    QCoro::Task<> _startMicStream();
    void _handleWsMessage(const QString& text);
    void _applyTranscriptUpdate(const QString& text, bool isFinal, std::optional<double> end,
                                std::optional<double> start);
    void _checkSilence();
    void _logWsAbnormal(const QString& reason, const QString& errorMessage = {});
    QCoro::Task<> _checkAndReconnect();
    QCoro::Task<> _teardownStreamingPipeline();
    QCoro::Task<> _swapMicDevice();
    QCoro::Task<> _teardown();
    void _stopOnDispose();
    void _addWords(const QString& text);
    void _runDetection();

    // Detection records, auto-fire and spoken commands.
    // `partial`: the interim text heard after the final lines, if any;
    // `wordCount`: the words heard with it; `line`: the final line just
    // kept (with no partial).
    QCoro::Task<> _trySpokenDetection(QString partial, int wordCount, QString line = {});
    // `mayStage`: auto-fire may put the verse on screen; `restates`: the
    // record is what the whole line says of one listed from its words still
    // coming, and its confidence stands on the card.
    // `pass`: the detection pass's number, in the order the passes started.
    // `itsTextMayDecide`: held back only for the words after its numbers,
    // which the verse's text, once read, may show it is read aloud.
    QCoro::Task<> _fireSpokenDetection(SpokenRefResult result, int verse, bool chapterOnly,
                                       double confidence, int wordCount, bool mayStage,
                                       bool restates, quint64 pass, ReferenceCues cues,
                                       bool itsTextMayDecide);
    // A verse, or the verses of a range as they are staged (at most three),
    // with the last verse they reach.
    struct SpokenPassage {
        QString text;
        int verseEnd = 0;
    };
    // The passage from the local King James text, nothing when it has no
    // such verse; at once when its chapter was the last one heard.
    // `keepAsHeard`: a chapter read is kept as the last one heard (a
    // reference's); not so for one read only to compare words with.
    QCoro::Task<std::optional<SpokenPassage>> _spokenPassage(QString book, int chapter, int verse,
                                                             std::optional<int> verseEnd,
                                                             bool keepAsHeard = true);
    // The verses of a chapter read lately; nothing when it must be read.
    const std::map<int, QString>* _chapterAtHand(const QString& book, int chapter) const;
    // The last words heard, with the interim text after them; all of a
    // final line longer than that, which is one utterance from its start.
    SpokenWindow _spokenWindow(const QString& partial, const QString& line = {}) const;
    // Reads the chapter an interim text names ahead of its verse, without
    // listing or staging anything: the verse the final line names is then
    // staged at once. Interim texts name the chapter between the detection
    // passes, which run every few words.
    void _readAheadChapter(const QString& partial);
    // The chapter's verses, kept as the last chapter heard; nothing when the
    // database could not be read.
    QCoro::Task<std::optional<std::map<int, QString>>> _readChapter(QString book, int chapter,
                                                                    bool keepAsHeard = true);
    QCoro::Task<> _sendForDetection();
    QCoro::Task<std::optional<Json>> _postDetectGeminiWithRetry(QString context);
    void _applyDetectionsFromResponse(const Json& reply, int wordCount);
    // The first record's verse is staged first when auto-fire allows it (and
    // `mayStage`), and its entry marked in the same update. `restates`: the
    // first record's confidence replaces that of its entry listed by this
    // device alone.
    // `cues`: what the words around the first record's reference say of it.
    void _applyDetections(const std::vector<Json>& records, int wordCount, bool mayStage = true,
                          bool restates = false, ReferenceCues cues = {});
    void _removeDetection(const Json& reference);
    // Stages the record's verse when the reading's auto-fire does; the
    // moment it did.
    std::optional<QString> _autoFire(const Json& record, int wordCount, ReferenceCues cues);
    void _clearAutoFireMark(std::string referenceKey, QString stamp);
    bool _tryCommandRegex();
    // A request in the words still coming, acted on as soon as the reading
    // says its words are complete.
    void _tryInterimCommand(const QString& partial);
    // `line`: the normalised line that asked for it.
    void _dispatchCommand(const SermonCommand& command, const QString& line = {});
    SpokenActions* _actions();
    void _onSocketClosed(quint64 connection, bool isError, const QString& error);
    void _cancelOpening();
    // A socket that is open, or opening (a start or a reconnect is at it).
    bool _connectionUp() const;
    void _setReconnecting(bool reconnecting);
    // Stops the session that could not be reconnected, and says why.
    QCoro::Task<> _giveUpReconnecting();
    void _noteRefusedStart(const std::exception_ptr& failure);

    std::shared_ptr<ApiClient> _api();
    std::shared_ptr<Preferences> _prefs();

    bool starting_ = false;
    // A stop that has not ended its session yet: the next start waits for it,
    // so the two never share the buffers or the session bookkeeping.
    std::optional<Deferred<void>> stopping_;
    std::shared_ptr<bool> disposed_ = std::make_shared<bool>(false);
    bool startupDone_ = false;
    bool signedIn_ = false;
    std::optional<QString> userId_;
    std::optional<Deferred<bool>> delivering_;
    std::unique_ptr<Timer> backlogTimer_;
    int backlogWaitMs_ = kBacklogFirstRetryMs;
    bool pendingEndReported_ = false;
    std::unique_ptr<QObject> lifecycleListener_;

    // Made when a recording starts: nothing touches the audio system before.
    std::unique_ptr<audio::AudioRecorder> recorder_;
    std::shared_ptr<audio::PcmStream> micStream_;
    QMetaObject::Connection micSubscription_;
    QPointer<QWebSocket> channel_;
    quint64 connectionId_ = 0;
    // The connection still opening, so a teardown can end its wait at once.
    std::optional<Deferred<void>> opening_;
    qint64 connectionOpenedAtMs_ = 0;
    int shortLivedConnections_ = 0;
    std::optional<QString> sttKey_;
    QString sttModel_ = QStringLiteral("nova-2");
    std::optional<qint64> lastFinalAtMs_;
    std::unique_ptr<Timer> silenceTimer_;
    bool reconnecting_ = false;
    // Advances with every start and stop: a reconnect of a session that has
    // ended meanwhile leaves the next one alone.
    quint64 sessionGeneration_ = 0;
    // The key of the last connection that opened: tried again when the
    // service does not hand out a fresh one during an outage.
    std::optional<QString> lastOpenedKey_;
    bool wsAbnormalLogged_ = false;
    int wordCount_ = 0;
    QStringList recentWords_;
    int lastDetectWordCount_ = 0;
    // A pass held back because the words still coming ended on a number or
    // a range word: the next word or the final line runs it.
    bool passHeldOnNumber_ = false;
    std::optional<qint64> localKjvVersionId_;
    SpokenReferenceDetector spokenDetector_;
    int detectInFlight_ = 0;
    bool detectRerunQueued_ = false;
    QString lastDetectContext_;
    // Local detection passes started, and the newest one whose reading was
    // applied: an older one that answers later applies nothing.
    quint64 spokenPasses_ = 0;
    quint64 spokenPassApplied_ = 0;
    // Final lines kept so far: the number of the line still coming.
    quint64 linesHeard_ = 0;
    // The chapter of the last reference heard, read whole: a verse named
    // after its chapter is staged the moment it is heard, with no lookup to
    // wait for on the database thread.
    struct HeardChapter {
        QString book;
        int chapter = 0;
        qint64 versionId = 0;
        std::map<int, QString> verses;
    };
    std::optional<HeardChapter> heardChapter_;
    // The chapters read last, newest first: the words read aloud are compared
    // with their verses at once, whatever the database is doing.
    static constexpr qsizetype kChaptersAtHand = 6;
    std::deque<HeardChapter> chaptersAtHand_;
    std::optional<std::pair<QString, int>> chapterBeingRead_;
    // The first word after the request being carried out (of the session's
    // words): what is read from there is compared with the verse it shows.
    qint64 commandFrom_ = 0;
    // Index of the first transcript line of the running session.
    qsizetype sessionFirstLine_ = 0;
    // The transcript line that gave the last command, by the transcript it
    // belongs to (clearing starts another) and its place: every line asks
    // once, also when its words were a command earlier in the sermon.
    struct LineId {
        quint64 transcript = 0;
        qsizetype line = 0;
        bool operator==(const LineId&) const = default;
    };
    std::optional<LineId> lastCommandLine_;
    // The line still coming whose words already gave a command: its final
    // line asks nothing more.
    std::optional<LineId> interimCommandLine_;
    quint64 transcriptGeneration_ = 0;
    std::map<QString, qint64> commandLastRunMs_;
    std::unique_ptr<SpokenActions> actions_;
    // The reading's view of this session: the words heard, the console it
    // decides for, the chapters read from the database.
    class ReadingHost final : public speech_reading::ReadingHost {
    public:
        explicit ReadingHost(TranscriptionController& controller) : c_(controller) {}
        speech_reading::AutoSends autoSends() const override;
        bool acts() override;
        int wordsKept() const override;
        int wordsHeard() const override;
        const QStringList& recentWords() const override;
        QString wordsComing() const override;
        std::optional<TargetVerse> shown(bool live) override;
        bool songUp() override;
        void stage(const TargetVerse& verse, const QString& text, const QString& version,
                   bool live) override;
        void showVerse(const TargetVerse& verse, bool live) override;
        void stepShown(int step, bool live) override;
        void gotoVerseShown(int verse, std::optional<int> verseEnd, bool live) override;
        const std::map<int, QString>* chapterAtHand(const QString& book,
                                                    int chapter) const override;
        bool hasBible() const override;
        void readTexts(QList<TargetVerse> verses, std::function<bool()> wanted,
                       std::function<void(QStringList)> then) override;

    private:
        TranscriptionController& c_;
    };
    ReadingHost readingHost_{*this};
    // What the words decide: requests, auto-fire, the place, what is read
    // aloud.
    speech_reading::SermonReading reading_{readingHost_};
    // Context of the controller's own waits (the clearing of auto-fire
    // marks, a detection's retry, a reconnect): reset at dispose, ending them.
    std::unique_ptr<QObject> markTimers_ = std::make_unique<QObject>();

    // Kept from the build for the last steps of a session ended by sign-out.
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<Preferences> prefs_;
    std::shared_ptr<TranscriptSaveBuffer> saveBuffer_;
    std::shared_ptr<DetectMetricsBuffer> metricsBuffer_;
};

extern const state::NotifierProvider<TranscriptionController> transcriptionControllerProvider;

} // namespace qv::transcription
