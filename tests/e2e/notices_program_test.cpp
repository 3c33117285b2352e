// Notices over the running console, clicked through the window system: a
// notice that stays until it is closed must leave every control of the live
// screen's header free to take its click.

#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "core/providers/font_scale.h"
#include "core/ui/app_notification.h"
#include "core/ui/text_scale.h"
#include "features/casting/casting_notifier.h"
#include "features/casting/casting_video_error.h"
#include "features/casting/ndi_bindings.h"
#include "features/casting/ndi_sender.h"
#include "features/casting/ndi_toggle_button.h"
#include "features/console_panels/go_live_panel.h"
#include "features/console_panels/live_controls.h"
#include "features/main/shell_app_bar.h"
#include "features/presenter/presenter_page.h"
#include "features/songs/import/song_import_notifier.h"
#include "features/transcription/transcription_controller.h"
#include "features/verses/verses_controller.h"
#include "support/colour_clip.h"
#include "support/press_witness.h"
#include "support/test_util.h"
#include "support/x_display_run.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QWindow>

namespace qv::test {
namespace {

// The header's controls: its shown widgets that take a click (they show the
// hand), the innermost where one holds another.
QList<QWidget*> controlsOf(QWidget* header) {
    // QWidget::cursor() falls back to the parent's cursor when a widget has none of its own.
    // Without the WA_SetCursor test, a plain label inside a button with the hand would count as a
    // control too.
    auto takesClicks = [header](const QWidget* w) {
        return w->isVisibleTo(header) && w->testAttribute(Qt::WA_SetCursor) &&
               w->cursor().shape() == Qt::PointingHandCursor;
    };
    QList<QWidget*> out;
    for (QWidget* w : header->findChildren<QWidget*>()) {
        if (!takesClicks(w))
            continue;
        // A widget with the hand that holds another such widget is left out and only the inner one
        // is listed, since a click at the outer one's centre may rightly belong to the inner.
        const auto inner = w->findChildren<QWidget*>();
        if (std::none_of(inner.begin(), inner.end(), takesClicks))
            out << w;
    }
    return out;
}

// Names a widget for failure messages by its class and, where it has one, its object name. Null is
// accepted, because a click may have reached no widget at all.
QString nameOf(const QWidget* w) {
    if (!w)
        return QStringLiteral("nothing");
    const QString name = w->objectName();
    return QString::fromLatin1(w->metaObject()->className()) +
           (name.isEmpty() ? QString() : QStringLiteral(" ") + name);
}

class NoticesProgramTest : public ProgramFixture {
protected:
    // The signed-in console with a video live and another in the Preview,
    // each with its transport bar.
    presenter::PresenterPage* consoleWithVideosLiveAndInPreview(const QTemporaryDir& clips) {
        startProgram();
        signIn();
        presenter::PresenterPage* page = shownConsole(*program().root());
        // ASSERT macros need a function that returns void, so each failed step here is recorded
        // with ADD_FAILURE and answered with null. The calling test must stop on null. A page that
        // is returned is known to hold a GoLivePanel.
        if (!page || !page->findChild<console_panels::GoLivePanel*>() || !clips.isValid()) {
            ADD_FAILURE() << "no console with its live panel, or no folder for the clip";
            return nullptr;
        }
        const QString clip = clips.filePath(QStringLiteral("welcome.mp4"));
        if (!makeColourClip(clip, QStringLiteral("navy"), 3)) {
            ADD_FAILURE() << "no test clip";
            return nullptr;
        }
        auto& verses = container().notifier(verses::versesControllerProvider);
        // The same file goes to both sides, so one clip is enough to bring up two players.
        verses.sendVideoToLive(clip);
        verses.sendVideoToPreview(clip);
        return page;
    }
};

TEST_F(NoticesProgramTest, WithTranscriptionStoppedUpEveryLiveHeaderControlTakesItsClick) {
    // Where it is not yet under X, the test starts itself again there by name and passes on that
    // run's result; the inner run finds runningUnderX() true and goes on below. The output is
    // checked besides the exit code because GoogleTest can exit with 0 when a name matches no
    // test. The name in the string must therefore be changed together with the one in TEST_F.
    if (!runningUnderX()) {
        const XRunResult run = runTestUnderX(
            "NoticesProgramTest.WithTranscriptionStoppedUpEveryLiveHeaderControlTakesItsClick",
            240000, QStringLiteral("1920x1080x24"));
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
        return;
    }
    startProgram();
    signIn();
    presenter::PresenterPage* page = shownConsole(*program().root());
    ASSERT_NE(page, nullptr);
    QWidget* window = page->window();

    auto& controller = container().notifier(transcription::transcriptionControllerProvider);
    // The state is copied, given a stop notice and set back whole, so the rest of the controller's
    // state stays as it was and no speech service has to fail for the notice to appear.
    transcription::TranscriptionState stopped = controller.state();
    stopped.stopNotice = transcription::SessionNotice{
        QString::fromLatin1(transcription::TranscriptionController::kStoppedTitle),
        QStringLiteral("The speech service could not be reached for two minutes, so "
                       "transcription stopped. The transcript so far is kept. Press Start to go "
                       "on.")};
    controller.setState(stopped);

    // The notice was set once, before the loop, so at the second size it must still be up and find
    // its place in the changed layout.
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        window->move(0, 0);
        window->resize(size);
        // Under X a resize is a request that is carried out later. Positions measured before the
        // window has its new size and is exposed would belong to the old layout.
        ASSERT_TRUE(waitUntil(
            [&] { return window->size() == size && window->windowHandle()->isExposed(); }));
        // The notice stands, whole, where it settles after the console's new
        // layout.
        QPointer<ui::ToastCard> notice;
        QRect settledAt;
        int stillFor = 0;
        ASSERT_TRUE(waitUntil([&] {
            // Looked up afresh on each poll, so a card that has begun to go since the last one is
            // not kept.
            notice.clear();
            for (ui::ToastCard* t : window->findChildren<ui::ToastCard*>())
                if (!t->isDismissing() && t->spec().title == QLatin1String("Transcription stopped"))
                    notice = t;
            if (!notice || notice->opacity() < 1.0 || !notice->isVisible())
                return false;
            // Counts the polls in a row that find the notice in one place. The first poll compares
            // with an empty rectangle and gives 0, the next five unchanged ones give 1 to 5, and
            // the wait ends. A move at 3 puts the count back to 0.
            stillFor = notice->geometry() == settledAt ? stillFor + 1 : 0;
            settledAt = notice->geometry();
            return stillFor >= 5;
        }));

        auto* live = page->findChild<console_panels::GoLivePanel*>();
        ASSERT_NE(live, nullptr);
        // The header is reached as the parent of the auto-fire toggle, so the toggle must stay a
        // direct child of it. Wrapped in a box of its own, it would narrow the search to that box.
        QWidget* header = live->autoFireToggle()->parentWidget();
        const QList<QWidget*> controls = controlsOf(header);
        // NDI, casting, the mode, the background squares and the four live
        // squares at least.
        ASSERT_GE(controls.size(), 9) << controls.size();

        PressWitness witness;
        // A filter on the application sees the events of all its widgets, so the press is noticed
        // wherever it lands, on the notice too.
        qApp->installEventFilter(&witness);
        for (QWidget* control : controls) {
            const QPoint at = control->mapToGlobal(control->rect().center());
            // Read before the click, so that the wait below ends on this press and not on the one
            // for the control before.
            const int before = witness.presses;
            // The click comes from outside through the X server, so what lies on top at that point
            // receives it. An event sent straight to the control would reach it even under the
            // notice.
            ASSERT_TRUE(
                xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                         QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}));
            ASSERT_TRUE(waitUntil([&] { return witness.presses > before; }));
            QWidget* reached = witness.reached;
            // A press on something inside the control, such as its label or icon, counts as
            // reaching the control.
            EXPECT_TRUE(reached && (reached == control || control->isAncestorOf(reached)))
                << nameOf(control).toStdString() << " at " << at.x() << "," << at.y()
                << ": the click reached " << nameOf(reached).toStdString() << " (notice at "
                << settledAt.x() << "," << settledAt.y() << " " << settledAt.width() << "x"
                << settledAt.height() << ")";
        }
        qApp->removeEventFilter(&witness);
        // Had the notice gone during the clicks, they would have proved nothing about it. The
        // QPointer turns null once the card is deleted.
        ASSERT_TRUE(notice);
        EXPECT_FALSE(notice->isDismissing()) << "the notice stays until it is closed";
    }
}

