#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/realtime/realtime_client_provider.h"
#include "core/services/realtime/reverb_client.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/follow/follow_display_page.h"
#include "features/follow/follow_publisher_host.h"
#include "features/follow/follow_wire.h"
#include "features/live_output/display_screen.h"
#include "features/presenter/presenter_page.h"
#include "features/transcription/session_usage_notifier.h"
#include "features/verses/verses_controller.h"
#include "platform/router/router.h"
#include "platform/router/router_view.h"
#include "support/dropping_tcp_proxy.h"
#include "support/fake_realtime_server.h"
#include "support/fake_service.h"
#include "support/test_util.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>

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

// A second program of the account, in a process of its own, following on
// its follow display (DISABLED_FollowerProcess below) and reporting what it
// shows, or with another role of the processes below; told to stop when this
// goes.
class FollowerProgram {
public:
    FollowerProgram(DevService& dev, const QString& name,
                    const QString& role = QStringLiteral("DISABLED_FollowerProcess")) {
        report_ = scratch_.filePath(QStringLiteral("report.txt"));
        done_ = scratch_.filePath(QStringLiteral("done"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QStringList names;
        for (const auto& [variable, value] : dev.environment()) {
            names << variable;
            env.insert(QStringLiteral("QV_PEER_") + variable, value);
        }
        env.insert(QStringLiteral("QV_FOLLOW_PEER_NAMES"), names.join(u','));
        env.insert(QStringLiteral("QV_FOLLOW_PEER_REPORT"), report_);
        env.insert(QStringLiteral("QV_FOLLOW_PEER_DONE"), done_);
        env.insert(QStringLiteral("QV_FOLLOW_PEER_SHOT"), scratch_.filePath(name + ".png"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_also_run_disabled_tests"),
                        QStringLiteral("--gtest_filter=FollowProgramTest.") + role});
    }
    ~FollowerProgram() {
        if (process_.state() == QProcess::NotRunning)
            return;
        QFile(done_).open(QIODevice::WriteOnly);
        if (!process_.waitForFinished(60000))
            process_.kill();
    }

    bool started() { return process_.waitForStarted(); }
    // The verse the follow display showed last ("John 3:16 (KJV)"), none yet.
    QString lastVerse() const {
        QFile file(report_);
        QString last;
        if (!file.open(QIODevice::ReadOnly))
            return last;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
            if (line.startsWith(QLatin1String("verse ")) &&
                !line.startsWith(QLatin1String("verse size ")))
                last = line.mid(6);
        return last;
    }
    // The look of the verse the follow display drew last ("right upright").
    QString lastLook() const { return lastWith(QStringLiteral("look ")); }
    // Every line of the report.
    QStringList lines() const {
        QFile file(report_);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n');
    }
    // The report has that line.
    bool reported(const QString& text) const {
        QFile file(report_);
        return file.open(QIODevice::ReadOnly) &&
               QString::fromUtf8(file.readAll()).split(u'\n').contains(text);
    }
    std::string output() { return process_.readAll().toStdString(); }
    // Stops it; its exit status.
    int finish() {
        QFile(done_).open(QIODevice::WriteOnly);
        if (!process_.waitForFinished(60000))
            return -1;
        return process_.exitCode();
    }

private:
    QString lastWith(const QString& prefix) const {
        QString last;
        for (const QString& line : lines())
            if (line.startsWith(prefix))
                last = line.mid(prefix.size());
        return last;
    }

    QTemporaryDir scratch_;
    QString report_;
    QString done_;
    QProcess process_;
};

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
    // The answer is the live state, then the session timer. The live state the
    // console publishes a moment after a change may reach the peer first when
    // it joined within that moment: the answer is what came with the timer.
    const auto timerAt = [&] {
        for (qsizetype i = 0; i < received.size(); ++i)
            if (received[i].event == follow::events::kSessionTimer)
                return i;
        return qsizetype(-1);
    };
    ASSERT_TRUE(waitUntil([&] { return timerAt() >= 0; }, 20000));
    ASSERT_GE(timerAt(), 1) << "no live state came before the timer";
    const RealtimeEvent& live = received[timerAt() - 1];
    EXPECT_EQ(live.event, follow::events::kLiveState);
    EXPECT_EQ(live.data["verse"]["book"], "John");
    EXPECT_EQ(live.data["verse"]["verse"], 16);
    EXPECT_EQ(live.data["verse"]["version"], "KJV");
}

// "right upright", "left italic": the verse's alignment and slant.
QString lookOf(const display_settings::DisplaySettings& settings) {
    return display_settings::textAlignName(settings.verse.textAlign) +
           (settings.verse.italic ? QStringLiteral(" italic") : QStringLiteral(" upright"));
}

// Writes a line for each dialog that opens on this program.
class DialogWatch {
public:
    explicit DialogWatch(std::function<void(const QString&)> line) : line_(std::move(line)) {}
    void check() {
        QStringList open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                open << d->objectName();
        for (const QString& name : open)
            if (!open_.contains(name))
                line_(QStringLiteral("dialog ") + name);
        open_ = open;
    }

private:
    std::function<void(const QString&)> line_;
    QStringList open_;
};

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
    QString shownLook;
    DialogWatch dialogs(line);
    const bool stopped = waitUntil(
        [&] {
            dialogs.check();
            const QString look = lookOf(page->screen()->settings());
            if (look != shownLook) {
                shownLook = look;
                line(QStringLiteral("look ") + look);
            }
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
        280000);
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
            waitUntil([&] { return reported(QStringLiteral("verse size %1").arg(size)); }, 30000))
            << "size " << size << "\n"
            << output();
        std::cout << "[ saved    ] verse size " << size << " shown by the follower after "
                  << took.elapsed() << " ms" << std::endl;
    }

    // The follower joined and asked; it sent no event of its own.
    const std::optional<QString> presenterSocket =
        container().read(realtimeClientProvider).value()->socketId();
    ASSERT_TRUE(presenterSocket);
    int followerAsks = 0;
    for (const RealtimeFrame& f : dev.realtime().frames()) {
        if (f.socketId == *presenterSocket || !f.event().startsWith(QLatin1String("client-")))
            continue;
        followerAsks += f.event() == follow::events::kRequestState;
        EXPECT_TRUE(f.event() == follow::events::kRequestState ||
                    f.event() == follow::events::kRequestPrefs)
            << f.event().toStdString();
    }
    EXPECT_GE(followerAsks, 1);
    // Nothing saved with the follower's session.
    const QString ownToken = QStringLiteral("Bearer ") + *keyring->value;
    for (const auto& put : dev.service().requests("PUT", QStringLiteral("/api/v1/user/*")))
        EXPECT_EQ(put.header("Authorization").value_or(QByteArray()), ownToken.toUtf8())
            << put.target.toStdString();

    QFile(done).open(QIODevice::WriteOnly);
    ASSERT_TRUE(follower.waitForFinished(60000)) << output();
    EXPECT_EQ(follower.exitCode(), 0) << output();
}

