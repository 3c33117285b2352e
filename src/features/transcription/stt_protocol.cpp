/*
 * Builds what is needed to open a live speech-to-text stream, reads the frames that come back and
 * puts a failed connection into words for the operator. The address, the subprotocol pair and the
 * key check come before the connection, frame parsing while it runs, and the failure text when it
 * does not open. The functions share no mutable state, so each call depends on its arguments
 * alone. The wording for a refused account is shared by the exception type and the connection
 * failure text.
 */
#include "features/transcription/stt_protocol.h"

#include "base/errors.h"
#include "base/json/json.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace qv::transcription {

QUrl sttListenUrl(const QString& baseUrl, const QString& model) {
    QString base = baseUrl;
    // The path added below starts with its own slash, so a base ending in "/" or "//" would
    // otherwise give "//v1/listen".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // The query is written out whole: the service reads these exact names.
    const QString query = QStringLiteral("encoding=linear16&sample_rate=16000&channels=1"
                                         "&language=en&model=") +
                          QString::fromLatin1(QUrl::toPercentEncoding(model)) +
                          QStringLiteral("&punctuate=true&interim_results=true&endpointing=300");
    QUrl url(base + QStringLiteral("/v1/listen"));
    // The model is percent-encoded by now, so an "&" in it arrives as "%26" and cannot start
    // another parameter.
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

QStringList sttSubprotocols(const QString& key) {
    // JSON Web Tokens begin with "ey", the base64 form of an opening brace and quote. The scheme
    // name must stay ahead of the key in the list.
    if (key.startsWith(QStringLiteral("ey")))
        return {QStringLiteral("bearer"), key};
    return {QStringLiteral("token"), key};
}

bool sttKeyFitsSubprotocol(const QString& key) {
    // The loop below would let an empty key through, as it has no character to reject.
    if (key.isEmpty())
        return false;
    for (QChar c : key) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                        (u >= '0' && u <= '9') || u == '-' || u == '.' || u == '_' || u == '~';
        if (!ok)
            return false;
    }
    return true;
}

std::optional<SttResult> parseSttFrame(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const std::optional<Json> parsed = tryParseJson(bytes);
    if (!parsed)
        throw FormatError(QStringLiteral("speech-to-text frame is not JSON"));
    const Json& json = *parsed;
    if (!json.is_object())
        return std::nullopt;
    const auto channel = json.find("channel");
    if (channel == json.end() || !channel->is_object())
        return std::nullopt;
    const auto alternatives = channel->find("alternatives");
    // The order matters: front() may be called only once the value is known to be a non-empty
    // array.
    if (alternatives == channel->end() || !alternatives->is_array() || alternatives->empty() ||
        !alternatives->front().is_object())
        return std::nullopt;
    const Json& first = alternatives->front();
    SttResult result;
    const auto transcript = first.find("transcript");
    // A missing or non-string transcript still gives a result, with empty text.
    if (transcript != first.end() && transcript->is_string())
        result.text = QString::fromStdString(transcript->get<std::string>());
    const auto isFinal = json.find("is_final");
    // get<bool>() throws on another type, so the type is tested first; a missing flag counts as
    // not final.
    result.isFinal = isFinal != json.end() && isFinal->is_boolean() && isFinal->get<bool>();
    const auto start = json.find("start");
    if (start != json.end() && start->is_number())
        result.start = start->get<double>();
    const auto duration = json.find("duration");
    // A start of 1.5 and a duration of 2.0 give an end of 3.5.
    if (result.start && duration != json.end() && duration->is_number())
        result.end = *result.start + duration->get<double>();
    return result;
}

std::optional<int> sttHandshakeStatus(const QString& socketText) {
    // The colon is optional: "status code: 401" and "status code 401" both give 401.
    static const QRegularExpression statusCode(QStringLiteral("status code:? (\\d{3})"));
    const QRegularExpressionMatch status = statusCode.match(socketText);
    if (!status.hasMatch())
        return std::nullopt;
    return status.captured(1).toInt();
}

namespace {
QString refusalText(int status) {
    return QStringLiteral("The speech service did not accept this account, so transcription "
                          "cannot run. Sign out and sign in again; if it still refuses, check "
                          "that the account may use transcription. Detail: HTTP %1.")
        .arg(status);
}
} // namespace

SpeechServiceRefused::SpeechServiceRefused(int status)
    : NetworkError(refusalText(status)), status_(status) {}

QString sttConnectionFailure(QAbstractSocket::SocketError error, const QString& socketText) {
    // An HTTP status says more than the socket's error code, so it is looked for first and the
    // switch serves only failures without one.
    if (const std::optional<int> code = sttHandshakeStatus(socketText)) {
        if (*code == 401 || *code == 403)
            return refusalText(*code);
        return QStringLiteral("The speech service answered HTTP %1 instead of opening the "
                              "stream.")
            .arg(*code);
    }
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::TemporaryError:
        return QStringLiteral("The speech service could not be reached. Check the internet "
                              "connection.");
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QStringLiteral("No secure connection to the speech service could be made.");
    default:
        return QStringLiteral("The connection to the speech service failed (%1).")
            .arg(socketText.isEmpty() ? QStringLiteral("no reason given") : socketText);
    }
}

} // namespace qv::transcription