// A field the operator types in.
bool isField(const QWidget* w) {
    // Read-only text widgets do not count, since nothing can be typed in them. Spin boxes and
    // combo boxes count whether or not their text can be edited.
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QTextEdit*>(w))
        return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(w))
        return !edit->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w);
}

// Every shown, enabled control of the window (a button, a slider, a field,
// or what shows the hand), the innermost where one holds another; toasts
// aside.
QList<QWidget*> windowControls(QWidget* window) {
    // Wider than the header's test above: buttons, sliders and fields count without the hand
    // cursor, but a disabled widget does not. findChildren also walks into dialogs and popups
    // owned by the window, and the comparison of w->window() leaves those out.
    auto isControl = [window](const QWidget* w) {
        if (!w->isVisibleTo(window) || !w->isEnabled() || w->window() != window)
            return false;
        // The walk up through the parents drops the buttons and texts inside a toast, which would
        // otherwise always be found under their own notice.
        for (const QWidget* up = w; up; up = up->parentWidget())
            if (qobject_cast<const ui::ToastCard*>(up))
                return false;
        return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
               isField(w) ||
               (w->testAttribute(Qt::WA_SetCursor) &&
                w->cursor().shape() == Qt::PointingHandCursor);
    };
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!isControl(w))
            continue;
        // The same test is used for the inner widgets, so a control whose only inner button is
        // hidden or disabled is still listed itself.
        const auto inner = w->findChildren<QWidget*>();
        if (std::none_of(inner.begin(), inner.end(), isControl))
            out << w;
    }
    return out;
}

