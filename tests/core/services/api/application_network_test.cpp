#include "base/async/spawn.h"
#include "core/services/api/api_client.h"
#include "core/services/api/application_network.h"
#include "support/fake_service.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace {

using qv::test::FakeResponse;
using qv::test::FakeService;

constexpr const char* kChildVariable = "QV_APPLICATION_NETWORK_CHILD";
constexpr const char* kChildCase = "ApplicationNetworkChild.LeavesARequestInFlightAtExit";
constexpr const char* kWhileStanding = "network deleted while the application stands";
constexpr const char* kAfterwards = "network deleted after the application";

// Only does its part when the test below starts this binary for it: the
// process ends with the request unanswered, as when the operator quits while
// a report is on its way.
TEST(ApplicationNetworkChild, LeavesARequestInFlightAtExit) {
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP()
            << "runs as the child of ApplicationNetwork.IsDeletedWhileTheApplicationStands";
    FakeService service;
    service.on("POST", "/slow", FakeResponse::json({}).hang());
    QNetworkAccessManager* network = qv::createApplicationNetwork();
    QObject::connect(network, &QObject::destroyed, [] {
        std::puts(QCoreApplication::instance() ? kWhileStanding : kAfterwards);
        std::fflush(stdout);
    });
    network->post(QNetworkRequest(QUrl(service.baseUrl() + "/slow")), QByteArray("{}"));
    ASSERT_TRUE(service.waitForRequests(1));
}

constexpr const char* kClientChildCase =
    "ApplicationNetworkChild.LeavesAServiceClientWaitingAtExit";

// As above through the service client, kept alive by its waiting request as a
// suspended call would keep it: its manager must still go with the application.
TEST(ApplicationNetworkChild, LeavesAServiceClientWaitingAtExit) {
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "runs as the child of "
                        "ApplicationNetwork.OfAServiceClientIsDeletedWhileTheApplicationStands";
    FakeService service;
    service.on("GET", "/slow", FakeResponse::json({}).hang());
    auto* client = new qv::ApiClient(service.baseUrl());
    for (QObject* child : QCoreApplication::instance()->children()) {
        if (auto* network = qobject_cast<QNetworkAccessManager*>(child))
            QObject::connect(network, &QObject::destroyed, [] {
                std::puts(QCoreApplication::instance() ? kWhileStanding : kAfterwards);
                std::fflush(stdout);
            });
    }
    qv::spawn([client]() -> QCoro::Task<> { co_await client->get(QStringLiteral("/slow")); }());
    ASSERT_TRUE(service.waitForRequests(1));
}

constexpr const char* kEndedChildCase = "ApplicationNetworkChild.LeavesACallWaitingAtExit";
constexpr const char* kCallFailed = "call failed";
constexpr const char* kFrameEnded = "frame ended";

// Prints when the frame of the call that holds it is destroyed.
struct FrameProbe {
    FrameProbe() = default;
    FrameProbe(const FrameProbe&) = delete;
    FrameProbe& operator=(const FrameProbe&) = delete;
    ~FrameProbe() {
        std::puts(kFrameEnded);
        std::fflush(stdout);
    }
};

// A call still waiting on the service when the process ends, holding the
// client as a telemetry upload does.
TEST(ApplicationNetworkChild, LeavesACallWaitingAtExit) {
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "runs as the child of ApplicationNetwork.EndsTheCallsWaitingOnIt";
    FakeService service;
    service.on("POST", "/slow", FakeResponse::json({}).hang());
    auto client = std::make_shared<qv::ApiClient>(service.baseUrl());
    qv::spawn([](std::shared_ptr<qv::ApiClient> client) -> QCoro::Task<> {
        const FrameProbe probe;
        try {
            co_await client->post(QStringLiteral("/slow"), qv::Json::object());
        } catch (...) {
            std::puts(kCallFailed);
            std::fflush(stdout);
        }
    }(client));
    client.reset();
    ASSERT_TRUE(service.waitForRequests(1));
}

QString runChild(const char* testCase) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildVariable, "1");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + testCase});
    EXPECT_TRUE(child.waitForFinished(60'000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    return QString::fromUtf8(child.readAllStandardOutput());
}

TEST(ApplicationNetwork, OfAServiceClientIsDeletedWhileTheApplicationStands) {
    const QString out = runChild(kClientChildCase);
    EXPECT_TRUE(out.contains(kWhileStanding)) << out.toStdString();
    EXPECT_FALSE(out.contains(kAfterwards)) << out.toStdString();
}

// Deleted at exit with the request unanswered, the manager first ends the
// call waiting on it: the call fails as on an aborted request and its frame,
// with the client it holds, is destroyed.
TEST(ApplicationNetwork, EndsTheCallsWaitingOnIt) {
    const QString out = runChild(kEndedChildCase);
    EXPECT_TRUE(out.contains(kCallFailed)) << out.toStdString();
    EXPECT_TRUE(out.contains(kFrameEnded)) << out.toStdString();
    EXPECT_LT(out.indexOf(kCallFailed), out.indexOf(kFrameEnded)) << out.toStdString();
}

TEST(ApplicationNetwork, IsDeletedWhileTheApplicationStands) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildVariable, "1");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + kChildCase});
    ASSERT_TRUE(child.waitForFinished(60'000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(kWhileStanding)) << out.toStdString();
    EXPECT_FALSE(out.contains(kAfterwards)) << out.toStdString();
}

} // namespace
