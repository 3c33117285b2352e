/*
 * Passes method calls to handlers registered by channel name. Two process-wide tables keep the
 * directions apart: one for handlers on the native side, one for those of the application. Each
 * invoking method picks its table and hands over to dispatch, which throws when the channel has no
 * entry.
 */
#include "platform/channels/method_channel.h"

#include <QHash>

namespace qv::channels {

namespace {

using CallHandler = MethodChannel::CallHandler;

// Built on first use, so a handler can be registered even during static initialisation.
QHash<QString, CallHandler>& nativeHandlers() {
    static QHash<QString, CallHandler> map;
    return map;
}

QHash<QString, CallHandler>& applicationHandlers() {
    static QHash<QString, CallHandler> map;
    return map;
}

// An empty handler is never stored, so an entry that is found can be called.
void store(QHash<QString, CallHandler>& map, const QString& channel, CallHandler handler) {
    if (handler)
        map.insert(channel, std::move(handler));
    else
        map.remove(channel);
}

QCoro::Task<Json> dispatch(const QHash<QString, CallHandler>& map, QString channel,
                           MethodCall call) {
    const auto it = map.constFind(channel);
    if (it == map.constEnd())
        throw MissingHandlerError(QStringLiteral("No implementation found for method ") +
                                  call.method + QStringLiteral(" on channel ") + channel);
    // A copy: the handler may replace itself while the call runs.
    const CallHandler handler = *it;
    co_return co_await handler(std::move(call));
}

} // namespace

// The empty case is handled apart because the wrapping lambda would never count as empty and the
// entry would stay. This form passes on the method and arguments but not the call's buffers.
void MethodChannel::setHandler(const QString& channel, Handler handler) {
    if (!handler) {
        store(nativeHandlers(), channel, {});
        return;
    }
    store(nativeHandlers(), channel, [handler = std::move(handler)](MethodCall call) {
        return handler(std::move(call.method), std::move(call.arguments));
    });
}

void MethodChannel::setCallHandler(const QString& channel, CallHandler handler) {
    store(nativeHandlers(), channel, std::move(handler));
}

void MethodChannel::setMethodCallHandler(CallHandler handler) const {
    store(applicationHandlers(), name_, std::move(handler));
}

QCoro::Task<Json> MethodChannel::invokeMethod(QString method, Json arguments) {
    MethodCall call{std::move(method), std::move(arguments), {}};
    co_return co_await dispatch(nativeHandlers(), name_, std::move(call));
}

QCoro::Task<Json> MethodChannel::invoke(MethodCall call) {
    co_return co_await dispatch(nativeHandlers(), name_, std::move(call));
}

QCoro::Task<Json> MethodChannel::invokeOnApplication(const QString& channel, MethodCall call) {
    co_return co_await dispatch(applicationHandlers(), channel, std::move(call));
}

} // namespace qv::channels