// Which program's realtime connection runs through a relay: the first one,
// other than the presenting one, that asks the service for the realtime
// configuration.
struct RelayRouting {
    QByteArray presenterAuth;
    std::optional<QByteArray> relayedAuth;
    Json direct;
    Json relayed;
};

// Each program other than the presenting one reaches the realtime server
// through the next of the relays, in the order they first ask the service for
// the realtime configuration; the ones after that connect directly.
struct RelaysRouting {
    QByteArray presenterAuth;
    std::vector<Json> relayed;
    std::vector<QByteArray> relayedAuth;
    Json direct;
};

std::shared_ptr<RelaysRouting>
routeOtherProgramsThrough(DevService& dev, const std::vector<const DroppingTcpProxy*>& relays,
                          const QString& presenterToken) {
    auto routing = std::make_shared<RelaysRouting>();
    routing->presenterAuth = (QStringLiteral("Bearer ") + presenterToken).toUtf8();
    routing->direct = dev.realtime().realtimeConfig();
    for (const DroppingTcpProxy* relay : relays) {
        Json config = routing->direct;
        config["port"] = std::to_string(relay->port());
        routing->relayed.push_back(config);
    }
    dev.service().on("GET", "/api/v1/config/realtime", [routing](const RecordedRequest& request) {
        const QByteArray auth = request.header("Authorization").value_or(QByteArray());
        auto& seen = routing->relayedAuth;
        auto at = std::find(seen.begin(), seen.end(), auth);
        if (at == seen.end() && auth != routing->presenterAuth &&
            seen.size() < routing->relayed.size())
            at = seen.insert(seen.end(), auth);
        if (at == seen.end())
            return FakeResponse::json(routing->direct);
        return FakeResponse::json(routing->relayed[std::size_t(at - seen.begin())]);
    });
    return routing;
}

