/*
 * Shows the transcript held by the transcription controller and keeps its newest words in view.
 * The constructor builds the header, microphone row and body, then listens to two selections of
 * that state: one calls sync() to refresh the widgets, the other scrolls when the content grows.
 * The save and clear buttons only call the controller; the result comes back through sync(). Panel
 * and operator share one scroll bar: while userScrolling_ is set, new text does not move the list,
 * until resume() clears it.
 */
#include "features/transcription_panels/live_transcript_panel.h"

#include "base/time/time_source.h"
#include "core/services/clipboard/clipboard.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_notification.h"
#include "core/ui/app_typography.h"
#include "core/ui/curves.h"
#include "core/ui/flash_icon_action.h"
#include "core/ui/panel_card.h"
#include "core/ui/scaled_text.h"
#include "core/ui/tween.h"
#include "features/transcription/transcription_controller.h"
#include "features/transcription/transcription_timer.h"
#include "features/transcription/widgets/session_control_button.h"
#include "features/transcription/widgets/session_toggles.h"
#include "features/transcription_panels/time_format.h"
#include "features/transcription_panels/transcript_view.h"
#include "platform/state/providers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qv::transcription_panels {

namespace {

using transcription::transcriptionControllerProvider;
using transcription::TranscriptionState;

// The fields sync() reads. One it starts to read must be added here too, or a change to that field
// alone would not refresh the panel.
auto transcriptParts(const TranscriptionState& s) {
    return std::make_tuple(s.transcriptLines, s.currentPartial, s.isListening, s.isStarting,
                           s.saveTranscript);
}

// A measure of growth, not a length: a line counts one, the interim text its characters. Three
// lines and 12 characters give 15; once that text becomes the fourth line the sum falls to 4, and
// the listener scrolls only on a rise.
qsizetype contentSize(const TranscriptionState& s) {
    return s.transcriptLines.size() + s.currentPartial.size();
}

bool isScrollKey(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Space:
        return true;
    default:
        return false;
    }
}

} // namespace

QString formatTranscriptForCopy(const QStringList& lines, const QList<QDateTime>& times,
                                const std::optional<QDateTime>& sessionStart) {
    QString out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A line whose time is absent or invalid is copied without a prefix. With a start at
        // 20:00:00, "Amen" at 20:01:05 becomes "[0:01:05] Amen".
        if (i < times.size() && times[i].isValid())
            out += u'[' + formatCopyTimestamp(times[i], sessionStart) + QStringLiteral("] ");
        out += lines[i] + u'\n';
    }
    return out;
}

