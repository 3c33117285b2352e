/*
 * Builds the texts and windows for a session that another device also holds, and lets coroutines
 * wait for the answer. The text helpers feed the body of the conflict dialog; SessionDialog lays
 * out heading, body and button row, and each button closes the window with its own integer result.
 * The show functions create a dialog on the heap, open it without blocking the event loop and
 * suspend until that result arrives. A result of 0 means that no button was used, so button
 * results have to stay above 0.
 */
#include "features/transcription/widgets/session_dialogs.h"

#include "base/async/deferred.h"
#include "base/time/time_source.h"
#include "core/ui/app_typography.h"
#include "core/ui/look.h"
#include "core/ui/scaled_text.h"
#include "core/ui/theme_host.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace qv::transcription {

// The test for emptiness runs after trimming, so a label made of spaces alone also counts as
// missing.
QString multiDeviceLabel(const std::optional<QString>& deviceLabel) {
    const QString trimmed = deviceLabel ? deviceLabel->trimmed() : QString();
    return trimmed.isEmpty() ? QStringLiteral("another device") : trimmed;
}

// Minutes are rounded down: 150 seconds give 2, while 59 seconds give 0 and read "just now". A
// start later than now, possible when two devices' clocks differ, gives zero or a negative number
// and reads "just now" as well.
QString multiDeviceAge(const std::optional<QDateTime>& startedAt, const QDateTime& now) {
    if (!startedAt || !startedAt->isValid())
        return {};
    const qint64 minutes = startedAt->secsTo(now) / 60;
    if (minutes > 0)
        return QStringLiteral(" (started %1 min ago)").arg(minutes);
    return QStringLiteral(" (started just now)");
}

QString multiDeviceBody(const std::optional<QString>& deviceLabel,
                        const std::optional<QDateTime>& startedAt, const QDateTime& now) {
    // The two-argument arg() fills both markers in one pass, so a device label that itself
    // contains "%2" stays as it is. The age brings its own leading space, so an empty age leaves
    // no gap before the full stop.
    return QStringLiteral("You have a QuorVantis session running on \"%1\"%2.\n\n")
               .arg(multiDeviceLabel(deviceLabel), multiDeviceAge(startedAt, now)) +
           QStringLiteral("\u2022 Take over here ends that session and starts a new one on this "
                          "device.\n") +
           QStringLiteral("\u2022 Follow instead leaves it running and mirrors its live display "
                          "here read-only.");
}

SessionDialog::SessionDialog(const QString& title, const QString& body, QWidget* parent)
    : QDialog(parent), title_(title), body_(body) {
    setWindowTitle(title);
    setMinimumWidth(420);
    setMaximumWidth(560);
    const ui::Ink titleColor(Qt::white, QColor::fromRgba(0xFF0F172A));
    const ui::Ink bodyColor = ui::Ink::rgba(0xFFCBD5E1, 0xFF334155);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(12);
    auto* heading =
        new ui::StyledLabel(title, ui::AppTypography::heading(20, {.color = titleColor}), this);
    heading->setObjectName(QStringLiteral("sessionDialogTitle"));
    column->addWidget(heading);
    auto* text = new ui::StyledLabel(body, ui::AppTypography::body({.color = bodyColor}), this);
    text->setObjectName(QStringLiteral("sessionDialogBody"));
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(8);
    actions_ = new QHBoxLayout;
    actions_->setSpacing(8);
    // The stretch goes in before any button, so the buttons added later gather at the end of the
    // row in the order of the addAction calls.
    actions_->addStretch(1);
    column->addLayout(actions_);
}

QPushButton* SessionDialog::addAction(const QString& label, bool filled, int result) {
    auto* button = new QPushButton(label, this);
    ui::styleButton(button, filled ? ui::ButtonKind::filled : ui::ButtonKind::text);
    // A filled button takes the full width elsewhere; in this row it sits beside the others.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    actions_->addWidget(button);
    // done() both closes the dialog and emits finished with this number, which is how the answer
    // reaches the listeners.
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    return button;
}

