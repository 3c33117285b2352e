#include "core/services/realtime/realtime_config.h"

#include "base/errors.h"
#include "core/services/api/api_client.h"

namespace qv {

namespace {

// A port outside 1..65535, however it is written, is no port: 443 is used.
int portOf(const Json& reply) {
    constexpr int kDefault = 443;
    constexpr int kMax = 65535;
    const auto it = reply.find("port");
    if (it == reply.end())
        return kDefault;
    if (it->is_number())
        return int(jsonWhole(*it, 1, kMax, Fraction::Drop).value_or(kDefault));
    const QString text =
        it->is_string() ? fromStd(it->get<std::string>()) : QString::fromUtf8(dumpJson(*it));
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok && port >= 1 && port <= kMax ? port : kDefault;
}

Json authRequestBody(const QString& socketId, const QString& channelName) {
    return Json{{"socket_id", toStd(socketId)}, {"channel_name", toStd(channelName)}};
}

QString authFromReply(const Json& reply) {
    const auto auth = jsonString(reply, "auth");
    if (!auth)
        throw StateError("Realtime auth response missing \"auth\" field");
    return *auth;
}

} // namespace

RealtimeConfig parseRealtimeConfig(const Json& reply) {
    const auto key = jsonString(reply, "key");
    const auto host = jsonString(reply, "host");
    if (!key || !host)
        throw FormatError("Realtime configuration needs \"key\" and \"host\" texts");
    RealtimeConfig config;
    config.key = *key;
    config.host = *host;
    config.port = portOf(reply);
    config.scheme = jsonString(reply, "scheme").value_or(QStringLiteral("https"));
    return config;
}

QCoro::Task<QString> authorizeChannel(ApiClient& api, QString socketId, QString channelName) {
    // String literals stay out of this frame (GCC 12 cannot keep arrays in
    // coroutine frames): the body and the reply are handled by plain helpers.
    const Json reply = co_await api.post(QStringLiteral("/api/v1/broadcasting/auth"),
                                         authRequestBody(socketId, channelName));
    co_return authFromReply(reply);
}

} // namespace qv
