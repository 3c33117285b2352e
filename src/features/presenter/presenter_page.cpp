/*
 * Shows either the console or the narrow notice and swaps them when the window's width class
 * changes. PresenterPage holds what must survive such a swap: the follow publisher and the single
 * attempt to reopen the last passage. PresenterConsole holds the scrolled canvas and three
 * listeners, which take a song chunk off the live screen, open or close the idle dialog and tell
 * of a take-over elsewhere. Dialogs and coroutines can outlast the widget that started them, so
 * they work through the container and hold widgets by QPointer.
 */
#include "features/presenter/presenter_page.h"

#include "base/async/spawn.h"
#include "base/time/time_source.h"
#include "core/ui/breakpoints.h"
#include "core/ui/theme_host.h"
#include "core/ui/window_resize_watch.h"
#include "features/presenter/console_canvas.h"
#include "features/presenter/idle_warning_dialog.h"
#include "features/presenter/narrow_fallback.h"
#include "features/songs/song_chunk_providers.h"
#include "features/transcription/session_usage_notifier.h"
#include "features/transcription/transcription_controller.h"
#include "features/transcription/widgets/session_dialogs.h"
#include "features/verses/providers/last_passage_store.h"
#include "features/verses/verses_controller.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

namespace qv::presenter {

namespace {

// Anything on air that a song chunk must not stand beside (a live video may).
struct LiveContent {
    // These addresses serve for comparison only and are never followed. Replacing one live verse
    // object with another therefore counts as a change, though something is live both before and
    // after.
    const void* verse;
    const void* word;
    const void* strongs;
    std::optional<QString> image;

