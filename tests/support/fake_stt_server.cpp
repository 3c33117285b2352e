/*
 * Plays a streaming speech-to-text service over a local websocket. It accepts the TCP connections
 * itself and peeks at each handshake, to count, delay, refuse or record it, before ws_ performs
 * the upgrade. awaiting_ then pairs each finished websocket with the Connection made for its
 * handshake. Incoming audio drives the scripted transcripts by byte count, not by the clock, so
 * the results do not depend on how fast a test runs; tests can also send frames or break
 * connections themselves.
 */
#include "support/fake_stt_server.h"

#include "base/json/json.h"
#include "support/test_util.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

namespace qv::test {

QString sttResultFrame(const QString& transcript, bool isFinal, std::optional<double> start,
                       std::optional<double> duration) {
    Json alternative = Json::object();
    alternative["transcript"] = transcript.toStdString();
    alternative["confidence"] = 0.98;
    Json frame = Json::object();
    frame["type"] = "Results";
    frame["channel_index"] = Json::array({0, 1});
    // Absent values leave their key out altogether; the scripted interim results are sent that
    // way.
    if (duration)
        frame["duration"] = *duration;
    if (start)
        frame["start"] = *start;
    frame["is_final"] = isFinal;
    frame["speech_final"] = isFinal;
    frame["channel"] = Json::object();
    frame["channel"]["alternatives"] = Json::array({alternative});
    return QString::fromUtf8(dumpJson(frame));
}

// ws_ is not made to listen here; it only upgrades the sockets that answerHandshake() passes to
// it.
FakeSttServer::FakeSttServer(quint16 port)
    : tcp_(new QTcpServer(this)),
      ws_(new QWebSocketServer(QStringLiteral("fake-stt"), QWebSocketServer::NonSecureMode, this)) {
    // A taken port is not fatal; isListening() reports it to the caller.
    tcp_->listen(QHostAddress::LocalHost, port);
    connect(tcp_, &QTcpServer::newConnection, this, &FakeSttServer::onTcpConnection);
    connect(ws_, &QWebSocketServer::newConnection, this, &FakeSttServer::onWebSocket);
}

FakeSttServer::~FakeSttServer() {
    // Done while connections_ still exists, because the sockets' handlers write to its entries.
    for (auto& c : connections_)
        if (c->socket)
            c->socket->abort();
}

bool FakeSttServer::isListening() const {
    return tcp_->isListening();
}

void FakeSttServer::setSermonScript(QStringList lines, int bytesPerWord) {
    script_ = std::move(lines);
    // At least 1, since advanceScript() subtracts this in a loop that would not end with 0.
    bytesPerWord_ = std::max(1, bytesPerWord);
}

void FakeSttServer::setTimedScript(QList<TimedLine> lines) {
    timed_ = std::move(lines);
}

std::optional<QList<FakeSttServer::TimedLine>> FakeSttServer::parseTimedScript(const QString& text,
                                                                               QString* whyNot) {
    // Optional minutes with a colon, then seconds, then the words: "1:05.5 and so" is 65.5 s with
    // "and so", and "90 amen" is 90 s.
    static const QRegularExpression linePattern(
        QStringLiteral("^\\s*(?:(\\d+):)?(\\d+(?:\\.\\d+)?)\\s+(\\S.*?)\\s*$"));
    auto fail = [whyNot](int number, const QString& why) {
        if (whyNot)
            *whyNot = QStringLiteral("line %1: %2").arg(number).arg(why);
        return std::nullopt;
    };
    QList<TimedLine> lines;
    const QStringList rows = text.split(QLatin1Char('\n'));
    for (int i = 0; i < rows.size(); ++i) {
        const QString row = rows[i].trimmed();
        // Skipped rows still count, so the numbers in error messages match the lines of the text.
        if (row.isEmpty() || row.startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch match = linePattern.match(row);
        if (!match.hasMatch())
            return fail(i + 1, QStringLiteral("expected a time and the words said"));
        const double minutes = match.captured(1).isEmpty() ? 0 : match.captured(1).toDouble();
        const double seconds = match.captured(2).toDouble();
        // The limit holds only after minutes: "75 text" is accepted, "1:75 text" is not.
        if (!match.captured(1).isEmpty() && seconds >= 60)
            return fail(i + 1, QStringLiteral("seconds after a colon go up to 59"));
        const double at = minutes * 60 + seconds;
        // Times must not decrease because each line is taken to begin where the one before it
        // ends. Equal times are allowed.
        if (!lines.isEmpty() && at < lines.back().atSeconds)
            return fail(i + 1, QStringLiteral("the time goes back"));
        lines.append({at, match.captured(3)});
    }
    if (lines.isEmpty()) {
        if (whyNot)
            *whyNot = QStringLiteral("no line to say");
        return std::nullopt;
    }
    return lines;
}

// Needs a live socket, which advanceScript() checks. The position in the script follows from all
// audio received so far.
void FakeSttServer::advanceTimedScript(Connection& c) {
    // 16 kHz mono 16-bit: 32000 bytes a second.
    const double heard = double(c.audioBytes) / 32000.0;
    // Loops because one large frame may complete several lines. Unlike the plain script this one
    // does not start over; after the last line nothing more is sent.
    while (c.scriptLine < timed_.size()) {
        const TimedLine& line = timed_.at(c.scriptLine);
        const double from = c.scriptLine == 0 ? 0.0 : timed_.at(c.scriptLine - 1).atSeconds;
        if (heard >= line.atSeconds) {
            c.socket->sendTextMessage(
                sttResultFrame(line.text, true, from, std::max(0.0, line.atSeconds - from)));
            c.scriptWord = 0;
            // The position moves on before the callback, which is given the index of the line just
            // finished.
            ++c.scriptLine;
            if (onScriptedFinal)
                onScriptedFinal(c.scriptLine - 1);
            continue;
        }
        const QStringList words = line.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const double span = line.atSeconds - from;
        // Spreads the words evenly over the line's span. From 10 s to 20 s with 5 words, 14.5 s
        // heard gives 4.5 / 10 * 5 = 2.25, so 2 words are due.
        const int due = span > 0 && heard > from ? int((heard - from) / span * words.size()) : 0;
        // Sends only when the count has grown. Words falling due together share one interim
        // result, which repeats the line from its first word.
        if (due > c.scriptWord && due < words.size()) {
            c.scriptWord = due;
            c.socket->sendTextMessage(sttResultFrame(words.mid(0, due).join(QLatin1Char(' ')),
                                                     false, std::nullopt, std::nullopt));
            if (onScriptedWords)
                onScriptedWords(c.scriptLine, due);
        }
        return;
    }
}

void FakeSttServer::advanceScript(Connection& c, qint64 bytes) {
    if (!c.socket)
        return;
    // A timed script takes precedence over the one set by setSermonScript().
    if (!timed_.isEmpty()) {
        advanceTimedScript(c);
        return;
    }
    if (script_.isEmpty())
        return;
    // Left-over bytes carry to the next frame: at 3200 bytes a word, a frame of 8000 speaks two
    // words and keeps 1600.
    c.scriptBytes += bytes;
    while (c.scriptBytes >= bytesPerWord_) {
        c.scriptBytes -= bytesPerWord_;
        // The modulo starts the script again after its last line, so it lasts as long as the audio
        // does.
        const QString line = script_.at(c.scriptLine % script_.size());
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ++c.scriptWord;
        // Every word but the last gives an interim result; the last one gives the final, so a
        // one-word line has no interim.
        if (c.scriptWord < words.size()) {
            c.socket->sendTextMessage(
                sttResultFrame(words.mid(0, c.scriptWord).join(QLatin1Char(' ')), false,
                               std::nullopt, std::nullopt));
            continue;
        }
        // 16 kHz mono 16-bit: 32000 bytes a second.
        const double end = double(c.audioBytes) / 32000.0;
        // Four words at 3200 bytes each make 12800 / 32000 = 0.4 s, counted back from the audio
        // heard so far.
        const double duration = double(words.size()) * bytesPerWord_ / 32000.0;
        c.socket->sendTextMessage(
            sttResultFrame(line, true, std::max(0.0, end - duration), duration));
        c.scriptWord = 0;
        ++c.scriptLine;
    }
}

quint16 FakeSttServer::port() const {
    return tcp_->serverPort();
}

QString FakeSttServer::url() const {
    return QStringLiteral("ws://127.0.0.1:%1").arg(port());
}

void FakeSttServer::onTcpConnection() {
    while (QTcpSocket* tcp = tcp_->nextPendingConnection()) {
        connect(tcp, &QTcpSocket::readyRead, this, [this, tcp] { readHandshake(tcp); });
        // The request may have arrived before the signal was connected, so it is looked for once
        // right away.
        readHandshake(tcp);
    }
}

void FakeSttServer::readHandshake(QTcpSocket* tcp) {
    // Marks a handshake already taken, so that it is counted and answered only once.
    if (tcp->property("qv_seen").toBool())
        return;
    // Peek only: the websocket server reads the same request again.
    const QByteArray head = tcp->peek(64 * 1024);
    // The head may come in pieces; until its empty line is there, the next readyRead tries again.
    if (!head.contains("\r\n\r\n"))
        return;
    tcp->setProperty("qv_seen", true);
    // Removes only this object's handler, leaving the socket's data to the websocket server.
    disconnect(tcp, &QTcpSocket::readyRead, this, nullptr);
    ++handshakes_;
    if (handshakeDelayMs_ > 0)
        QTimer::singleShot(handshakeDelayMs_, tcp,
                           [this, tcp, head] { answerHandshake(tcp, head); });
    else
        answerHandshake(tcp, head);
}

void FakeSttServer::answerHandshake(QTcpSocket* tcp, const QByteArray& head) {
    // A refused handshake has been counted in handshakes_ but gets no Connection entry.
    if (mode_ == Mode::RefuseHandshake) {
        tcp->readAll();
        tcp->write("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        tcp->disconnectFromHost();
        connect(tcp, &QTcpSocket::disconnected, tcp, &QObject::deleteLater);
        return;
    }
    auto connection = std::make_unique<Connection>();
    const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
    // value() yields an empty array when a field is absent, so a short request line gives an empty
    // path and no out-of-range access.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    const QUrl target(QString::fromLatin1(requestLine.value(1)));
    connection->path = target.path();
    connection->query = target.query(QUrl::FullyEncoded);
    for (const QByteArray& line : lines) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "sec-websocket-protocol")
            connection->protocolHeader = line.mid(colon + 1).trimmed();
    }
    // Must be queued before handleConnection(), because onWebSocket() takes its entry from here
    // when the upgrade is done.
    awaiting_.append(connection.get());
    connections_.push_back(std::move(connection));
    ws_->handleConnection(tcp);
}

void FakeSttServer::onWebSocket() {
    while (QWebSocket* socket = ws_->nextPendingConnection()) {
        socket->setParent(this);
        // Sockets are matched to handshakes in order, first in, first out; one without an entry is
        // aborted.
        Connection* c = awaiting_.isEmpty() ? nullptr : awaiting_.takeFirst();
        if (!c) {
            socket->abort();
            continue;
        }
        c->socket = socket;
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this, c](const QByteArray& bytes) {
                    if (c->closeStreamReceived)
                        ++c->framesAfterCloseStream;
                    if (keepAudio_)
                        c->audio += bytes;
                    // Counted even when the audio itself is not kept, and before advanceScript(),
                    // which works out times from this total.
                    c->audioBytes += bytes.size();
                    ++c->binaryFrames;
                    advanceScript(*c, bytes.size());
                });
        connect(socket, &QWebSocket::textMessageReceived, this, [this, c](const QString& text) {
            if (c->closeStreamReceived)
                ++c->framesAfterCloseStream;
            c->texts << text;
            const auto json = tryParseJson(text.toUtf8());
            // Only the first CloseStream is acted on; later messages merely count as frames after
            // it.
            if (json && json->is_object() && json->value("type", std::string()) == "CloseStream" &&
                !c->closeStreamReceived) {
                c->closeStreamReceived = true;
                // The pending final goes out before the close, so the client can still receive it
                // as the last result.
                if (pendingFinal_ && c->socket)
                    c->socket->sendTextMessage(sttResultFrame(*pendingFinal_, true, 0.0, 1.0));
                if (c->socket)
                    c->socket->close(QWebSocketProtocol::CloseCodeNormal);
            }
        });
        // Set on every disconnect, including those this server starts itself.
        connect(socket, &QWebSocket::disconnected, this, [c] { c->closedByPeer = true; });
        // The upgrade has already succeeded here, so the client sees an open connection that
        // closes, not a refused one.
        if (mode_ == Mode::CloseAtOnce)
            socket->close(QWebSocketProtocol::CloseCodeNormal);
    }
}

