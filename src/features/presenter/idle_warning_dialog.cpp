/*
 * Runs a one-second countdown that ends in at most one callback: continue, stop or timeout, or
 * none after a quiet close. The timer starts in the constructor, so the seconds run from
 * construction, and setOnTimeout() has to be called before they are up. The buttons, the last tick
 * and closeQuietly() all go through finish(), whose closing_ flag lets the first one win and also
 * makes closeEvent() accept a close.
 */
#include "features/presenter/idle_warning_dialog.h"

#include "base/time/time_source.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_typography.h"
#include "core/ui/look.h"
#include "core/ui/scaled_text.h"
#include "core/ui/theme_host.h"
#include "features/transcription/transcription_controller.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::presenter {

// The window flags ask for a title bar without a close button, as closing is not an answer.
IdleWarningDialog::IdleWarningDialog(std::function<void()> onContinue, std::function<void()> onStop,
                                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      onContinue_(std::move(onContinue)), onStop_(std::move(onStop)), timer_(new Timer(this)) {
    setObjectName(QStringLiteral("idleWarningDialog"));
    setWindowTitle(QLatin1String(kTitle));
    setMinimumWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(0);
    column->addWidget(
        new ui::StyledLabel(QLatin1String(kTitle), ui::AppTypography::heading(18), this));
    column->addSpacing(12);
    auto* body =
        new ui::StyledLabel(QLatin1String(kBody), ui::AppTypography::body({.fontSize = 14}), this);
    body->setWordWrap(true);
    column->addWidget(body);
    column->addSpacing(16);
    time_ = new ui::StyledLabel(formatTime(remaining_), ui::AppTypography::body(), this);
    time_->setObjectName(QStringLiteral("idleWarningTime"));
    time_->setAlignment(Qt::AlignCenter);
    column->addWidget(time_);
    column->addSpacing(20);

    auto* stop = new QPushButton(QStringLiteral("Stop"), this);
    stop->setObjectName(QStringLiteral("idleWarningStop"));
    ui::styleButton(stop, ui::ButtonKind::text);
    // Red as a text colour: the accent's text colour of the look on screen.
    ui::setLookStyleSheet(stop, [] {
        return QStringLiteral("QPushButton { color: %1; }")
            .arg(ui::accentText(ui::AppColors::red500).now().name());
    });
    auto* keepGoing = new QPushButton(QStringLiteral("Continue"), this);
    keepGoing->setObjectName(QStringLiteral("idleWarningContinue"));
    ui::styleButton(keepGoing, ui::ButtonKind::filled);
    keepGoing->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Enter presses this button, so the key keeps the session going.
    keepGoing->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(stop);
    row->addSpacing(8);
    row->addWidget(keepGoing);
    column->addLayout(row);

    connect(stop, &QPushButton::clicked, this, &IdleWarningDialog::pressStop);
    connect(keepGoing, &QPushButton::clicked, this, &IdleWarningDialog::pressContinue);
    connect(timer_, &Timer::timeout, this, &IdleWarningDialog::tick);
    showRemaining();
    timer_->start(1000);
}

QString IdleWarningDialog::formatTime(int seconds) {
    const int s = std::max(0, seconds);
    return QStringLiteral("%1:%2")
        .arg(s / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// The silence before the warning plus the countdown: a warning after 180000 ms gives (180000 +
// 120000) / 60000 = 5 minutes. The division drops part minutes.
QString IdleWarningDialog::unattendedStopText(const QDateTime& stoppedAt) {
    const qint64 silentMinutes =
        (transcription::TranscriptionController::kIdleWarningMs + qint64(kSeconds) * 1000) / 60000;
    return QStringLiteral("No speech was heard for %1 minutes and nobody answered \u201c%2\u201d, "
                          "so transcription stopped at %3. The transcript so far is kept. Press "
                          "Start to go on.")
        .arg(silentMinutes)
        .arg(QLatin1String(kTitle), stoppedAt.toLocalTime().toString(QStringLiteral("HH:mm")));
}

// 31 is still sky; 30 is the first red second.
ui::Ink IdleWarningDialog::timeColor(int seconds) {
    return ui::accentText(seconds > kRedFrom ? ui::AppColors::sky500 : ui::AppColors::red500);
}

void IdleWarningDialog::showRemaining() {
    time_->setText(formatTime(remaining_));
    auto style = ui::AppTypography::body(
        {.color = timeColor(remaining_), .fontSize = 36, .fontWeight = 700});
    // The cast holds because the constructor makes time_ a StyledLabel, though the field is
    // declared as a QLabel.
    static_cast<ui::StyledLabel*>(time_)->setStyle(style);
}

void IdleWarningDialog::tick() {
    // The countdown ends instead of showing 00:00: from 120, 119 ticks count down to 1 and the
    // 120th finishes.
    if (remaining_ > 1) {
        --remaining_;
        showRemaining();
        return;
    }
    timer_->stop();
    // Without a timeout callback, a countdown that runs out counts as Stop.
    finish(onTimeout_ ? onTimeout_ : onStop_);
}

void IdleWarningDialog::pressContinue() {
    finish(onContinue_);
}

void IdleWarningDialog::pressStop() {
    finish(onStop_);
}

void IdleWarningDialog::closeQuietly() {
    // An empty callback, so the dialog closes and nothing runs.
    finish({});
}

void IdleWarningDialog::finish(const std::function<void()>& callback) {
    // A second answer, such as a click after the last tick, is dropped.
    if (closing_)
        return;
    // Set before done(), so that closeEvent() lets through a close that comes from it.
    closing_ = true;
    timer_->stop();
    // Copied: closing may delete the dialog and its members.
    const std::function<void()> run = callback;
    // The result is Accepted for every answer, so only the callback tells them apart.
    done(QDialog::Accepted);
    if (run)
        run();
}

void IdleWarningDialog::keyPressEvent(QKeyEvent* event) {
    // Escape would close it without an answer; only the buttons do.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A close asked for from outside, such as by the window manager, is ignored until finish() has set
// closing_.
void IdleWarningDialog::closeEvent(QCloseEvent* event) {
    if (closing_) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
}

void IdleWarningDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    ui::paintDialogFace(p, rect());
}

} // namespace qv::presenter

#include "moc_idle_warning_dialog.cpp"
