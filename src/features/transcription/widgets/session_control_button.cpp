/*
 * Draws a start/stop pill beside a clock pill and turns taps into calls on the transcription
 * controller. refresh() derives the look from the controller's and the timer's state; state
 * changes, the ticker and a tap on the clock all lead to it. A tap that starts a session goes
 * through onTapStartStop() and startWithChoices(), and on to resolveConflict() when another device
 * is in the way. Stop notices take a path of their own, ending in syncStopNotice(), which keeps
 * one toast in step with the controller. A separate small note shows itself during a reconnect.
 */
#include "features/transcription/widgets/session_control_button.h"

#include "base/async/spawn.h"
#include "base/time/time_source.h"
#include "core/services/api/api_exception.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_notification.h"
#include "core/ui/app_typography.h"
#include "core/ui/bouncing_dots_loader.h"
#include "core/ui/quorvantis_tooltip.h"
#include "core/ui/scaled_text.h"
#include "core/ui/text_scale.h"
#include "features/transcription/multi_device_conflict.h"
#include "features/transcription/stt_protocol.h"
#include "features/transcription/transcription_controller.h"
#include "features/transcription/transcription_timer.h"
#include "features/transcription/widgets/session_dialogs.h"
#include "features/transcription/widgets/session_pill.h"
#include "platform/router/router.h"
#include "platform/router/router_view.h"
#include "platform/state/providers.h"

#include <QHBoxLayout>
#include <QPointer>

