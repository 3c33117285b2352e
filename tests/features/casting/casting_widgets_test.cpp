/*
 * Drives the casting button, its menu, the NDI toggle and the projector box as real widgets over a
 * state container whose NDI notifier is scripted and whose native cast channel is answered by a
 * fake host. Each test changes state through a notifier or taps a row, then reads labels,
 * tooltips, colours, visibility or pixels, and in places the calls the host recorded. Channel
 * answers arrive through tasks, so a test has to run the task, pump the event loop or wait before
 * it checks the result.
 */
#include "core/ui/icon_tap_button.h"
#include "features/casting/casting_look.h"
#include "features/casting/casting_menu_button.h"
#include "features/casting/casting_menu_content.h"
#include "features/casting/casting_notifier.h"
#include "features/casting/ndi_notifier.h"
#include "features/casting/ndi_toggle_button.h"
#include "features/casting/projector_video_box.h"
#include "features/media/playback/projector_transport_bar.h"
#include "features/media/playback/transport_row.h"
#include "features/verses/verses_controller.h"

#include "fake_cast_host.h"
#include "platform/state/providers.h"
#include "support/fake_time_source.h"
#include "support/look_scope.h"
#include "support/test_util.h"

#include <QFile>
#include <QMenu>
#include <QScrollArea>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

using casting::CastingMenuButton;
using casting::CastingMenuContent;
using casting::CastingState;
using casting::NdiState;
using casting::NdiToggleButton;

// The NDI state as a test sets it.
class ScriptedNdi : public casting::NdiNotifier {
public:
    // Starts as a default state, which the widgets show as NDI off with no failure.
    NdiState build(state::Ref&) override { return NdiState{}; }
    // Replaces the whole state, so a name or error from an earlier put does not linger unless it
    // is passed again.
    void put(NdiState next) { setState(std::move(next)); }
};

class CastingWidgetsTest : public ::testing::Test {
public:
    CastingWidgetsTest() {
        // The override has to be in place before the NDI provider is first read, because ndi()
        // relies on the instance being a ScriptedNdi.
        container.overrideWith(casting::ndiNotifierProvider, scriptedNdi);
        // The host answers null for a method without an entry, so opening a cast window needs this
        // explicit success.
        host.answer("openCastWindow", true);
    }
    casting::CastingNotifier& casting() { return container.notifier(casting::castingProvider); }
    // The unchecked downcast holds only because the constructor overrides the provider with
    // scriptedNdi.
    ScriptedNdi& ndi() {
        return static_cast<ScriptedNdi&>(container.notifier(casting::ndiNotifierProvider));
    }
    // Puts displays into the casting state the way the drop-down does: opening requests the list,
    // pumping events lets the answer land, and closing ends the periodic refresh so it cannot add
    // calls later. Afterwards displays[0] can be read.
    void listDisplays(Json list) {
        host.answer("getDisplays", std::move(list));
        casting().onDropdownOpen();
        QCoreApplication::processEvents();
        casting().onDropdownClose();
    }
    // Flattens the rows to text with " [x]" for a tick, so one comparison checks order, wording
    // and ticks together.
    static QStringList labels(const CastingMenuContent& content) {
        QStringList out;
        for (auto* row : content.rows())
            out << row->label() + (row->ticked() ? " [x]" : "");
        return out;
    }

    // Members are destroyed in reverse order, so the container goes first, while the host and the
    // fake clock its notifiers may use still exist.
    FakeTimeSource time;
    FakeCastHost host;
    // Kept alive without listeners, so a state put before a widget is built is still there when
    // the widget reads it.
    state::NotifierProvider<casting::NdiNotifier> scriptedNdi{
        "scriptedNdi", state::Lifetime::KeepAlive, [] { return std::make_unique<ScriptedNdi>(); }};
    state::Container container;
};

