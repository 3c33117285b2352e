#pragma once

#include "core/services/api/api_client.h"
#include "core/services/realtime/realtime_client_provider.h"
#include "core/services/realtime/reverb_client.h"
#include "features/follow/follow_wire.h"
#include "features/transcription/controller_fixture.h"
#include "features/verses/verses_controller.h"
#include "support/fake_realtime_server.h"

#include <QObject>
#include <initializer_list>
#include <memory>

namespace qv::test {

inline const QString kSessionChannel = QStringLiteral("private-user.7.session");

// The server goes after the fixture's container and the clients in it.
class FollowRealtimeHolder {
protected:
    FakeRealtimeServer realtime;
};

// A signed-in device (user "7") on the fake service and realtime server, and
// helpers for another device of the same account on the session channel.
class FollowFixture : public FollowRealtimeHolder, public ControllerFixture {
protected:
    FollowFixture() {
        realtime.serveConfigAndAuth(service);
        api->setToken(QStringLiteral("tok-7"));
        // The service keeps the bundle and answers with the user record.
        service.on("PUT", "/api/v1/user/display-settings", [](const RecordedRequest& request) {
            Json user = userJson();
            user["display_settings"] = request.json();
            return FakeResponse::json({{"user", user}});
        });
    }

    // Another connection of the account, signed by the server's own secret.
    std::unique_ptr<ReverbClient> peerClient() {
        FakeRealtimeServer* server = &realtime;
        return std::make_unique<ReverbClient>(
            realtime.host(), realtime.port(), QStringLiteral("http"), realtime.appKey(),
            [server](QString socketId, QString channel) -> QCoro::Task<QString> {
                co_return server->channelAuth(socketId, channel);
            },
            [](const QString&) {});
    }
    // Subscribed to the session channel; received events are collected.
    std::shared_ptr<QList<RealtimeEvent>> joinAsPeer(ReverbClient& peer) {
        auto events = std::make_shared<QList<RealtimeEvent>>();
        auto stream = peer.subscribe(kSessionChannel);
        streams.push_back(stream);
        stream->listen(&peerContext, [events](const RealtimeEvent& e) { events->append(e); });
        EXPECT_TRUE(waitUntil([&] { return peer.isSubscribed(kSessionChannel); }));
        return events;
    }

    // Until each client has dealt with every event the server passed it so
    // far: a marker published now reaches each one behind them, in order.
    bool delivered(std::initializer_list<ReverbClient*> clients) {
        static int markers = 0;
        const QString marker = QStringLiteral("test-marker-%1").arg(++markers);
        auto seen = std::make_shared<int>(0);
        QObject context;
        for (ReverbClient* client : clients)
            client->subscribe(kSessionChannel)
                ->listen(&context, [seen, marker](const RealtimeEvent& e) {
                    if (e.event == marker)
                        ++*seen;
                });
        realtime.publish(kSessionChannel, marker, Json::object());
        return waitUntil([&] { return *seen == int(clients.size()); });
    }

    // The data of every frame of one event that reached the server.
    std::vector<Json> sent(const QString& event) const {
        std::vector<Json> out;
        for (const RealtimeFrame& f : realtime.frames(event))
            out.push_back(f.data());
        return out;
    }

    verses::VersesController& verses() {
        return container.notifier(verses::versesControllerProvider);
    }
    void setLiveVerse(const QString& book, int chapter, int verse, const QString& text) {
        auto ref = std::make_shared<const verses::VerseRef>(
            verses::VerseRef{book, chapter, verse, std::nullopt, text, QStringLiteral("KJV")});
        verses().setState(verses().state().copyWith({.liveVerse = ref}));
    }

    QObject peerContext;
    std::vector<std::shared_ptr<RealtimeStream>> streams;
};

} // namespace qv::test