// A video's failure said while videos play in the Preview and live (each
// with its transport bar): the notice, all of whose box takes clicks, lies
// over no control of the console, at either size.
TEST_F(NoticesProgramTest, AVideoErrorLiesOverNoControlWithVideosInPreviewAndLive) {
    if (!runningUnderX()) {
        const XRunResult run = runTestUnderX(
            "NoticesProgramTest.AVideoErrorLiesOverNoControlWithVideosInPreviewAndLive", 240000,
            QStringLiteral("1920x1080x24"));
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
        return;
    }
    // Lives in the test's own scope because QTemporaryDir deletes its folder when it is destroyed,
    // and the clip has to stay on disk while it plays.
    QTemporaryDir clips;
    presenter::PresenterPage* page = consoleWithVideosLiveAndInPreview(clips);
    ASSERT_NE(page, nullptr);
    QWidget* window = page->window();
    auto* live = page->findChild<console_panels::GoLivePanel*>();
    auto* videoError = page->findChild<casting::CastingVideoError*>();
    ASSERT_NE(videoError, nullptr);

    // Two sizes with three messages make six rounds, each with a notice of its own.
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        for (const char* message :
             {casting::CastingVideoError::kMessage, casting::CastingVideoError::kMissingMessage,
              casting::CastingVideoError::kNdiMissingMessage}) {
            SCOPED_TRACE(testing::Message() << size.width() << " " << message);
            window->move(0, 0);
            window->resize(size);
            ASSERT_TRUE(waitUntil(
                [&] { return window->size() == size && window->windowHandle()->isExposed(); }));
            // The live video has to be on screen before the notice is raised, or its controls
            // would be missing from the list that is measured.
            ASSERT_TRUE(waitUntil([&] {
                const auto mirrors =
                    live->findChildren<QWidget*>(QStringLiteral("liveVideoMirror"));
                return std::any_of(mirrors.begin(), mirrors.end(),
                                   [](QWidget* m) { return m->isVisible(); });
            }));
            // Only the notice is raised here. Neither video is made to fail, so the controls of
            // both stay in place to be checked.
            ui::AppNotification::error(videoError, QString::fromLatin1(message));
            QPointer<ui::ToastCard> notice;
            QRect settledAt;
            int stillFor = 0;
            ASSERT_TRUE(waitUntil([&] {
                QApplication::processEvents();
                notice.clear();
                // The match is on the message, because three different ones are raised in turn and
                // another toast may be up at the same time.
                for (ui::ToastCard* t : window->findChildren<ui::ToastCard*>())
                    if (!t->isDismissing() && t->spec().message == QLatin1String(message))
                        notice = t;
                if (!notice || notice->opacity() < 1.0 || !notice->isVisible())
                    return false;
                stillFor = notice->geometry() == settledAt ? stillFor + 1 : 0;
                settledAt = notice->geometry();
                return stillFor >= 5;
            }));
            // Read in full: as long as its words take.
            EXPECT_GE(notice->spec().durationMs, ui::AppNotification::errorDurationMs(
                                                     notice->spec().title, notice->spec().message));

            // Collected once the notice has settled, so that the controls and the notice are
            // measured in the same layout.
            const QList<QWidget*> controls = windowControls(window);
            EXPECT_GE(controls.size(), 20) << controls.size();
            for (QWidget* control : controls) {
                // The control's rectangle is taken in the window's coordinates. The notice's
                // geometry() is in those of its parent, so the two compare rightly for a card
                // placed directly on the window. Touching edges do not count: a control 50 wide at
                // x 100 covers 100 to 149, and a notice that begins at 150 does not intersect it.
                const QRect at(control->mapTo(window, QPoint(0, 0)), control->size());
                EXPECT_FALSE(at.intersects(settledAt))
                    << nameOf(control).toStdString() << " at " << at.x() << "," << at.y() << " "
                    << at.width() << "x" << at.height() << " lies under the notice at "
                    << settledAt.x() << "," << settledAt.y() << " " << settledAt.width() << "x"
                    << settledAt.height();
            }
            // Pictures are written only when QV_SHOT_DIR is set. The file name is chosen by
            // comparing pointers, not text, which works because the loop's messages are those same
            // constants. The second message at the smaller size gives notice_1280_missing.png.
            if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR");
                !dir.isEmpty() && QDir().mkpath(dir))
                window->grab().save(
                    dir + QStringLiteral("/notice_%1_%2.png")
                              .arg(size.width())
                              .arg(message == casting::CastingVideoError::kMessage
                                       ? QStringLiteral("format")
                                   : message == casting::CastingVideoError::kMissingMessage
                                       ? QStringLiteral("missing")
                                       : QStringLiteral("ndi_missing")));
            notice->dismiss();
            // The next round starts only when this card is deleted, so two notices never share the
            // window because of this loop.
            ASSERT_TRUE(waitUntil([&] { return !notice; }));
        }
    }
}

