/*
 * Builds the text and confirmation dialogs and lets coroutines wait for their outcome. A text
 * dialog stores its answer only when confirm() accepts a non-blank field, so each other way out
 * leaves it empty. The two show functions connect their own handler to finished, then hand the
 * dialog to untilClosed(), which opens it and waits. Closing deletes the dialog, so the result is
 * copied out while finished is being emitted.
 */
#include "features/backgrounds/widgets/prompt_dialogs.h"

#include "base/async/deferred.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_typography.h"
#include "core/ui/ink.h"
#include "core/ui/look.h"
#include "core/ui/scaled_text.h"
#include "core/ui/theme_host.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::backgrounds {

namespace {

// The leading stretch pushes both buttons to the right. The row has no parent until the caller
// adds it to a layout, which then owns it.
QHBoxLayout* buttonRow(QPushButton* cancel, QPushButton* confirm) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(confirm);
    return row;
}

// Opens the dialog and suspends until it is gone. The dialog must have been made with new, because
// closing it deletes it, and callers must not use the pointer afterwards.
template <typename Dialog> QCoro::Task<> untilClosed(QWidget* context, Dialog* dialog) {
    (void)context;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    Deferred<void> closed;
    // Each handler holds its own copy of the deferred, so it can still be used once this
    // coroutine's frame is gone.
    QObject::connect(dialog, &QDialog::finished, dialog, [closed]() mutable { closed.resolve(); });
    // Covers a dialog destroyed without finishing, for instance along with its parent; otherwise
    // the wait would never end. After a normal close both signals arrive, so resolve() is called
    // twice.
    QObject::connect(dialog, &QObject::destroyed, [closed]() mutable { closed.resolve(); });
    // open() returns at once, so the handlers have to be connected before it.
    dialog->open();
    co_await closed;
}

} // namespace

TextPromptDialog::TextPromptDialog(Options options, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("textPrompt"));
    setWindowTitle(options.title);
    setMinimumWidth(360);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);
    column->addWidget(new ui::StyledLabel(options.title, ui::AppTypography::heading(18), this));
    if (!options.label.isEmpty())
        column->addWidget(new ui::StyledLabel(options.label, ui::AppTypography::label(), this));
    field_ = new QLineEdit(options.initial, this);
    field_->setObjectName(QStringLiteral("promptField"));
    field_->setPlaceholderText(options.hint);
    // Zero must not be passed on: a QLineEdit with a maximum length of 0 holds no text at all.
    if (options.maxLength > 0)
        field_->setMaxLength(options.maxLength);
    // Comes after the length limit, since cutting an overlong text there would drop the selection.
    if (options.selectAll)
        field_->selectAll();
    column->addWidget(field_);
    emptyNotice_ = new ui::StyledLabel(
        options.emptyMessage,
        ui::AppTypography::caption({.color = ui::accentText(ui::AppColors::red500)}), this);
    emptyNotice_->setObjectName(QStringLiteral("promptEmptyNotice"));
    emptyNotice_->hide();
    column->addWidget(emptyNotice_);
    // textEdited reports the user's edits only. Typing spaces leaves the notice up; the first
    // visible character hides it.
    connect(field_, &QLineEdit::textEdited, emptyNotice_, [this](const QString& text) {
        if (!text.trimmed().isEmpty())
            emptyNotice_->hide();
    });
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("promptCancel"));
    ui::styleButton(cancel_, ui::ButtonKind::text);
    confirm_ = new QPushButton(options.confirmLabel, this);
    confirm_->setObjectName(QStringLiteral("promptConfirm"));
    ui::styleButton(confirm_, ui::ButtonKind::filled);
    column->addLayout(buttonRow(cancel_, confirm_));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The button and Enter both go through confirm(), so neither can skip the blank check; Cancel
    // rejects directly and leaves the answer empty.
    connect(confirm_, &QPushButton::clicked, this, &TextPromptDialog::confirm);
    connect(field_, &QLineEdit::returnPressed, this, &TextPromptDialog::confirm);
    setFocusProxy(field_);
    field_->setFocus();
}

