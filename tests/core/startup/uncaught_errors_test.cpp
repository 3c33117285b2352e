/*
 * Follows an exception that nobody caught until it becomes an "uncaught_exception" event in the
 * client event logger's queue. Errors come in three ways: thrown from a Qt event handler, passed
 * straight to safeLogUncaught, or left by a spawned task. Each test makes its own container and
 * registers it as the application's, because without one the error is not logged. The last test
 * covers work put off until the outermost event has ended, which shares the same error handling.
 */
#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/json/json.h"
#include "core/services/telemetry/client_event_logger.h"
#include "core/services/telemetry/client_event_logger_provider.h"
#include "core/settings/app_settings.h"
#include "core/startup/uncaught_errors.h"
#include "platform/state/providers.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using qv::Json;
using qv::startup::safeLogUncaught;

// A handler that throws from inside Qt's event dispatch.
class Thrower : public QObject {
public:
    int handled = 0;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            // Counted before the throw, so a test can wait on it although this handler never
            // returns normally.
            ++handled;
            throw qv::StateError("boom in a handler");
        }
        return QObject::event(e);
    }
};

class UncaughtErrorsTest : public ::testing::Test {
protected:
    UncaughtErrorsTest() : saved(qv::appSettings()) {
        qv::AppSettings settings = saved;
        settings.apiBaseUrl = service.baseUrl();
        qv::setAppSettings(settings);
    }
    // Containers are locals of the tests and are already destroyed here, so the global pointer
    // must not outlive them. The hook and the settings are process-wide as well and are put back
    // for the next test.
    ~UncaughtErrorsTest() override {
        qv::state::setAppContainer(nullptr);
        qv::setUnhandledErrorHook({});
        qv::setAppSettings(saved);
    }

    // Returns copies of the queued events with the wanted name, oldest first as queued. The lookup
    // falls back to an empty name, so an event without that field is passed over instead of
    // throwing.
    std::vector<Json> uncaughtEvents(qv::state::Container& c) {
        std::vector<Json> out;
        for (const Json& e : c.read(qv::clientEventLoggerProvider)->queued())
            if (e.value("name", "") == "uncaught_exception")
                out.push_back(e);
        return out;
    }

    qv::AppSettings saved;
    qv::test::FakeService service;
    qv::test::FakeTimeSource time;
};

TEST_F(UncaughtErrorsTest, ThrowInEventHandlerAfterContainerLogsOnceAndGoesOn) {
    qv::state::Container container;
    qv::state::setAppContainer(&container);
    Thrower thrower;
    // postEvent takes ownership of the event, so it must come from the heap.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    // The loop that dispatched the throwing event keeps running.
    bool later = false;
    // Waiting for both the timer and the count means the test does not depend on which of them the
    // loop serves first.
    QTimer::singleShot(0, [&later] { later = true; });
    ASSERT_TRUE(qv::test::waitUntil([&] { return later && thrower.handled == 1; }));

    const auto events = uncaughtEvents(container);
    ASSERT_EQ(events.size(), 1u);
    const Json& e = events[0];
    EXPECT_EQ(e["category"], "client_error");
    EXPECT_EQ(e["status"], "error");
    EXPECT_EQ(e["metadata"]["source"], "framework");
    EXPECT_EQ(e["metadata"]["error"], "boom in a handler");
    const QString stack = qv::fromStd(e["metadata"]["stack"].get<std::string>());
    EXPECT_LE(stack.split('\n').size(), 20);
}

TEST_F(UncaughtErrorsTest, ThrowBeforeContainerExistsLogsNothing) {
    Thrower thrower;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    ASSERT_TRUE(qv::test::waitUntil([&] { return thrower.handled == 1; }));
    // The container made now sees no event of the earlier error.
    qv::state::Container container;
    qv::state::setAppContainer(&container);
    EXPECT_TRUE(uncaughtEvents(container).empty());
}

