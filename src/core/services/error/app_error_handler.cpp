/*
 * Turns a failure into one JSON report and posts it to the service. Both report() forms first
 * build the message text, then pass it to _send(), which adds the platform, version and time and
 * waits for the reply within a limit. The version and session token come from process-wide state
 * that bootstrap() and setSessionToken() fill; reports sent before then carry "unknown" and no
 * token.
 */
#include "core/services/error/app_error_handler.h"

#include "base/json/json.h"
#include "base/time/time_source.h"
#include "base/time/utc_timestamp.h"
#include "core/build_info.h"
#include "core/services/api/api_exception.h"
#include "core/services/api/application_network.h"
#include "core/services/api/reply_deadline.h"
#include "core/settings/app_settings.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace qv {

namespace {

struct Statics {
    std::optional<QString> installedVersion;
    bool bootstrapped = false;
    std::optional<QString> token;
};

Statics& statics() {
    static Statics s;
    return s;
}

// One manager for all reports, for as long as the application stands.
QNetworkAccessManager* network() {
    // The QPointer turns null when the manager is destroyed, so the next report makes a new one
    // instead of using a dangling pointer.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = createApplicationNetwork();
    return manager;
}

const QString kEllipsis = QStringLiteral("\u2026");

// The ellipsis comes on top of the limit: a text of 801 units cut at 800 ends up 801 long.
QString cut(const QString& text, int limit) {
    return text.size() > limit ? text.left(limit) + kEllipsis : text;
}

QString withStack(QString message, const std::optional<QString>& stack) {
    if (stack)
        message += QLatin1Char('\n') + cut(*stack, AppErrorHandler::kStackLimit);
    return message;
}

// A string is returned without the quotes and escapes that dumping it as JSON would add.
QString textOf(const Json& value) {
    if (value.is_string())
        return fromStd(value.get<std::string>());
    return QString::fromUtf8(dumpJson(value));
}

} // namespace

// An exception_ptr cannot be inspected directly, so the error is rethrown to choose the text by
// its type. ApiException has to be caught ahead of the catch-all, or its body would be left out. A
// null pointer gives "unknown error".
QString composeErrorMessage(std::exception_ptr error, const std::optional<QString>& stack) {
    QString message;
    try {
        if (error)
            std::rethrow_exception(error);
        message = QStringLiteral("unknown error");
    } catch (const ApiException& e) {
        message = e.toString();
        if (e.hasBody())
            message +=
                QStringLiteral(" | body=") + cut(textOf(e.body()), AppErrorHandler::kBodyLimit);
    } catch (...) {
        message = describeException(std::current_exception());
    }
    return withStack(std::move(message), stack);
}

QString composeErrorMessage(const QString& error, const std::optional<QString>& stack) {
    return withStack(error, stack);
}

// Nothing here suspends and QCoro tasks start at the call, so the version is already recorded when
// the call returns. With version 1.2.0 and build 45 it is "1.2.0+45".
QCoro::Task<> AppErrorHandler::bootstrap() {
    Statics& s = statics();
    if (s.bootstrapped)
        co_return;
    const QString version = QStringLiteral(QV_VERSION);
    const QString build = QStringLiteral(QV_BUILD_NUMBER);
    s.installedVersion =
        version.isEmpty() ? QStringLiteral("unknown") : version + QLatin1Char('+') + build;
    s.bootstrapped = true;
}

void AppErrorHandler::setSessionToken(std::optional<QString> token) {
    statics().token = std::move(token);
}

QString AppErrorHandler::appVersion() {
    const Statics& s = statics();
    return s.bootstrapped && s.installedVersion ? *s.installedVersion : QStringLiteral("unknown");
}

QString AppErrorHandler::platform() {
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#else
    return QSysInfo::productType();
#endif
}

void AppErrorHandler::resetForTests() {
    // The network manager is not part of Statics and lives on.
    statics() = Statics{};
}

QCoro::Task<> AppErrorHandler::report(QString code, std::exception_ptr error, QString context,
                                      std::optional<QString> stack) {
    QString message;
    try {
        // Composed inside its own try because the handler in _send() does not cover work done
        // before that call.
        message = composeErrorMessage(error, stack);
    } catch (...) {
        co_return;
    }
    co_await _send(std::move(code), std::move(message), std::move(context));
}

QCoro::Task<> AppErrorHandler::report(QString code, QString error, QString context,
                                      std::optional<QString> stack) {
    co_await _send(std::move(code), composeErrorMessage(error, stack), std::move(context));
}

// The texts are taken by value so that the coroutine owns them while it is suspended.
QCoro::Task<> AppErrorHandler::_send(QString code, QString message, QString context) {
    // A report is lost rather than ever disturbing its caller.
    try {
        Json report{
            {"error_code", toStd(code)},
            {"message", toStd(message)},
            {"platform", toStd(platform())},
            {"app_version", toStd(appVersion())},
            {"client_ts", toStd(utcTimestamp(nowMs()))},
        };
        if (!context.isEmpty())
            report["context"] = toStd(context);

        QNetworkRequest request(QUrl(appSettings().apiBaseUrl + QLatin1String(kPath)));
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("Accept", "application/json");
        // The reference is used only before the wait below, so a token changed during the request
        // does not affect this report.
        const auto& token = statics().token;
        if (token && !token->isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        // Redirects are followed only to the same scheme, host and port, which keeps the report
        // and its bearer token from going to another origin.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::SameOriginRedirectPolicy);

        QNetworkReply* reply = network()->post(request, dumpJson(report));
        co_await awaitReplyWithin(reply, kReportTimeoutMs);
        // Qt leaves a reply to the caller to free. Deleting it later, from the event loop, avoids
        // destroying it while one of its own signals may still be running. Its status is not
        // examined, so a refused report goes unnoticed.
        reply->deleteLater();
    } catch (...) {
    }
}

} // namespace qv