// A live video whose file has gone, sent live with no projector window and
// NDI off: the program tells of it over the console and the live card lets
// go of it. Only a projector window refused it and so told of it; here the
// card showed "Video unavailable" and nothing more.
TEST_F(NoticesProgramTest, AMissingVideoSentLiveWithNoOutputIsToldOf) {
    if (!runningUnderX()) {
        const XRunResult run =
            runTestUnderX("NoticesProgramTest.AMissingVideoSentLiveWithNoOutputIsToldOf", 240000,
                          QStringLiteral("1920x1080x24"));
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
        return;
    }
    startProgram();
    signIn();
    presenter::PresenterPage* page = shownConsole(*program().root());
    ASSERT_NE(page, nullptr);
    QWidget* window = page->window();
    // Checked before anything is sent, since the wording expected below is the one for a video
    // with no output.
    ASSERT_TRUE(container().read(casting::castingProvider).activeDisplayIds.isEmpty());
    QTemporaryDir clips;
    ASSERT_TRUE(clips.isValid());
    auto& verses = container().notifier(verses::versesControllerProvider);
    // The folder exists but nothing was ever put in it, so this path names a missing file.
    verses.sendVideoToLive(clips.filePath(QStringLiteral("moved-away.mp4")));
    const QString expected =
        QString::fromLatin1(casting::CastingVideoError::kNoOutputMissingMessage);
    QPointer<ui::ToastCard> notice;
    ASSERT_TRUE(waitUntil([&] {
        for (ui::ToastCard* t : window->findChildren<ui::ToastCard*>())
            if (!t->isDismissing() && t->spec().message == expected && t->isVisible())
                notice = t;
        return bool(notice);
    }));
    // Read without a wait: by the time the notice can be seen, the state must already have let go
    // of the video.
    EXPECT_FALSE(container().read(verses::versesControllerProvider).liveVideo);
    auto* live = page->findChild<console_panels::GoLivePanel*>();
    ASSERT_NE(live, nullptr);
    // The card follows the state a little later, so this is waited for. findChildren lists hidden
    // widgets as well, so the mirror has to be deleted, not just hidden.
    ASSERT_TRUE(waitUntil([&] {
        return live->findChildren<QWidget*>(QStringLiteral("liveVideoMirror")).isEmpty();
    })) << "the live card still holds the video";
    if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR");
        !dir.isEmpty() && QDir().mkpath(dir)) {
        // The result is not used, as the wait serves the picture alone: the card should be fully
        // faded in when it is grabbed.
        waitUntil([&] { return notice && notice->opacity() >= 1.0; });
        window->grab().save(dir + QStringLiteral("/notice_no_output_missing.png"));
    }
}

