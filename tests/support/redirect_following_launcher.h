#pragma once

#include "core/services/auth/browser_launcher.h"

#include <QByteArray>
#include <QList>
#include <QUrlQuery>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace qv::test {

// A browser for sign-in tests: it opens the authorization URL by sending the
// loopback redirect that Google would send, as a real HTTP request.
class RedirectFollowingLauncher final : public BrowserLauncher {
public:
    enum class Mode { Follow, Refuse, NeverReturn };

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

private:
    std::unique_ptr<QNetworkAccessManager> network_;
};

} // namespace qv::test