LiveTranscriptPanel::LiveTranscriptPanel(state::Container& container, bool embedded,
                                         Navigate navigate, QWidget* parent)
    : QWidget(parent), container_(container), embedded_(embedded), glide_(new ui::Tween(this)) {
    setObjectName(QStringLiteral("liveTranscriptPanel"));
    trailing_ = buildTrailing(std::move(navigate));
    mic_ = new transcription::MicPickerSubHeader(container_);
    // The microphone row ends with the session's reconnecting note, where
    // the header has no room left for it.
    auto* subheader = new QWidget;
    auto* subRow = new QHBoxLayout(subheader);
    subRow->setContentsMargins(0, 0, 12, 0);
    subRow->setSpacing(0);
    subRow->addWidget(mic_, 1);
    reconnecting_ = new transcription::SessionReconnectingNote(container_, subheader);
    subRow->addWidget(reconnecting_, 0, Qt::AlignVCenter);
    auto* card = new ui::PanelCard({.title = QStringLiteral("Live Transcript"),
                                    .trailing = trailing_,
                                    .subheader = subheader,
                                    .child = buildBody()},
                                   this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(card);

    // The end is read at each step, so text that arrives during a glide moves its target. From 200
    // with a maximum of 600, t = 0.5 sets 400.
    connect(glide_, &ui::Tween::valueChanged, this, [this](double t) {
        QScrollBar* bar = scroll_->verticalScrollBar();
        bar->setValue(glideFrom_ + int(std::lround((bar->maximum() - glideFrom_) * t)));
    });
    container_.listenWhile(this, state::select(transcriptionControllerProvider, transcriptParts),
                           [this](const auto&) { sync(); });
    container_.listenWhile(this, state::select(transcriptionControllerProvider, contentSize),
                           [this](qsizetype previous, qsizetype next) {
                               if (next > previous)
                                   scheduleAutoScroll();
                           });
    // The first fill, once trailing_ and the body exist; it also makes the copy button, which
    // buildTrailing() leaves out.
    sync();
}

// Defined here, where Timer is a complete type: the header only declares it, and resumeTimer_
// needs the whole type to delete it.
LiveTranscriptPanel::~LiveTranscriptPanel() = default;

QWidget* LiveTranscriptPanel::buildTrailing(Navigate navigate) {
    auto* trailing = new QWidget;
    auto* row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    session_ = new transcription::SessionControlButton(container_, std::move(navigate), trailing);
    save_ = new transcription::SaveTranscriptToggle(
        container_.read(transcriptionControllerProvider).saveTranscript,
        [this](bool save) {
            container_.notifier(transcriptionControllerProvider).setSaveTranscript(save);
        },
        trailing);
    clear_ = new ui::FlashIconAction(
        {.iconAsset = ui::kBroomIcon,
         .tooltip = QStringLiteral("Clear transcript"),
         .onTap =
             [this] { container_.notifier(transcriptionControllerProvider).clearTranscript(); },
         .color = transcription::sessionControlForeground()},
        trailing);
    row->addWidget(session_);
    row->addWidget(save_);
    row->addWidget(clear_);
    return trailing;
}

QWidget* LiveTranscriptPanel::buildBody() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    placeholder_ = ui::placeholderText(QString(), body);
    column->addWidget(placeholder_);
    ui::TextStyle interimStyle = ui::AppTypography::transcript(
        ui::mutedText());
    interimStyle.italic = true;
    const ui::Ink lineColor = ui::Ink::rgba(ui::AppColors::slate200, ui::AppColors::slate800);
    scroll_ = new TranscriptView(ui::AppTypography::transcript(lineColor), interimStyle, body);
    scroll_->setObjectName(QStringLiteral("transcriptList"));
    column->addWidget(scroll_);
    // The operator's own scrolling, told apart from the panel's animations.
    scroll_->viewport()->installEventFilter(this);
    scroll_->installEventFilter(this);
    // setValue() does not emit actionTriggered, so a glide is not taken for the operator's hand;
    // dragging the bar or clicking in it is.
    connect(scroll_->verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int) { onUserScroll(); });
    return body;
}

void LiveTranscriptPanel::sync() {
    const TranscriptionState& s = container_.read(transcriptionControllerProvider);
    scroll_->setLines(s.transcriptLines);
    scroll_->setInterim(s.currentPartial);
    // Interim text alone is enough to show the list, while the copy button waits for a final line,
    // since copyTranscript() leaves the interim text out.
    const bool hasContent = !s.transcriptLines.isEmpty() || !s.currentPartial.isEmpty();
    scroll_->setVisible(hasContent);
    placeholder_->setVisible(!hasContent);
    // Not while a start is still on its way: it may yet fail.
    placeholder_->setText(s.isListening && !s.isStarting ? kListeningText : kIdleText);
    save_->setValue(s.saveTranscript);
    updateCopyAction(!s.transcriptLines.isEmpty());
}