bool FakeSttServer::waitForConnections(int count, int timeoutMs) {
    return waitUntil(
        [&] { return int(connections_.size()) >= count && connections_.at(count - 1)->socket; },
        timeoutMs);
}

bool FakeSttServer::waitForAudioBytes(int index, qint64 bytes, int timeoutMs) {
    return waitUntil(
        [&] {
            return int(connections_.size()) > index && connections_.at(index)->audioBytes >= bytes;
        },
        timeoutMs);
}

QWebSocket* FakeSttServer::latestOpen() const {
    // Searches from the newest and skips closed sockets. When none is open, the send, abort and
    // close helpers do nothing.
    for (auto it = connections_.rbegin(); it != connections_.rend(); ++it)
        if ((*it)->socket && (*it)->socket->isValid())
            return (*it)->socket;
    return nullptr;
}

void FakeSttServer::sendText(const QString& text) {
    if (QWebSocket* socket = latestOpen())
        socket->sendTextMessage(text);
}

void FakeSttServer::sendResult(const QString& transcript, bool isFinal, std::optional<double> start,
                               std::optional<double> duration) {
    sendText(sttResultFrame(transcript, isFinal, start, duration));
}

void FakeSttServer::sendMetadata() {
    sendText(QStringLiteral(
        "{\"type\":\"Metadata\",\"request_id\":\"r-1\",\"duration\":0.0,\"channels\":1}"));
}

void FakeSttServer::abortLatest() {
    if (QWebSocket* socket = latestOpen())
        socket->abort();
}

void FakeSttServer::abortAll() {
    for (const auto& connection : connections_)
        if (connection->socket)
            connection->socket->abort();
}

void FakeSttServer::closeLatest() {
    // Closes with the websocket closing handshake, whereas abortLatest() cuts the connection
    // without one.
    if (QWebSocket* socket = latestOpen())
        socket->close(QWebSocketProtocol::CloseCodeNormal);
}

} // namespace qv::test

#include "moc_fake_stt_server.cpp"
