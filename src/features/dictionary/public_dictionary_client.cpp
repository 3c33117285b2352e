/*
 * Sends one GET per lookup and turns the outcome into a status with its body, or an exception. The
 * word is checked and escaped first. While the coroutine waits, two handlers on the reply may
 * abort it, and a flag they share with the code after the wait tells a refusal from a network
 * failure.
 */
#include "features/dictionary/public_dictionary_client.h"

#include "base/errors.h"
#include "core/services/api/application_network.h"
#include "core/services/api/reply_deadline.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <memory>

namespace qv::dictionary {

PublicDictionaryClient::PublicDictionaryClient(QString host)
    : host_(std::move(host)), network_(createApplicationNetwork()) {}

PublicDictionaryClient::~PublicDictionaryClient() {
    // QPointer does not own its object, so the manager is deleted here; if it is already gone,
    // this deletes null, which does nothing.
    delete network_.data();
}

QByteArray PublicDictionaryClient::pathSegment(const QString& word) {
    return word.toUtf8().toPercentEncoding();
}

bool PublicDictionaryClient::isLookupWord(const QString& word) {
    for (QChar c : word)
        if (c != u'.')
            return true;
    return false;
}

QCoro::Task<PublicDictionaryClient::Reply> PublicDictionaryClient::entries(QString word) {
    if (!isLookupWord(word))
        throw ArgumentError(QStringLiteral("Not a word for the public dictionary"));
    const QByteArray target =
        host_.toUtf8() + QByteArrayLiteral("/api/v2/entries/en/") + pathSegment(word);
    // The segment is already escaped, so the target is parsed as encoded; escaping it again would
    // turn "%20" into "%2520".
    QNetworkRequest request(QUrl::fromEncoded(target, QUrl::StrictMode));
    request.setRawHeader("Accept", "application/json");
    // This policy holds a redirect until redirectAllowed is emitted, which the handler below does
    // for https alone.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    if (!network_)
        throw NetworkError(QStringLiteral("The dictionary is closing"));
    OwnedReply reply(network_->get(request));
    QNetworkReply* raw = reply.get();
    auto refused = std::make_shared<bool>(false);
    QObject::connect(raw, &QNetworkReply::redirected, raw, [raw, refused](const QUrl& to) {
        if (to.scheme() == QLatin1String("https")) {
            emit raw->redirectAllowed();
            return;
        }
        *refused = true;
        raw->abort();
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, refused] {
        // Nothing is read before the reply ends, so bytesAvailable is the body received so far;
        // exactly 2,097,152 bytes still pass.
        if (raw->bytesAvailable() > kMaxBodyBytes) {
            *refused = true;
            raw->abort();
        }
    });
    const bool timedOut = co_await awaitReplyWithin(raw, kTimeoutMs);
    if (timedOut)
        throw TimeoutError(QStringLiteral("Public dictionary gave no answer within 8 s"));
    if (*refused)
        throw NetworkError(QStringLiteral("Public dictionary answer refused"));
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Without an HTTP response the attribute is empty and toInt gives 0. An HTTP error such as 404
    // has a status and is returned, not thrown.
    if (status == 0)
        throw NetworkError(QStringLiteral("Public dictionary unreachable: ") + raw->errorString());
    co_return Reply{status, raw->readAll()};
}

} // namespace qv::dictionary