TEST_F(CastingWidgetsTest, TheButtonCountsDisplaysAndTheBrowserOutputButNotNdi) {
    CastingMenuButton button(container);
    EXPECT_EQ(button.tooltipText(), "Cast Go Live to extended display / NDI / browser tab");
    QColor idle(Qt::white);
    idle.setAlphaF(0.45f);
    EXPECT_EQ(button.iconColor(), idle);
    // NDI alone changes neither the tooltip nor the colour; it has its own toggle button.
    ndi().put(NdiState{true, QStringLiteral("QuorVantis Live Verse"), std::nullopt});
    EXPECT_EQ(button.tooltipText(), "Cast Go Live to extended display / NDI / browser tab");
    EXPECT_EQ(button.iconColor(), idle);

    listDisplays(Json::array({display("A")}));
    // One display plus the browser output gives the 2 in the tooltip below, although NDI is still
    // on from the earlier put.
    run(casting().toggleDisplay(container.read(casting::castingProvider).displays[0]));
    casting().toggleBrowserTab();
    EXPECT_EQ(button.tooltipText(), QStringLiteral("Casting · 2 active"));
    EXPECT_EQ(button.iconColor(), QColor(0xFF10B981));
}

TEST_F(CastingWidgetsTest, TheMenuListsDisplaysNdiAndTheBrowserWindow) {
    CastingMenuContent content(container);
    EXPECT_TRUE(content.showsNoDisplays());
    // The NDI and browser rows stay when no display is known, and with nothing active there is no
    // "Stop all" row.
    EXPECT_EQ(labels(content),
              (QStringList{"QuorVantis Live Verse", "Open in another browser window"}));
    EXPECT_EQ(content.stopAllRow(), nullptr);

    // Only NDI on: its row is ticked and "Stop all" shows.
    ndi().put(NdiState{true, QStringLiteral("QuorVantis Live Verse"), std::nullopt});
    EXPECT_EQ(labels(content),
              (QStringList{"QuorVantis Live Verse (on) [x]", "Open in another browser window"}));
    EXPECT_NE(content.stopAllRow(), nullptr);
    // NDI goes off again so that the later "Stop all" row can only come from the cast display.
    ndi().put(NdiState{});

    // Displays are listed ahead of the two fixed rows, which makes rows()[1] Display B.
    listDisplays(Json::array({display("A"), display("B")}));
    EXPECT_FALSE(content.showsNoDisplays());
    EXPECT_EQ(labels(content), (QStringList{"Display A", "Display B", "QuorVantis Live Verse",
                                            "Open in another browser window"}));
    // A tapped display row ticks once its window has opened.
    content.rows()[1]->tap();
    // The tap returns before the host's answer has been handled, so the tick is waited for.
    ASSERT_TRUE(waitUntil([&] { return labels(content).contains("Display B [x]"); }));
    EXPECT_NE(content.stopAllRow(), nullptr);
    content.stopAllRow()->tap();
    ASSERT_TRUE(waitUntil([&] { return content.stopAllRow() == nullptr; }));
    // Stopping everything is one closeAll call to the host.
    EXPECT_EQ(host.of("closeAll").size(), 1u);
}

TEST_F(CastingWidgetsTest, OpeningTheMenuStartsOneRefreshAndClosingEndsIt) {
    CastingMenuButton button(container);
    button.show();
    button.showMenu();
    ASSERT_NE(button.menu(), nullptr);
    EXPECT_TRUE(button.menu()->isVisible());
    EXPECT_TRUE(container.read(casting::castingProvider).dropdownOpen);
    // A second showMenu on an open menu must not start another refresh; two timers would make the
    // count below grow by 2.
    button.showMenu();
    QCoreApplication::processEvents();
    // The baseline is taken after events are pumped, so the fetch made on opening is already
    // counted and only the timer's fetch follows.
    const auto lists = host.of("getDisplays").size();
    time.advance(5000);
    EXPECT_EQ(host.of("getDisplays").size(), lists + 1);
    // Rows tapped inside leave it open.
    auto* content = button.menu()->findChild<CastingMenuContent*>();
    ASSERT_NE(content, nullptr);
    // The last row is the browser window, whose effect shows up in browserTabActive.
    content->rows().last()->tap();
    QCoreApplication::processEvents();
    EXPECT_TRUE(button.menu()->isVisible());
    EXPECT_TRUE(container.read(casting::castingProvider).browserTabActive);
    // Closed through the menu itself and not the button, so the casting state has to follow the
    // menu's own closing.
    button.menu()->close();
    EXPECT_FALSE(container.read(casting::castingProvider).dropdownOpen);
    EXPECT_FALSE(casting().refreshTimerActive());
}

