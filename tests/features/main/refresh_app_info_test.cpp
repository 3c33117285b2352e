// The shell against the real sign-in state: the user is restored from the
// secure storage and read from the service fake over loopback.

#include "core/services/auth/auth_test_fixture.h"
#include "core/ui/app_notification.h"
#include "core/ui/theme_host.h"
#include "core/ui/tween.h"
#include "features/bibles/bible_versions_providers.h"
#include "shell_fixture.h"

#include <QBuffer>
#include <QImage>

namespace qv::main_shell::test {
namespace {

using qv::test::FakeResponse;

// The local list without a database: the test counts how often it is read.
int localBuilds = 0;
// Stands in for the local list and raises the counter each time it is built, so a refresh that
// reaches the local list can be told from one that just asks the service again. The counter is
// global, so SetUp sets it back to 0.
const state::FutureProvider<bibles::BibleVersionList> countedLocalVersions(
    "countedLocalVersions", [](state::Ref&) -> QCoro::Task<bibles::BibleVersionList> {
        ++localBuilds;
        bibles::BibleVersionList list{bibles::BibleVersion{1, QStringLiteral("King James Version"),
                                                           QStringLiteral("KJV"), 1611,
                                                           bibles::BibleVersionSource::bundled}};
        co_return list;
    });

QStringList abbreviations(const bibles::BibleVersionList& list) {
    QStringList out;
    for (const auto& v : list)
        out << v.abbreviation;
    return out;
}

// Encodes into memory, with the buffer writing straight into bytes. The single colour makes a
// sampled pixel independent of how the picture is scaled or cropped, although at 64 by 48 it is
// not square.
QByteArray png(QColor colour) {
    QImage image(64, 48, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The program's one ThemeHost keeps the clock it was made with: it is made on
// the system clock, before the fixture installs the fake one.
struct ThemeHostOnSystemClock {
    ThemeHostOnSystemClock() { ui::ThemeHost::instance(); }
};

// Bases are constructed in the order they are listed, so ThemeHostOnSystemClock must stay ahead of
// AuthFixture. Swapping them would make the ThemeHost after the fake clock is installed.
class SignedInShell : private ThemeHostOnSystemClock, public qv::test::AuthFixture {
protected:
    void SetUp() override {
        ui::ThemeHost::instance().setDark(true, false);
        localBuilds = 0;
        container.overrideWith(bibles::localBibleVersionsProvider, countedLocalVersions);
        // The answers have to be registered before waitInitialized(), as restoring the session
        // already asks for the user.
        service.on("GET", "/api/v1/user", FakeResponse::json({{"user", qv::test::userJson()}}));
        service.on("GET", "/api/v1/bible-versions",
                   FakeResponse::json(Json::parse(R"([{"id":3,"abbreviation":"NIV"}])")));
        service.on("POST", "/api/v1/auth/logout", FakeResponse::json({{"ok", true}}));
        // A token in the store is what makes the start-up restore a session. The shell is built
        // after that has finished, so its drawer starts with a signed-in user.
        store->value = QStringLiteral("session-token");
        ASSERT_TRUE(waitInitialized());
        ASSERT_TRUE(authState().isAuthenticated());
        router =
            std::make_unique<router::Router>(shellRoutes(QStringLiteral("/presenter"), container));
        view = std::make_unique<router::RouterView>(*router);
        view->resize(1200, 800);
        view->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        // The view goes first because it refers to the router. Pending deletions are then carried
        // out while the container, which belongs to the base fixture, still exists.
        view.reset();
        router.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    MainShell* shell() const { return qobject_cast<MainShell*>(view->shell()); }
    int requests(const char* method, const char* path) const {
        return int(service.requests(method, QString::fromLatin1(path)).size());
    }
    QList<ui::ToastCard*> toasts() const { return view->findChildren<ui::ToastCard*>(); }

    std::unique_ptr<router::Router> router;
    std::unique_ptr<router::RouterView> view;
};

TEST_F(SignedInShell, ProductMarkPullsAccountAndVersionListsAfresh) {
    std::vector<QStringList> merged;
    // Collects settled lists only: a value that is still loading may carry the old list along and
    // would blur when the new one arrived.
    auto sub = container.listen(bibles::mergedBibleVersionsProvider,
                                [&](const state::AsyncValue<bibles::BibleVersionList>& v) {
                                    if (!v.isLoading() && v.hasValue())
                                        merged.push_back(abbreviations(v.value()));
                                });
    EXPECT_EQ(
        abbreviations(qv::test::run(state::future(container, bibles::mergedBibleVersionsProvider))),
        QStringList({"KJV", "NIV"}));
    // These three counts are the baseline. Each has to be 2 after the tap, which means one fresh
    // read of every source.
    ASSERT_EQ(requests("GET", "/api/v1/bible-versions"), 1);
    ASSERT_EQ(requests("GET", "/api/v1/user"), 1);
    ASSERT_EQ(localBuilds, 1);
    EXPECT_EQ(shell()->drawer()->displayName(), "Ada Obi");

    Json renamed = qv::test::userJson();
    renamed["first_name"] = "Adaeze";
    // The answers change before the tap, so the new name and the extra version can only come from
    // requests made by the refresh.
    service.on("GET", "/api/v1/user", FakeResponse::json({{"user", renamed}}));
    service.on("GET", "/api/v1/bible-versions",
               FakeResponse::json(Json::parse(
                   R"([{"id":3,"abbreviation":"NIV"},{"id":4,"abbreviation":"ESV"}])")));

    tap(shell()->appBar()->productMark());

    // The notification comes at once; the account refresh runs on its own.
    ASSERT_EQ(toasts().size(), 1);
    const ui::ToastSpec spec = toasts().first()->spec();
    EXPECT_EQ(spec.title, "Refreshed");
    EXPECT_EQ(spec.kind, ui::ToastKind::success);
    EXPECT_EQ(spec.durationMs, 1500);
    EXPECT_FALSE(spec.message.isEmpty());

    // Waits for both requests and for the merged list, as they finish in no fixed order. The
    // service sends NIV before ESV, yet the list must come out as ESV, KJV, NIV.
    ASSERT_TRUE(qv::test::waitUntil([&] {
        return requests("GET", "/api/v1/user") == 2 &&
               requests("GET", "/api/v1/bible-versions") == 2 && !merged.empty() &&
               merged.back() == QStringList({"ESV", "KJV", "NIV"});
    }));
    EXPECT_EQ(localBuilds, 2);
    ASSERT_TRUE(
        qv::test::waitUntil([&] { return shell()->drawer()->displayName() == "Adaeze Obi"; }));

    // The toast stays 1500 ms.
    time.advance(1499);
    EXPECT_FALSE(toasts().first()->isDismissing());
    time.advance(1);
    EXPECT_TRUE(toasts().first()->isDismissing());
    time.advance(ui::ToastCard::kExitMs + ui::Tween::kFrameMs);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(SignedInShell, FailedAccountRefreshStillSaysRefreshedAndIsReported) {
    service.on("GET", "/api/v1/user", FakeResponse::status(500));
    tap(shell()->appBar()->productMark());
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_EQ(toasts().first()->spec().title, "Refreshed");
    // Waiting for the report makes sure the request has failed before the state is checked. A
    // server error must neither sign the user out nor clear the name.
    ASSERT_TRUE(waitForReport(QStringLiteral("auth-009")));
    EXPECT_TRUE(authState().isAuthenticated());
    EXPECT_EQ(shell()->drawer()->displayName(), "Ada Obi");
}

TEST_F(SignedInShell, SignOutFromTheDrawer) {
    MainShell* s = shell();
    s->openDrawer();
    tap(s->drawer()->signOutItem());
    EXPECT_FALSE(s->isDrawerOpen());
    // The drawer closes at once, but signing out waits for the service. By the time the state
    // changes, the logout request has been sent once and the stored token removed.
    ASSERT_TRUE(
        qv::test::waitUntil([&] { return authState().status == AuthStatus::unauthenticated; }));
    EXPECT_EQ(requests("POST", "/api/v1/auth/logout"), 1);
    EXPECT_FALSE(store->value.has_value());
}

TEST_F(SignedInShell, AvatarPictureComesFromItsAddress) {
    service.on("GET", "/avatars/ada.png",
               FakeResponse::raw(200, png(QColor(200, 30, 60)), "image/png"));
    service.on("GET", "/avatars/missing.png", FakeResponse::status(404));
    AvatarCircle* avatar = shell()->drawer()->avatar();
    EXPECT_FALSE(avatar->hasPicture());
    EXPECT_EQ(avatar->initial(), "A");

    User withPicture = *authState().user;
    withPicture.avatar = service.baseUrl() + QStringLiteral("/avatars/ada.png");
    auth().replaceUser(withPicture);
    ASSERT_TRUE(qv::test::waitUntil([&] { return avatar->hasPicture(); }));
    QImage img(avatar->size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    // Drawing children only leaves out the window background, so the corner pixel stays
    // transparent if the picture is really clipped to a circle.
    avatar->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(img.pixelColor(22, 22), QColor(200, 30, 60));
    EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0) << "cut to a circle";

    // An address that cannot be loaded, or that is not on the web, leaves the initial.
    withPicture.avatar = service.baseUrl() + QStringLiteral("/avatars/missing.png");
    auth().replaceUser(withPicture);
    // The old picture must go as soon as the user changes, before the new address has answered, or
    // one user's face could stand beside another's name.
    EXPECT_FALSE(avatar->hasPicture());
    ASSERT_TRUE(qv::test::waitUntil([&] { return requests("GET", "/avatars/missing.png") == 1; }));
    // The condition is never true, so this simply runs events for 100 ms and gives the failed
    // reply time to arrive.
    qv::test::waitUntil([] { return false; }, 100);
    EXPECT_FALSE(avatar->hasPicture());
    EXPECT_EQ(avatar->initial(), "A");
    for (const char* url :
         {"file:///etc/hostname", "qrc:/assets/images/logos/quorvantis-logo.svg", ""}) {
        withPicture.avatar = QString::fromLatin1(url);
        auth().replaceUser(withPicture);
        qv::test::waitUntil([] { return false; }, 100);
        EXPECT_FALSE(avatar->hasPicture()) << url;
    }
    // The later changes of user must not fetch the first picture again.
    EXPECT_EQ(requests("GET", "/avatars/ada.png"), 1);
}

} // namespace
} // namespace qv::main_shell::test
