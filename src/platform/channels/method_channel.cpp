#include "platform/channels/method_channel.h"

#include <QHash>

namespace qv::channels {

namespace {

QHash<QString, MethodChannel::Handler>& handlers() {
    static QHash<QString, MethodChannel::Handler> map;
    return map;
}

} // namespace

void MethodChannel::setHandler(const QString& channel, Handler handler) {
    if (handler)
        handlers().insert(channel, std::move(handler));
    else
        handlers().remove(channel);
}

QCoro::Task<Json> MethodChannel::invokeMethod(QString method, Json arguments) {
    const auto it = handlers().constFind(name_);
    if (it == handlers().constEnd())
        throw MissingHandlerError(QStringLiteral("No implementation found for method ") + method +
                                  QStringLiteral(" on channel ") + name_);
    const Handler handler = *it;
    co_return co_await handler(method, std::move(arguments));
}

} // namespace qv::channels