std::shared_ptr<RelayRouting> routeTheFirstOtherProgramThrough(DevService& dev,
                                                               const DroppingTcpProxy& relay,
                                                               const QString& presenterToken) {
    auto routing = std::make_shared<RelayRouting>();
    routing->presenterAuth = (QStringLiteral("Bearer ") + presenterToken).toUtf8();
    routing->direct = dev.realtime().realtimeConfig();
    routing->relayed = routing->direct;
    routing->relayed["port"] = std::to_string(relay.port());
    dev.service().on("GET", "/api/v1/config/realtime", [routing](const RecordedRequest& request) {
        const QByteArray auth = request.header("Authorization").value_or(QByteArray());
        if (auth != routing->presenterAuth && !routing->relayedAuth)
            routing->relayedAuth = auth;
        return FakeResponse::json(auth == routing->relayedAuth ? routing->relayed
                                                               : routing->direct);
    });
    return routing;
}

// A second console of the account in a process of its own (the program test
// below): signed in, it stays on the console page with nothing live, neither
// presenting nor following, until told to stop.
TEST_F(FollowProgramTest, DISABLED_IdleConsoleProcess) {
    const QString report = qEnvironmentVariable("QV_FOLLOW_PEER_REPORT");
    const QString done = qEnvironmentVariable("QV_FOLLOW_PEER_DONE");
    ASSERT_FALSE(report.isEmpty());
    QList<QPair<QString, QString>> service;
    for (const QString& name : qEnvironmentVariable("QV_FOLLOW_PEER_NAMES").split(u','))
        service.append({name, qEnvironmentVariable(("QV_PEER_" + name).toUtf8().constData())});
    useService(service);
    startProgram();
    signIn();
    follow::FollowPublisherHost* host = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            auto* page = program().root()->findChild<presenter::PresenterPage*>();
            host = page ? page->findChild<follow::FollowPublisherHost*>() : nullptr;
            return host && host->publisher().wired();
        },
        60000));
    QFile out(report);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text));
    out.write("console wired\n");
    out.flush();
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(done); }, 180000));
    EXPECT_FALSE(container().read(verses::versesControllerProvider).liveVerse);
}

// Three programs follow the first one, each in a process of its own. The
// first follower reaches the realtime server through a relay that drops its
// connection while the verse changes; once it is connected again it shows the
// presenter's verse without waiting for the next change. A follower that
// joins afterwards shows that verse too: no follower answers a request for
// the live state with its own copy.
using FollowReconnectProgramTest = ProgramFixture;

