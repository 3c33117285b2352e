#pragma once

#include "app/router_provider.h"
#include "core/services/auth/auth_test_fixture.h"
#include "core/services/wakelock/wakelock_manager.h"
#include "core/ui/theme_host.h"
#include "platform/router/router.h"
#include "support/recording_wake_lock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

namespace qv::test {

// The program's one ThemeHost keeps the clock it was made with: make it on
// the system clock, before a fixture installs the fake one that goes with it.
struct ThemeHostOnSystemClock {
    ThemeHostOnSystemClock() { ui::ThemeHost::instance(); }
};

// The real sign-in state (fake service on loopback, tokens in memory) in the
// run's container, as the pages find it, and a wake lock that only records.
class RouterFixture : private ThemeHostOnSystemClock, public AuthFixture {
protected:
    RouterFixture() {
        WakelockManager::setPlatformForTests(wakeLock);
        service.on("POST", "/api/v1/auth/logout", FakeResponse::json({}));
        // The console reads the transcription controller, whose start-up asks
        // for the speech key; an answer keeps it from reporting a failure.
        service.on("GET", "/api/v1/config/stt-key", FakeResponse::json({{"key", "k"}}));
        service.on("POST", "/api/v1/client-errors", FakeResponse::json({}));
    }
    ~RouterFixture() override {
        // Pages replaced during the test are deleted later: let them go now,
        // while their container and wake lock are still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Replies to requests the pages started come in while the fake clock
        // their deadlines run on still exists.
        QElapsedTimer drain;
        drain.start();
        while (drain.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        WakelockManager::setPlatformForTests(nullptr);
    }

    // The stored session that the start-up check restores.
    void storedSession(bool admin = false) {
        store->value = QStringLiteral("tok-stored");
        Json user = userJson();
        user["is_admin"] = admin;
        service.on("GET", "/api/v1/user", FakeResponse::json({{"user", user}}));
    }

    router::Router& router() { return *container.read(app::routerProvider); }

    std::shared_ptr<RecordingWakeLock> wakeLock = std::make_shared<RecordingWakeLock>();
};

} // namespace qv::test
