#include "core/services/realtime/realtime_client_provider.h"

#include "core/services/auth/signed_in_session.h"

#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/realtime/realtime_config.h"
#include "core/services/realtime/reverb_client.h"
#include "core/services/telemetry/client_event_logger.h"
#include "core/services/telemetry/client_event_logger_provider.h"

namespace qv {

namespace {

constexpr int kReasonLimit = 200;

// What one build holds on to: the client once made, and whether the build was
// dropped (invalidated or disposed) while the configuration was on its way.
struct BuildSlot {
    std::shared_ptr<ReverbClient> client;
    bool dropped = false;
};

std::shared_ptr<ReverbClient> makeClient(const Json& reply, std::shared_ptr<ApiClient> api,
                                         state::Container* container) {
    const RealtimeConfig config = parseRealtimeConfig(reply);
    return std::make_shared<ReverbClient>(
        config.host, config.port, config.scheme, config.key,
        [api](QString socketId, QString channelName) {
            return authorizeChannel(*api, std::move(socketId), std::move(channelName));
        },
        [container](const QString& reason) { logRealtimeAbnormalClose(*container, reason); });
}

QCoro::Task<std::shared_ptr<ReverbClient>> buildClient(state::Ref& ref) {
    const SignedInSession session = bindToSignedInSession(ref);
    // Something still watching at a sign-out rebuilds this as the session
    // ends: the configuration and the channels are the signed-in user's, so
    // a signed-out program asks for none of them.
    if (session.endedBySignOut())
        throw StateError("no realtime connection while signed out");
    std::shared_ptr<ApiClient> api = ref.read(apiClientProvider);
    state::Container* container = &ref.container();
    auto slot = std::make_shared<BuildSlot>();
    ref.onDispose([slot] {
        slot->dropped = true;
        if (slot->client)
            slot->client->close();
    });
    const Json reply = co_await api->get(QStringLiteral("/api/v1/config/realtime"));
    // A build dropped meanwhile makes no client: nobody would close it.
    if (slot->dropped)
        throw StateError(ReverbClient::kClosedMessage);
    auto client = makeClient(reply, api, container);
    // Returned through a local: QCoro 0.8 moves from any non-const lvalue
    // given to co_return, which would empty the slot.
    slot->client = client;
    co_return client;
}

} // namespace

const state::FutureProvider<std::shared_ptr<ReverbClient>>
    realtimeClientProvider("realtimeClientProvider", buildClient);

void logRealtimeAbnormalClose(state::Container& container, const QString& reason) {
    try {
        container.read(clientEventLoggerProvider)
            ->log(QStringLiteral("client_error"),
                  Json{{"service", "reverb"}, {"reason", toStd(reason.left(kReasonLimit))}},
                  QStringLiteral("ws_disconnect_abnormal"), std::nullopt, std::nullopt,
                  QStringLiteral("error"));
    } catch (...) {
        // Telemetry must never break the connection's own handling.
    }
}

} // namespace qv