TEST_F(UncaughtErrorsTest, CutsErrorTo500CharactersAndStackTo20Lines) {
    qv::state::Container container;
    qv::state::setAppContainer(&container);
    // Joins without a final newline: lines(3) is "frame 1", "frame 2" and "frame 3" with two line
    // breaks between them, so the number of lines is exactly n.
    auto lines = [](int n) {
        QStringList l;
        for (int i = 1; i <= n; ++i)
            l << QStringLiteral("frame %1").arg(i);
        return l.join('\n');
    };
    struct Case {
        const char* name;
        QString error;
        std::optional<QString> stack;
        int errorLength;
        QString sentStack;
    };
    // The first two rows stand on either side of the 500 limit: 500 characters pass whole, 501
    // lose one. For the stack, 12 lines pass and 50 are cut to the first 20. A missing stack must
    // arrive as an empty string, since reading it as a string below would throw on a null.
    const Case cases[] = {
        {"500 characters whole", QString(500, 'a'), lines(12), 500, lines(12)},
        {"501 characters cut", QString(501, 'b'), lines(50), 500, lines(20)},
        {"no stack", QStringLiteral("x"), std::nullopt, 1, QString()},
    };
    for (const Case& c : cases) {
        safeLogUncaught(QStringLiteral("zone"), c.error, c.stack);
        // The cases share one container and its queue keeps growing, so the newest event is the
        // last one. The count of 3 at the end shows that each call logged exactly once.
        const Json e = uncaughtEvents(container).back();
        const QString error = qv::fromStd(e["metadata"]["error"].get<std::string>());
        EXPECT_EQ(error.size(), c.errorLength) << c.name;
        EXPECT_EQ(qv::fromStd(e["metadata"]["stack"].get<std::string>()), c.sentStack) << c.name;
        EXPECT_FALSE(qv::fromStd(e["metadata"]["stack"].get<std::string>()).endsWith('\n'))
            << c.name;
        EXPECT_EQ(e["metadata"]["source"], "zone") << c.name;
    }
    EXPECT_EQ(uncaughtEvents(container).size(), 3u);
}

TEST_F(UncaughtErrorsTest, PlatformHookLogsUnawaitedTaskFailureAsHandled) {
    qv::state::Container container;
    qv::state::setAppContainer(&container);
    qv::startup::installPlatformErrorHook();
    qv::spawn([]() -> QCoro::Task<> {
        // The co_return after the throw is never reached, but it makes the lambda a coroutine.
        // Without it the exception would leave the call itself, before spawn had a task to watch.
        // The task fails before it first suspends, so the event can be read with no wait.
        throw qv::NetworkError("lost the service");
        co_return;
    }());
    const auto events = uncaughtEvents(container);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["metadata"]["source"], "platform");
    EXPECT_EQ(events[0]["metadata"]["error"], "lost the service");
    EXPECT_EQ(events[0]["metadata"]["stack"], "");
}

TEST_F(UncaughtErrorsTest, SourceNamesAreFixedAndDistinct) {
    // The source field is what tells the routes apart in a logged event; two equal names would
    // merge them.
    const QString zone = qv::startup::kZoneSource, framework = qv::startup::kFrameworkSource,
                  platform = qv::startup::kPlatformSource;
    EXPECT_NE(zone, framework);
    EXPECT_NE(zone, platform);
    EXPECT_NE(framework, platform);
}

} // namespace

namespace {

// Keeps work for after the outermost event; sends itself a nested one first.
class AfterEventProbe : public QObject {
public:
    std::vector<QString> ran;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            ran.push_back(QStringLiteral("outer"));
            // sendEvent delivers at once and leaves ownership with the caller, so unlike a posted
            // event this one can live on the stack.
            QEvent nested(QEvent::Type(QEvent::User + 1));
            QCoreApplication::sendEvent(this, &nested);
            // Recorded after the nested event has returned. Work run too early, at the end of the
            // nested event, would show up between "outer" and this entry.
            ran.push_back(QStringLiteral("outer done"));
            return true;
        }
        if (e->type() == QEvent::User + 1) {
            qv::startup::GuardedApplication::runAfterThisEvent([this] {
                ran.push_back(QStringLiteral("after"));
                // Throws after recording itself, so the list shows both that this work ran and
                // that the error did not stop the second one.
                throw qv::StateError("boom after an event");
            });
            qv::startup::GuardedApplication::runAfterThisEvent(
                [this] { ran.push_back(QStringLiteral("after, second")); });
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

TEST_F(UncaughtErrorsTest, WorkKeptForAfterAnEventRunsBeforeTheNextOne) {
    // Outside any event there is nothing to come after.
    EXPECT_FALSE(qv::startup::GuardedApplication::runAfterThisEvent([] {}));
    AfterEventProbe probe;
    QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
    bool next = false;
    // A queued call is posted to the same object behind the User event, and Qt delivers the two in
    // that order. Once next is true, the first event and the work kept for after it must be over.
    QMetaObject::invokeMethod(
        &probe, [&] { next = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(qv::test::waitUntil([&] { return next; }));
    // Not inside the nested event, nor the outer one; one that throws is
    // handled as a handler's error and the next still runs.
    EXPECT_EQ(probe.ran,
              (std::vector<QString>{QStringLiteral("outer"), QStringLiteral("outer done"),
                                    QStringLiteral("after"), QStringLiteral("after, second")}));
}
