#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/realtime/reverb_client.h"
#include "features/follow/follow_publisher_host.h"
#include "features/follow/follow_wire.h"
#include "features/presenter/presenter_page.h"
#include "features/verses/verses_controller.h"
#include "support/fake_realtime_server.h"
#include "support/test_util.h"

#include <QObject>

namespace qv::test {
namespace {

using FollowProgramTest = ProgramFixture;

// Another connection of the same account on the development realtime server.
std::unique_ptr<ReverbClient> peerOf(FakeRealtimeServer& server) {
    FakeRealtimeServer* at = &server;
    return std::make_unique<ReverbClient>(
        server.host(), server.port(), QStringLiteral("http"), server.appKey(),
        [at](QString socketId, QString channel) -> QCoro::Task<QString> {
            co_return at->channelAuth(socketId, channel);
        },
        [](const QString&) {});
}

// The console publishes what goes live on the account's session channel: a
// device that joins late asks and gets the live verse at once.
TEST_F(FollowProgramTest, TheConsolePublishesTheLiveVerseToAnotherDeviceOfTheAccount) {
    startProgram();
    signIn();
    presenter::PresenterPage* page = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (page = program().root()->findChild<presenter::PresenterPage*>()); }, 20000));
    auto* host = page->findChild<follow::FollowPublisherHost*>();
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(host->isVisible());
    const QString channel = follow::sessionChannel(container().read(authNotifierProvider).user->id);
    ASSERT_TRUE(dev.realtime().waitForSubscriber(channel, 1, 20000));

    auto& verses = container().notifier(verses::versesControllerProvider);
    run(verses.presentRef(QStringLiteral("John"), 3, 16), 120000);

    auto peer = peerOf(dev.realtime());
    auto stream = peer->subscribe(channel);
    QObject context;
    QList<RealtimeEvent> received;
    stream->listen(&context, [&](const RealtimeEvent& e) { received.append(e); });
    ASSERT_TRUE(waitUntil([&] { return peer->isSubscribed(channel); }, 20000));
    peer->emitEvent(channel, follow::events::kRequestState, Json::object());
    ASSERT_TRUE(waitUntil([&] { return received.size() >= 2; }, 20000));
    EXPECT_EQ(received[0].event, follow::events::kLiveState);
    EXPECT_EQ(received[0].data["verse"]["book"], "John");
    EXPECT_EQ(received[0].data["verse"]["verse"], 16);
    EXPECT_EQ(received[0].data["verse"]["version"], "KJV");
    EXPECT_EQ(received[1].event, follow::events::kSessionTimer);
}

} // namespace
} // namespace qv::test
