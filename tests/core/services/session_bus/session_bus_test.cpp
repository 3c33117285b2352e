/*
 * Tests the code that talks to the desktop over D-Bus: the keyring that holds the session token,
 * signing in when that keyring is missing or locked, and the screensaver inhibit. Two tests start
 * this same program again with a changed environment; a variable tells the copy to run the checks,
 * and the parent judges it by its exit code and its printed summary. In the locked-keyring copy
 * the daemon's prompt is answered by KeyringPrompter, over the real bus, while the notifier's
 * pauses run on the fake clock. Other tests skip themselves unless a private bus was set up for
 * them.
 */
#include "core/services/auth/auth_service.h"
#include "core/services/auth/auth_test_fixture.h"
#include "core/services/auth/token_store.h"
#include "core/services/wakelock/platform_wake_lock.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv {
namespace {

// The suite runs inside scripts/with-session-bus.sh (scripts/test.sh).
bool onPrivateBus() {
    return qEnvironmentVariable("QV_SESSION_BUS_TESTS") == QLatin1String("1");
}

// Has to be a macro: GTEST_SKIP returns from the function it is written in, so inside a helper it
// would end the helper and the test would go on.
#define REQUIRE_PRIVATE_BUS()                                                                      \
    if (!onPrivateBus())                                                                           \
    GTEST_SKIP() << "needs the private session bus of scripts/with-session-bus.sh"

// Expects a keyring without a token at the start and leaves it that way at the end.
TEST(SecretService, TheSessionTokenRoundTripsThroughTheRealKeyring) {
    REQUIRE_PRIVATE_BUS();
    auto store =
        std::make_shared<KeychainTokenStore>(QString::fromLatin1(AuthService::kStorageService),
                                             QString::fromLatin1(AuthService::kTokenKey));
    // A token that is not there is an empty optional, not an error.
    EXPECT_EQ(test::run(store->read()), std::nullopt);
    test::run(store->write(QStringLiteral("tok-secret-1")));
    EXPECT_EQ(test::run(store->read()), QStringLiteral("tok-secret-1"));
    // Writing again replaces the value under the same service and key; the service below must see
    // the second one.
    test::run(store->write(QStringLiteral("tok-secret-2")));

    // The storage wrapper sees what the keyring holds, and clears it.
    AuthService service(
        std::make_shared<KeychainTokenStore>(QString::fromLatin1(AuthService::kStorageService),
                                             QString::fromLatin1(AuthService::kTokenKey)));
    EXPECT_EQ(test::run(service.readToken()), QStringLiteral("tok-secret-2"));
    test::run(service.clearToken());
    EXPECT_EQ(test::run(service.readToken()), std::nullopt);
    // Removing a token that is already gone must not raise.
    EXPECT_NO_THROW(test::run(store->remove()));
}

// With no keyring to reach (no session bus at all), the store says that
// secure storage cannot be used, at once: the sign-in page then says that a
// session lasts for this run only. Run in a copy of this program whose bus
// address leads nowhere.
TEST(SecretService, WithoutAKeyringTheStoreSaysItCannotBeUsed) {
    // The copy takes this branch and runs the checks. It has to return at the end of it, or it
    // would go on to start a further copy.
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
        // The service turns the store's exception into a value, so its callers get the problem
        // from the result of reading or writing and need no catch.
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
    // A socket path inside a fresh folder, where nothing listens.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + scratch.filePath(QStringLiteral("no-bus")));
    env.insert(QStringLiteral("HOME"), scratch.path());
    // Clients may also look for a bus in the runtime folder, so this moves along with the address.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.path());
    QProcess copy;
    copy.setProcessEnvironment(env);
    // Both outputs come in one stream, so a failure here shows everything the copy printed.
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=SecretService.WithoutAKeyringTheStoreSaysItCannotBeUsed")});
    ASSERT_TRUE(copy.waitForFinished(60'000));
    const QString output = QString::fromUtf8(copy.readAll());
    EXPECT_EQ(copy.exitCode(), 0) << output.toStdString();
    // The exit code alone is not enough: gtest also exits with 0 when the filter matches nothing
    // or the test skips itself.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// ------------------------------------------------ a locked keyring's prompt

// The desktop's keyring prompt as the keyring daemon reaches it (the system
// prompter on the session bus): it shows nothing and is answered by the test.
class KeyringPrompter : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.keyring.internal.Prompter")
public:
    // How often a prompt would have appeared on the screen. The test uses it to show that a
    // cancelled prompt is not raised again.
    int prompts = 0;
    int stops = 0;
    // True from PerformPrompt until StopPrompting.
    bool open = false;
    // Cancels the prompt on the screen, as its Cancel button does.
    void cancel() {
        // "no" declines the prompt. The daemon follows up with StopPrompting, which is what the
        // test waits for.
        callBack(QStringLiteral("PromptReady"), {QStringLiteral("no"), QVariantMap(), QString()});
    }
public Q_SLOTS:
    void BeginPrompting(const QDBusObjectPath& callback) {
        // message() is valid only while a call is being handled, so the caller and its callback
        // path are kept for the later answers. The exchange runs: BeginPrompting, PromptReady with
        // an empty reply, PerformPrompt, PromptReady with the answer, StopPrompting, PromptDone.
        caller_ = message().service();
        callback_ = callback.path();
        // Ready for the prompt: told after this call has returned.
        QMetaObject::invokeMethod(
            this,
            [this] {
                callBack(QStringLiteral("PromptReady"), {QString(), QVariantMap(), QString()});
            },
            Qt::QueuedConnection);
    }
    void PerformPrompt(const QDBusObjectPath&, const QString&, const QVariantMap&, const QString&) {
        ++prompts;
        open = true;
    }
    void StopPrompting(const QDBusObjectPath&) {
        open = false;
        ++stops;
        // Queued for the same reason as the ready call: the daemon should have the reply to
        // StopPrompting before it is told that the prompt is done.
        QMetaObject::invokeMethod(
            this, [this] { callBack(QStringLiteral("PromptDone"), {}); }, Qt::QueuedConnection);
    }

private:
    // Sent without waiting, because a blocking call would hold up the event loop on which the
    // daemon's next call to this object is served.
    void callBack(const QString& method, const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            caller_, callback_, QStringLiteral("org.gnome.keyring.internal.Prompter.Callback"),
            method);
        call.setArguments(arguments);
        QDBusConnection::sessionBus().asyncCall(call);
    }
    QString caller_;
    QString callback_;
};

// A secret as the Secret Service passes it: (session, parameters, value,
// content type).
struct ServiceSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// The order of the fields is the wire format, one D-Bus structure of the type (oayays). Reading
// below has to follow the same order.
QDBusArgument& operator<<(QDBusArgument& out, const ServiceSecret& s) {
    out.beginStructure();
    out << s.session << s.parameters << s.value << s.contentType;
    out.endStructure();
    return out;
}

// The tests only send secrets, but registering the type with Qt D-Bus needs both operators.
const QDBusArgument& operator>>(const QDBusArgument& in, ServiceSecret& s) {
    in.beginStructure();
    in >> s.session >> s.parameters >> s.value >> s.contentType;
    in.endStructure();
    return in;
}

} // namespace
} // namespace qv

