/*
 * Runs the signed-in program and checks what reaches an output: captured frames in one test, a
 * routed page in the other. The first subscribes before anything is sent, takes a dark frame as
 * its baseline, then polls the newest frame until the verse shows. The second compares the wake
 * lock count before, during and after the page's life. Both poll with waitUntil, since frames,
 * page changes and deletions arrive after the call that causes them.
 */
#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "core/services/wakelock/wakelock_manager.h"
#include "features/live_output/capture_surface.h"
#include "features/live_output/live_display_page.h"
#include "features/live_output/render_capture_service_provider.h"
#include "features/main/main_shell.h"
#include "features/verses/verses_controller.h"
#include "platform/router/router.h"
#include "platform/router/router_view.h"
#include "support/test_util.h"

#include <QPointer>

namespace qv::test {
namespace {

using LiveOutputTest = ProgramFixture;

// Samples every fourth pixel each way inside a 40 px margin and tests only the first byte, red. At
// 1920x1080 that is 460 by 250, or 115000 samples. A frame 80 px or less on either side gives 0.
int brightPixels(const live_output::CaptureFrame& f) {
    int count = 0;
    const auto* bytes = reinterpret_cast<const uchar*>(f.rgba.constData());
    for (int y = 40; y < f.height - 40; y += 4)
        for (int x = 40; x < f.width - 40; x += 4)
            if (bytes[(y * f.width + x) * 4] > 200)
                ++count;
    return count;
}

// The operator sends John 3:16 live: the shell's capture surface draws it and
// the capture service hands the frame, as raw RGBA at full HD, to whoever
// subscribed (the cast windows and NDI).
TEST_F(LiveOutputTest, AVerseSentLiveReachesTheCapturedFrames) {
    startProgram();
    signIn();
    auto* shell = program().root()->findChild<main_shell::MainShell*>();
    ASSERT_NE(shell, nullptr);
    ASSERT_NE(shell->captureSurface(), nullptr);

    // The callback holds a reference to this vector, so it must outlive the subscription.
    std::vector<live_output::CaptureFrame> frames;
    auto service = container().read(live_output::renderCaptureServiceProvider);
    auto subscription =
        service->subscribe([&](const live_output::CaptureFrame& f) { frames.push_back(f); });
    ASSERT_TRUE(waitUntil([&] { return !frames.empty(); }, 20000));
    EXPECT_EQ(frames[0].width, 1920);
    EXPECT_EQ(frames[0].height, 1080);
    // Four bytes a pixel with no row padding, which the indexing in brightPixels relies on.
    EXPECT_EQ(frames[0].rgba.size(), 1920 * 1080 * 4);
    // With no bright sample before the verse, those counted later come from it.
    EXPECT_EQ(brightPixels(frames[0]), 0);

    auto& verses = container().notifier(verses::versesControllerProvider);
    run(verses.presentRef(QStringLiteral("John"), 3, 16), 120000);
    ASSERT_NE(shell->captureSurface()->inputs().verse, nullptr);
    EXPECT_EQ(shell->captureSurface()->inputs().verse->displayRef(),
              QStringLiteral("John 3:16 (KJV)"));
    // Earlier frames stay dark in the vector, so only the newest is tested; 500 is under half a
    // percent of the samples.
    ASSERT_TRUE(waitUntil([&] { return brightPixels(frames.back()) > 500; }, 20000));
    subscription.cancel();

    // The follow display draws the screen itself: no capture surface there.
    program().root()->router().go(QStringLiteral("/follow/display"));
    ASSERT_TRUE(waitUntil([&] { return shell->captureSurface() == nullptr; }, 20000));
}

// "/live-display" waits on black with its hint and keeps the display awake
// while it is open.
TEST_F(LiveOutputTest, TheLiveDisplayPageWaitsAndHoldsTheWakeLockWhileOpen) {
    startProgram();
    signIn();
    // Later counts are relative to this one, so locks already held do not matter.
    const int before = WakelockManager::holders();
    router::Router& router = program().root()->router();
    router.go(QStringLiteral("/live-display"));
    live_output::LiveDisplayPage* page = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            // The cast gives null while another page is current, so the poll goes on.
            page = qobject_cast<live_output::LiveDisplayPage*>(
                program().root()->routerView()->currentPage());
            return page && page->isVisible();
        },
        20000))
        << router.location().toStdString() << " "
        << (program().root()->routerView()->currentPage()
                ? program().root()->routerView()->currentPage()->metaObject()->className()
                : "none");
    EXPECT_EQ(router.location(), QStringLiteral("/live-display"));
    EXPECT_TRUE(page->showHint());
    ASSERT_TRUE(waitUntil([&] { return WakelockManager::holders() == before + 1; }));
    const QImage shot = page->grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(Qt::black));

    router.go(QStringLiteral("/presenter"));
    // Becomes null when the page is destroyed, where the raw pointer would dangle.
    QPointer<live_output::LiveDisplayPage> left = page;
    // The view lets its old page go at the next deferred deletion.
    ASSERT_TRUE(waitUntil(
        [&] {
            // processEvents does not deliver deferred deletions, so they are sent explicitly.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return left.isNull();
        },
        20000))
        << router.location().toStdString();
    ASSERT_TRUE(waitUntil([&] { return WakelockManager::holders() == before; }));
}

} // namespace
} // namespace qv::test
