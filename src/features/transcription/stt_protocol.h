#pragma once

// What the program speaks with the speech-to-text service: the address of a
// live stream, the authentication it reads from the subprotocol header and
// the result frames it sends back.

#include "base/errors.h"

#include <QAbstractSocket>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace qv::transcription {

inline const QString kDefaultSttModel = QStringLiteral("nova-2");

// "<base>/v1/listen?encoding=linear16&..." with the model in the query.
QUrl sttListenUrl(const QString& baseUrl, const QString& model);

// "bearer" and the key for a key beginning "ey", else "token" and the key.
QStringList sttSubprotocols(const QString& key);

// A subprotocol may hold only RFC 3986 unreserved characters; the socket drops
// any other one silently and would connect without credentials.
bool sttKeyFitsSubprotocol(const QString& key);

// What the operator reads when the stream could not be opened, from the
// socket's error and its own text (which names the HTTP status of a refused
// handshake); the socket's text alone is a developer's sentence.
QString sttConnectionFailure(QAbstractSocket::SocketError error, const QString& socketText);

// The HTTP status of a refused handshake, as the socket's text names it.
std::optional<int> sttHandshakeStatus(const QString& socketText);

// The speech service turned this account's key away (HTTP 401 or 403): no
// retry helps until the operator signs in again or the account is put right.
class SpeechServiceRefused : public NetworkError {
public:
    explicit SpeechServiceRefused(int status);
    int status() const { return status_; }

private:
    int status_;
};

// One transcript result of the service.
struct SttResult {
    QString text;
    bool isFinal = false;
    std::optional<double> start;
    // start + duration, only when both came.
    std::optional<double> end;

    bool operator==(const SttResult&) const = default;
};

// Reads one text frame: nothing for anything that is not a transcript result
// (metadata, a value that is not an object, no alternatives); FormatError
// when the text is not JSON.
std::optional<SttResult> parseSttFrame(const QString& text);

} // namespace qv::transcription
