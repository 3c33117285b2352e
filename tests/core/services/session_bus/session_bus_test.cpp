#include "core/services/auth/auth_service.h"
#include "core/services/auth/token_store.h"
#include "core/services/wakelock/platform_wake_lock.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv {
namespace {

// The suite runs inside scripts/with-session-bus.sh (scripts/test.sh).
bool onPrivateBus() {
    return qEnvironmentVariable("QV_SESSION_BUS_TESTS") == QLatin1String("1");
}

#define REQUIRE_PRIVATE_BUS()                                                                      \
    if (!onPrivateBus())                                                                           \
    GTEST_SKIP() << "needs the private session bus of scripts/with-session-bus.sh"

TEST(SecretService, TheSessionTokenRoundTripsThroughTheRealKeyring) {
    REQUIRE_PRIVATE_BUS();
    auto store =
        std::make_shared<KeychainTokenStore>(QString::fromLatin1(AuthService::kStorageService),
                                             QString::fromLatin1(AuthService::kTokenKey));
    EXPECT_EQ(test::run(store->read()), std::nullopt);
    test::run(store->write(QStringLiteral("tok-secret-1")));
    EXPECT_EQ(test::run(store->read()), QStringLiteral("tok-secret-1"));
    test::run(store->write(QStringLiteral("tok-secret-2")));

    // The storage wrapper sees what the keyring holds, and clears it.
    AuthService service(
        std::make_shared<KeychainTokenStore>(QString::fromLatin1(AuthService::kStorageService),
                                             QString::fromLatin1(AuthService::kTokenKey)));
    EXPECT_EQ(test::run(service.readToken()), QStringLiteral("tok-secret-2"));
    test::run(service.clearToken());
    EXPECT_EQ(test::run(service.readToken()), std::nullopt);
    EXPECT_NO_THROW(test::run(store->remove()));
}

// With no keyring to reach (no session bus at all), the store says that
// secure storage cannot be used, at once: the sign-in page then says that a
// session lasts for this run only. Run in a copy of this program whose bus
// address leads nowhere.
TEST(SecretService, WithoutAKeyringTheStoreSaysItCannotBeUsed) {
    if (qEnvironmentVariable("QV_NO_KEYRING_COPY") == QLatin1String("1")) {
        auto store =
            std::make_shared<KeychainTokenStore>(QString::fromLatin1(AuthService::kStorageService),
                                                 QString::fromLatin1(AuthService::kTokenKey));
        try {
            test::run(store->read());
            ADD_FAILURE() << "a read without a keyring succeeded";
        } catch (const SecureStorageError& e) {
            EXPECT_EQ(e.problem(), SecureStorageProblem::unavailable) << e.what();
        }
        AuthService service(store);
        const StoredTokenRead read = test::run(service.readStoredToken());
        EXPECT_EQ(read.problem, SecureStorageProblem::unavailable);
        EXPECT_EQ(test::run(service.writeToken(QStringLiteral("tok"))),
                  SecureStorageProblem::unavailable);
        return;
    }
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_NO_KEYRING_COPY"), QStringLiteral("1"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + scratch.filePath(QStringLiteral("no-bus")));
    env.insert(QStringLiteral("HOME"), scratch.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.path());
    QProcess copy;
    copy.setProcessEnvironment(env);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=SecretService.WithoutAKeyringTheStoreSaysItCannotBeUsed")});
    ASSERT_TRUE(copy.waitForFinished(60'000));
    const QString output = QString::fromUtf8(copy.readAll());
    EXPECT_EQ(copy.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// A desktop's screensaver service, on a connection of its own. The suite's
// tests share one bus and run in parallel, so it records only the calls of
// the one sender under test.
class FakeScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit FakeScreenSaver(QString sender) : sender_(std::move(sender)) {}
    QStringList calls;
public Q_SLOTS:
    uint Inhibit(const QString& application, const QString& reason) {
        if (fromSender())
            calls << QStringLiteral("Inhibit:") + application + QLatin1Char(':') + reason;
        return 4242;
    }
    void UnInhibit(uint cookie) {
        if (fromSender())
            calls << QStringLiteral("UnInhibit:%1").arg(cookie);
    }

private:
    bool fromSender() const { return message().service() == sender_; }
    QString sender_;
};

TEST(ScreenSaverWakeLock, InhibitsAndReleasesWithTheCookie) {
    REQUIRE_PRIVATE_BUS();
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                        QStringLiteral("fake-screensaver"));
    ASSERT_TRUE(bus.isConnected());
    FakeScreenSaver saver(QDBusConnection::sessionBus().baseService());
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

    auto lock = createPlatformWakeLock();
    test::run(lock->setEnabled(true));
    test::run(lock->setEnabled(false));
    ASSERT_EQ(saver.calls.size(), 2);
    EXPECT_TRUE(saver.calls[0].startsWith(QStringLiteral("Inhibit:")));
    EXPECT_EQ(saver.calls[1], QStringLiteral("UnInhibit:4242"));

    bus.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-screensaver"));
}

TEST(ScreenSaverWakeLock, WithoutAScreenSaverServiceItDoesNothing) {
    REQUIRE_PRIVATE_BUS();
    auto lock = createPlatformWakeLock();
    EXPECT_NO_THROW(test::run(lock->setEnabled(true)));
    EXPECT_NO_THROW(test::run(lock->setEnabled(false)));
}

} // namespace
} // namespace qv

#include "session_bus_test.moc"
