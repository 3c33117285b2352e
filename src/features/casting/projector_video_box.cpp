/*
 * Stands in for the live picture with a painted placeholder above a transport bar. Taps on the bar
 * go to the casting notifier as play, pause, seek, loop and mute commands, while position reports
 * come back through castVideoPositionProvider. A change in the cast windows, the NDI output or the
 * live video runs follow, which resets the loop and mute flags for another file and sets the
 * visibility from wanted.
 */
#include "features/casting/projector_video_box.h"

#include "base/async/spawn.h"
#include "core/ui/app_icon.h"
#include "features/casting/casting_notifier.h"
#include "features/casting/ndi_notifier.h"
#include "features/media/playback/projector_transport_bar.h"
#include "features/verses/verses_controller.h"
#include "platform/state/providers.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qv::casting {

namespace {

constexpr int kIcon = 30;

// The part of the verses state that follow and wanted depend on. Its equality lets the selecting
// listener tell a change here from one elsewhere in that state.
struct LiveVideo {
    std::optional<QString> path;
    verses::LiveBg bg = verses::LiveBg::live;
    bool operator==(const LiveVideo&) const = default;
};

LiveVideo liveVideoOf(const verses::VersesState& s) {
    return {s.liveVideo, s.liveBg};
}

} // namespace

ProjectorVideoBox::ProjectorVideoBox(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("projectorVideoBox"));
    // The callbacks below keep this pointer, so the container must outlive the bar.
    state::Container* c = &container_;
    bar_ = new media::ProjectorTransportBar(
        {.onPlayPause =
             [c] {
                 CastingNotifier& n = c->notifier(castingProvider);
                 // Play or pause is chosen from the last reported position, not from a flag kept
                 // here.
                 spawn(c->read(castVideoPositionProvider).playing ? n.videoPause() : n.videoPlay());
             },
         .onSeek =
             [c](qint64 positionMs, bool exact) {
                 spawn(c->notifier(castingProvider).videoSeek(positionMs, exact));
             },
         .loop = loop_,
         .onToggleLoop =
             [this, c] {
                 // Flipped first, so the bar and the notifier get the same new value. The lambda
                 // captures this rather than bar_, which is assigned only once the bar has been
                 // constructed.
                 loop_ = !loop_;
                 bar_->setLoop(loop_);
                 spawn(c->notifier(castingProvider).videoSetLoop(loop_));
             },
         .muted = muted_,
         .onToggleMute =
             [this, c] {
                 muted_ = !muted_;
                 bar_->setMuted(muted_);
                 spawn(c->notifier(castingProvider).videoSetMuted(muted_));
             }},
        this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The stretch keeps the bar at the bottom; paintEvent draws in the space it leaves above.
    column->addStretch(1);
    column->addWidget(bar_, 0);

    container_.listenWhile(this, castVideoPositionProvider, [this](const VideoPosition& p) {
        bar_->setReport(p.positionMs, p.durationMs, p.playing);
    });
    // Only the step between no window and some window matters: going from one display to two
    // leaves the selected value as it is.
    container_.listenWhile(
        this,
        state::select(castingProvider,
                      [](const CastingState& s) { return s.activeDisplayIds.isEmpty(); }),
        [this](bool) { follow(); });
    container_.listenWhile(
        this, state::select(ndiNotifierProvider, [](const NdiState& s) { return s.isActive; }),
        [this](bool) { follow(); });
    container_.listenWhile(this, state::select(verses::versesControllerProvider, liveVideoOf),
                           [this](const LiveVideo&) { follow(); });
    // The box may be built while a video is already playing, so the bar and the visibility are set
    // from the current state without waiting for a change.
    const VideoPosition p = container_.read(castVideoPositionProvider);
    bar_->setReport(p.positionMs, p.durationMs, p.playing);
    follow();
}

bool ProjectorVideoBox::castWindowActive() const {
    return !container_.read(castingProvider).activeDisplayIds.isEmpty();
}

QString ProjectorVideoBox::placeholder() const {
    // A cast window wins when NDI is active too. With neither active the NDI text is returned, but
    // wanted keeps the box hidden then.
    return castWindowActive() ? QStringLiteral("Playing on projector")
                              : QStringLiteral("Playing on NDI feed");
}

bool ProjectorVideoBox::wanted() const {
    const verses::VersesState& v = container_.read(verses::versesControllerProvider);
    return v.liveVideo && v.liveBg == verses::LiveBg::live &&
           (castWindowActive() || container_.read(ndiNotifierProvider).isActive);
}

void ProjectorVideoBox::follow() {
    const std::optional<QString>& path =
        container_.read(verses::versesControllerProvider).liveVideo;
    // Another video starts with the loop on and the projector's sound on.
    if (path && *path != path_) {
        // path_ is kept while no video is live, so the same file shown again keeps its loop and
        // mute choices. Only the flags and the bar are reset here; no command goes to the
        // notifier.
        path_ = *path;
        loop_ = true;
        muted_ = false;
        bar_->setLoop(loop_);
        bar_->setMuted(muted_);
    }
    setVisible(wanted());
    // The text can change while the box stays visible: when the last cast window closes with NDI
    // still on, "Playing on projector" becomes "Playing on NDI feed".
    update();
}

bool ProjectorVideoBox::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // A new parent hides a widget; this one decides its own visibility.
    if (event->type() == QEvent::ParentChange)
        setVisible(wanted());
    return handled;
}

void ProjectorVideoBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The black box ends 8 pixels above the bar, and the height is held at 0 when there is no
    // room. A bar top of 200 gives a height of 192.
    const QRect box(0, 0, width(), std::max(0, bar_->geometry().top() - 8));
    QPainterPath rounded;
    rounded.addRoundedRect(box, 8, 8);
    p.fillPath(rounded, Qt::black);
    QColor soft(Qt::white);
    soft.setAlphaF(0.7f);
    const int textHeight = 18;
    // Centres icon, gap and text as one block of 30 + 8 + 18 = 56 pixels. In a box 192 high the
    // centre is at 95, so the icon starts at 67 and the text at 105.
    const int top = box.center().y() - (kIcon + 8 + textHeight) / 2;
    ui::paintIcon(p, QRectF(box.center().x() - kIcon / 2.0, top, kIcon, kIcon),
                  QStringLiteral("assets/images/icons/mingcute--play-circle-fill.svg"), soft);
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(soft);
    p.drawText(QRect(0, top + kIcon + 8, width(), textHeight), Qt::AlignHCenter | Qt::AlignTop,
               placeholder());
}

} // namespace qv::casting

#include "moc_projector_video_box.cpp"
