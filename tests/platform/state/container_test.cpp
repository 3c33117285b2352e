/*
 * Pins down the rules of a provider container: values are built on first use, kept, rebuilt when
 * something they watch changes, and disposed of on invalidation or, for auto-dispose providers,
 * once the last listener has gone. Providers are global constants that carry recipes, while each
 * test has its own Container for the values. The counters are global as well, so tests reset them
 * or compare differences. Changes reach listeners synchronously, but auto-disposal waits for the
 * event loop, which tests turn by hand. Asynchronous builds wait on a Deferred that the test
 * settles when it chooses.
 */
#include "base/async/deferred.h"
#include "base/async/spawn.h"
#include "platform/state/providers.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace qv::state;

namespace {

// Auto-disposal happens in a later turn of the event loop, so a test must call this before it
// checks that a value has gone.
void drainEvents() {
    QCoreApplication::processEvents();
}

// ---- a computed value watching a notifier

class Counter : public Notifier<int> {
public:
    Counter() { ++created; }
    ~Counter() { ++destroyed; }
    // These totals span all containers in the process, so only a difference between two readings
    // means anything.
    static inline int created = 0;
    static inline int destroyed = 0;

    int build(Ref&) override { return 0; }
    void increment() { setState(state() + 1); }
};

const NotifierProvider<Counter> counterProvider("counterProvider");
int doubledBuilds = 0;
// watch returns the current value and also records the dependency, which is what makes a counter
// change outdate this value.
const Provider<int> doubledProvider("doubledProvider", [](Ref& ref) {
    ++doubledBuilds;
    return ref.watch(counterProvider) * 2;
});

TEST(ContainerTest, ProviderIsCreatedOnFirstUseOnly) {
    Container c;
    // Asking whether a value exists must not create it; the read on the next line does.
    EXPECT_FALSE(c.exists(counterProvider));
    EXPECT_EQ(c.read(counterProvider), 0);
    EXPECT_TRUE(c.exists(counterProvider));
}

TEST(ContainerTest, WatcherRebuildsWhenWatchedNotifierChanges) {
    Container c;
    doubledBuilds = 0;
    std::vector<int> seen;
    // Listening builds the value at once but does not report it, so the initial 0 is missing from
    // the list. That build plus one per increment makes three.
    auto sub = c.listen(doubledProvider, [&](int v) { seen.push_back(v); });
    c.notifier(counterProvider).increment();
    c.notifier(counterProvider).increment();
    EXPECT_EQ(seen, (std::vector<int>{2, 4}));
    EXPECT_EQ(doubledBuilds, 3);
}

TEST(ContainerTest, UnlistenedWatcherRebuildsLazilyOnRead) {
    Container c;
    doubledBuilds = 0;
    EXPECT_EQ(c.read(doubledProvider), 0);
    c.notifier(counterProvider).increment();
    c.notifier(counterProvider).increment();
    // With nobody listening, the two increments only leave the value outdated. The next read
    // rebuilds once and gives 2 * 2 = 4, skipping the value in between.
    EXPECT_EQ(doubledBuilds, 1);
    EXPECT_EQ(c.read(doubledProvider), 4);
    EXPECT_EQ(doubledBuilds, 2);
}

TEST(ContainerTest, ListenDeliversSynchronouslyWithPreviousAndNext) {
    Container c;
    bool inside = false;
    std::vector<std::pair<int, int>> seen;
    auto sub = c.listen(counterProvider, [&](int previous, int next) {
        // The flag is set only around the increments, so a callback put off until later would fail
        // here.
        EXPECT_TRUE(inside);
        seen.emplace_back(previous, next);
    });
    inside = true;
    c.notifier(counterProvider).increment();
    c.notifier(counterProvider).increment();
    c.notifier(counterProvider).increment();
    inside = false;
    // Each call's next is the following call's previous.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}}));
}

TEST(ContainerTest, EveryReplacementIsAnnouncedEvenWhenEqual) {
    Container c;
    int calls = 0;
    auto sub = c.listen(counterProvider, [&](int) { ++calls; });
    // The state is already 0; setState does not compare, so both calls are announced.
    c.notifier(counterProvider).setState(0);
    c.notifier(counterProvider).setState(0);
    EXPECT_EQ(calls, 2);
}

TEST(ContainerTest, ClosedSubscriptionHearsNothing) {
    Container c;
    int calls = 0;
    auto sub = c.listen(counterProvider, [&](int) { ++calls; });
    sub.close();
    c.notifier(counterProvider).increment();
    EXPECT_EQ(calls, 0);
}

// ---- select with a caller's equality

struct User {
    int id;
    QString name;
};

class UserNotifier : public Notifier<User> {
public:
    User build(Ref&) override { return {1, "Ann"}; }
};
const NotifierProvider<UserNotifier> userProvider("userProvider");

TEST(ContainerTest, SelectWithIdEqualityIgnoresChangesOfOtherFields) {
    Container c;
    int calls = 0;
    // The selector passes the whole user on, and the second function decides what counts as a
    // change. A new name under id 1 is therefore ignored, while id 2 is reported.
    auto sub = c.listen(select(
                            userProvider, [](const User& u) { return u; },
                            [](const User& a, const User& b) { return a.id == b.id; }),
                        [&](const User&) { ++calls; });
    c.notifier(userProvider).setState({1, "Ann Lee"});
    EXPECT_EQ(calls, 0);
    c.notifier(userProvider).setState({2, "Bob"});
    EXPECT_EQ(calls, 1);
}

int nameBuilds = 0;
const Provider<QString> userNameProvider("userNameProvider", [](Ref& ref) {
    ++nameBuilds;
    // Watching the selection ties this build to the name alone, so a user with another id but the
    // same name does not run it again.
    return ref.watch(select(userProvider, [](const User& u) { return u.name; }));
});

TEST(ContainerTest, WatchingASelectionRebuildsOnlyWhenThePartChanges) {
    Container c;
    nameBuilds = 0;
    std::vector<QString> seen;
    auto sub = c.listen(userNameProvider, [&](const QString& v) { seen.push_back(v); });
    c.notifier(userProvider).setState({2, "Ann"});
    EXPECT_EQ(nameBuilds, 1);
    c.notifier(userProvider).setState({2, "Bob"});
    EXPECT_EQ(nameBuilds, 2);
    EXPECT_EQ(seen, std::vector<QString>{"Bob"});
}

// ---- invalidate

int resourceDisposals = 0;
int resourceBuilds = 0;
// The value is the number of the build that made it, so a test can tell a rebuilt value from a
// kept one. The dispose hook is registered by each build anew.
const Provider<int> resourceProvider("resourceProvider", [](Ref& ref) {
    ++resourceBuilds;
    ref.onDispose([] { ++resourceDisposals; });
    return resourceBuilds;
});

TEST(ContainerTest, InvalidatingAProviderNeverCreatedDoesNothing) {
    Container c;
    resourceBuilds = resourceDisposals = 0;
    c.invalidate(resourceProvider);
    EXPECT_FALSE(c.exists(resourceProvider));
    EXPECT_EQ(resourceBuilds, 0);
    EXPECT_EQ(resourceDisposals, 0);
}

TEST(ContainerTest, InvalidateRunsDisposeHooksAndRebuildsForListeners) {
    Container c;
    resourceBuilds = resourceDisposals = 0;
    std::vector<int> seen;
    auto sub = c.listen(resourceProvider, [&](int v) { seen.push_back(v); });
    // A listener is present, so the old build is disposed of and the next one runs within this
    // call; the listener gets 2 without any read.
    c.invalidate(resourceProvider);
    EXPECT_EQ(resourceDisposals, 1);
    EXPECT_EQ(seen, std::vector<int>{2});
}

TEST(ContainerTest, InvalidateWithoutListenersRebuildsOnNextRead) {
    Container c;
    resourceBuilds = resourceDisposals = 0;
    EXPECT_EQ(c.read(resourceProvider), 1);
    // Without a listener the dispose hook still runs at once, but the rebuild waits for the next
    // read.
    c.invalidate(resourceProvider);
    EXPECT_EQ(resourceDisposals, 1);
    EXPECT_EQ(resourceBuilds, 1);
    EXPECT_EQ(c.read(resourceProvider), 2);
}

TEST(ContainerTest, InvalidatedNotifierStartsFromAFreshInstance) {
    Container c;
    c.notifier(counterProvider).increment();
    const int created = Counter::created;
    const int destroyed = Counter::destroyed;
    // Invalidation replaces the notifier object as well as its state. A reference obtained from
    // notifier() before this call must not be used afterwards, which is why the increment below
    // fetches it again.
    c.invalidate(counterProvider);
    EXPECT_EQ(c.read(counterProvider), 0);
    EXPECT_EQ(Counter::created, created + 1) << "a new notifier";
    EXPECT_EQ(Counter::destroyed, destroyed + 1) << "the old one is gone";
    c.notifier(counterProvider).increment();
    EXPECT_EQ(c.read(counterProvider), 1);
}

// A provider that, whenever it is built, drops the resource.
const Provider<int> resetterProvider("resetterProvider", [](Ref& ref) {
    // A build may invalidate a provider it does not watch, so this creates no dependency on the
    // resource.
    ref.invalidate(resourceProvider);
    return 0;
});

TEST(ContainerTest, AProviderInvalidatesAnotherThroughItsRef) {
    Container c;
    resourceBuilds = resourceDisposals = 0;
    EXPECT_EQ(c.read(resourceProvider), 1);
    c.read(resetterProvider);
    EXPECT_EQ(resourceDisposals, 1);
    EXPECT_EQ(c.read(resourceProvider), 2);
}

// ---- auto-dispose

int autoDisposals = 0;
const Provider<int> autoProvider(
    "autoProvider",
    [](Ref& ref) {
        ref.onDispose([] { ++autoDisposals; });
        return 7;
    },
    Lifetime::AutoDispose);

TEST(ContainerTest, AutoDisposeRunsOnDisposeWhenTheLastListenerGoes) {
    Container c;
    autoDisposals = 0;
    auto a = c.listen(autoProvider, [](int) {});
    auto b = c.listen(autoProvider, [](int) {});
    a.close();
    drainEvents();
    // One listener is left, so the value has to survive a turn of the event loop.
    EXPECT_EQ(autoDisposals, 0);
    b.close();
    drainEvents();
    EXPECT_EQ(autoDisposals, 1);
    EXPECT_FALSE(c.exists(autoProvider));
}

TEST(ContainerTest, AutoDisposeSurvivesAListenerSwapInOneTurn) {
    Container c;
    autoDisposals = 0;
    auto a = c.listen(autoProvider, [](int) {});
    // For a moment nobody listens. Disposal is not carried out inside close, so the listener added
    // in the same turn keeps the value alive.
    a.close();
    auto b = c.listen(autoProvider, [](int) {});
    drainEvents();
    EXPECT_EQ(autoDisposals, 0);
}

const Provider<int> autoWatcherProvider(
    "autoWatcherProvider", [](Ref& ref) { return ref.watch(autoProvider) + 1; },
    Lifetime::AutoDispose);

TEST(ContainerTest, AutoDisposeCascadesThroughDependencies) {
    Container c;
    autoDisposals = 0;
    {
        // The subscription closes when it leaves this scope. Until then the watcher holds
        // autoProvider alive, though nothing listens to that one directly; the value is 7 + 1 = 8.
        auto sub = c.listen(autoWatcherProvider, [](int) {});
        EXPECT_EQ(c.read(autoWatcherProvider), 8);
    }
    // Two turns allow for disposal in steps: autoProvider loses its last watcher only when
    // autoWatcherProvider goes, and its own disposal may then need another turn.
    drainEvents();
    drainEvents();
    EXPECT_FALSE(c.exists(autoWatcherProvider));
    EXPECT_FALSE(c.exists(autoProvider));
    EXPECT_EQ(autoDisposals, 1);
}

TEST(ContainerTest, ListenWhileEndsWithItsOwner) {
    Container c;
    autoDisposals = 0;
    auto* owner = new QObject;
    int calls = 0;
    // The owner takes the place of a subscription handle: deleting it ends the listening, after
    // which auto-disposal proceeds as usual.
    c.listenWhile(owner, autoProvider, [&](int) { ++calls; });
    drainEvents();
    EXPECT_TRUE(c.exists(autoProvider));
    delete owner;
    drainEvents();
    EXPECT_FALSE(c.exists(autoProvider));
}

// ---- families

const auto greetingFamily = providerFamily<QString, QString>(
    "greetingFamily", [](Ref&, const QString& name) { return "Hello " + name; });

TEST(ContainerTest, FamilyGivesOneProviderPerArgument) {
    Container c;
    // Equal arguments must lead to the same provider object, or a later call could not find the
    // value an earlier one had stored.
    EXPECT_EQ(&greetingFamily("a"), &greetingFamily("a"));
    EXPECT_NE(&greetingFamily("a"), &greetingFamily("b"));
    EXPECT_EQ(c.read(greetingFamily("a")), "Hello a");
    EXPECT_EQ(c.read(greetingFamily("b")), "Hello b");
}

class Tagged : public Notifier<QString> {
public:
    explicit Tagged(int id) : id_(id) {}
    QString build(Ref&) override { return QString::number(id_); }

private:
    int id_;
};
// The family passes its argument to the notifier's constructor, so each argument has an instance
// with a state of its own.
const auto taggedFamily = notifierFamily<Tagged, int>("taggedFamily");

TEST(ContainerTest, NotifierFamilyConstructsFromTheArgument) {
    Container c;
    EXPECT_EQ(c.read(taggedFamily(3)), "3");
    c.notifier(taggedFamily(3)).setState("x");
    EXPECT_EQ(c.read(taggedFamily(4)), "4");
    EXPECT_EQ(c.read(taggedFamily(3)), "x");
}

// ---- asynchronous providers

qv::Deferred<int>* g_nextAnswer = nullptr;
// The Deferred is taken by value, so the suspended coroutine holds its own copy instead of a
// reference to a caller's variable. Copies share one outcome: tests settle the original and this
// wait ends.
QCoro::Task<int> awaitAnswer(qv::Deferred<int> d) {
    co_return co_await d;
}

// The pointer is followed when a build starts, so a test must set it before the first read or
// listen.
const FutureProvider<int> answerProvider("answerProvider",
                                         [](Ref&) { return awaitAnswer(*g_nextAnswer); });

TEST(ContainerTest, FutureProviderGoesFromLoadingToData) {
    Container c;
    qv::Deferred<int> answer;
    g_nextAnswer = &answer;
    std::vector<bool> loading;
    auto sub = c.listen(answerProvider,
                        [&](const AsyncValue<int>& v) { loading.push_back(v.isLoading()); });
    EXPECT_TRUE(c.read(answerProvider).isLoading());
    // Resolving resumes the waiting build within this call, so the data can be read without
    // turning the event loop.
    answer.resolve(42);
    EXPECT_EQ(c.read(answerProvider).value(), 42);
    // Only the change to data is heard; the loading state present when listening began is not
    // reported.
    EXPECT_EQ(loading, std::vector<bool>{false});
    EXPECT_EQ(qv::test::run(future(c, answerProvider)), 42);
}

TEST(ContainerTest, FutureProviderCarriesTheError) {
    Container c;
    qv::Deferred<int> answer;
    g_nextAnswer = &answer;
    auto sub = c.listen(answerProvider, [](const AsyncValue<int>&) {});
    answer.reject(std::make_exception_ptr(qv::NetworkError("offline")));
    EXPECT_TRUE(c.read(answerProvider).hasError());
    EXPECT_EQ(c.read(answerProvider).errorText(), "offline");
    // The state holds the exception itself, so waiting on the provider throws the original type
    // again.
    EXPECT_THROW(qv::test::run(future(c, answerProvider)), qv::NetworkError);
}

TEST(ContainerTest, AnswerOfAnOlderBuildNeverReplacesANewerOne) {
    Container c;
    qv::Deferred<int> first, second;
    g_nextAnswer = &first;
    auto sub = c.listen(answerProvider, [](const AsyncValue<int>&) {});
    // The build started by listen already holds the first Deferred; the rebuild caused by
    // invalidate picks up the second.
    g_nextAnswer = &second;
    c.invalidate(answerProvider);
    second.resolve(2);
    // The older build finishes last, and its 1 must be dropped so that the 2 stays.
    first.resolve(1);
    EXPECT_EQ(c.read(answerProvider).value(), 2);
}

// ---- waits on an element that goes

// Frames of builds still waiting on the base element's value.
int g_waitingOnBase = 0;
// An instance lives in a coroutine's frame, so the count falls whenever that frame is destroyed,
// by a normal return or by an exception.
struct WaitingOnBase {
    WaitingOnBase() { ++g_waitingOnBase; }
    ~WaitingOnBase() { --g_waitingOnBase; }
};

qv::Deferred<int>* g_baseAnswer = nullptr;
const FutureProvider<int> baseProvider("baseProvider",
                                       [](Ref&) { return awaitAnswer(*g_baseAnswer); });

// The frame keeps a plain reference to the container, so it must not run on after the container
// has gone.
QCoro::Task<int> onePastBase(Container& c) {
    WaitingOnBase counted;
    const int base = co_await future(c, baseProvider);
    co_return base + 1;
}
const FutureProvider<int> pastBaseProvider("pastBaseProvider",
                                           [](Ref& ref) { return onePastBase(ref.container()); });

TEST(ContainerTest, ABuildWaitingOnAnotherElementEndsWithTheContainer) {
    qv::Deferred<int> answer;
    g_baseAnswer = &answer;
    {
        Container c;
        auto sub = c.listen(pastBaseProvider, [](const AsyncValue<int>&) {});
        EXPECT_TRUE(c.read(pastBaseProvider).isLoading());
        // Two builds are suspended in a chain here: this one waits for baseProvider, which waits
        // for the unsettled answer.
        ASSERT_EQ(g_waitingOnBase, 1);
    }
    // Left suspended, the frame and what it holds would never be freed.
    EXPECT_EQ(g_waitingOnBase, 0);
    // The answer comes after the container has gone, when there is no element left to receive it.
    answer.resolve(1);
}

// The shared pointer is passed by value so that the frame keeps the string alive for as long as it
// may write to it.
QCoro::Task<> noteOutcome(Container& c, std::shared_ptr<QString> outcome) {
    try {
        *outcome = QString::number(co_await future(c, answerProvider));
    } catch (const qv::StateError&) {
        *outcome = QStringLiteral("ended");
    }
}

TEST(ContainerTest, AWaitOnAnElementInvalidatedUnwatchedEndsWithAnError) {
    Container c;
    qv::Deferred<int> answer;
    g_nextAnswer = &answer;
    // A read starts the build without adding a listener, which decides what invalidate does below.
    EXPECT_TRUE(c.read(answerProvider).isLoading());
    auto outcome = std::make_shared<QString>();
    qv::spawn(noteOutcome(c, outcome));
    EXPECT_TRUE(outcome->isEmpty());
    // With no listener there is no rebuild to wait for: the element is dropped, and the wait ends
    // with a StateError before this call returns.
    c.invalidate(answerProvider);
    EXPECT_EQ(*outcome, "ended");
    EXPECT_FALSE(c.exists(answerProvider));
    answer.resolve(1);
    EXPECT_EQ(*outcome, "ended");
}

class Profile : public AsyncNotifier<QString> {
public:
    QCoro::Task<QString> build(Ref&) override { co_return QStringLiteral("loaded"); }
    // This sets a finished value directly, without passing through loading or running build again.
    void rename(const QString& n) { setState(AsyncValue<QString>::data(n)); }
};
const AsyncNotifierProvider<Profile> profileProvider("profileProvider");

TEST(ContainerTest, AsyncNotifierBuildsAndAcceptsNewStates) {
    Container c;
    EXPECT_EQ(qv::test::run(future(c, profileProvider)), "loaded");
    c.notifier(profileProvider).rename("renamed");
    EXPECT_EQ(c.read(profileProvider).value(), "renamed");
}

// ---- overrides

const Provider<QString> endpointProvider("endpointProvider",
                                         [](Ref&) { return QStringLiteral("real"); });
const Provider<QString> fakeEndpoint("fakeEndpoint", [](Ref&) { return QStringLiteral("fake"); });

TEST(ContainerTest, OverrideReplacesTheRecipeBeforeFirstUse) {
    Container c;
    // Callers go on reading endpointProvider; only the recipe behind it changes.
    c.overrideWith(endpointProvider, fakeEndpoint);
    EXPECT_EQ(c.read(endpointProvider), "fake");
    // The read above has created the value, and from then on an override is refused.
    EXPECT_THROW(c.overrideWith(endpointProvider, fakeEndpoint), qv::StateError);
}

// ---- cycles

extern const Provider<int> loopB;
// loopB is defined further down, but it is touched only when this recipe runs, so the order of
// initialisation does not matter.
const Provider<int> loopA("loopA", [](Ref& ref) { return ref.watch(loopB); });
const Provider<int> loopB("loopB", [](Ref& ref) { return ref.watch(loopA); });

TEST(ContainerTest, ACycleIsAnErrorNotAHang) {
    Container c;
    // Reading loopA builds loopB, which watches loopA while that is still being built; this must
    // be reported instead of recursing without end.
    EXPECT_THROW(c.read(loopA), qv::StateError);
}

} // namespace