TEST_F(FollowReconnectProgramTest, AFollowerBackFromADroppedConnectionAndALateOneShowTheVerse) {
    startProgram();
    signIn();
    auto& verses = container().notifier(verses::versesControllerProvider);
    run(verses.presentRef(QStringLiteral("John"), 3, 16), 120000);
    const QString channel = follow::sessionChannel(container().read(authNotifierProvider).user->id);
    ASSERT_TRUE(dev.realtime().waitForSubscriber(channel, 1, 20000));
    const std::shared_ptr<ReverbClient> presenter =
        container().read(realtimeClientProvider).value();
    ASSERT_TRUE(presenter && presenter->socketId());

    // The service gives the first other program that asks the relay's port.
    DroppingTcpProxy relay(dev.realtime().port());
    ASSERT_TRUE(relay.isListening());
    const auto routing = routeTheFirstOtherProgramThrough(dev, relay, *keyring->value);

    FollowerProgram dropped(dev, QStringLiteral("dropped"));
    ASSERT_TRUE(dropped.started());
    ASSERT_TRUE(waitUntil([&] { return routing->relayedAuth.has_value(); }, 120000))
        << dropped.output();
    FollowerProgram steady(dev, QStringLiteral("steady"));
    ASSERT_TRUE(steady.started());
    const QString first = QStringLiteral("John 3:16 (KJV)");
    const QString second = QStringLiteral("John 3:17 (KJV)");
    ASSERT_TRUE(waitUntil([&] { return dropped.lastVerse() == first; }, 120000))
        << dropped.output();
    ASSERT_TRUE(waitUntil([&] { return steady.lastVerse() == first; }, 120000)) << steady.output();
    ASSERT_EQ(relay.openConnections(), 1);
    ASSERT_TRUE(dev.realtime().waitForSubscriber(channel, 3, 20000));

    // The relay drops the first follower while the verse changes.
    relay.setDropping(true);
    ASSERT_TRUE(waitUntil([&] { return dev.realtime().subscribers(channel).size() == 2; }, 20000));
    run(verses.presentRef(QStringLiteral("John"), 3, 17), 60000);
    ASSERT_TRUE(waitUntil([&] { return steady.lastVerse() == second; }, 30000)) << steady.output();
    EXPECT_EQ(dropped.lastVerse(), first);

    // Back: as soon as its channel is confirmed again it asks for the live
    // state and shows the new verse; nothing else would bring it, as the
    // verse does not change again.
    const auto asked = dev.realtime().frames(follow::events::kRequestState).size();
    relay.setDropping(false);
    ASSERT_TRUE(waitUntil([&] { return dev.realtime().subscribers(channel).size() == 3; }, 90000));
    QElapsedTimer back;
    back.start();
    ASSERT_TRUE(waitUntil([&] { return dropped.lastVerse() == second; }, 30000))
        << "still on " << dropped.lastVerse().toStdString() << "\n"
        << dropped.output();
    std::cout << "[ back     ] the reconnected follower showed the verse " << back.elapsed()
              << " ms after its channel was confirmed" << std::endl;
    EXPECT_GT(dev.realtime().frames(follow::events::kRequestState).size(), asked)
        << "shown without asking";

    // A follower that joins now ends on the presenter's verse, and so do the
    // others: nobody but the presenter answers its request.
    FollowerProgram late(dev, QStringLiteral("late"));
    ASSERT_TRUE(late.started());
    ASSERT_TRUE(waitUntil([&] { return late.lastVerse() == second; }, 120000)) << late.output();
    ASSERT_TRUE(waitUntil(
        [&] { return dev.realtime().frames(follow::events::kRequestState).size() >= 4; }, 20000));
    waitUntil([] { return false; }, 2000);
    EXPECT_EQ(late.lastVerse(), second);
    EXPECT_EQ(dropped.lastVerse(), second);
    EXPECT_EQ(steady.lastVerse(), second);
    for (const RealtimeFrame& f : dev.realtime().frames(follow::events::kLiveState))
        EXPECT_EQ(f.socketId, *presenter->socketId()) << "a follower answered with its copy";

    EXPECT_EQ(late.finish(), 0) << late.output();
    EXPECT_EQ(steady.finish(), 0) << steady.output();
    EXPECT_EQ(dropped.finish(), 0) << dropped.output();
}