TEST_F(CastingWidgetsTest, TheNdiToggleTellsItsStateAndFailure) {
    // One button goes through all the cases in turn, so each tooltip must also replace the
    // previous one.
    struct Case {
        NdiState state;
        const char* tooltip;
    };
    const Case cases[] = {
        {NdiState{}, "Broadcast to NDI"},
        {NdiState{false, std::nullopt, QStringLiteral("libndi.dylib could not be loaded.")},
         "NDI broadcast failed: libndi.dylib could not be loaded."},
        {NdiState{true, QStringLiteral("QuorVantis Live Verse"), std::nullopt},
         "Stop NDI broadcast"},
        {NdiState{true, QStringLiteral("QuorVantis Live Verse (#2)"), std::nullopt},
         "Stop NDI broadcast (using fallback name 'QuorVantis Live Verse (#2)')"},
    };
    // The light look makes the idle icon black at 45 % opacity, where the dark look has white.
    qv::test::LookScope light(false);
    NdiToggleButton button(container);
    for (const Case& c : cases) {
        ndi().put(c.state);
        EXPECT_EQ(button.tooltipText(), QString::fromUtf8(c.tooltip));
        QColor idle(Qt::black);
        idle.setAlphaF(0.45f);
        // The colour follows isActive alone: the failed case keeps the idle colour and tells its
        // error only in the tooltip.
        EXPECT_EQ(button.iconColor(), c.state.isActive ? QColor(0xFF10B981) : idle);
    }
}

