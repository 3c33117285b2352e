#include "features/casting/casting_menu_button.h"
#include "features/casting/casting_menu_content.h"
#include "features/casting/casting_notifier.h"
#include "features/casting/ndi_notifier.h"
#include "platform/cast_host/cast_window.h"
#include "platform/cast_host/cast_window_host.h"
#include "platform/channels/method_channel.h"
#include "platform/state/providers.h"
#include "support/test_util.h"
#include "support/xvfb_display.h"

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

using cast_host::CastWindowHost;

// Two screens of one X server, as a desktop gives them.
struct ScreenLayout {
    const char* name;
    QStringList server;
    std::vector<QStringList> randr;
};

const ScreenLayout kLayouts[] = {
    // Two X screens: Qt names both "screen", and each starts at 0,0.
    {"TwoXScreensOfOneName", {"-screen", "0", "1280x800x24", "-screen", "1", "1024x768x24"}, {}},
    // One X screen split into two RandR monitors: the console's takes the
    // screen's output (and with it the place of the monitor RandR made for
    // it), the projector's has none.
    {"TwoRandrMonitors",
     {"-screen", "0", "2304x800x24"},
     {{"--setmonitor", "CONSOLE", "1280/338x800/211+0+0", "screen"},
      {"--setmonitor", "PROJECTOR", "1024/270x768/203+1280+0", "none"}}},
};

class CastOnXServerTest : public ::testing::TestWithParam<ScreenLayout> {};

// The program's casting menu and cast host on a real X server, in a process
// of its own (below): the display row opens the window on the second screen,
// the menu stays open and the console keeps its screen.
TEST_P(CastOnXServerTest, TheCastWindowOpensOnTheChosenScreenAndTheMenuStaysOpen) {
    if (!XvfbDisplay::available())
        GTEST_SKIP() << "needs Xvfb";
    XvfbDisplay x(GetParam().server);
    ASSERT_TRUE(x.running());
    for (const QStringList& monitor : GetParam().randr) {
        QString failure;
        ASSERT_FALSE(x.tool(QStringLiteral("xrandr"), monitor, &failure).isNull())
            << failure.toStdString();
    }
    for (const QStringList& monitor : GetParam().randr)
        EXPECT_TRUE(x.tool(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")})
                        .contains(monitor[1]))
            << monitor[1].toStdString();
    QProcess child;
    child.setProcessEnvironment(x.environment());
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=CastOnXServer.DISABLED_OnTheSecondScreen")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Layouts, CastOnXServerTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// The NDI output is not used here.
class IdleNdi : public casting::NdiNotifier {
public:
    casting::NdiState build(state::Ref&) override { return {}; }
};

bool xdotool(const QStringList& arguments, QString* out = nullptr) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return false;
    if (out)
        *out = QString::fromLocal8Bit(p.readAllStandardOutput());
    return true;
}

// A click through the X server, as the operator's.
bool clickAt(QWidget* widget) {
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

// Where the X server has a window, in root coordinates.
QRect placeOf(const QWidget* window) {
    QString out;
    if (!xdotool({QStringLiteral("getwindowgeometry"), QString::number(window->winId())}, &out))
        return {};
    const auto at = QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+)")).match(out);
    const auto size = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(out);
    if (!at.hasMatch() || !size.hasMatch())
        return {};
    return QRect(at.captured(1).toInt(), at.captured(2).toInt(), size.captured(1).toInt(),
                 size.captured(2).toInt());
}

TEST(CastOnXServer, DISABLED_OnTheSecondScreen) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_GE(screens.size(), 2);
    QScreen* consoleScreen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screens.size(), 2);
    // The projector: the other screen.
    QScreen* projector = nullptr;
    for (QScreen* s : screens)
        if (s != consoleScreen)
            projector = s;
    ASSERT_NE(projector, nullptr);
    QStringList ids;
    for (QScreen* s : screens)
        ids << CastWindowHost::displayId(s);
    EXPECT_EQ(ids.removeDuplicates(), 0) << ids.join(u',').toStdString();

    CastWindowHost host;
    host.install();
    state::NotifierProvider<casting::NdiNotifier> idleNdi{
        "idleNdi", state::Lifetime::KeepAlive, [] { return std::make_unique<IdleNdi>(); }};
    state::Container container;
    container.overrideWith(casting::ndiNotifierProvider, idleNdi);

    QWidget console;
    console.setGeometry(consoleScreen->geometry().adjusted(100, 100, -100, -100));
    auto* button = new casting::CastingMenuButton(container, &console);
    button->move(40, 40);
    console.show();
    console.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return console.isActiveWindow(); }, 30000));

    ASSERT_TRUE(clickAt(button));
    ASSERT_TRUE(waitUntil([&] { return button->menu() && button->menu()->isVisible(); }, 30000));
    const QString projectorId = CastWindowHost::displayId(projector);
    // The display's row: the rows list the displays in order.
    const auto rowOf = [&]() -> casting::CheckboxRow* {
        const auto displays = container.read(casting::castingProvider).displays;
        if (int(displays.size()) != screens.size() - 1)
            return nullptr;
        const auto target =
            std::find_if(displays.begin(), displays.end(),
                         [&](const casting::DisplayInfo& d) { return d.id == projectorId; });
        auto* content =
            button->menu() ? button->menu()->findChild<casting::CastingMenuContent*>() : nullptr;
        if (target == displays.end() || !content)
            return nullptr;
        const QList<casting::CheckboxRow*> rows = content->rows();
        const auto index = std::distance(displays.begin(), target);
        if (rows.size() <= index || rows[index]->label() != target->name)
            return nullptr;
        return rows[index];
    };
    casting::CheckboxRow* row = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (row = rowOf()) && row->isVisible(); }, 30000));

    ASSERT_TRUE(clickAt(row));
    ASSERT_TRUE(waitUntil(
        [&] {
            return container.read(casting::castingProvider).activeDisplayIds ==
                   QStringList{projectorId};
        },
        10000));
    cast_host::CastWindow* window = host.window(projectorId);
    ASSERT_NE(window, nullptr);
    // Where the X server put it, not only where Qt asked for it.
    ASSERT_TRUE(waitUntil([&] { return placeOf(window) == projector->geometry(); }, 30000))
        << "at " << placeOf(window).x() << "," << placeOf(window).y();
    EXPECT_EQ(window->windowHandle()->screen(), projector);
    // The menu stays open for the next row, ticked now; the console keeps its
    // screen and the keys.
    waitUntil([] { return false; }, 500);
    ASSERT_TRUE(button->menu());
    EXPECT_TRUE(button->menu()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return (row = rowOf()) && row->ticked(); }, 30000));
    EXPECT_TRUE(console.isVisible());
    EXPECT_EQ(console.windowHandle()->screen(), consoleScreen);
    EXPECT_TRUE(consoleScreen->geometry().contains(placeOf(&console)));
    // Separate X screens each count from 0,0; monitors of one share the plane.
    if (projector->virtualSiblings().contains(consoleScreen))
        EXPECT_FALSE(placeOf(window).intersects(placeOf(&console)));

    // A display that is not there opens nothing and answers false.
    channels::MethodChannel channel(QString::fromLatin1(CastWindowHost::kChannel));
    EXPECT_EQ(run(channel.invokeMethod(QStringLiteral("openCastWindow"),
                                       Json{{"displayId", "screen"}, {"displayName", "screen"}})),
              false);
    button->menu()->close();
}

} // namespace
} // namespace qv::test