// An operator's second computer left on the console, with nothing live,
// beside the presenting program and a follower. Its connection drops and
// comes back while the presenter changes the verse: the follower stays on the
// presenter's verse, and a follower joining afterwards shows it too. Only the
// presenting program ever sends the live state.
TEST_F(FollowReconnectProgramTest, AnIdleConsoleBackFromADroppedConnectionBlanksNoFollower) {
    startProgram();
    signIn();
    auto& verses = container().notifier(verses::versesControllerProvider);
    run(verses.presentRef(QStringLiteral("John"), 3, 16), 120000);
    const QString channel = follow::sessionChannel(container().read(authNotifierProvider).user->id);
    ASSERT_TRUE(dev.realtime().waitForSubscriber(channel, 1, 20000));
    const std::shared_ptr<ReverbClient> presenter =
        container().read(realtimeClientProvider).value();
    ASSERT_TRUE(presenter && presenter->socketId());

    DroppingTcpProxy relay(dev.realtime().port());
    ASSERT_TRUE(relay.isListening());
    const auto routing = routeTheFirstOtherProgramThrough(dev, relay, *keyring->value);
    FollowerProgram idle(dev, QStringLiteral("idle"),
                         QStringLiteral("DISABLED_IdleConsoleProcess"));
    ASSERT_TRUE(idle.started());
    ASSERT_TRUE(waitUntil([&] { return idle.reported(QStringLiteral("console wired")); }, 120000))
        << idle.output();
    ASSERT_TRUE(routing->relayedAuth.has_value());
    ASSERT_TRUE(dev.realtime().waitForSubscriber(channel, 2, 20000));

    FollowerProgram follower(dev, QStringLiteral("follower"));
    ASSERT_TRUE(follower.started());
    const QString first = QStringLiteral("John 3:16 (KJV)");
    const QString second = QStringLiteral("John 3:17 (KJV)");
    ASSERT_TRUE(waitUntil([&] { return follower.lastVerse() == first; }, 120000))
        << "on \"" << follower.lastVerse().toStdString() << "\"\n"
        << follower.output();
    ASSERT_TRUE(dev.realtime().waitForSubscriber(channel, 3, 20000));
    ASSERT_EQ(relay.openConnections(), 1);

    // The idle console's connection drops while the verse changes, and comes
    // back.
    relay.setDropping(true);
    ASSERT_TRUE(waitUntil([&] { return dev.realtime().subscribers(channel).size() == 2; }, 20000));
    run(verses.presentRef(QStringLiteral("John"), 3, 17), 60000);
    ASSERT_TRUE(waitUntil([&] { return follower.lastVerse() == second; }, 30000))
        << follower.output();
    relay.setDropping(false);
    ASSERT_TRUE(waitUntil([&] { return dev.realtime().subscribers(channel).size() == 3; }, 90000));
    waitUntil([] { return false; }, 2000);
    EXPECT_EQ(follower.lastVerse().toStdString(), second.toStdString())
        << "the idle console's screen replaced the verse";

    // A follower joining now ends on the presenter's verse.
    FollowerProgram late(dev, QStringLiteral("late"));
    ASSERT_TRUE(late.started());
    ASSERT_TRUE(waitUntil([&] { return late.lastVerse() == second; }, 120000)) << late.output();
    ASSERT_TRUE(waitUntil(
        [&] { return dev.realtime().frames(follow::events::kRequestState).size() >= 2; }, 20000));
    waitUntil([] { return false; }, 2000);
    EXPECT_EQ(late.lastVerse().toStdString(), second.toStdString());
    EXPECT_EQ(follower.lastVerse().toStdString(), second.toStdString());
    for (const RealtimeFrame& f : dev.realtime().frames(follow::events::kLiveState))
        EXPECT_EQ(f.socketId, *presenter->socketId()) << "a device that does not present sent";

    EXPECT_EQ(late.finish(), 0) << late.output();
    EXPECT_EQ(follower.finish(), 0) << follower.output();
    EXPECT_EQ(idle.finish(), 0) << idle.output();
}

