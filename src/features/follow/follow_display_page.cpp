/*
 * Shows on a following device what the presenter has live. The constructor starts the subscriber
 * and listens to the live state, and a change there runs rebuild(), which reads the providers
 * afresh and hands a complete set of inputs to the screen renderer. The page itself paints just
 * the colour behind that renderer. Showing and hiding the page take and give back the wake lock
 * and the window title, so the two event handlers must stay a matching pair.
 */
#include "features/follow/follow_display_page.h"

#include "core/services/wakelock/wakelock_manager.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/follow/follow_subscriber.h"
#include "features/live_output/display_screen.h"
#include "features/verses/verses_controller.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace qv::follow {

namespace {

using verses::LiveBg;
using verses::VersesState;

// Translates the live state into renderer inputs without touching the page, so the result depends
// on the arguments alone.
live_output::DisplayScreenInputs inputsFor(const VersesState& s,
                                           const std::optional<display_settings::LiveSong>& song,
                                           const std::optional<notes::NoteDisplay>& note,
                                           bool videoLive, bool soundAlone) {
    live_output::DisplayScreenInputs in;
    in.placeholder = QString::fromUtf8(videoLive ? FollowDisplayPage::kVideoPlaying
                                                 : FollowDisplayPage::kWaiting);
    if (s.liveBg == LiveBg::white)
        in.backgroundOverride = QColor(Qt::white);
    else if (s.liveBg == LiveBg::black)
        in.backgroundOverride = QColor(Qt::black);
    // White and black set an override above; any other state but live, such as clear, sets none
    // and passes no content and no placeholder, which leaves the background alone.
    const bool live = s.liveBg == LiveBg::live;
    // A file of sound alone shows no picture on the projector, which shows
    // the background alone: so does the follower, without words.
    in.showPlaceholder = live && !(videoLive && soundAlone);
    if (live) {
        in.verse = s.liveVerse;
        in.word = s.liveWord;
        in.strongs = s.liveStrongs;
        in.libraryImage = s.liveLibraryImage;
        in.song = song;
        in.note = note;
    }
    // Word and Strong's entries page separately, and a live Strong's entry takes precedence. With
    // word page 3 and Strong's page 1 the renderer gets 0 and 1 while such an entry is live, and 3
    // and 0 once it is gone.
    in.wordPage = s.liveStrongs ? 0 : s.liveWordPage;
    in.strongsPage = s.liveStrongs ? s.liveStrongsPage : 0;
    in.aspect16x9 = false;
    in.edgeToEdge = true;
    in.transparentForVideo = false;
    return in;
}

} // namespace

FollowDisplayPage::FollowDisplayPage(router::Router& router, state::Container& container,
                                     QWidget* parent)
    : QWidget(parent), router_(router), container_(container),
      screen_(new live_output::DisplayScreen(container, this)) {
    setObjectName(QStringLiteral("followDisplayPage"));
    setFocusPolicy(Qt::StrongFocus);
    screen_->setFocusPolicy(Qt::NoFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(screen_);

    // Starts following unless this device already does.
    container.read(followSubscriberProvider);

    // The changed value is ignored because rebuild() reads everything again, so one handler serves
    // listeners of different types.
    auto redraw = [this](const auto&) { rebuild(); };
    const auto& live = verses::versesControllerProvider;
    // Selecting single fields keeps changes elsewhere in the verses state from causing a redraw. A
    // field newly used by inputsFor() needs its own listener here, or the page goes stale when it
    // alone changes.
    container.listenWhile(
        this, state::select(live, [](const VersesState& s) { return s.liveVerse; }), redraw);
    container.listenWhile(
        this, state::select(live, [](const VersesState& s) { return s.liveWord; }), redraw);
    container.listenWhile(
        this, state::select(live, [](const VersesState& s) { return s.liveWordPage; }), redraw);
    container.listenWhile(
        this, state::select(live, [](const VersesState& s) { return s.liveStrongs; }), redraw);
    container.listenWhile(
        this, state::select(live, [](const VersesState& s) { return s.liveStrongsPage; }), redraw);
    container.listenWhile(
        this, state::select(live, [](const VersesState& s) { return s.liveLibraryImage; }), redraw);
    container.listenWhile(this, state::select(live, [](const VersesState& s) { return s.liveBg; }),
                          redraw);
    container.listenWhile(this, followerLiveSongProvider, redraw);
    container.listenWhile(this, followerLiveNoteProvider, redraw);
    container.listenWhile(this, followerLiveVideoProvider, redraw);
    container.listenWhile(this, followerLiveSoundAloneProvider, redraw);
    // The look is not among the inputs rebuild() passes on; here it matters to pageColor() alone,
    // so a repaint is enough.
    container.listenWhile(this, display_settings::displaySettingsNotifierProvider,
                          [this](const auto&) { update(); });
    container.listenWhile(this, followFrameRequestsProvider, [this](const auto&) {
        // Drawn now, not at the next turn of the loop, so a window in the
        // background stays current.
        if (isVisible())
            repaint();
    });
    rebuild();
}

FollowDisplayPage::~FollowDisplayPage() = default;

void FollowDisplayPage::rebuild() {
    // The follower learns merely whether a video is live, since it has no picture to show for it.
    screen_->setInputs(inputsFor(container_.read(verses::versesControllerProvider),
                                 container_.read(followerLiveSongProvider),
                                 container_.read(followerLiveNoteProvider),
                                 container_.read(followerLiveVideoProvider).has_value(),
                                 container_.read(followerLiveSoundAloneProvider)));
    update();
}

// Follows the same choice as the overrides in inputsFor(), so the colour behind the renderer
// matches the one it is told to draw. The look's own colour serves both live and clear.
QColor FollowDisplayPage::pageColor() const {
    switch (container_.read(verses::versesControllerProvider).liveBg) {
    case LiveBg::white:
        return Qt::white;
    case LiveBg::black:
        return Qt::black;
    case LiveBg::live:
    case LiveBg::clear:
        break;
    }
    return QColor::fromRgba(
        container_.read(display_settings::displaySettingsNotifierProvider).bgColor);
}

void FollowDisplayPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), pageColor());
}

void FollowDisplayPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget can get several show events without a hide in between; the check keeps the one
    // subscription. The callback is empty because holding the subscription is what counts.
    if (!wakeLock_.isActive())
        wakeLock_ = container_.listen(followWakelockProvider, [](const std::monostate&) {});
    if (QWidget* w = window(); w && w != this) {
        // On a second show the window may already carry kTitle. Saving that would lose the real
        // title and leave hideEvent() nothing to restore.
        if (w->windowTitle() != QLatin1String(kTitle))
            titleBefore_ = w->windowTitle();
        w->setWindowTitle(QString::fromLatin1(kTitle));
    }
    // The renderer refuses focus, so the page must hold it for Escape to reach keyPressEvent().
    setFocus(Qt::OtherFocusReason);
}

void FollowDisplayPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    wakeLock_.close();
    // The old title returns only if the window still has ours; a title set by other code in the
    // meantime is left as it is.
    if (QWidget* w = window();
        w && w != this && !titleBefore_.isEmpty() && w->windowTitle() == QLatin1String(kTitle))
        w->setWindowTitle(titleBefore_);
}

void FollowDisplayPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        router_.go(QStringLiteral("/presenter"));
        return;
    }
    // The base class ignores keys it does not use, so they can travel on to the parent widget.
    QWidget::keyPressEvent(event);
}

} // namespace qv::follow

#include "moc_follow_display_page.cpp"