    bool any() const { return verse || word || strongs || image; }
    bool operator==(const LiveContent&) const = default;
};

struct IdleSignal {
    bool idleWarning;
    bool isListening;
    bool operator==(const IdleSignal&) const = default;
};

// The context is a QPointer because the console can be deleted while the dialog is open, for
// instance when the window becomes narrow. The kick is acknowledged either way, but the closed
// callback touches the console and runs only if it still exists.
QCoro::Task<> showKickedDialog(state::Container& container, QPointer<QWidget> context,
                               std::function<void()> closed) {
    co_await transcription::showKickedElsewhereDialog(context);
    container.notifier(transcription::sessionUsageProvider).acknowledgeKick();
    if (context)
        closed();
}

QCoro::Task<> restoreLastPassage(state::Container& container, QPointer<QWidget> page) {
    auto passage = co_await container.notifier(verses::lastPassageStoreProvider).loadIfFresh();
    // The page may be gone by the time the store answers; then nothing is restored.
    if (!passage || !page)
        co_return;
    // The operator may load a chapter before the stored one is read back or
    // while it loads: the controller lets that chapter win.
    co_await container.notifier(verses::versesControllerProvider)
        .restorePassage(passage->book, passage->chapter, passage->verse);
}

} // namespace

ConsoleScrollArea::ConsoleScrollArea(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("consoleScrollArea"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    // The canvas grows with the viewport, and the scroll bars appear only once its minimum size no
    // longer fits.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void ConsoleScrollArea::keyPressEvent(QKeyEvent* event) {
    // An ignored key event goes on to the parent widget; the base class would use the arrows and
    // page keys to scroll.
    event->ignore();
}

PresenterConsole::PresenterConsole(state::Container& container, const ConsolePlaces& places,
                                   QWidget* parent)
    : QWidget(parent), container_(container), places_(places), scroll_(new ConsoleScrollArea(this)),
      canvas_(new ConsoleCanvas(container, places)) {
    setObjectName(QStringLiteral("presenterConsole"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scroll_);
    // The canvas is created without a parent, and the scroll area takes ownership of it here.
    scroll_->setWidget(canvas_);
    listenForLiveContent();
    listenForIdleWarning();
    listenForKick();
}

void PresenterConsole::listenForLiveContent() {
    auto pick = [](const verses::VersesState& s) {
        return LiveContent{s.liveVerse.get(), s.liveWord.get(), s.liveStrongs.get(),
                           s.liveLibraryImage};
    };
    container_.listenWhile(
        this, state::select(verses::versesControllerProvider, pick),
        [this](const LiveContent& content) {
            // Content that has become empty leaves the chunk alone, so promotePreview can clear
            // the live screen and then set its song chunk.
            if (content.any())
                container_.notifier(songs::liveSongChunkProvider).set(std::nullopt);
        });
}

void PresenterConsole::listenForIdleWarning() {
    auto pick = [](const transcription::TranscriptionState& s) {
        return IdleSignal{s.idleWarning, s.isListening};
    };
    container_.listenWhile(this,
                           state::select(transcription::transcriptionControllerProvider, pick),
                           [this](const IdleSignal& previous, const IdleSignal& next) {
                               // Only the step from no warning to a warning opens a dialog. If the
                               // warning stays but listening ends, the second branch closes the
                               // open one.
                               if (next.idleWarning && !previous.idleWarning)
                                   showIdleWarningDialog();
                               // Speech came back or the session stopped elsewhere: a dialog left
                               // open would stop a session that no longer needs it.
                               else if (idleDialog_ && (!next.idleWarning || !next.isListening))
                                   idleDialog_->closeQuietly();
                           });
}

void PresenterConsole::listenForKick() {
    auto pick = [](const transcription::SessionUsageState& s) { return s.sessionEndedElsewhere; };
    container_.listenWhile(this, state::select(transcription::sessionUsageProvider, pick),
                           [this](bool previous, bool endedElsewhere) {
                               if (endedElsewhere && !previous)
                                   tellOfKickWhenSeen();
                           });
}

void PresenterConsole::tellOfKickWhenSeen() {
    // A hidden console returns without a trace, because showEvent looks at the state again. The
    // flag is raised before the coroutine starts, so a second call cannot open another dialog, and
    // the closed callback lowers it.
    if (!isVisible() || kickDialogOpen_)
        return;
    kickDialogOpen_ = true;
    spawn(
        showKickedDialog(container_, QPointer<QWidget>(this), [this] { kickDialogOpen_ = false; }));
}

void PresenterConsole::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The listener reacts only to the change itself, so a take-over that happened while the
    // console was hidden is picked up from the state here.
    if (container_.read(transcription::sessionUsageProvider).sessionEndedElsewhere)
        tellOfKickWhenSeen();
}

void PresenterConsole::showIdleWarningDialog() {
    if (idleDialog_)
        idleDialog_->closeQuietly();
    // The dialog is given the window, not the console, and can outlive it. Its callbacks therefore
    // capture the container and not this.
    state::Container& container = container_;
    auto* dialog = new IdleWarningDialog(
        [&container] {
            container.notifier(transcription::transcriptionControllerProvider).dismissIdleWarning();
        },
        [&container] {
            spawn(container.notifier(transcription::transcriptionControllerProvider).stop());
        },
        window());
    // The text is made when the time runs out, so it is given the moment of the stop and not that
    // of the warning.
    dialog->setOnTimeout([&container] {
        spawn(container.notifier(transcription::transcriptionControllerProvider)
                  .stopUnattended(IdleWarningDialog::unattendedStopText(qv::now())));
    });
    // Closing deletes the dialog, which also empties the QPointer idleDialog_, so later checks see
    // that none is open.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    idleDialog_ = dialog;
    dialog->open();
}

PresenterPage::PresenterPage(state::Container& container, ConsolePlaces places, QWidget* parent)
    : QWidget(parent), container_(container), places_(std::move(places)) {
    setObjectName(QStringLiteral("presenterPage"));
    // The layout has to exist before rebuild() runs, since that adds the console or the notice to
    // it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    windowWatch_ = new ui::WindowResizeWatch(this, [this] { rebuild(); });
    _startFollowPublisher();
    rebuild();
}

PresenterPage::~PresenterPage() = default;

void PresenterPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    windowWatch_->follow();
    // The page may have been placed in another window since it was built, so the width class is
    // checked again.
    rebuild();
    if (restoreScheduled_)
        return;
    // Set before the timer fires, so hiding and showing the page again never schedules a second
    // restore.
    restoreScheduled_ = true;
    // After the first drawn frame.
    QTimer::singleShot(0, this, [this] { _restoreLastPassage(); });
}

void PresenterPage::resizeEvent(QResizeEvent*) {
    rebuild();
}

void PresenterPage::rebuild() {
    // A page on its own (before the router places it) is its own window.
    const bool narrow = ui::Breakpoints::isMobile(this);
    // Nothing to do if what stands already fits: narrow with no console, or wide with one. On the
    // first call both pointers are null, so the test fails and one of them is built.
    if ((console_ || fallback_) && narrow == !console_)
        return;
    // Deleting the console also ends its listeners. Both pointers are QPointers and turn null by
    // themselves, and deleting a null one does nothing.
    delete console_;
    delete fallback_;
    if (narrow)
        fallback_ = new NarrowFallback(container_, this);
    else
        console_ = new PresenterConsole(container_, places_, this);
    layout()->addWidget(narrow ? static_cast<QWidget*>(fallback_) : console_);
}

void PresenterPage::_startFollowPublisher() {
    // The follow feature hands a hidden holder that starts the publisher; as
    // this page's child it is disposed of with the page.
    if (!places_)
        return;
    // The place may be unfilled and the builder may return null; either way the page works without
    // a publisher.
    if (const registry::PanelBuilder* builder = places_->panel(places::kFollowPublisher))
        if (QWidget* holder = (*builder)(container_, this))
            holder->hide();
}

void PresenterPage::_restoreLastPassage() {
    spawn(restoreLastPassage(container_, this), [](std::exception_ptr) {
        // A passage that cannot be reopened leaves the console without one.
    });
}

} // namespace qv::presenter

#include "moc_presenter_page.cpp"
