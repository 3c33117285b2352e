#pragma once

#include "base/errors.h"
#include "base/json/json.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>

#include <qcoro/qcorotask.h>

namespace qv::channels {

// No native handler is registered for the channel on this platform.
class MissingHandlerError : public Error {
public:
    using Error::Error;
};

// One call on a channel: a method name, JSON arguments and, beside them, the
// byte-buffer arguments. A QByteArray is a shared handle, so a frame of
// several megabytes crosses the channel without being copied.
struct MethodCall {
    QString method;
    Json arguments;
    std::map<QString, QByteArray> buffers;
};

// A named channel to native code: a method name and JSON arguments in, a JSON
// answer out. Handlers are registered by the platform code that implements
// them; a channel without one answers MissingHandlerError. Native code calls
// back into the application through the handler the application set with
// setMethodCallHandler.
class MethodChannel {
public:
    using Handler = std::function<QCoro::Task<Json>(QString method, Json arguments)>;
    using CallHandler = std::function<QCoro::Task<Json>(MethodCall call)>;

    explicit MethodChannel(QString name) : name_(std::move(name)) {}

    const QString& name() const { return name_; }

    QCoro::Task<Json> invokeMethod(QString method, Json arguments);
    QCoro::Task<Json> invoke(MethodCall call);

    // The application's side: answers calls the native side makes (replaces
    // any earlier handler; an empty one removes it).
    void setMethodCallHandler(CallHandler handler) const;

    // Registers (or, with an empty handler, removes) the native side of a channel.
    static void setHandler(const QString& channel, Handler handler);
    static void setCallHandler(const QString& channel, CallHandler handler);

    // A call from the native side to the application's handler of the channel;
    // MissingHandlerError when the application set none.
    static QCoro::Task<Json> invokeOnApplication(const QString& channel, MethodCall call);

private:
    QString name_;
};

} // namespace qv::channels
