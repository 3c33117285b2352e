/*
 * Runs the whole of runStartup() with chosen steps replaced through StartupSeams, and checks what
 * it shows, returns and leaves registered for the process. The fixture points the settings at a
 * local fake service before each run, so requests made during start-up land there. A test fills in
 * the seams, calls runStartup(), then looks at the StartupResult: its exit code, its container and
 * the steps its caller has to run after the first screen. The app container, database factory,
 * error hook and settings are process-wide, so the fixture puts them back after each test.
 */
#include "app/startup.h"
#include "base/async/spawn.h"
#include "base/errors.h"
#include "core/settings/app_settings.h"
#include "core/update/update_engine.h"
#include "platform/db/database_factory.h"
#include "platform/state/providers.h"
#include "platform/video/media_library.h"
#include "support/fake_service.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace qv::app;

class StartupTest : public ::testing::Test {
protected:
    // The settings are copied before the constructor changes them, so the destructor can restore
    // exactly what was there.
    StartupTest() : saved(qv::appSettings()) {
        qv::AppSettings s = saved;
        s.apiBaseUrl = service.baseUrl();
        s.productWebsite = service.baseUrl();
        qv::setAppSettings(s);
    }
    // This body runs before the members are destroyed, so the settings stop naming the fake
    // service's address while the service still exists.
    ~StartupTest() override {
        qv::state::setAppContainer(nullptr);
        qv::db::setDatabaseFactory(nullptr);
        qv::setUnhandledErrorHook({});
        qv::setAppSettings(saved);
    }
    qv::AppSettings saved;
    qv::test::FakeService service;
};

TEST_F(StartupTest, MissingSqliteIsNamedAndExitsNonZeroBeforeTheRoot) {
    QString shown;
    bool rootRan = false;
    StartupSeams seams;
    seams.loadSqlite = [&] { throw NativeLibraryError("SQLite", "not found"); };
    seams.showLoadFailure = [&](const QString& library, const QString&) { shown = library; };
    seams.runRoot = [&](qv::state::Container&) { rootRan = true; };
    StartupResult result = runStartup(seams);
    EXPECT_EQ(shown, "SQLite");
    EXPECT_NE(result.exitCode, 0);
    EXPECT_FALSE(rootRan);
    EXPECT_EQ(result.container, nullptr);
    // A failed load must leave nothing registered either: no container, and a database factory
    // whose lookup throws.
    EXPECT_EQ(qv::state::appContainer(), nullptr);
    EXPECT_THROW(qv::db::databaseFactory(), qv::StateError);
}

// libmpv opens once the first screen is settled; when it cannot be opened,
// the user is told by name and the run ends with a non-zero status.
TEST_F(StartupTest, ALibmpvThatCannotBeOpenedIsNamedOnceKnownAndEndsTheRun) {
    qv::video::MediaLibrary missing({"libqv-no-such-player.so.9"});
    QString shown;
    QString detail;
    // -1 stands for "quit not called yet", which is what the wait below polls for.
    int quitWith = -1;
    bool rootRan = false;
    StartupSeams seams;
    seams.mediaLibrary = &missing;
    seams.showLoadFailure = [&](const QString& library, const QString& text) {
        shown = library;
        detail = text;
    };
    seams.quit = [&](int status) { quitWith = status; };
    seams.runRoot = [&](qv::state::Container&) { rootRan = true; };
    StartupResult result = runStartup(seams);
    // The missing player is not known at this point, so runStartup() still reports success and the
    // root runs.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(rootRan);
    // One turn of the event loop gives queued work its chance, so the next two checks show that
    // the player is not opened by such work.
    QCoreApplication::processEvents();
    EXPECT_FALSE(missing.started());
    EXPECT_TRUE(shown.isEmpty());

    // runStartup() only returns these steps. Running them here plays the part of the caller once
    // its first screen is up.
    for (const auto& step : result.afterFirstScreen)
        step();
    EXPECT_TRUE(missing.started());
    // The failure arrives later through the event loop, so the test waits for quit before reading
    // what was shown.
    ASSERT_TRUE(qv::test::waitUntil([&] { return quitWith != -1; }));
    EXPECT_EQ(quitWith, 2);
    EXPECT_EQ(shown, "libmpv");
    EXPECT_TRUE(detail.startsWith("libmpv: ")) << detail.toStdString();
    EXPECT_TRUE(detail.contains("libqv-no-such-player.so.9")) << detail.toStdString();
}

TEST_F(StartupTest, RealLibrariesLoadAndTheRootRunsInTheContainer) {
    qv::state::Container* seen = nullptr;
    StartupSeams seams;
    // The load steps are not replaced here, so a library that fails to load fails the test by
    // name.
    seams.showLoadFailure = [](const QString& library, const QString& detail) {
        ADD_FAILURE() << library.toStdString() << ": " << detail.toStdString();
    };
    seams.runRoot = [&](qv::state::Container& c) { seen = &c; };
    StartupResult result = runStartup(seams);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_NE(result.container, nullptr);
    EXPECT_EQ(seen, result.container.get());
    EXPECT_EQ(qv::state::appContainer(), result.container.get());
    // Every database of the run opens through the worker-backed factory.
    EXPECT_NO_THROW(qv::db::databaseFactory());
    // The update check was asked for, on the feed of the product web site.
    EXPECT_TRUE(service.waitForRequests(1));
    EXPECT_EQ(service.requests("GET", "/updates/appcast-windows.xml").size(), 1);
}

TEST_F(StartupTest, ACastCrashTraceOfThePreviousRunIsReportedWithoutHoldingUpTheRoot) {
    QTemporaryDir local;
    const QString folder = QDir(local.path()).filePath("QuorVantis");
    QDir().mkpath(folder);
    QFile trace(QDir(folder).filePath("cast-crash-trace.txt"));
    ASSERT_TRUE(trace.open(QIODevice::WriteOnly));
    trace.write("cast host stopped");
    trace.close();
    // The variable has to be set before runStartup(), and the folder and trace file have to exist
    // by then.
    qputenv("LOCALAPPDATA", local.path().toUtf8());
    // The report waits for the service; the root runs meanwhile.
    service.on("POST", "/api/v1/client-errors",
               qv::test::FakeResponse::json(201, {{"ok", true}}).hang());

    bool rootRan = false;
    StartupSeams seams;
    seams.runRoot = [&](qv::state::Container&) { rootRan = true; };
    StartupResult result = runStartup(seams);
    qunsetenv("LOCALAPPDATA");
    EXPECT_TRUE(rootRan);
    // The trace is gone as soon as runStartup() returns, although its report is still unanswered,
    // so a later launch does not find it again.
    EXPECT_FALSE(trace.exists());
    // Other errors may be posted to the same address, so only reports with this code are counted.
    auto sent = [&] {
        std::vector<qv::Json> out;
        for (const auto& r : service.requests("POST", "/api/v1/client-errors"))
            if (r.json().value("error_code", "") == "presenter-009")
                out.push_back(r.json());
        return out;
    };
    ASSERT_TRUE(qv::test::waitUntil([&] { return sent().size() == 1; }));
    EXPECT_EQ(sent()[0]["message"], "Cast crash trace from prior launch:\ncast host stopped");
    // The held answer is let go only after the checks, which proves that neither the root nor the
    // sending needed it.
    service.releaseHeld();
}

} // namespace