// A second console of the account in a process of its own (the test below):
// signed in, it sends a verse live and changes the look of the verse, then
// stays on the console page, writing each dialog that opens, until told to
// stop.
TEST_F(FollowProgramTest, DISABLED_SecondConsoleProcess) {
    const QString report = qEnvironmentVariable("QV_FOLLOW_PEER_REPORT");
    const QString done = qEnvironmentVariable("QV_FOLLOW_PEER_DONE");
    ASSERT_FALSE(report.isEmpty());
    QList<QPair<QString, QString>> service;
    for (const QString& name : qEnvironmentVariable("QV_FOLLOW_PEER_NAMES").split(u','))
        service.append({name, qEnvironmentVariable(("QV_PEER_" + name).toUtf8().constData())});
    useService(service);
    startProgram();
    signIn();
    ASSERT_TRUE(waitUntil(
        [&] {
            auto* page = program().root()->findChild<presenter::PresenterPage*>();
            auto* host = page ? page->findChild<follow::FollowPublisherHost*>() : nullptr;
            return host && host->publisher().wired();
        },
        60000));
    QFile out(report);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text));
    auto line = [&out](const QString& text) {
        out.write((text + u'\n').toUtf8());
        out.flush();
    };
    run(container()
            .notifier(verses::versesControllerProvider)
            .presentRef(QStringLiteral("Romans"), 8, 28),
        120000);
    auto& display = container().notifier(display_settings::displaySettingsNotifierProvider);
    display_settings::DisplaySettings next = display.state();
    next.verse.textAlign = display_settings::TextAlign::left;
    next.verse.italic = true;
    display.update(next);
    run(display.flushNow(), 30000);
    line(QStringLiteral("presented"));
    DialogWatch dialogs(line);
    EXPECT_TRUE(waitUntil(
        [&] {
            dialogs.check();
            return QFile::exists(done);
        },
        280000));
}