// The tap handler is given at construction, so a change of state swaps in a new button. The first
// call finds copy_ null and just inserts one.
void LiveTranscriptPanel::updateCopyAction(bool enabled) {
    if (copy_ && copy_->isEnabledAction() == enabled)
        return;
    std::function<void()> onCopy;
    if (enabled)
        onCopy = [this] { copyTranscript(); };
    auto* copy = new ui::FlashIconAction({.iconAsset = ui::kCopyIcon,
                                          .tooltip = QStringLiteral("Copy transcript"),
                                          .onTap = onCopy,
                                          .color = transcription::sessionControlForeground()},
                                         trailing_);
    auto* row = static_cast<QHBoxLayout*>(trailing_->layout());
    if (QWidget* old = std::exchange(copy_, copy)) {
        row->removeWidget(old);
        // Off the screen at once, but deleted from the event loop, so that a button still handling
        // an event is not destroyed under it.
        old->hide();
        old->deleteLater();
    }
    // Index 2 lies between the save toggle at 1 and the clear button, which moves on to 3.
    row->insertWidget(2, copy);
}

void LiveTranscriptPanel::copyTranscript() {
    const TranscriptionState& s = container_.read(transcriptionControllerProvider);
    const auto start = container_.read(transcription::transcriptionTimerProvider);
    container_.read(clipboardProvider)
        ->setText(formatTranscriptForCopy(s.transcriptLines.toList(),
                                          s.transcriptLineTimes.toList(), start));
    ui::AppNotification::success(this, kCopiedText, {.durationMs = kCopiedToastMs});
}

void LiveTranscriptPanel::scheduleAutoScroll() {
    if (userScrolling_)
        return;
    // After the new entry has been laid out, so that the end is where it ends.
    Timer::singleShot(0, this, [this] {
        // Checked again, because the operator may have scrolled since this was queued.
        if (!userScrolling_)
            animateToEnd(kAutoScrollMs);
    });
}

void LiveTranscriptPanel::animateToEnd(int ms) {
    // Starts from where the list stands, so a glide that cuts off another goes on without a jump.
    // Set before the tween moves, as its step handler reads it.
    glideFrom_ = scroll_->verticalScrollBar()->value();
    glide_->stop();
    glide_->setProgress(0);
    glide_->forward(ms, ui::easeOut());
}

bool LiveTranscriptPanel::autoScrolling() const {
    return glide_->isRunning();
}

// Stops a running glide so that it does not pull against the operator, and starts the wait again,
// so resume() comes ten seconds after the last movement.
void LiveTranscriptPanel::onUserScroll() {
    userScrolling_ = true;
    glide_->stop();
    if (!resumeTimer_) {
        resumeTimer_ = std::make_unique<Timer>();
        resumeTimer_->setSingleShot(true);
        connect(resumeTimer_.get(), &Timer::timeout, this, [this] { resume(); });
    }
    resumeTimer_->start(kResumeAfterMs);
}

// With the session stopped the list stays where the operator left it; the flag is cleared either
// way, so later growth scrolls again.
void LiveTranscriptPanel::resume() {
    if (container_.read(transcriptionControllerProvider).isListening)
        animateToEnd(kResumeGlideMs);
    userScrolling_ = false;
}

// Only watches: the event still goes on to the list, which does the scrolling. Wheel turns arrive
// at the viewport, key presses at the scroll area itself.
bool LiveTranscriptPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && watched == scroll_->viewport())
        onUserScroll();
    if (event->type() == QEvent::KeyPress && watched == scroll_ &&
        isScrollKey(static_cast<QKeyEvent*>(event)->key()))
        onUserScroll();
    return QWidget::eventFilter(watched, event);
}

QStringList LiveTranscriptPanel::shownLines() const {
    return scroll_->lines();
}

QString LiveTranscriptPanel::shownInterim() const {
    return scroll_->interim();
}

// isHidden() asks for the label's own flag, so the answer holds even while the panel itself is not
// on screen.
QString LiveTranscriptPanel::placeholder() const {
    return placeholder_->isHidden() ? QString() : placeholder_->text();
}

} // namespace qv::transcription_panels

#include "moc_live_transcript_panel.cpp"
