/*
 * Plays the browser's part in a sign-in test. openExternal() records the URL and then, depending
 * on the mode, refuses, does nothing more, or sends one GET and returns before its answer comes.
 * The finished handler fills the answer fields, so a caller has to keep the event loop running
 * until answered is true.
 */
#include "support/redirect_following_launcher.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace qv::test {

RedirectFollowingLauncher::RedirectFollowingLauncher()
    : network_(std::make_unique<QNetworkAccessManager>()) {
    network_->setProxy(QNetworkProxy::NoProxy);
    // code is read when the query is built, so a test can change it after construction. Encoding
    // turns the default's slashes into %2F and its space into %20.
    redirectQuery = [this](const QUrlQuery& authorization) {
        return "code=" + QUrl::toPercentEncoding(QString::fromUtf8(code)) + "&state=" +
               QUrl::toPercentEncoding(
                   authorization.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded)) +
               "&scope=email%20profile%20openid&authuser=0&prompt=consent";
    };
}

RedirectFollowingLauncher::~RedirectFollowingLauncher() = default;

QCoro::Task<bool> RedirectFollowingLauncher::openExternal(QUrl url) {
    opened << url;
    if (mode == Mode::Refuse)
        co_return false;
    if (mode == Mode::NeverReturn)
        co_return true;
    QUrl target = url;
    if (mode == Mode::Follow) {
        const QUrlQuery authorization(url);
        const QString redirectUri =
            authorization.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
        target = QUrl::fromEncoded(redirectUri.toUtf8() + "/?" + redirectQuery(authorization));
    }
    QNetworkRequest request(target);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network_->get(request);
    // An HTTP error status ends here too; with no HTTP answer at all the status is 0.
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
        answered = true;
        answerStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answerBody = reply->readAll();
        answerContentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        answerUrl = reply->url();
        reply->deleteLater();
    });
    co_return true;
}

} // namespace qv::test
