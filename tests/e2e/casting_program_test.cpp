#include "program_fixture.h"

#include "fake_ndi_runtime.h"
#include "features/casting/casting_notifier.h"
#include "features/casting/ndi_bindings.h"
#include "features/casting/ndi_notifier.h"
#include "features/casting/ndi_sender.h"
#include "features/verses/verses_controller.h"
#include "platform/cast_host/cast_window.h"
#include "support/test_util.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <dlfcn.h>

namespace qv::test {
namespace {

// The e2e programs run with a second offscreen screen, "projector" 1280x720
// (offscreen_screens.json), and the project's stand-in NDI runtime.
class CastingProgramTest : public ProgramFixture {
public:
    CastingProgramTest() {
        casting::NdiBindings::resetForTests();
        extraSeams = [this](state::Container& c) {
            c.overrideWith(casting::ndiRuntimeCandidatesProvider, candidates_);
        };
    }
    ~CastingProgramTest() override { casting::NdiBindings::resetForTests(); }

    static cast_host::CastWindow* castWindow(const QString& id) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* cw = qobject_cast<cast_host::CastWindow*>(w); cw && cw->displayId() == id)
                return cw;
        return nullptr;
    }
    static int brightPixels(const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                if (qRed(image.pixel(x, y)) > 200)
                    ++count;
        return count;
    }
    static FakeNdiState& runtime() {
        static void* handle = dlopen(QV_FAKE_NDI_RUNTIME, RTLD_NOW | RTLD_LOCAL);
        return *reinterpret_cast<FakeNdiState* (*)()>(dlsym(handle, "fake_ndi_control"))();
    }

private:
    state::Provider<QStringList> candidates_{
        "fakeNdiCandidates",
        [](state::Ref&) { return QStringList{QStringLiteral(QV_FAKE_NDI_RUNTIME)}; }};
};

// Casting to the second screen shows the live verse in a frameless window
// there; NDI sends the same frames through the runtime.
TEST_F(CastingProgramTest, TheLiveVerseReachesAWindowOnTheSecondScreenAndNdi) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "needs the second offscreen screen";
    startProgram();
    signIn();
    auto& casting = container().notifier(casting::castingProvider);
    ASSERT_TRUE(waitUntil(
        [&] { return container().read(casting::castingProvider).displays.size() == 1; }, 20000));
    const casting::DisplayInfo projector = container().read(casting::castingProvider).displays[0];
    EXPECT_EQ(projector.id, "projector@1280x720+800+0");
    EXPECT_EQ(projector.name, "projector");
    EXPECT_EQ(projector.resolutionLabel(), QStringLiteral("1280×720"));

    run(casting.toggleDisplay(projector));
    EXPECT_EQ(container().read(casting::castingProvider).activeDisplayIds,
              QStringList{projector.id});
    cast_host::CastWindow* window = castWindow(projector.id);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->geometry(), QGuiApplication::screens()[1]->geometry());
    ASSERT_TRUE(waitUntil([&] { return !window->frame().isEmpty(); }, 20000));

    auto& verses = container().notifier(verses::versesControllerProvider);
    run(verses.presentRef(QStringLiteral("John"), 3, 16), 120000);
    ASSERT_TRUE(waitUntil([&] { return brightPixels(window->grab().toImage()) > 300; }, 20000));
    if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR");
        !dir.isEmpty() && QDir().mkpath(dir))
        window->grab().save(dir + QStringLiteral("/cast_window.png"));

    run(casting.toggleNdi());
    const casting::NdiState ndi = container().read(casting::ndiNotifierProvider);
    ASSERT_TRUE(ndi.isActive) << ndi.lastError.value_or(QString()).toStdString();
    EXPECT_EQ(ndi.activeName, QStringLiteral("QuorVantis Live Verse"));
    const int sentBefore = runtime().sendVideoCalls;
    verses.sendToLive(17);
    ASSERT_TRUE(waitUntil([&] { return runtime().sendVideoCalls > sentBefore; }, 20000));
    EXPECT_EQ(runtime().lastFrame.xres, 1920);
    EXPECT_EQ(runtime().lastFrame.yres, 1080);

    run(casting.stopAll());
    EXPECT_FALSE(container().read(casting::ndiNotifierProvider).isActive);
    EXPECT_EQ(castWindow(projector.id), nullptr);
}

} // namespace
} // namespace qv::test
