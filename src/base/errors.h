#pragma once

#include <QString>
#include <stdexcept>
#include <string>

namespace qv {

// The small family of failures that travel through co_await. Feature areas
// derive their own (ApiException and friends) from Error.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    explicit Error(const char* message) : std::runtime_error(message) {}

    QString message() const { return QString::fromUtf8(what()); }
};

// An operation was asked for in a state that does not allow it.
class StateError : public Error {
public:
    using Error::Error;
};

// A caller passed a value the operation cannot take.
class ArgumentError : public Error {
public:
    using Error::Error;
};

// Text or bytes did not have the expected shape.
class FormatError : public Error {
public:
    using Error::Error;
};

// An operation did not complete within its limit.
class TimeoutError : public Error {
public:
    using Error::Error;
};

// The network (or a peer on it) failed before an answer arrived.
class NetworkError : public Error {
public:
    using Error::Error;
};

// Describes any in-flight exception as text, for logs and reports.
QString describeException(std::exception_ptr error);

} // namespace qv
