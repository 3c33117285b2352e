#pragma once

#include "base/errors.h"
#include "base/json/json.h"

namespace qv {

// A service call that got a reply which could not be used: an error status or
// a body that is not JSON. Its text form, "ApiException(<status>): <message>",
// is what error reports and error displays show.
class ApiException : public Error {
public:
    // body: the decoded reply when it was JSON, else the reply's raw text as a
    // JSON string; null when there is nothing.
    ApiException(int statusCode, QString message, Json body = nullptr);

    int statusCode() const { return statusCode_; }
    // The message alone (Error::message(), through a base reference, gives the
    // whole text form).
    const QString& message() const { return message_; }
    const Json& body() const { return body_; }
    bool hasBody() const { return !body_.is_null(); }
    QString toString() const;

private:
    int statusCode_;
    QString message_;
    Json body_;
};

} // namespace qv
