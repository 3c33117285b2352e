/*
 * Implements the display wake lock for the platform chosen at compile time. On Windows a call sets
 * the calling thread's execution state and finishes without waiting. Elsewhere an Inhibit call on
 * the session bus returns a cookie, which the object keeps and later hands back with UnInhibit, so
 * enabling and disabling must go through the same object. D-Bus replies are awaited on the event
 * loop, not blocked on.
 */
#include "core/services/wakelock/platform_wake_lock.h"

#include "base/errors.h"

#include <QtGlobal>
#include <optional>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <qcoro/qcorosignal.h>
#endif

namespace qv {

namespace {

#ifdef Q_OS_WIN

// The execution state belongs to the calling thread, so the lock must be turned off on the thread
// that turned it on, and it ends with that thread.
class WindowsWakeLock final : public PlatformWakeLock {
public:
    QCoro::Task<> setEnabled(bool enabled) override {
        // ES_CONTINUOUS makes the request last until the next call that uses it; without it the
        // other flags would just reset the idle timers once. Passed alone, it clears both
        // requirements.
        const EXECUTION_STATE flags =
            enabled ? (ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED) : ES_CONTINUOUS;
        // The call returns the previous state, and zero on failure.
        if (SetThreadExecutionState(flags) == 0)
            throw Error(QStringLiteral("SetThreadExecutionState failed"));
        co_return;
    }
};

#else

constexpr auto kService = "org.freedesktop.ScreenSaver";
constexpr auto kPath = "/org/freedesktop/ScreenSaver";
constexpr auto kInterface = "org.freedesktop.ScreenSaver";

// The desktop's screensaver inhibition; without a session bus or a screensaver
// service there is nothing to keep awake, so it does nothing.
class DBusScreenSaverWakeLock final : public PlatformWakeLock {
public:
    QCoro::Task<> setEnabled(bool enabled) override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            co_return;
        if (enabled) {
            // A held cookie means the inhibition is already in place. Asking again would overwrite
            // it and leave the first inhibition with no cookie to end it.
            if (cookie_)
                co_return;
            auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Inhibit");
            QString name = QCoreApplication::applicationName();
            if (name.isEmpty())
                name = QStringLiteral("QuorVantis");
            call << name << QStringLiteral("Live session");
            QDBusPendingReply<uint> reply = co_await callAsync(bus, call);
            // A missing service counts as success with cookie_ left empty, so the matching disable
            // returns early as well.
            if (reply.isError() && isAbsent(reply.error()))
                co_return;
            if (reply.isError())
                throw Error(QStringLiteral("screensaver inhibit failed: ") +
                            reply.error().message());
            cookie_ = reply.value();
        } else {
            if (!cookie_)
                co_return;
            // The cookie is taken out before the wait, so a second disable in the meantime finds
            // none and does not send it twice. It stays gone even if the call fails.
            const uint cookie = *std::exchange(cookie_, std::nullopt);
            auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "UnInhibit");
            call << cookie;
            QDBusPendingReply<> reply = co_await callAsync(bus, call);
            if (reply.isError())
                throw Error(QStringLiteral("screensaver uninhibit failed: ") +
                            reply.error().message());
        }
    }

private:
    // No screensaver service on this desktop: nothing to inhibit.
    static bool isAbsent(const QDBusError& error) {
        return error.type() == QDBusError::ServiceUnknown ||
               error.type() == QDBusError::UnknownObject ||
               error.type() == QDBusError::UnknownMethod;
    }

    // The parameters are taken by value so that the coroutine's frame holds its own connection and
    // message across the wait.
    static QCoro::Task<QDBusPendingCall> callAsync(QDBusConnection bus, QDBusMessage call) {
        QDBusPendingCall pending = bus.asyncCall(call);
        QDBusPendingCallWatcher watcher(pending);
        if (!watcher.isFinished())
            co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
        // The watcher was made from pending and refers to the same call, so this handle carries
        // the reply that was waited for.
        co_return pending;
    }

    // Holds a value from a successful Inhibit until the next disable; empty means there is nothing
    // to release.
    std::optional<uint> cookie_;
};

#endif

} // namespace

std::unique_ptr<PlatformWakeLock> createPlatformWakeLock() {
#ifdef Q_OS_WIN
    return std::make_unique<WindowsWakeLock>();
#else
    return std::make_unique<DBusScreenSaverWakeLock>();
#endif
}

} // namespace qv
