#pragma once

#include "core/services/auth/browser_launcher.h"

#include <QByteArray>
#include <QList>
#include <QUrlQuery>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace qv::test {

// A browser for sign-in tests. Follow: it opens the authorization URL by
// sending the loopback redirect that Google would send, as a real HTTP request.
// Browse: it fetches the authorization URL itself and follows the redirects
// the sign-in page answers with, as a real browser does (the development
// service's sign-in step).
class RedirectFollowingLauncher final : public BrowserLauncher {
public:
    enum class Mode { Follow, Browse, Refuse, NeverReturn };

    RedirectFollowingLauncher();
    ~RedirectFollowingLauncher() override;

    QCoro::Task<bool> openExternal(QUrl url) override;

    // The query of the redirect, made from the authorization URL's query. By
    // default "code=<code>&state=<the URL's state>".
    std::function<QByteArray(const QUrlQuery& authorization)> redirectQuery;
    QByteArray code = "4/0AQlEd8x-test code/";
    Mode mode = Mode::Follow;

    QList<QUrl> opened;
    // The answer the "browser" got, once it arrived.
    bool answered = false;
    int answerStatus = 0;
    QByteArray answerBody;
    QByteArray answerContentType;
    // Where the last redirect led.
    QUrl answerUrl;

private:
    std::unique_ptr<QNetworkAccessManager> network_;
};

} // namespace qv::test