// Two consoles of the account have both sent something live and changed the
// look of the verse; this one did both last. Two followers, one of them
// through a relay that drops its connection, and the other console through
// a relay of its own: whether a follower joins, the other console's
// connection drops and comes back, or the follower's does while the verse
// changes, every follower shows this console's verse and look, never the
// other's. When another device takes the session over, no follower and no
// console that was not transcribing shows the take-over message.
TEST_F(FollowReconnectProgramTest, OfTwoConsolesTheFollowersShowTheOneThatChangedLast) {
    startProgram();
    signIn();
    const QString channel = follow::sessionChannel(container().read(authNotifierProvider).user->id);
    ASSERT_TRUE(dev.realtime().waitForSubscriber(channel, 1, 20000));
    const std::shared_ptr<ReverbClient> presenter =
        container().read(realtimeClientProvider).value();
    ASSERT_TRUE(presenter && presenter->socketId());

    DroppingTcpProxy consoleRelay(dev.realtime().port());
    DroppingTcpProxy followerRelay(dev.realtime().port());
    ASSERT_TRUE(consoleRelay.isListening() && followerRelay.isListening());
    const auto routing =
        routeOtherProgramsThrough(dev, {&consoleRelay, &followerRelay}, *keyring->value);

    // The other console sends its verse live and changes the look first.
    FollowerProgram consoleB(dev, QStringLiteral("consoleB"),
                             QStringLiteral("DISABLED_SecondConsoleProcess"));
    ASSERT_TRUE(consoleB.started());
    ASSERT_TRUE(waitUntil([&] { return consoleB.reported(QStringLiteral("presented")); }, 200000))
        << consoleB.output();
    ASSERT_EQ(consoleRelay.openConnections(), 1);
    ASSERT_TRUE(dev.realtime().waitForSubscriber(channel, 2, 20000));

    // Then this one.
    auto& verses = container().notifier(verses::versesControllerProvider);
    run(verses.presentRef(QStringLiteral("John"), 3, 16), 120000);
    auto& display = container().notifier(display_settings::displaySettingsNotifierProvider);
    display_settings::DisplaySettings look = display.state();
    look.verse.textAlign = display_settings::TextAlign::right;
    look.verse.italic = false;
    display.update(look);
    run(display.flushNow(), 30000);
    auto sentHere = [&](const QString& event) {
        for (const RealtimeFrame& f : dev.realtime().frames(event))
            if (f.socketId == *presenter->socketId())
                return true;
        return false;
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            return sentHere(follow::events::kLiveState) && sentHere(follow::events::kUserPrefs);
        },
        20000));

    const QString first = QStringLiteral("John 3:16 (KJV)");
    const QString second = QStringLiteral("John 3:17 (KJV)");
    const QString wanted = QStringLiteral("right upright");
    FollowerProgram dropped(dev, QStringLiteral("dropped"));
    ASSERT_TRUE(dropped.started());
    ASSERT_TRUE(waitUntil([&] { return routing->relayedAuth.size() == 2; }, 120000))
        << dropped.output();
    FollowerProgram steady(dev, QStringLiteral("steady"));
    ASSERT_TRUE(steady.started());
    std::vector<FollowerProgram*> followers{&dropped, &steady};
    auto allShow = [&](const QString& verse) {
        for (FollowerProgram* f : followers)
            if (f->lastVerse() != verse || f->lastLook() != wanted)
                return false;
        return true;
    };
    auto describe = [&] {
        std::string out;
        for (FollowerProgram* f : followers)
            out += "[" + f->lastVerse().toStdString() + " / " + f->lastLook().toStdString() + "] ";
        return out;
    };
    // Answers to the requests of a joining or returning device arrive within
    // this; what shows after it is what stays.
    auto settle = [] { waitUntil([] { return false; }, 3000); };

    ASSERT_TRUE(waitUntil([&] { return allShow(first); }, 120000))
        << describe() << dropped.output() << steady.output();
    ASSERT_TRUE(dev.realtime().waitForSubscriber(channel, 4, 20000));
    ASSERT_EQ(followerRelay.openConnections(), 1);
    settle();
    EXPECT_TRUE(allShow(first)) << "after joining: " << describe();

    // The other console's connection drops and comes back.
    consoleRelay.setDropping(true);
    ASSERT_TRUE(waitUntil([&] { return dev.realtime().subscribers(channel).size() == 3; }, 20000));
    consoleRelay.setDropping(false);
    ASSERT_TRUE(waitUntil([&] { return dev.realtime().subscribers(channel).size() == 4; }, 90000));
    settle();
    EXPECT_TRUE(allShow(first)) << "after the other console came back: " << describe();

    // A follower's connection drops while the verse changes, and comes back.
    followerRelay.setDropping(true);
    ASSERT_TRUE(waitUntil([&] { return dev.realtime().subscribers(channel).size() == 3; }, 20000));
    run(verses.presentRef(QStringLiteral("John"), 3, 17), 60000);
    ASSERT_TRUE(waitUntil([&] { return steady.lastVerse() == second; }, 30000)) << describe();
    followerRelay.setDropping(false);
    ASSERT_TRUE(waitUntil([&] { return dev.realtime().subscribers(channel).size() == 4; }, 90000));
    ASSERT_TRUE(waitUntil([&] { return allShow(second); }, 20000)) << describe();
    settle();
    EXPECT_TRUE(allShow(second)) << "after the follower came back: " << describe();

    // Another device takes the session over.
    auto peer = peerOf(dev.realtime());
    auto stream = peer->subscribe(channel);
    ASSERT_TRUE(waitUntil([&] { return peer->isSubscribed(channel); }, 20000));
    peer->emitEvent(channel, follow::events::kSessionKicked, Json::object());
    ASSERT_TRUE(waitUntil(
        [&] { return !dev.realtime().frames(follow::events::kSessionKicked).isEmpty(); }, 20000));
    settle();

    for (FollowerProgram* f : {&dropped, &steady, &consoleB}) {
        for (const QString& line : f->lines()) {
            EXPECT_FALSE(line.startsWith(QLatin1String("dialog "))) << line.toStdString();
            EXPECT_NE(line, QStringLiteral("verse Romans 8:28 (KJV)"))
                << "the other console's verse";
            EXPECT_NE(line, QStringLiteral("look left italic")) << "the other console's look";
        }
    }
    EXPECT_FALSE(container().read(transcription::sessionUsageProvider).sessionEndedElsewhere);

    EXPECT_EQ(steady.finish(), 0) << steady.output();
    EXPECT_EQ(dropped.finish(), 0) << dropped.output();
    EXPECT_EQ(consoleB.finish(), 0) << consoleB.output();
}

} // namespace
} // namespace qv::test
