/*
 * Checks the admin shell with its segment bar, the system info strip and the avatar circle as live
 * widgets. A path decides which segment is selected, and a click on another segment changes the
 * router's location. The strip and the avatars fill themselves from a fake HTTP service after they
 * are built, so their replies must be registered first and the tests then wait for the visible
 * state to change.
 */
#include "admin_fixture.h"

#include "features/admin/admin_look.h"
#include "features/admin/admin_shell.h"
#include "features/admin/system_info_strip.h"
#include "platform/router/router.h"

#include <QBuffer>
#include <QLabel>
#include <QPushButton>

namespace qv::admin::test {
namespace {

// Makes a route whose page is a plain label with its location, so the router can navigate without
// the real pages and their requests.
router::RouteDef labelPage(const char* path) {
    return {QString::fromLatin1(path),
            [](router::Router&, state::Container&, const router::RouteState& at) -> QWidget* {
                return new QLabel(at.location);
            },
            {}};
}

TEST(AdminTabBarTest, SelectionFollowsThePath) {
    // A path at or below /admin/events selects events. The others fall back to people, so even
    // /elsewhere leaves a segment selected.
    const struct {
        const char* path;
        const char* selected;
    } cases[] = {{"/admin/events", "/admin/events"},
                 {"/admin/events/x", "/admin/events"},
                 {"/admin/people", "/admin/people"},
                 {"/admin", "/admin/people"},
                 {"/elsewhere", "/admin/people"}};
    for (const auto& c : cases)
        EXPECT_EQ(AdminTabBar::selectedFor(QString::fromLatin1(c.path)), c.selected) << c.path;
}

class AdminShellTest : public AdminFixture {};

TEST_F(AdminShellTest, PickingASegmentReplacesTheLocationUnlessItIsShown) {
    router::RouterConfig config;
    config.initialLocation = QStringLiteral("/admin/people");
    config.routes = {labelPage("/admin/people"), labelPage("/admin/events")};
    router::Router r(config);
    int navigations = 0;
    // Counting the changes shows a needless navigation even where the address ends up the same.
    QObject::connect(&r, &router::Router::locationChanged, [&] { ++navigations; });
    // The shell gets its path by hand and is not a page of this router, so a navigation doesn't
    // rebuild it.
    AdminShell shell(&r, QStringLiteral("/admin/people"), new QLabel);
    EXPECT_TRUE(shell.tabBar()->segment(0)->isChecked());
    shell.tabBar()->segment(0)->click();
    EXPECT_EQ(navigations, 0);
    EXPECT_EQ(r.location(), "/admin/people");
    shell.tabBar()->segment(1)->click();
    EXPECT_EQ(r.location(), "/admin/events");
    EXPECT_EQ(navigations, 1);
    // An empty pick is ignored: the count stays at 1.
    shell.tabBar()->pick(QString());
    EXPECT_EQ(navigations, 1);
}

TEST_F(AdminShellTest, StripShowsLoadingThenPillsWithAMissingModelInAmber) {
    signIn(staff());
    // The delay of 100 ms keeps the request open long enough for the loading caption to be read.
    service.on("GET", "/api/v1/admin/system",
               FakeResponse::json(
                   {{"detection", {{"gemini_model", ""}, {"gemini_key_loaded", false}}},
                    {"transcription", {{"deepgram_model", "dg-3"}, {"deepgram_key_loaded", true}}}})
                   .delay(100));
    SystemInfoStrip strip(*container);
    EXPECT_EQ(strip.caption(), QStringLiteral("Loading system info…"));
    ASSERT_TRUE(waitUntil([&] { return strip.caption().isEmpty(); }));
    // An empty model name is replaced by this text. The key is not loaded either, so this case
    // alone doesn't tell which of the two turns the dot amber.
    EXPECT_EQ(strip.detectionPill()->modelText(), "(missing)");
    EXPECT_EQ(strip.detectionPill()->dotColor(), AdminColors::amber());
    EXPECT_EQ(strip.detectionPill()->modelColor(),
              ui::accentText(AdminColors::amber().rgb()).now());
    EXPECT_EQ(strip.transcriptionPill()->modelText(), "dg-3");
    EXPECT_EQ(strip.transcriptionPill()->dotColor(), AdminColors::green());
    // The reply has no "environment" group, so both values are empty and only the labels and the
    // separator remain.
    EXPECT_EQ(strip.pillsToolTip(), QStringLiteral("Env:  · SSM: "));

    // A second strip on the same container finds the stored answer at once, without waiting and
    // without a second request.
    SystemInfoStrip again(*container);
    EXPECT_TRUE(again.caption().isEmpty()) << "the answer stays for the run";
    EXPECT_EQ(service.requests("GET", "/api/v1/admin/system").size(), 1);
}

TEST_F(AdminShellTest, AFailedSystemRequestSaysUnavailable) {
    signIn(staff());
    service.on("GET", "/api/v1/admin/system", FakeResponse::json(403, {{"message", "no"}}));
    SystemInfoStrip strip(*container);
    // Waits for the exact text, because the strip begins with the loading caption and a check for
    // any text would pass too early.
    ASSERT_TRUE(
        waitUntil([&] { return strip.caption() == QStringLiteral("System info unavailable"); }));
}

} // namespace
} // namespace qv::admin::test

namespace qv::admin::test {
namespace {

class AvatarCircleTest : public AdminFixture {};

TEST_F(AvatarCircleTest, ShowsThePictureOfTheUrlAndKeepsTheLetterOtherwise) {
    QImage red(8, 8, QImage::Format_RGB32);
    // One solid colour lets a single pixel prove that the picture was drawn.
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    service.on("GET", "/avatars/1.png", FakeResponse::raw(200, png, "image/png"));
    // The request succeeds and claims to be an image, so the failure comes from decoding the
    // bytes.
    service.on("GET", "/avatars/2.png", FakeResponse::raw(200, "not an image", "image/png"));

    AvatarCircle picture(QStringLiteral("A"), 16,
                         service.baseUrl() + QStringLiteral("/avatars/1.png"));
    AvatarCircle broken(QStringLiteral("B"), 16,
                        service.baseUrl() + QStringLiteral("/avatars/2.png"));
    AvatarCircle none(QStringLiteral("C"), 16, QString());
    ASSERT_TRUE(waitUntil([&] { return picture.hasPicture(); }));
    // A missing picture proves nothing until the reply is in, so both requests are awaited and the
    // event loop gets a moment to handle them.
    ASSERT_TRUE(service.waitForRequests(2));
    settle(10);
    EXPECT_FALSE(broken.hasPicture());
    EXPECT_FALSE(none.hasPicture());
    const QImage drawn = picture.grab().toImage();
    // The size of 16 acts as a radius: (16, 16) is the middle of a circle 32 wide, and (2, 16)
    // lies near its left edge, clear of the letter.
    EXPECT_EQ(QColor(drawn.pixel(16, 16)), QColor(Qt::red));
    EXPECT_EQ(QColor(broken.grab().toImage().pixel(2, 16)).rgb(), ui::accentFill().now().rgb());
}

} // namespace
} // namespace qv::admin::test
