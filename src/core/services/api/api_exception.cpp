/*
 * Forms the error's text once for both the base class and toString().
 */
#include "core/services/api/api_exception.h"

namespace qv {

namespace {
QString textForm(int statusCode, const QString& message) {
    // The message goes in last, so a "%1" inside it stays as it is.
    return QStringLiteral("ApiException(%1): %2").arg(statusCode).arg(message);
}
} // namespace

// The base is initialised first, so its text is formed before message is moved from.
ApiException::ApiException(int statusCode, QString message, Json body)
    : Error(textForm(statusCode, message)), statusCode_(statusCode), message_(std::move(message)),
      body_(std::move(body)) {}

QString ApiException::toString() const {
    return textForm(statusCode_, message_);
}

} // namespace qv
