#pragma once

// How the realtime client is configured from the service: the server's
// address from "/api/v1/config/realtime" and channel authorisation through
// "/api/v1/broadcasting/auth".

#include "base/json/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace qv {

class ApiClient;

struct RealtimeConfig {
    QString key;
    QString host;
    int port = 443;
    QString scheme = QStringLiteral("https");
};

// Reads the service's configuration reply: "key" and "host" texts (FormatError
// when either is missing or not a text); "port" a number, or a text holding
// one, else 443; "scheme" a text, else "https".
RealtimeConfig parseRealtimeConfig(const Json& reply);

// Asks the service to sign a channel for a socket; returns the reply's "auth".
// Raises StateError when the reply has no "auth" text, and whatever the call
// raises.
QCoro::Task<QString> authorizeChannel(ApiClient& api, QString socketId, QString channelName);

} // namespace qv