void SessionDialog::showEvent(QShowEvent* event) {
    // A window opens at its size hint, which guesses the wrapped body's width
    // and height apart; the body needs its height at the width it gets.
    const int width = std::clamp(sizeHint().width(), minimumWidth(), maximumWidth());
    // A hint of 700 has become 560 here and one of 300 has become 420; the height is asked for
    // exactly that width.
    const int height = layout()->totalHeightForWidth(width);
    resize(width, height);
    // The base class places the dialog by its current size, so the resize has to come first.
    QDialog::showEvent(event);
}

void SessionDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    ui::paintDialogFace(p, rect());
}

MultiDeviceDialog::MultiDeviceDialog(const std::optional<QString>& deviceLabel,
                                     const std::optional<QDateTime>& startedAt, QWidget* parent)
    : SessionDialog(kMultiDeviceTitle, multiDeviceBody(deviceLabel, startedAt, qv::now()), parent) {
    setObjectName(QStringLiteral("multiDeviceDialog"));
    // Results are the choice plus one, so that 0 (a rejection) stays cancel.
    addAction(QStringLiteral("Cancel"), false, int(MultiDeviceChoice::cancel) + 1);
    // The row's order is not the enum's: follow is 2 and ends the dialog with 3, takeOver is 1 and
    // ends it with 2.
    addAction(QStringLiteral("Follow instead"), false, int(MultiDeviceChoice::follow) + 1);
    addAction(QStringLiteral("Take over here"), true, int(MultiDeviceChoice::takeOver) + 1);
    // Connected in the constructor, so choice_ is already set when handlers connected later see
    // finished.
    connect(this, &QDialog::finished, this, [this](int result) {
        choice_ = result > 0 ? MultiDeviceChoice(result - 1) : MultiDeviceChoice::cancel;
    });
}

void MultiDeviceDialog::choose(MultiDeviceChoice choice) {
    // Uses the same offset as the buttons, so the finished handler decodes it in the same way.
    done(int(choice) + 1);
}

KickedElsewhereDialog::KickedElsewhereDialog(QWidget* parent)
    : SessionDialog(kKickedTitle, kKickedBody, parent) {
    setObjectName(QStringLiteral("kickedElsewhereDialog"));
    // The waiting function ignores the result, so OK and Escape mean the same to its caller.
    addAction(QStringLiteral("OK"), true, QDialog::Accepted);
}

namespace {

// Opens the dialog window-modal and resolves with its result once it closes
// (or is destroyed with its window).
template <typename D> Deferred<int> openModal(D* dialog) {
    // The dialog deletes itself when it closes, so the pointer must not be used afterwards; the
    // answer travels through the Deferred instead of being read from the dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    Deferred<int> closed;
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [closed](int result) mutable { closed.resolve(result); });
    // Covers a dialog deleted with its parent window, where finished is not emitted and the
    // waiting coroutine would otherwise never resume. After an ordinary close this runs too, but
    // later than the finished handler.
    QObject::connect(dialog, &QObject::destroyed, [closed]() mutable { closed.resolve(0); });
    // open() returns at once, unlike exec(), so the caller can go on to suspend.
    dialog->open();
    return closed;
}

} // namespace

// The label and time are taken by value, as a coroutine's reference parameters could dangle after
// a suspension. The context is read only before the wait, so it may go away meanwhile.
QCoro::Task<MultiDeviceChoice> showMultiDeviceDialog(QWidget* context,
                                                     std::optional<QString> deviceLabel,
                                                     std::optional<QDateTime> startedAt) {
    auto* dialog =
        new MultiDeviceDialog(deviceLabel, startedAt, context ? context->window() : nullptr);
    Deferred<int> closed = openModal(dialog);
    const int result = co_await closed;
    // Undoes the offset: 2 becomes 1, takeOver; 0 from Escape or a destroyed window becomes
    // cancel.
    if (result > 0)
        co_return MultiDeviceChoice(result - 1);
    co_return MultiDeviceChoice::cancel;
}

QCoro::Task<> showKickedElsewhereDialog(QWidget* context) {
    auto* dialog = new KickedElsewhereDialog(context ? context->window() : nullptr);
    Deferred<int> closed = openModal(dialog);
    co_await closed;
}

} // namespace qv::transcription

#include "moc_session_dialogs.cpp"