namespace qv::transcription {

namespace {

const QString kStartTip = QStringLiteral("Start transcription");
const QString kStopTip = QStringLiteral("Stop transcription");
const QString kStartingTip = QStringLiteral("Starting transcription\u2026");
const QString kReconnectingTip =
    QStringLiteral("Reconnecting to the speech service \u2014 tap to stop transcription");
const QString kHideTip = QStringLiteral("Hide seconds");
const QString kShowTip = QStringLiteral("Show seconds");
const QString kStartFailedTitle = QStringLiteral("Couldn't start session");

// Pads to two digits but does not cut longer numbers: 5 gives "05", 100 gives "100".
QString twoDigits(qint64 n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

// 3,725,900 ms gives 3725 whole seconds, so "01:02:05", or "01:02" with the seconds hidden. A
// negative time, as after the clock was set back, counts as zero. Hours do not wrap at 24: 90,000
// s reads "25:00:00".
QString formatSessionTime(qint64 elapsedMs, bool running, bool hideSeconds) {
    const qint64 total = running ? std::max<qint64>(0, elapsedMs) / 1000 : 0;
    const QString hm = twoDigits(total / 3600) + u':' + twoDigits(total / 60 % 60);
    return hideSeconds ? hm : hm + u':' + twoDigits(total % 60);
}

ui::Ink sessionControlForeground() {
    return ui::Ink(Qt::white, QColor::fromRgba(ui::AppColors::slate900));
}

SessionControlButton::SessionControlButton(state::Container& container, Navigate navigate,
                                           QWidget* parent)
    : QWidget(parent), container_(container), navigate_(std::move(navigate)) {
    setObjectName(QStringLiteral("sessionControlButton"));
    const ui::Ink fg = sessionControlForeground();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    auto* startStop = new SessionPill([this] { spawn(onTapStartStop()); }, this);
    startStop_ = startStop;
    auto* left = new QHBoxLayout(startStop);
    left->setContentsMargins(10, 4, 12, 4);
    left->setSpacing(6);
    icon_ = new ui::AppIcon(kPlayIcon, 16, fg, startStop);
    busy_ = new ui::BouncingDotsLoader(3, 3, startStop);
    // The dots take the icon's place while a session starts; the same height of 16 keeps the row
    // from jumping at the swap.
    busy_->setFixedSize(busy_->sizeHint().width(), 16);
    busy_->hide();
    label_ =
        new ui::StyledLabel(QStringLiteral("Start"),
                            ui::AppTypography::label({.color = fg, .fontWeight = 600}), startStop);
    left->addWidget(icon_);
    left->addWidget(busy_);
    left->addWidget(label_);
    startStopTip_ = ui::QuorvantisTooltip::attach(startStop, kStartTip);

    auto* timePill = new SessionPill([this] { toggleSeconds(); }, this);
    timePill_ = timePill;
    auto* right = new QHBoxLayout(timePill);
    right->setContentsMargins(8, 4, 8, 4);
    ui::TextStyle timeStyle = ui::AppTypography::label({.color = fg, .fontWeight = 600});
    time_ = new ui::StyledLabel(QString(), timeStyle, timePill);
    time_->setAlignment(Qt::AlignCenter);
    right->addWidget(time_);
    timeTip_ = ui::QuorvantisTooltip::attach(timePill, kHideTip);

    row->addWidget(startStop);
    row->addWidget(timePill);

    container_.listenWhile(this, transcriptionTimerProvider,
                           [this](const std::optional<QDateTime>&) { refresh(); });
    // The tuple holds the three controller fields that refresh() reads. A further field used there
    // must be added here, or its changes would not be selected.
    container_.listenWhile(this,
                           state::select(transcriptionControllerProvider,
                                         [](const TranscriptionState& s) {
                                             return std::make_tuple(s.isListening, s.isStarting,
                                                                    s.reconnecting);
                                         }),
                           [this](const std::tuple<bool, bool, bool>&) { refresh(); });
    container_.listenWhile(this,
                           state::select(transcriptionControllerProvider,
                                         [](const TranscriptionState& s) { return s.stopNotice; }),
                           [this](const std::optional<SessionNotice>&) { showStopNotice(); });
    // Comes after the whole layout is built, because refresh() writes to the labels, pills and
    // tooltips without testing for null.
    refresh();
    // Said while this page was not showing: told now.
    if (container_.read(transcriptionControllerProvider).stopNotice)
        showStopNotice();
}

SessionControlButton::~SessionControlButton() {
    // The notice belongs to the session this button controls (a sign-out
    // takes both away); the window it lies on may outlive the button.
    if (ui::ToastCard* shown = stopNotice_) {
        // Cleared before dismiss(), so that the dismissed handler no longer recognises the card
        // and does not acknowledge a notice the operator has not closed.
        stopNotice_.clear();
        shown->dismiss();
    }
}

bool SessionControlButton::tickerActive() const {
    return ticker_ && ticker_->isActive();
}

QWidget* SessionControlButton::busySign() const {
    return busy_;
}

QString SessionControlButton::startStopLabel() const {
    return label_->text();
}

QString SessionControlButton::timeText() const {
    return time_->text();
}

// Works the elapsed time out anew from the current time at each call instead of counting ticks, so
// a late or lost tick leaves no lasting error in the display.
void SessionControlButton::refresh() {
    const TranscriptionState& session = container_.read(transcriptionControllerProvider);
    listening_ = session.isListening;
    starting_ = session.isStarting;
    reconnecting_ = session.isListening && session.reconnecting && !session.isStarting;
    const std::optional<QDateTime> stored = container_.read(transcriptionTimerProvider);
    // The clock counts a session that runs, not one still being opened: a
    // start that fails never showed one.
    startedAt_ = starting_ ? std::nullopt : stored;
    // A session that listens without a known start makes the timer read its stored one again. The
    // flag limits this to one request: if nothing is stored, further refreshes would otherwise
    // keep asking.
    if (listening_ && !starting_ && !stored && !rehydrateAsked_) {
        rehydrateAsked_ = true;
        QPointer<SessionControlButton> self(this);
        // Put off to the event loop, since refresh() may itself be running inside a notification
        // from the timer, whose state rehydrate() can change.
        Timer::singleShot(0, this, [self] {
            if (self)
                spawn(self->container_.notifier(transcriptionTimerProvider).rehydrate());
        });
    }
    // Once a start is known or listening has ended, the request may be made again for a later gap.
    if (stored || !listening_)
        rehydrateAsked_ = false;
    // Has to follow the assignment of startedAt_, which decides whether the ticker exists.
    ensureTicker();

    const bool run = running();
    ui::Ink fg = run ? ui::Ink(QColor::fromRgba(kStopColor)) : sessionControlForeground();
    if (starting_)
        fg = fg.at(70);
    icon_->setIconAsset(run ? kStopIcon : kPlayIcon);
    icon_->setColor(fg);
    icon_->setVisible(!starting_);
    busy_->setVisible(starting_);
    startStop_->setEnabled(!starting_);
    startStop_->setCursor(starting_ ? Qt::BusyCursor : Qt::PointingHandCursor);
    label_->setText(starting_ ? QStringLiteral("Starting\u2026")
                              : (run ? QStringLiteral("Stop") : QStringLiteral("Start")));
    label_->setStyle(ui::AppTypography::label({.color = fg, .fontWeight = 600}));
    // The order matters: starting wins over everything, and reconnecting is tested before run
    // because a reconnecting session can be running as well.
    startStopTip_->setMessage(starting_       ? kStartingTip
                              : reconnecting_ ? kReconnectingTip
                              : run           ? kStopTip
                                              : kStartTip);

    // The start is dereferenced on the strength of run alone, so running() has to be false
    // whenever startedAt_ is empty. A start 65,000 ms ago shows as "00:01:05".
    const qint64 elapsed = run ? qv::nowMs() - startedAt_->toMSecsSinceEpoch() : 0;
    time_->setText(formatSessionTime(elapsed, run, hideSeconds_));
    // A fixed width keeps the row still while the digits change. It is set at each refresh, so a
    // new text scale is picked up there.
    time_->setFixedWidth(int(kTimeWidth * ui::effectiveTextScale(this)));
    timeTip_->setMessage(hideSeconds_ ? kShowTip : kHideTip);
}

// Ties the ticker to startedAt_: no start, no ticker. An existing one is left alone, since
// refresh() comes through here on every tick and must not restart the interval.
void SessionControlButton::ensureTicker() {
    if (!startedAt_) {
        ticker_.reset();
        return;
    }
    if (ticker_)
        return;
    ticker_ = std::make_unique<Timer>();
    connect(ticker_.get(), &Timer::timeout, this, [this] { refresh(); });
    ticker_->start(kTickMs);
}

void SessionControlButton::toggleSeconds() {
    hideSeconds_ = !hideSeconds_;
    refresh();
}

QCoro::Task<> SessionControlButton::onTapStartStop() {
    auto& controller = container_.notifier(transcriptionControllerProvider);
    // Asks the controller itself and not the fields cached by refresh(), so a tap that arrives
    // before the pill is disabled is still ignored.
    if (controller.state().isStarting)
        co_return;
    if (controller.state().isListening) {
        co_await controller.stop(QStringLiteral("manual"));
        co_return;
    }
    // Start is the answer to "transcription stopped".
    controller.acknowledgeStopNotice();
    co_await startWithChoices();
}

// Tries a start that does not take over from another device and sorts the failures by type. The
// first matching handler wins, so std::exception has to stay last.
QCoro::Task<> SessionControlButton::startWithChoices() {
    // The button can be destroyed while the start is pending; each use of it after the wait tests
    // this pointer first.
    QPointer<SessionControlButton> self(this);
    std::optional<QString> label;
    std::optional<QDateTime> at;
    bool conflict = false;
    try {
        co_await container_.notifier(transcriptionControllerProvider).start(false);
    } catch (const MultiDeviceConflict& e) {
        // Only noted here, because C++ does not allow co_await inside a catch block; the dialog is
        // opened after the try statement.
        conflict = true;
        label = e.deviceLabel();
        at = e.startedAt();
    } catch (const SpeechServiceRefused&) {
        // The controller keeps it as a notice that stays until it is read.
    } catch (const ApiException& e) {
        if (self)
            showStartError(e.message());
    } catch (const std::exception& e) {
        if (self)
            showStartError(QString::fromUtf8(e.what()));
    }
    if (conflict && self)
        co_await resolveConflict(label, at);
}

// Both arguments are taken by value, so the coroutine keeps its own copies while the dialog is
// open.
QCoro::Task<> SessionControlButton::resolveConflict(std::optional<QString> label,
                                                    std::optional<QDateTime> at) {
    QPointer<SessionControlButton> self(this);
    const MultiDeviceChoice choice = co_await showMultiDeviceDialog(this, label, at);
    // The dialog may be answered after the button has gone; navigate_ and container_ belong to it
    // and must not be touched then.
    if (!self)
        co_return;
    // A choice other than these two falls through, and neither navigates nor starts anything.
    if (choice == MultiDeviceChoice::follow) {
        const QString followDisplay = QStringLiteral("/follow/display");
        // A given callback comes before the router found from the widget; with neither of them,
        // following does nothing.
        if (navigate_)
            navigate_(followDisplay);
        else if (router::Router* router = router::routerOf(this))
            router->go(followDisplay);
    } else if (choice == MultiDeviceChoice::takeOver) {
        try {
            co_await container_.notifier(transcriptionControllerProvider).start(true);
        } catch (const MultiDeviceConflict&) {
            // Another device started again meanwhile: the operator already chose once.
        }
    }
}

void SessionControlButton::showStartError(const QString& message) {
    ui::AppNotification::error(this, message, {.title = kStartFailedTitle});
}

void SessionControlButton::showStopNotice() {
    // After the change that brought it has reached everyone, and once the
    // button sits in the window the notice goes on.
    QPointer<SessionControlButton> self(this);
    Timer::singleShot(0, this, [self] {
        if (self)
            self->syncStopNotice();
    });
}

// Reads the notice when it runs, not when it was queued, so several queued calls end with one
// card. A card whose message and title still match stays; a changed or vanished notice takes its
// card down, and a changed one then gets a new card.
void SessionControlButton::syncStopNotice() {
    const std::optional<SessionNotice> notice =
        container_.read(transcriptionControllerProvider).stopNotice;
    if (stopNotice_ && (!notice || stopNotice_->spec().message != notice->message ||
                        stopNotice_->spec().title != notice->title)) {
        ui::ToastCard* shown = stopNotice_;
        // Cleared first here as well: otherwise replacing an old card would acknowledge the new
        // notice before it was shown.
        stopNotice_.clear();
        shown->dismiss();
    }
    if (!notice || stopNotice_)
        return;
    ui::ToastCard* card = ui::AppNotification::lastingError(this, notice->message, notice->title);
    stopNotice_ = card;
    // The captured card is only compared, never dereferenced, so a card already replaced can be
    // told from the current one.
    connect(card, &ui::ToastCard::dismissed, this, [this, card] {
        // Closed by the operator: the notice has been seen.
        if (stopNotice_ != card)
            return;
        stopNotice_.clear();
        container_.notifier(transcriptionControllerProvider).acknowledgeStopNotice();
    });
}

// Builds its row once and from then on only shows or hides the whole widget, following a single
// yes-or-no value selected from the controller.
SessionReconnectingNote::SessionReconnectingNote(state::Container& container, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("sessionReconnectingNote"));
    // The amber made to read on the band it is drawn on, in either look
    // (the plain amber stood at 1.8:1 on the light look's band).
    const ui::Ink amber = ui::accentText(kColor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* dots = new ui::BouncingDotsLoader(3, 3, this);
    dots->setFixedSize(dots->sizeHint().width(), 14);
    label_ = new ui::StyledLabel(
        kText, ui::AppTypography::caption({.color = amber, .fontWeight = 600}), this);
    row->addWidget(dots);
    row->addWidget(label_);
    ui::QuorvantisTooltip::attach(
        this, QStringLiteral("The connection to the speech service was lost; the session goes on "
                             "while it is opened again"));
    auto show = [this](bool reconnecting) { setVisible(reconnecting); };
    container.listenWhile(
        this,
        state::select(transcriptionControllerProvider,
                      [](const TranscriptionState& s) { return s.isListening && s.reconnecting; }),
        show);
    // Sets the first visibility for a reconnect already under way. The test repeats the one in the
    // selector above, and the two have to stay alike.
    show(container.read(transcriptionControllerProvider).isListening &&
         container.read(transcriptionControllerProvider).reconnecting);
}

QString SessionReconnectingNote::text() const {
    return label_->text();
}

} // namespace qv::transcription

#include "moc_session_control_button.cpp"
