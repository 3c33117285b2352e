// Notices over the running console, clicked through the window system: a
// notice that stays until it is closed must leave every control of the live
// screen's header free to take its click.

#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "core/ui/app_notification.h"
#include "features/console_panels/go_live_panel.h"
#include "features/console_panels/live_controls.h"
#include "features/presenter/presenter_page.h"
#include "features/transcription/transcription_controller.h"
#include "support/press_witness.h"
#include "support/test_util.h"
#include "support/x_display_run.h"

#include <QApplication>
#include <QPointer>
#include <QWindow>

namespace qv::test {
namespace {

// The header's controls: its shown widgets that take a click (they show the
// hand), the innermost where one holds another.
QList<QWidget*> controlsOf(QWidget* header) {
    auto takesClicks = [header](const QWidget* w) {
        return w->isVisibleTo(header) && w->testAttribute(Qt::WA_SetCursor) &&
               w->cursor().shape() == Qt::PointingHandCursor;
    };
    QList<QWidget*> out;
    for (QWidget* w : header->findChildren<QWidget*>()) {
        if (!takesClicks(w))
            continue;
        const auto inner = w->findChildren<QWidget*>();
        if (std::none_of(inner.begin(), inner.end(), takesClicks))
            out << w;
    }
    return out;
}

QString nameOf(const QWidget* w) {
    if (!w)
        return QStringLiteral("nothing");
    const QString name = w->objectName();
    return QString::fromLatin1(w->metaObject()->className()) +
           (name.isEmpty() ? QString() : QStringLiteral(" ") + name);
}

using NoticesProgramTest = ProgramFixture;

TEST_F(NoticesProgramTest, WithTranscriptionStoppedUpEveryLiveHeaderControlTakesItsClick) {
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
    transcription::TranscriptionState stopped = controller.state();
    stopped.stopNotice = transcription::SessionNotice{
        QString::fromLatin1(transcription::TranscriptionController::kStoppedTitle),
        QStringLiteral("The speech service could not be reached for two minutes, so "
                       "transcription stopped. The transcript so far is kept. Press Start to go "
                       "on.")};
    controller.setState(stopped);

    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        window->move(0, 0);
        window->resize(size);
        ASSERT_TRUE(waitUntil(
            [&] { return window->size() == size && window->windowHandle()->isExposed(); }));
        // The notice stands, whole, where it settles after the console's new
        // layout.
        QPointer<ui::ToastCard> notice;
        QRect settledAt;
        int stillFor = 0;
        ASSERT_TRUE(waitUntil([&] {
            notice.clear();
            for (ui::ToastCard* t : window->findChildren<ui::ToastCard*>())
                if (!t->isDismissing() && t->spec().title == QLatin1String("Transcription stopped"))
                    notice = t;
            if (!notice || notice->opacity() < 1.0 || !notice->isVisible())
                return false;
            stillFor = notice->geometry() == settledAt ? stillFor + 1 : 0;
            settledAt = notice->geometry();
            return stillFor >= 5;
        }));

        auto* live = page->findChild<console_panels::GoLivePanel*>();
        ASSERT_NE(live, nullptr);
        QWidget* header = live->autoFireToggle()->parentWidget();
        const QList<QWidget*> controls = controlsOf(header);
        // NDI, casting, the mode, the background squares and the four live
        // squares at least.
        ASSERT_GE(controls.size(), 9) << controls.size();

        PressWitness witness;
        qApp->installEventFilter(&witness);
        for (QWidget* control : controls) {
            const QPoint at = control->mapToGlobal(control->rect().center());
            const int before = witness.presses;
            ASSERT_TRUE(
                xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                         QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}));
            ASSERT_TRUE(waitUntil([&] { return witness.presses > before; }));
            QWidget* reached = witness.reached;
            EXPECT_TRUE(reached && (reached == control || control->isAncestorOf(reached)))
                << nameOf(control).toStdString() << " at " << at.x() << "," << at.y()
                << ": the click reached " << nameOf(reached).toStdString() << " (notice at "
                << settledAt.x() << "," << settledAt.y() << " " << settledAt.width() << "x"
                << settledAt.height() << ")";
        }
        qApp->removeEventFilter(&witness);
        ASSERT_TRUE(notice);
        EXPECT_FALSE(notice->isDismissing()) << "the notice stays until it is closed";
    }
}

} // namespace
} // namespace qv::test