void TextPromptDialog::confirm() {
    // A blank name is no answer: closing on it would send the keys typed
    // next to the window behind, whose Enter sends the preview live.
    if (field_->text().trimmed().isEmpty()) {
        emptyNotice_->show();
        field_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Stored before accept(), because accept() emits finished and showTextPrompt() reads the
    // answer there. Trimming serves only the check: a name typed with spaces around it is returned
    // with them.
    answer_ = field_->text();
    QDialog::accept();
}

void TextPromptDialog::keyPressEvent(QKeyEvent* event) {
    // The field has answered its Enter already; the key it lets through must
    // not press a button of the dialog too (Cancel, where a blank name keeps
    // the dialog open).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && field_->hasFocus()) {
        event->accept();
        return;
    }
    // Other keys keep their usual meaning in a dialog; Escape, for one, rejects it.
    QDialog::keyPressEvent(event);
}

void TextPromptDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    ui::paintDialogFace(p, rect());
}

// Options left out keep their defaults: no label line, an empty field and no length set. The named
// fields must stay in the order in which Options declares them.
NewCollectionPrompt::NewCollectionPrompt(QWidget* parent)
    : TextPromptDialog({.title = QStringLiteral("New collection"),
                        .hint = QStringLiteral("Collection name"),
                        .confirmLabel = QStringLiteral("Create"),
                        .emptyMessage = kEmptyMessage},
                       parent) {}

// The old name starts out selected, so the first key typed replaces it. Confirming it unchanged
// returns it like any other answer.
RenameCollectionPrompt::RenameCollectionPrompt(const QString& currentName, QWidget* parent)
    : TextPromptDialog({.title = QStringLiteral("Rename collection"),
                        .hint = QStringLiteral("Collection name"),
                        .initial = currentName,
                        .selectAll = true,
                        .confirmLabel = QStringLiteral("Save"),
                        .emptyMessage = NewCollectionPrompt::kEmptyMessage},
                       parent) {}

ConfirmDialog::ConfirmDialog(QString title, QString text, QString confirmLabel, QWidget* parent)
    : QDialog(parent), text_(std::move(text)) {
    setObjectName(QStringLiteral("confirmDialog"));
    setWindowTitle(title);
    setMinimumWidth(360);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);
    column->addWidget(new ui::StyledLabel(title, ui::AppTypography::heading(18), this));
    // Reads the member, as the parameter was already moved from in the initializer list.
    auto* body = new ui::StyledLabel(text_, ui::AppTypography::body(), this);
    body->setWordWrap(true);
    column->addWidget(body);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("confirmCancel"));
    ui::styleButton(cancel_, ui::ButtonKind::text);
    confirm_ = new QPushButton(confirmLabel, this);
    confirm_->setObjectName(QStringLiteral("confirmYes"));
    // White on red500 reads at 3.8:1: a deeper red behind it.
    confirm_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                       "border-radius: 8px; padding: 8px 18px; font-weight: 600; }")
            .arg(ui::dangerFill().now().name()));
    column->addLayout(buttonRow(cancel_, confirm_));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
}

void ConfirmDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    ui::paintDialogFace(p, rect());
}

// Completes with the entered text, or with nothing if the dialog was cancelled or destroyed
// without finishing.
QCoro::Task<std::optional<QString>> showTextPrompt(QWidget* context, TextPromptDialog* dialog) {
    QPointer<TextPromptDialog> guard(dialog);
    std::optional<QString> answer;
    // Connected before untilClosed() adds its own handler. Qt calls handlers in the order of
    // connection, so the answer is in place before the wait is resolved.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, &answer] { answer = dialog->answer(); });
    co_await untilClosed(context, dialog);
    co_return answer;
}

// Starts from no, so only an accepted result turns it into yes; the handler order matters here as
// in showTextPrompt().
QCoro::Task<bool> showConfirm(QWidget* context, ConfirmDialog* dialog) {
    bool yes = false;
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [&yes](int result) { yes = result == QDialog::Accepted; });
    co_await untilClosed(context, dialog);
    co_return yes;
}

} // namespace qv::backgrounds

#include "moc_prompt_dialogs.cpp"