// The macro must stand at global scope, so both namespaces are closed for it and opened again
// below.
Q_DECLARE_METATYPE(qv::ServiceSecret)

namespace qv {
namespace {

constexpr auto kSecrets = "org.freedesktop.secrets";
constexpr auto kSecretsPath = "/org/freedesktop/secrets";
constexpr auto kSecretService = "org.freedesktop.Secret.Service";
// An alias that stands for whichever keyring is the default one. unlockKeyring() looks up the real
// path behind it with ReadAlias.
constexpr auto kDefaultKeyring = "/org/freedesktop/secrets/aliases/default";
// The daemon of the copy is started with this password and unlockKeyring() gives it again, so both
// have to use this one constant.
constexpr auto kKeyringPassword = "qv-locked-keyring";

// Waits up to 10 s without turning the event loop, so objects of this thread serve no calls
// meanwhile. A failure comes back as a message of another type, which is why callers check type()
// before they read the arguments.
QDBusMessage callSecrets(const QString& path, const QString& interface, const QString& method,
                         const QVariantList& arguments) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kSecrets), path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10'000);
}

// Whether the default keyring is locked, as the Secret Service says.
bool keyringLocked() {
    const QDBusMessage reply = callSecrets(
        QString::fromLatin1(kDefaultKeyring), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"),
        {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
    // The property comes wrapped in a D-Bus variant and is unpacked in two steps. A failed call
    // gives false, like an open keyring.
    return reply.type() == QDBusMessage::ReplyMessage &&
           reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

// Unlocks the default keyring with its password, as the desktop's password
// manager does (no prompt).
void unlockKeyring() {
    // Without this registration Qt cannot put the struct into a message.
    qDBusRegisterMetaType<ServiceSecret>();
    // "plain" means that secrets cross the bus unencrypted, so the password can be sent as it is.
    // The reply holds an output value and then the session path, hence index 1 below.
    const QDBusMessage opened =
        callSecrets(QString::fromLatin1(kSecretsPath), QString::fromLatin1(kSecretService),
                    QStringLiteral("OpenSession"),
                    {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    ASSERT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
    const auto session = opened.arguments().value(1).value<QDBusObjectPath>();
    const QDBusMessage alias =
        callSecrets(QString::fromLatin1(kSecretsPath), QString::fromLatin1(kSecretService),
                    QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    ASSERT_EQ(alias.type(), QDBusMessage::ReplyMessage) << alias.errorMessage().toStdString();
    const auto keyring = alias.arguments().value(0).value<QDBusObjectPath>();
    const ServiceSecret secret{
        session, {}, QByteArray(kKeyringPassword), QStringLiteral("text/plain")};
    const QDBusMessage unlocked =
        callSecrets(QString::fromLatin1(kSecretsPath),
                    QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
                    QStringLiteral("UnlockWithMasterPassword"),
                    {QVariant::fromValue(keyring), QVariant::fromValue(secret)});
    ASSERT_EQ(unlocked.type(), QDBusMessage::ReplyMessage) << unlocked.errorMessage().toStdString();
}

class LockedKeyringTest : public test::AuthFixture {
protected:
    // Puts an AuthService on the real keyring in place of the fixture's. realKeyring is a member
    // and so is already built when this body runs, although it is declared further down.
    LockedKeyringTest() { container.overrideWith(authServiceProvider, realKeyring); }
    state::Provider<std::shared_ptr<AuthService>> realKeyring{
        "realKeyring", [](state::Ref&) {
            return std::make_shared<AuthService>(std::make_shared<KeychainTokenStore>(
                QString::fromLatin1(AuthService::kStorageService),
                QString::fromLatin1(AuthService::kTokenKey)));
        }};
};

// The keyring holds the session but is locked at start-up, and the operator
// cancels its prompt: the sign-in page keeps saying that it is locked and
// what to do, the prompt does not come back by itself, and unlocking the
// keyring later (in the desktop's password manager) signs in within 5 s.
// Run in a copy of this program on a bus and keyring of its own, whose
// prompts reach this test.
TEST_F(LockedKeyringTest, ACancelledPromptKeepsSayingSoAndUnlockingSignsIn) {
    // The reverse of the keyring test above: without the variable this is the parent, which
    // prepares a folder, starts the copy and returns. The checks proper come after this block.
    if (qEnvironmentVariable("QV_LOCKED_KEYRING_COPY") != QLatin1String("1")) {
        const QString runSession =
            QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        const QString daemon =
            QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (runSession.isEmpty() || daemon.isEmpty())
            GTEST_SKIP() << "needs dbus-run-session and gnome-keyring-daemon";
        QTemporaryDir scratch;
        ASSERT_TRUE(scratch.isValid());
        ASSERT_TRUE(QDir(scratch.path()).mkdir(QStringLiteral("run")));
        // The XDG rules ask for a runtime folder that its owner alone can use.
        QFile::setPermissions(scratch.filePath(QStringLiteral("run")), QFileDevice::ReadOwner |
                                                                           QFileDevice::WriteOwner |
                                                                           QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QV_LOCKED_KEYRING_COPY"), QStringLiteral("1"));
        // Home, data, config and runtime folders all lie in the scratch folder, so the daemon
        // makes a new keyring there and the user's own is left alone.
        env.insert(QStringLiteral("HOME"), scratch.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.filePath(QStringLiteral("run")));
        // dbus-run-session sets the address of the bus it starts; the inherited one must not reach
        // the copy.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        QProcess copy;
        copy.setProcessEnvironment(env);
        copy.setProcessChannelMode(QProcess::MergedChannels);
        // sh takes the program path as $0 and the filter as $@. The script pipes the password to
        // the daemon, evaluates the variables that it prints, such as its process id, runs the
        // program and stops the daemon. It keeps the program's status in s, because otherwise the
        // exit code would be that of kill.
        copy.start(runSession,
                   {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("eval \"$(printf %1 | gnome-keyring-daemon --unlock "
                                   "--components=secrets)\"; \"$0\" \"$@\"; s=$?; kill "
                                   "\"$GNOME_KEYRING_PID\" 2>/dev/null; exit $s")
                        .arg(QString::fromLatin1(kKeyringPassword)),
                    QCoreApplication::applicationFilePath(),
                    QStringLiteral("--gtest_filter=LockedKeyringTest."
                                   "ACancelledPromptKeepsSayingSoAndUnlockingSignsIn")});
        ASSERT_TRUE(copy.waitForFinished(120'000));
        const QString output = QString::fromUtf8(copy.readAll());
        EXPECT_EQ(copy.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        return;
    }
    KeyringPrompter prompter;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Object and name have to be on the bus before the locked keyring is read, as the daemon sends
    // its prompt to that name.
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/gnome/keyring/Prompter"), &prompter,
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.gnome.keyring.SystemPrompter")));

    // The session of an earlier run, kept in the keyring, which is locked now.
    KeychainTokenStore keyring(QString::fromLatin1(AuthService::kStorageService),
                               QString::fromLatin1(AuthService::kTokenKey));
    // Written while the keyring is still open from start-up, so it raises no prompt.
    test::run(keyring.write(QStringLiteral("tok-stored")));
    const QDBusMessage locked =
        callSecrets(QString::fromLatin1(kSecretsPath), QString::fromLatin1(kSecretService),
                    QStringLiteral("Lock"),
                    {QVariant::fromValue(QList<QDBusObjectPath>{
                        QDBusObjectPath(QString::fromLatin1(kDefaultKeyring))})});
    ASSERT_EQ(locked.type(), QDBusMessage::ReplyMessage) << locked.errorMessage().toStdString();
    ASSERT_TRUE(keyringLocked());

    service.on("GET", "/api/v1/user", test::FakeResponse::json({{"user", test::userJson()}}));
    // Reading the provider builds the notifier, which starts to read the token and so brings up
    // the prompt.
    container.read(authNotifierProvider);
    // The keyring's prompt is up: after 5 s the sign-in page says why.
    ASSERT_TRUE(test::waitUntil([&] { return prompter.open; }));
    // Advanced only once the prompt is open: by then the read is pending, and its limit can run
    // out on the fake clock.
    time.advance(AuthService::kReadTimeoutMs);
    ASSERT_TRUE(waitInitialized());
    EXPECT_EQ(authState().errorMessage, AuthNotifier::kKeyringLockedNotice);

    // The operator cancels it: the page keeps saying that the keyring is
    // locked, now with what to do, and the prompt stays away.
    prompter.cancel();
    // The daemon's StopPrompting shows that it has taken the cancel.
    ASSERT_TRUE(test::waitUntil([&] { return prompter.stops == 1; }));
    EXPECT_TRUE(test::waitUntil([&] {
        return authState().errorMessage == AuthNotifier::kKeyringStillLockedNotice;
    })) << "the page says: "
        << authState().errorMessage.value_or("(nothing)").toStdString();
    // Twenty seconds, each once the keyring has been looked at again.
    const auto lookedAtAgain = [&] {
        // A look at the keyring takes real time on the bus, while the pause between two looks is
        // on the fake clock. A timer due in kUnlockCheckMs means that one look is over and the
        // next is armed; moving the clock sooner could pass while nothing waits on it. Being
        // signed in ends the wait too, as the loop after the unlock may get there first.
        return test::waitUntil(
            [&] {
                return authState().isAuthenticated() ||
                       time.hasTimerDueIn(AuthNotifier::kUnlockCheckMs);
            },
            5'000);
    };
    for (int second = 0; second < 20; ++second) {
        ASSERT_TRUE(lookedAtAgain()) << "not looked at again after " << second << " s";
        time.advance(1'000);
    }
    EXPECT_EQ(authState().status, AuthStatus::unauthenticated);
    EXPECT_EQ(authState().errorMessage, AuthNotifier::kKeyringStillLockedNotice);
    // The repeated looks have to find out about the lock without asking the user again.
    EXPECT_EQ(prompter.prompts, 1) << "the cancelled prompt came back by itself";

    // Unlocked elsewhere: signed in within 5 s, with the kept session.
    unlockKeyring();
    // A failed ASSERT inside unlockKeyring() leaves that function only, so the outcome is checked
    // again here.
    ASSERT_FALSE(keyringLocked());
    for (int second = 0; second < 5 && !authState().isAuthenticated(); ++second) {
        ASSERT_TRUE(lookedAtAgain());
        if (!authState().isAuthenticated())
            time.advance(1'000);
    }
    // The last step above may have moved the clock without waiting for the look it set off, and
    // that look still needs real time.
    test::waitUntil([&] { return authState().isAuthenticated(); }, 5'000);
    ASSERT_TRUE(authState().isAuthenticated()) << "still signed out 5 s after the unlock";
    // The token in the request is the one written before the lock, so the session was restored and
    // not made anew.
    EXPECT_EQ(service.requests("GET", "/api/v1/user").value(0).header("Authorization"),
              QByteArray("Bearer tok-stored"));
    EXPECT_EQ(prompter.prompts, 1);
    bus.unregisterService(QStringLiteral("org.gnome.keyring.SystemPrompter"));
}

// A desktop's screensaver service, on a connection of its own. The suite's
// tests share one bus and run in parallel, so it records only the calls of
// the one sender under test.
class FakeScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // The sender is a unique bus name, as baseService() gives it, and not a well-known one.
    explicit FakeScreenSaver(QString sender) : sender_(std::move(sender)) {}
    QStringList calls;
public Q_SLOTS:
    // Callers that are not recorded get the cookie as well, so wake locks of tests running beside
    // this one still get a proper answer.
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
    // Each connection has a unique name on the bus, so this tells processes apart even when they
    // make the same call.
    bool fromSender() const { return message().service() == sender_; }
    QString sender_;
};

TEST(ScreenSaverWakeLock, InhibitsAndReleasesWithTheCookie) {
    REQUIRE_PRIVATE_BUS();
    // The fake needs a connection of its own, separate from sessionBus(), whose unique name is
    // given to it as the sender to record.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                        QStringLiteral("fake-screensaver"));
    ASSERT_TRUE(bus.isConnected());
    FakeScreenSaver saver(QDBusConnection::sessionBus().baseService());
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

    auto lock = createPlatformWakeLock();
    test::run(lock->setEnabled(true));
    // Switching off has to hand back the cookie that Inhibit returned, so 4242 appears again in
    // the second call.
    test::run(lock->setEnabled(false));
    ASSERT_EQ(saver.calls.size(), 2);
    EXPECT_TRUE(saver.calls[0].startsWith(QStringLiteral("Inhibit:")));
    EXPECT_EQ(saver.calls[1], QStringLiteral("UnInhibit:4242"));

    bus.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    // Qt keeps a named connection until it is disconnected by that name.
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-screensaver"));
}

// Checks only that no error comes out, so it holds even while another test has its fake service on
// the shared bus.
TEST(ScreenSaverWakeLock, WithoutAScreenSaverServiceItDoesNothing) {
    REQUIRE_PRIVATE_BUS();
    auto lock = createPlatformWakeLock();
    EXPECT_NO_THROW(test::run(lock->setEnabled(true)));
    EXPECT_NO_THROW(test::run(lock->setEnabled(false)));
}

} // namespace
} // namespace qv

#include "session_bus_test.moc"