// The longest notices the console gives, in the words it gives them.
struct LongNotice {
    // Goes into the failure trace and into the picture's file name, so it must be unique in the
    // list and fit for a file name.
    const char* name;
    ui::ToastSpec spec;
};

// Texts that the program builds or keeps as constants are taken from there and follow any change.
// The ones written out here, such as the large video's, have to be kept in step by hand.
std::vector<LongNotice> longestNotices() {
    // The runtime looked for where both installers' folders are named.
    QProcessEnvironment ndiEnvironment;
    // The environment starts empty and gets fixed folders, so the text does not depend on what the
    // machine running the test has set.
    ndiEnvironment.insert(QStringLiteral("NDI_RUNTIME_DIR_V6"),
                          QStringLiteral("/opt/ndi/runtime/v6/lib/x86_64-linux-gnu"));
    ndiEnvironment.insert(QStringLiteral("NDI_RUNTIME_DIR_V5"),
                          QStringLiteral("/opt/ndi/runtime/v5/lib/x86_64-linux-gnu"));
    // Five names, long and short. The title "5 files were skipped" below is written by hand and
    // must agree with their number.
    std::vector<songs::SkippedFile> skipped;
    for (const char* name : {"Great Is Thy Faithfulness (choir arrangement, 2019).pro",
                             "Be Thou My Vision - Irish traditional, four verses.pro",
                             "Come Thou Fount of Every Blessing (alternate key).pro",
                             "It Is Well.pro", "Amazing Grace.pro"})
        skipped.push_back({.path = QStringLiteral("/home/operator/Songs/") + QLatin1String(name),
                           .reason = QStringLiteral("the file could not be read as a song")});
    using ui::AppNotification;
    // The three error entries give no duration here, while the infos and warnings set theirs. The
    // "collection" entry passes no options at all and so takes whatever title errorSpec gives by
    // itself.
    return {
        {"NDI",
         AppNotification::errorSpec(casting::NdiSender::runtimeMissingText(
                                        casting::NdiBindings::linuxCandidates(ndiEnvironment)),
                                    {.title = QString::fromLatin1(casting::kNdiFailedTitle)})},
        {"transcription",
         AppNotification::errorSpec(
             QStringLiteral("The speech service could not be reached for two minutes, so "
                            "transcription stopped. The transcript so far is kept. Press Start "
                            "to go on."),
             {.title =
                  QString::fromLatin1(transcription::TranscriptionController::kStoppedTitle)})},
        {"largeVideo",
         AppNotification::infoSpec(
             QStringLiteral("This video is above 1080p. It will play, but for perfectly smooth "
                            "playback, especially with the projector and NDI running together, "
                            "720p or 1080p versions are recommended."),
             {.title = QStringLiteral("Large video (2160p)"), .durationMs = 8000})},
        {"skipped", AppNotification::warningSpec(
                        songs::skippedFilesText(skipped),
                        {.title = QStringLiteral("5 files were skipped"), .durationMs = 8000})},
        {"collection",
         AppNotification::errorSpec(
             QStringLiteral("\"Christmas Eve Candlelight Service 2026\" was deleted, but 12 of "
                            "its videos could not be removed from this computer. They stay in "
                            "the media folder, where the Media tab's search finds them."),
             {})},
        {"thisRunOnly",
         AppNotification::warningSpec(
             QStringLiteral("No keyring could be used on this computer, so your session lasts "
                            "until QuorVantis closes: you will sign in again at the next start."),
             {.title = QStringLiteral("Signed in for this run only"), .durationMs = 8000})},
        {"transparent", AppNotification::infoSpec(
                            console_panels::GoLivePanel::kTransparentText,
                            {.title = console_panels::GoLivePanel::kTransparentTitle,
                             .durationMs = console_panels::GoLivePanel::kTransparentToastMs})},
    };
}

