/*
 * Runs runStartup with its seams replaced, once with native libraries that fail to load and once
 * with the real ones. A failure must reach showLoadFailure and leave no container; a success must
 * hand one container to runRoot, to the result and to the application-wide pointer. The fixture
 * sends the service and web site addresses to a fake local service.
 */
#include "core/async/spawn.h"
#include "core/settings/app_settings.h"
#include "core/startup/startup.h"
#include "core/update/update_engine.h"
#include "platform/state/providers.h"
#include "support/fake_service.h"

#include <gtest/gtest.h>

namespace {

using namespace qv::startup;

class StartupTest : public ::testing::Test {
protected:
    StartupTest() : saved(qv::appSettings()) {
        qv::AppSettings s = saved;
        s.apiBaseUrl = service.baseUrl();
        s.productWebsite = service.baseUrl();
        qv::setAppSettings(s);
    }
    // The container belongs to the StartupResult in the test's body, which is gone by now, so the
    // application-wide pointer is cleared. The settings are global too and would otherwise carry a
    // dead service's address into later tests.
    ~StartupTest() override {
        qv::state::setAppContainer(nullptr);
        qv::setUnhandledErrorHook({});
        qv::setAppSettings(saved);
    }
    qv::AppSettings saved;
    qv::test::FakeService service;
};

TEST_F(StartupTest, MissingNativeLibraryIsNamedAndExitsNonZero) {
    struct Case {
        const char* name;
        bool mpvFails;
        QString library;
    };
    for (const Case& c : {Case{"libmpv", true, "libmpv"}, Case{"sqlite", false, "SQLite"}}) {
        QString shown;
        bool rootRan = false;
        StartupSeams seams;
        seams.initMediaPlayer = [&] {
            if (c.mpvFails)
                throw NativeLibraryError("libmpv", "not found");
        };
        // This throws in both cases. With libmpv failing first, startup must stop there: going on
        // to SQLite would overwrite the name in shown.
        seams.loadSqlite = [&] { throw NativeLibraryError("SQLite", "not found"); };
        seams.showLoadFailure = [&](const QString& library, const QString&) { shown = library; };
        seams.runRoot = [&](qv::state::Container&) { rootRan = true; };
        StartupResult result = runStartup(seams);
        EXPECT_EQ(shown, c.library) << c.name;
        EXPECT_NE(result.exitCode, 0) << c.name;
        EXPECT_FALSE(rootRan) << c.name;
        EXPECT_EQ(result.container, nullptr) << c.name;
        EXPECT_EQ(qv::state::appContainer(), nullptr) << c.name;
    }
}

TEST_F(StartupTest, RealLibrariesLoadAndTheRootRunsInTheContainer) {
    qv::state::Container* seen = nullptr;
    StartupSeams seams;
    seams.showLoadFailure = [](const QString& library, const QString& detail) {
        ADD_FAILURE() << library.toStdString() << ": " << detail.toStdString();
    };
    // The root only notes the address it was given, which is compared below with the container the
    // result owns.
    seams.runRoot = [&](qv::state::Container& c) { seen = &c; };
    StartupResult result = runStartup(seams);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_NE(result.container, nullptr);
    EXPECT_EQ(seen, result.container.get());
    EXPECT_EQ(qv::state::appContainer(), result.container.get());
    // The update check was asked for, on the feed of the product web site.
    EXPECT_TRUE(service.waitForRequests(1));
    EXPECT_EQ(service.requests("GET", "/updates/appcast-windows.xml").size(), 1);
}

} // namespace
