#include "core/services/auth/auth_service.h"
#include "core/services/auth/token_store.h"
#include "core/services/wakelock/platform_wake_lock.h"
#include "support/test_util.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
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