TEST_F(CastingWidgetsTest, RendersTheOpenMenuForALook) {
    listDisplays(Json::array({display("A"), display("B")}));
    // With display A and NDI on, and display B and the browser off, both ticked and unticked rows
    // get drawn.
    run(casting().toggleDisplay(container.read(casting::castingProvider).displays[0]));
    ndi().put(NdiState{true, QStringLiteral("QuorVantis Live Verse"), std::nullopt});
    for (bool dark : {true, false}) {
        qv::test::LookScope look(dark);
        CastingMenuContent content(container);
        // A QWidget subclass does not paint a style sheet background by itself without this
        // attribute.
        content.setAttribute(Qt::WA_StyledBackground);
        content.setStyleSheet(dark ? "background:#1E293B" : "background:#F8FAFC");
        content.resize(340, content.sizeHint().height());
        const QImage shot = content.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        // Pictures are written only when QV_SHOT_DIR is set; the pixel checks run either way.
        if (const QByteArray dir = qgetenv("QV_SHOT_DIR"); !dir.isEmpty())
            shot.save(QString::fromLocal8Bit(dir) +
                      (dark ? "/casting_menu_dark.png" : "/casting_menu_light.png"));
        // Each row is drawn: its label in ink on the menu's background, and
        // a green ticked box exactly where the row is on.
        const QColor background(dark ? 0xFF1E293B : 0xFFF8FAFC);
        const QList<casting::CheckboxRow*> rows = content.rows();
        ASSERT_GE(rows.size(), 3);
        for (casting::CheckboxRow* row : rows) {
            // The row's rectangle in the content's coordinates, which match the image's pixels at
            // a device pixel ratio of 1.
            const QRect at(row->mapTo(&content, QPoint(0, 0)), row->size());
            int green = 0;
            int ink = 0;
            // Skips the first 36 columns so the checkbox does not count as ink. Lightness runs
            // from 0 to 255: the light background is 250, so a pixel counts below 170.
            for (int y = at.top(); y <= at.bottom(); ++y)
                for (int x = at.left() + 36; x <= at.right(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    ink += std::abs(c.lightness() - background.lightness()) > 80;
                }
            // Looks only at the 30 columns holding the checkbox and counts exact colour matches,
            // so blended edge pixels are left out and the limit of 50 needs a filled area.
            for (int y = at.top(); y <= at.bottom(); ++y)
                for (int x = at.left(); x < at.left() + 30; ++x)
                    green += shot.pixel(x, y) == QColor(casting::kActiveGreen).rgb();
            EXPECT_GT(ink, 20) << row->label().toStdString();
            if (row->ticked())
                EXPECT_GT(green, 50) << row->label().toStdString();
            else
                EXPECT_EQ(green, 0) << row->label().toStdString();
        }
    }
}

// While a live video plays on a projector the box stands in for the local
// mirror, shows the windows' reported position, and its transport steers the
// cast windows.
TEST_F(CastingWidgetsTest, TheProjectorBoxShowsOnlyWhileALiveVideoIsCast) {
    QWidget holder;
    // The holder owns the box as its parent. isVisibleTo asks whether the box would show inside
    // the holder, whatever the window system does with the window.
    auto* box = new casting::ProjectorVideoBox(container, &holder);
    holder.resize(480, 320);
    box->resize(480, 320);
    holder.show();
    EXPECT_FALSE(box->isVisibleTo(&holder));

    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    QFile file(clip);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The content is no video; the test needs only an existing file with a video name.
    file.write("not played here");
    file.close();
    container.notifier(verses::versesControllerProvider).sendVideoToLive(clip);
    EXPECT_FALSE(box->isVisibleTo(&holder)); // nothing is cast yet

    listDisplays(Json::array({display("A")}));
    run(casting().toggleDisplay(container.read(casting::castingProvider).displays[0]));
    QCoreApplication::processEvents();
    EXPECT_TRUE(box->isVisibleTo(&holder));

    // Sets the reported position directly: 1500 ms of 60000 ms, playing. Part seconds are dropped,
    // so the text is 0:01 and not 0:02.
    container.notifier(casting::castVideoPositionProvider)
        .set(casting::VideoPosition{1500, 60000, true});
    media::TransportRow* row = box->transportBar()->row();
    EXPECT_EQ(row->positionText(), QStringLiteral("0:01"));
    EXPECT_EQ(row->durationText(), QStringLiteral("1:00"));

    // Playing: the button pauses every window; the loop and mute flip and follow.
    row->playButton()->tap();
    QCoreApplication::processEvents();
    EXPECT_EQ(host.of("videoPause").size(), 1u);
    EXPECT_TRUE(host.of("videoPlay").empty());
    // Looping has to be on at first, otherwise the tap would send true and not the false expected
    // below.
    ASSERT_TRUE(box->loop());
    row->repeatButton()->tap();
    row->muteButton()->tap();
    QCoreApplication::processEvents();
    EXPECT_FALSE(box->loop());
    EXPECT_TRUE(box->muted());
    ASSERT_EQ(host.of("videoSetLoop").size(), 1u);
    // The JSON library sorts object keys and dumps without spaces, so the text can be compared
    // exactly.
    EXPECT_EQ(host.of("videoSetLoop")[0].arguments.dump(), R"({"displayId":"A","loop":false})");
    ASSERT_EQ(host.of("videoSetMuted").size(), 1u);
    EXPECT_EQ(host.of("videoSetMuted")[0].arguments.dump(), R"({"displayId":"A","muted":true})");

    // The same position reported as paused makes the same button send videoPlay.
    container.notifier(casting::castVideoPositionProvider)
        .set(casting::VideoPosition{1500, 60000, false});
    row->playButton()->tap();
    QCoreApplication::processEvents();
    EXPECT_EQ(host.of("videoPlay").size(), 1u);

    // The cast window is still open here; losing the live video is enough to hide the box.
    container.notifier(verses::versesControllerProvider).clearLiveVideo();
    QCoreApplication::processEvents();
    EXPECT_FALSE(box->isVisibleTo(&holder));
}

// The NDI output counts as a projector: with only it active the box shows
// "Playing on NDI feed".
TEST_F(CastingWidgetsTest, TheProjectorBoxAlsoShowsWhileOnlyTheNdiOutputIsActive) {
    QWidget holder;
    auto* box = new casting::ProjectorVideoBox(container, &holder);
    holder.resize(480, 320);
    box->resize(480, 320);
    holder.show();
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    QFile file(clip);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not played here");
    file.close();
    container.notifier(verses::versesControllerProvider).sendVideoToLive(clip);
    QCoreApplication::processEvents();
    // A live video with no output leaves the box hidden.
    EXPECT_FALSE(box->isVisibleTo(&holder));

    ndi().put(NdiState{true, QStringLiteral("QuorVantis Live Verse"), std::nullopt});
    QCoreApplication::processEvents();
    EXPECT_TRUE(box->isVisibleTo(&holder));
    EXPECT_EQ(box->placeholder(), QStringLiteral("Playing on NDI feed"));

    // A cast window too: the projector's words.
    listDisplays(Json::array({display("A")}));
    run(casting().toggleDisplay(container.read(casting::castingProvider).displays[0]));
    QCoreApplication::processEvents();
    EXPECT_EQ(box->placeholder(), QStringLiteral("Playing on projector"));

    // Both outputs have to end before the box hides, since either one keeps it shown.
    ndi().put(NdiState{});
    run(casting().stopAll());
    QCoreApplication::processEvents();
    EXPECT_FALSE(box->isVisibleTo(&holder));
}

} // namespace
} // namespace qv::test