// The longest notices, with a video live and another in the Preview (each
// with its transport bar), at both sizes, at the console's usual and largest
// text (A+ pressed to its end), the latter also with the system's largest
// text: each lies over no control of the console, and
// its whole words are there for whoever rests the pointer on it.
TEST_F(NoticesProgramTest, TheLongestNoticesLieOverNoControlAtAnySizeAndTextScale) {
    // Given 280000 where the other tests give 240000, as it has far more to go through: three text
    // settings, two sizes and seven notices make 42 rounds.
    if (!runningUnderX()) {
        const XRunResult run = runTestUnderX(
            "NoticesProgramTest.TheLongestNoticesLieOverNoControlAtAnySizeAndTextScale", 280000,
            QStringLiteral("1920x1080x24"));
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
        return;
    }
    QTemporaryDir clips;
    presenter::PresenterPage* page = consoleWithVideosLiveAndInPreview(clips);
    ASSERT_NE(page, nullptr);
    QWidget* window = page->window();
    auto* live = page->findChild<console_panels::GoLivePanel*>();
    auto* bar = window->findChild<main_shell::ShellAppBar*>();
    ASSERT_NE(bar, nullptr);

    const QString shots = qEnvironmentVariable("QV_SHOT_DIR");
    enum class Text { usual, largest, largestOnLargeSystemText };
    // The order matters. The third setting changes only the system's scale and relies on the
    // second having left the console's own text at its largest; nothing takes A+ back in between.
    for (const Text text : {Text::usual, Text::largest, Text::largestOnLargeSystemText}) {
        if (text == Text::largestOnLargeSystemText) {
            // The system's largest text: the app bar and the notices follow it
            // (the console's panels follow A+), from the next layout on.
            ui::setAppTextScale(1.3);
        } else if (text == Text::largest) {
            // A+ as the operator presses it, to its end.
            QAbstractButton* larger = bar->fontIncreaseButton();
            // The scale is a double that grows in steps and may end a hair below kMax, hence the
            // 1e-9. The limit of 6 presses ends the loop if the maximum is not reached, and the
            // ASSERT_NEAR after it then fails.
            for (int press = 0;
                 press < 6 && container().read(fontScaleProvider) < FontScale::kMax - 1e-9;
                 ++press) {
                const double before = container().read(fontScaleProvider);
                // Worked out again for each press, in case the larger text has moved the button.
                const QPoint at = larger->mapToGlobal(larger->rect().center());
                ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                                     QString::number(at.y()), QStringLiteral("click"),
                                     QStringLiteral("1")}));
                // The next press waits until this one has raised the scale, so that no press is
                // aimed or counted too early.
                ASSERT_TRUE(
                    waitUntil([&] { return container().read(fontScaleProvider) > before; }));
            }
            ASSERT_NEAR(container().read(fontScaleProvider), FontScale::kMax, 1e-9);
        }
        for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
            window->move(0, 0);
            window->resize(size);
            ASSERT_TRUE(waitUntil(
                [&] { return window->size() == size && window->windowHandle()->isExposed(); }));
            ASSERT_TRUE(waitUntil([&] {
                const auto mirrors =
                    live->findChildren<QWidget*>(QStringLiteral("liveVideoMirror"));
                return std::any_of(mirrors.begin(), mirrors.end(),
                                   [](QWidget* m) { return m->isVisible(); });
            }));
            for (const LongNotice& long_ : longestNotices()) {
                SCOPED_TRACE(testing::Message()
                             << size.width() << " text " << int(text) << " " << long_.name);
                // Made straight from the spec with the window as its parent. The test calls no
                // show(), so the card has to show, place and fade itself in.
                QPointer<ui::ToastCard> notice = new ui::ToastCard(long_.spec, window);
                QRect settledAt;
                int stillFor = 0;
                ASSERT_TRUE(waitUntil([&] {
                    if (!notice || notice->opacity() < 1.0 || !notice->isVisible())
                        return false;
                    stillFor = notice->geometry() == settledAt ? stillFor + 1 : 0;
                    settledAt = notice->geometry();
                    return stillFor >= 5;
                }));
                const QList<QWidget*> controls = windowControls(window);
                EXPECT_GE(controls.size(), 20) << controls.size();
                for (QWidget* control : controls) {
                    const QRect at(control->mapTo(window, QPoint(0, 0)), control->size());
                    EXPECT_FALSE(at.intersects(settledAt))
                        << nameOf(control).toStdString() << " at " << at.x() << "," << at.y() << " "
                        << at.width() << "x" << at.height() << " lies under the notice at "
                        << settledAt.x() << "," << settledAt.y() << " " << settledAt.width() << "x"
                        << settledAt.height();
                }
                // Read in full where it is cut: the pointer rests on it.
                if (notice->isCut()) {
                    // Only a cut notice is tried, since one that shows all its words has nothing
                    // more to unfold. The pointer is really moved, so the card learns of it as it
                    // would from the operator.
                    const QPoint on = notice->mapToGlobal(notice->rect().center());
                    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(on.x()),
                                         QString::number(on.y())}));
                    ASSERT_TRUE(waitUntil([&] { return notice && notice->wholeText(); }));
                    QWidget* whole = notice->wholeText();
                    // The description carries the message as plain text, so the words can be
                    // compared in full without reading them from the screen.
                    EXPECT_EQ(whole->accessibleDescription(), long_.spec.message);
                    // The unfolded text is not measured against the controls as the notice is. It
                    // may lie over some, and must then let the mouse through to them.
                    EXPECT_TRUE(whole->testAttribute(Qt::WA_TransparentForMouseEvents));
                    EXPECT_TRUE(window->rect().contains(whole->geometry()));
                    if (!shots.isEmpty() && QDir().mkpath(shots))
                        window->grab().save(shots + QStringLiteral("/long_%1_%2_%3_whole.png")
                                                        .arg(size.width())
                                                        .arg(int(text))
                                                        .arg(QLatin1String(long_.name)));
                    // Away again, to a place where nothing is.
                    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("2"),
                                         QString::number(size.height() - 2)}));
                    // At 1280x800 the pointer goes to (2, 798). These are screen coordinates and
                    // fit the window because it was moved to 0,0. The text must be gone before the
                    // picture below and the next card.
                    ASSERT_TRUE(waitUntil([&] { return notice && !notice->wholeText(); }));
                }
                if (!shots.isEmpty() && QDir().mkpath(shots))
                    window->grab().save(shots + QStringLiteral("/long_%1_%2_%3.png")
                                                    .arg(size.width())
                                                    .arg(int(text))
                                                    .arg(QLatin1String(long_.name)));
                // A card that ran out by itself during the checks fails here, where the wait below
                // would take its absence for a finished dismissal.
                ASSERT_TRUE(notice);
                notice->dismiss();
                ASSERT_TRUE(waitUntil([&] { return !notice; }));
            }
        }
    }
    // The scale belongs to the whole application, not to this window, so it is put back for
    // whatever runs later in the same process.
    ui::setAppTextScale(1.0);
}

} // namespace
} // namespace qv::test
