/*
 * Tests the state behind the people list without any widgets: loading, search and filter, updates
 * and a change of account. The first read of the provider creates it and starts a load, so each
 * test signs in and sets the route before touching the state. Answers pass through load() or
 * updateUser() into the state's users, and filtered() derives the visible list from those users
 * and the query. Delayed answers let the tests act while a request is still on its way.
 */
#include "admin_fixture.h"

#include "features/admin/admin_people.h"

namespace qv::admin::test {
namespace {

using qv::test::run;

class AdminPeopleTest : public AdminFixture {
protected:
    AdminPeople& people() { return container->notifier(adminPeopleProvider); }
    // Returns a reference to the live state; a test that compares before and after has to take a
    // copy.
    const AdminPeopleState& peopleState() { return container->read(adminPeopleProvider); }
    // As the first call in a test this also starts the load, because reading the state creates the
    // provider. Once a load has ended it returns at once.
    bool waitLoaded() {
        return waitUntil([&] { return !peopleState().loading; });
    }
    QStringList ids(const QList<AdminUser>& users) {
        QStringList out;
        for (const auto& u : users)
            out << u.id;
        return out;
    }

    // Covers the four combinations of flags: 1 has none, 2 is blocked, 3 is an admin and 4 is
    // both. The capitals in the last address test that letter case is ignored.
    Json roster = Json{
        {"users",
         {account("1", "Ada", "ada@example.org"), account("2", "Bola", "bola@church.org", true),
          account("3", "Chidi", "chidi@example.org", false, true),
          account("4", "Dayo", "ADMIN@church.org", true, true)}}};
};

TEST_F(AdminPeopleTest, LoadsOnCreationWithoutACaller) {
    signIn(staff());
    service.on("GET", "/api/v1/admin/users", FakeResponse::json(roster));
    // The very first read already reports loading, with an empty list until the answer arrives.
    EXPECT_TRUE(peopleState().loading);
    EXPECT_TRUE(peopleState().filtered().isEmpty());
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(ids(peopleState().users), (QStringList{"1", "2", "3", "4"}));
    EXPECT_FALSE(peopleState().error);
    EXPECT_EQ(service.requests("GET", "/api/v1/admin/users").size(), 1);
}

TEST_F(AdminPeopleTest, SearchAndFilterWorkOnTheLoadedList) {
    signIn(staff());
    service.on("GET", "/api/v1/admin/users", FakeResponse::json(roster));
    ASSERT_TRUE(waitLoaded());
    // A search of blanks counts as none. "doe" is the last name of all four, and active means not
    // blocked, which leaves 1 and 3. "church" matches 2 and 4, but of these only 4 is an admin.
    const struct {
        const char* search;
        AdminFilter filter;
        QStringList ids;
    } cases[] = {
        {"   ", AdminFilter::all, {"1", "2", "3", "4"}},
        {"ADA", AdminFilter::all, {"1"}},
        {"CHURCH", AdminFilter::all, {"2", "4"}},
        {"doe", AdminFilter::active, {"1", "3"}},
        {"", AdminFilter::blocked, {"2", "4"}},
        {"church", AdminFilter::admins, {"4"}},
        {"nobody", AdminFilter::all, {}},
    };
    for (const auto& c : cases) {
        // The query carries over from one case to the next, so both parts are set each time, even
        // when one is empty.
        people().setSearch(QString::fromLatin1(c.search));
        people().setFilter(c.filter);
        EXPECT_EQ(ids(peopleState().filtered()), c.ids) << c.search;
    }
    EXPECT_EQ(service.requests("GET", "/api/v1/admin/users").size(), 1) << "no refetch";
}

TEST_F(AdminPeopleTest, AFailedLoadKeepsTheEarlierAccountsAndTheNextClearsTheMessage) {
    signIn(staff());
    service.on("GET", "/api/v1/admin/users", FakeResponse::json(roster));
    ASSERT_TRUE(waitLoaded());
    service.on("GET", "/api/v1/admin/users", FakeResponse::json(500, {{"message", "down"}}));
    // A failed load does not throw to its caller; the failure is found in the state's error,
    // beside the list from before.
    run(people().load());
    EXPECT_FALSE(peopleState().loading);
    EXPECT_EQ(peopleState().error, QStringLiteral("Could not load users. Try again."));
    EXPECT_EQ(peopleState().users.size(), 4);

    service.on("GET", "/api/v1/admin/users",
               FakeResponse::json({{"users", Json::array()}}).delay(50));
    // The load runs up to its request and then waits out the 50 ms, so the state in between can be
    // checked here.
    auto reload = qv::test::launch(people().load());
    EXPECT_TRUE(peopleState().loading);
    EXPECT_FALSE(peopleState().error) << "cleared when the load starts";
    ASSERT_TRUE(reload->wait());
    EXPECT_TRUE(peopleState().users.isEmpty());
}

TEST_F(AdminPeopleTest, AnOlderLoadFinishingLastDoesNotReplaceTheNewerList) {
    signIn(staff());
    service.on("GET", "/api/v1/admin/users", FakeResponse::json(roster));
    ASSERT_TRUE(waitLoaded());
    // Answers are handed out in the order of the requests: the first load gets "Old" after 300 ms,
    // the second gets "New" without delay.
    service.onSequence(
        "GET", "/api/v1/admin/users",
        {FakeResponse::json({{"users", {account("9", "Old", "old@x.org")}}}).delay(300),
         FakeResponse::json({{"users", {account("8", "New", "new@x.org")}}})});
    auto first = qv::test::launch(people().load());
    // Two requests are the initial load and the first reload. Waiting for both makes sure that the
    // slow answer is taken before the second reload starts.
    ASSERT_TRUE(service.waitForRequests(2));
    auto second = qv::test::launch(people().load());
    ASSERT_TRUE(second->wait());
    // The older load must finish too, or the check would run before its late answer had a chance
    // to replace the list.
    ASSERT_TRUE(first->wait());
    EXPECT_EQ(ids(peopleState().users), QStringList{"8"});
    EXPECT_FALSE(peopleState().loading);
}

TEST_F(AdminPeopleTest, UpdateReplacesEveryEntryOfTheIdInTheStateCurrentAtCompletion) {
    signIn(staff());
    Json twice = roster;
    // Id 2 now appears twice, so an update that stopped at the first match would leave one entry
    // blocked.
    twice["users"].push_back(account("2", "Bola", "bola@church.org", true));
    service.on("GET", "/api/v1/admin/users", FakeResponse::json(twice));
    ASSERT_TRUE(waitLoaded());
    service.on(
        "PATCH", "/api/v1/admin/users/2",
        FakeResponse::json({{"user", account("2", "Bola", "bola@church.org", false)}}).delay(100));
    auto update = qv::test::launch(people().updateUser(QStringLiteral("2"), std::nullopt, false));
    // Changes the state while the update is waiting. Writing back a copy taken when the update
    // began would lose this search.
    people().setSearch(QStringLiteral("bo"));
    ASSERT_TRUE(update->wait());
    update->get();
    EXPECT_EQ(peopleState().query.search, "bo") << "the search set meanwhile stays";
    int unblocked = 0;
    for (const auto& u : peopleState().users)
        unblocked += u.id == "2" && !u.isBlocked;
    EXPECT_EQ(unblocked, 2);

    service.on("PATCH", "/api/v1/admin/users/3", FakeResponse::json(403, {{"message", "no"}}));
    // A copy, since the reference would follow the change it is meant to detect. A refused update
    // throws to the caller and leaves the whole state as it was.
    const AdminPeopleState before = peopleState();
    EXPECT_ANY_THROW(run(people().updateUser(QStringLiteral("3"), true, std::nullopt)));
    EXPECT_EQ(peopleState(), before);
}

TEST_F(AdminPeopleTest, AnotherAccountStartsAFreshList) {
    signIn(staff(true, "1"));
    service.on("GET", "/api/v1/admin/users", FakeResponse::json(roster));
    ASSERT_TRUE(waitLoaded());
    people().setSearch(QStringLiteral("ada"));
    // Signing in under another id drops the state at once, the search included, and the next read
    // loads again. That makes two requests in all.
    signIn(staff(true, "2"));
    EXPECT_EQ(peopleState().query.search, "");
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(service.requests("GET", "/api/v1/admin/users").size(), 2);
}

} // namespace
} // namespace qv::admin::test
