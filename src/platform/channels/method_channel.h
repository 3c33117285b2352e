#pragma once

#include "base/errors.h"
#include "base/json/json.h"

#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

namespace qv::channels {

// No native handler is registered for the channel on this platform.
class MissingHandlerError : public Error {
public:
    using Error::Error;
};

// A named channel to native code: a method name and JSON arguments in, a JSON
// answer out. Handlers are registered by the platform code that implements
// them; a channel without one answers MissingHandlerError.
class MethodChannel {
public:
    using Handler = std::function<QCoro::Task<Json>(QString method, Json arguments)>;

    explicit MethodChannel(QString name) : name_(std::move(name)) {}

    QCoro::Task<Json> invokeMethod(QString method, Json arguments);

    // Registers (or, with an empty handler, removes) the native side of a channel.
    static void setHandler(const QString& channel, Handler handler);

private:
    QString name_;
};

} // namespace qv::channels
