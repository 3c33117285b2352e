#pragma once

#include <QString>
#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv {

// The one way to tell the service about a failure the user need not see, or a
// milestone of a hard-to-debug flow. Reports go straight to the service (not
// through ApiClient, so a failing client cannot hide its own failures), are
// bounded by 5 s, and never throw: callers fire one and go on, e.g.
//   qv::spawn(AppErrorHandler::report(report_codes::kSttFetchKey,
//                                     std::current_exception(), "fetching key"));
// Codes live in report_codes.h.
class AppErrorHandler {
public:
    static constexpr int kReportTimeoutMs = 5'000;
    static constexpr int kBodyLimit = 800;
    static constexpr int kStackLimit = 2'400;
    static constexpr const char* kPath = "/api/v1/client-errors";

    // Records the installed version ("<version>+<build>", or "unknown");
    // start-up starts it early and does not wait. Runs once.
    static QCoro::Task<> bootstrap();

    // Reports an error (an exception; an ApiException also carries its body).
    // An empty context leaves the "context" key out.
    static QCoro::Task<> report(QString code, std::exception_ptr error, QString context = {},
                                std::optional<QString> stack = std::nullopt);
    // Reports a plain text (milestones and diagnostics).
    static QCoro::Task<> report(QString code, QString error, QString context = {},
                                std::optional<QString> stack = std::nullopt);

    // A copy of the session token; the sign-in state sets it together with
    // ApiClient's. Reports carry it only when it is set and not empty.
    static void setSessionToken(std::optional<QString> token);

    // The version text reports carry now.
    static QString appVersion();
    // The operating system this build runs on ("windows", "linux", "macos").
    static QString platform();

    // Forgets the bootstrap and the token (tests).
    static void resetForTests();

private:
    static QCoro::Task<> _send(QString code, QString message, QString context);
};

// The report message of an error: its text form, an ApiException's body after
// " | body=" (cut to 800 characters plus "…"), then the stack on a new line
// (cut to 2400 characters plus "…").
QString composeErrorMessage(std::exception_ptr error, const std::optional<QString>& stack);
QString composeErrorMessage(const QString& error, const std::optional<QString>& stack);

} // namespace qv
