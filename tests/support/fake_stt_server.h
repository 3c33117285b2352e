#pragma once

// A live speech-to-text service for tests, on 127.0.0.1 over real websockets:
//
//   qv::test::FakeSttServer stt;                       // ws://127.0.0.1:<port>
//   settings.speechToTextUrl = stt.url();
//   stt.waitForConnections(1);
//   stt.sendResult("in the beginning", false);         // interim
//   stt.sendResult("In the beginning God.", true, 0.5, 2.0);
//   EXPECT_EQ(stt.audio(0), pcmFedIn);                 // byte for byte
//
// Per connection it records the request path, the query and the raw
// Sec-WebSocket-Protocol header as the client sent them, every binary frame
// (audio) and every text frame. A text frame {"type":"CloseStream"} is answered
// with the pending final (setFinalOnCloseStream) and a normal close; frames
// that arrive after it are counted. The test can send scripted results,
// metadata and any text; refuse the handshake (HTTP 401), accept and close at
// once, abort a connection, or hold the handshake for a while.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace qv::test {

class FakeSttServer : public QObject {
    Q_OBJECT
public:
    enum class Mode { Accept, RefuseHandshake, CloseAtOnce };

    // One line of a timed script: said in full once this much audio was
    // received on the connection.
    struct TimedLine {
        double atSeconds = 0;
        QString text;
        bool operator==(const TimedLine&) const = default;
    };

    struct Connection {
        QString path;
        QString query;
        QByteArray protocolHeader;
        QByteArray audio;
        // Every byte received, kept or not.
        qint64 audioBytes = 0;
        int binaryFrames = 0;
        QStringList texts;
        bool closeStreamReceived = false;
        int framesAfterCloseStream = 0;
        bool closedByPeer = false;
        qint64 scriptBytes = 0;
        int scriptLine = 0;
        int scriptWord = 0;
        QPointer<QWebSocket> socket;
    };

    // Port 0 takes any free one.
    explicit FakeSttServer(quint16 port = 0);
    ~FakeSttServer() override;

    bool isListening() const;
    // Replays these lines, cycling, paced by the audio each connection sends:
    // one more word of the current line as an interim result per
    // bytesPerWord received, then the whole line as a final one.
    void setSermonScript(QStringList lines, int bytesPerWord);
    // Replays these lines once per connection instead, each line's words as
    // interim results spread from the previous line's time to its own, then
    // the line as a final result at its time (seconds of audio received).
    void setTimedScript(QList<TimedLine> lines);
    // Off: the audio of a long run is counted, not kept (audio() stays empty).
    void setKeepAudio(bool keep) { keepAudio_ = keep; }
    // Called right after each final result of the timed script went out,
    // with the line's index in the script.
    std::function<void(int line)> onScriptedFinal;
    // Called right after each interim result of the timed script went out,
    // with the line's index and the number of its words said so far.
    std::function<void(int line, int words)> onScriptedWords;
    // A timed script from text: one line each, its time ("12.5" seconds or
    // "1:05") then the words; blank lines and lines starting with "#" are
    // skipped. Times must not go back. Nothing, with the reason, on a fault.
    static std::optional<QList<TimedLine>> parseTimedScript(const QString& text,
                                                            QString* whyNot = nullptr);

    quint16 port() const;
    // "ws://127.0.0.1:<port>"
    QString url() const;

    void setMode(Mode mode) { mode_ = mode; }
    // Holds each handshake this long (real milliseconds) before answering.
    void setHandshakeDelayMs(int ms) { handshakeDelayMs_ = ms; }
    void setFinalOnCloseStream(std::optional<QString> text) { pendingFinal_ = std::move(text); }

    // Handshakes seen, refused ones included.
    int handshakes() const { return handshakes_; }
    const std::vector<std::unique_ptr<Connection>>& connections() const { return connections_; }
    const Connection& connection(int index) const { return *connections_.at(index); }
    QByteArray audio(int index) const { return connections_.at(index)->audio; }
    bool waitForConnections(int count, int timeoutMs = 30000);
    bool waitForAudioBytes(int index, qint64 bytes, int timeoutMs = 30000);

    // Frames to the newest open connection.
    void sendText(const QString& text);
    void sendResult(const QString& transcript, bool isFinal,
                    std::optional<double> start = std::nullopt,
                    std::optional<double> duration = std::nullopt);
    void sendMetadata();
    // Drops the newest connection without a close frame.
    void abortLatest();
    // Drops every connection without a close frame.
    void abortAll();
    void closeLatest();

private:
    void onTcpConnection();
    void readHandshake(QTcpSocket* tcp);
    void answerHandshake(QTcpSocket* tcp, const QByteArray& head);
    void onWebSocket();
    QWebSocket* latestOpen() const;
    void advanceScript(Connection& c, qint64 bytes);
    void advanceTimedScript(Connection& c);

    QTcpServer* tcp_;
    QWebSocketServer* ws_;
    Mode mode_ = Mode::Accept;
    int handshakeDelayMs_ = 0;
    int handshakes_ = 0;
    std::optional<QString> pendingFinal_;
    QStringList script_;
    QList<TimedLine> timed_;
    int bytesPerWord_ = 0;
    bool keepAudio_ = true;
    std::vector<std::unique_ptr<Connection>> connections_;
    // Connections whose handshake was taken, waiting for the websocket.
    QList<Connection*> awaiting_;
};

// A transcript result frame as the service writes it.
QString sttResultFrame(const QString& transcript, bool isFinal, std::optional<double> start,
                       std::optional<double> duration);

} // namespace qv::test
