#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/realtime/reverb_client.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/follow/follow_display_page.h"
#include "features/follow/follow_publisher_host.h"
#include "features/follow/follow_wire.h"
#include "features/live_output/display_screen.h"
#include "features/presenter/presenter_page.h"
#include "features/verses/verses_controller.h"
#include "platform/router/router.h"
#include "platform/router/router_view.h"
#include "support/fake_realtime_server.h"
#include "support/fake_service.h"
#include "support/test_util.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <iostream>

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

// The second program of the test below, in a process of its own: pointed at
// the first program's development service, it signs in as the same account,
// opens the follow display and writes what the display shows into a report
// file until told to stop.
TEST_F(FollowProgramTest, DISABLED_FollowerProcess) {
    const QString report = qEnvironmentVariable("QV_FOLLOW_PEER_REPORT");
    const QString done = qEnvironmentVariable("QV_FOLLOW_PEER_DONE");
    ASSERT_FALSE(report.isEmpty());
    QList<QPair<QString, QString>> service;
    for (const QString& name : qEnvironmentVariable("QV_FOLLOW_PEER_NAMES").split(u','))
        service.append({name, qEnvironmentVariable(("QV_PEER_" + name).toUtf8().constData())});
    useService(service);
    startProgram();
    signIn();
    QFile out(report);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text));
    auto line = [&out](const QString& text) {
        out.write((text + u'\n').toUtf8());
        out.flush();
    };
    program().root()->router().go(QStringLiteral("/follow/display"));
    follow::FollowDisplayPage* page = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            page = qobject_cast<follow::FollowDisplayPage*>(
                program().root()->routerView()->currentPage());
            return page && page->isVisible();
        },
        20000));
    line(QStringLiteral("following as ") + program().root()->windowTitle());
    QString shown;
    double shownSize = -1;
    const bool stopped = waitUntil(
        [&] {
            const auto verse = page->screen()->inputs().verse;
            const QString now = verse ? verse->displayRef() : QString();
            if (now != shown) {
                shown = now;
                line(QStringLiteral("verse ") + now);
            }
            const double size = page->screen()->settings().verse.size;
            if (size != shownSize) {
                shownSize = size;
                line(QStringLiteral("verse size %1").arg(size));
            }
            return QFile::exists(done);
        },
        120000);
    page->grab().save(qEnvironmentVariable("QV_FOLLOW_PEER_SHOT"));
    EXPECT_TRUE(stopped);
}

// Two programs of one account on the development realtime server, each in a
// process of its own: a verse the operator sends live on the first shows on
// the second's follow display, which publishes nothing back and saves
// nothing.
TEST_F(FollowProgramTest, AVerseSentLiveOnOneProgramShowsOnAnotherProgramsFollowDisplay) {
    startProgram();
    signIn();
    auto& verses = container().notifier(verses::versesControllerProvider);
    run(verses.presentRef(QStringLiteral("John"), 3, 16), 120000);
    ASSERT_TRUE(container().read(verses::versesControllerProvider).liveVerse);

    QTemporaryDir scratch;
    const QString report = scratch.filePath(QStringLiteral("report.txt"));
    const QString done = scratch.filePath(QStringLiteral("done"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QStringList names;
    for (const auto& [name, value] : dev.environment()) {
        names << name;
        env.insert(QStringLiteral("QV_PEER_") + name, value);
    }
    env.insert(QStringLiteral("QV_FOLLOW_PEER_NAMES"), names.join(u','));
    env.insert(QStringLiteral("QV_FOLLOW_PEER_REPORT"), report);
    env.insert(QStringLiteral("QV_FOLLOW_PEER_DONE"), done);
    env.insert(QStringLiteral("QV_FOLLOW_PEER_SHOT"),
               qEnvironmentVariable("QV_FOLLOW_SHOT", scratch.filePath(QStringLiteral("b.png"))));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess follower;
    follower.setProcessEnvironment(env);
    follower.setProcessChannelMode(QProcess::MergedChannels);
    follower.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_also_run_disabled_tests"),
                    QStringLiteral("--gtest_filter=FollowProgramTest.DISABLED_FollowerProcess")});
    ASSERT_TRUE(follower.waitForStarted());
    auto reported = [&](const QString& text) {
        QFile file(report);
        return file.open(QIODevice::ReadOnly) &&
               QString::fromUtf8(file.readAll()).split(u'\n').contains(text);
    };
    auto output = [&] { return follower.readAll().toStdString(); };
    ASSERT_TRUE(
        waitUntil([&] { return reported(QStringLiteral("verse John 3:16 (KJV)")); }, 120000))
        << output();
    EXPECT_TRUE(reported(QStringLiteral("following as QuorVantis LIVE")));

    run(verses.presentRef(QStringLiteral("John"), 3, 17), 60000);
    ASSERT_TRUE(waitUntil([&] { return reported(QStringLiteral("verse John 3:17 (KJV)")); }, 30000))
        << output();

    // Four saves of the display settings on this program, each answered with
    // a new user record: every one reaches the follower's display.
    auto& display = container().notifier(display_settings::displaySettingsNotifierProvider);
    for (const double size : {81.0, 93.0, 117.0, 139.0}) {
        display_settings::DisplaySettings next = display.state();
        next.verse.size = size;
        display.update(next);
        // What the settings dialog's Save does.
        QElapsedTimer took;
        took.start();
        run(display.flushNow(), 30000);
        ASSERT_TRUE(
            waitUntil([&] { return reported(QStringLiteral("verse size %1").arg(size)); }, 10000))
            << "size " << size << "\n"
            << output();
        std::cout << "[ saved    ] verse size " << size << " shown by the follower after "
                  << took.elapsed() << " ms" << std::endl;
    }

    // The follower joined and asked; it sent no event of its own.
    const auto asks = dev.realtime().frames(follow::events::kRequestState);
    ASSERT_EQ(asks.size(), 1);
    const QString followerSocket = asks[0].socketId;
    for (const RealtimeFrame& f : dev.realtime().frames())
        if (f.socketId == followerSocket && f.event().startsWith(QLatin1String("client-")))
            EXPECT_TRUE(f.event() == follow::events::kRequestState ||
                        f.event() == follow::events::kRequestPrefs)
                << f.event().toStdString();
    // Nothing saved with the follower's session.
    const QString ownToken = QStringLiteral("Bearer ") + *keyring->value;
    for (const auto& put : dev.service().requests("PUT", QStringLiteral("/api/v1/user/*")))
        EXPECT_EQ(put.header("Authorization").value_or(QByteArray()), ownToken.toUtf8())
            << put.target.toStdString();

    QFile(done).open(QIODevice::WriteOnly);
    ASSERT_TRUE(follower.waitForFinished(60000)) << output();
    EXPECT_EQ(follower.exitCode(), 0) << output();
}

} // namespace
} // namespace qv::test
