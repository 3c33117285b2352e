/*
 * Builds the edit overlay, tracks the two switches and sends the changes to the people notifier.
 * The dialog covers its window as a child widget and follows its size through an event filter.
 * Save starts a coroutine that may outlive the dialog; on success it closes the dialog, on failure
 * it unlocks it for another try. The ways of closing meet in finish(), which reports the result
 * once.
 */
#include "features/admin/edit_admin_user_dialog.h"

#include "core/ui/ink.h"

#include "base/async/spawn.h"
#include "core/ui/app_notification.h"
#include "core/ui/modal_layer.h"
#include "core/ui/theme_host.h"
#include "features/admin/admin_look.h"
#include "features/admin/admin_people.h"
#include "features/admin/admin_widgets.h"
#include "platform/state/providers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::admin {

namespace {

// A title and its explanation on the left, the switch on the right.
QWidget* switchRow(ToggleSwitch* toggle, const QString& title, const QString& subtitle,
                   QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* heading = new QLabel(title, row);
    ui::setLookStyleSheet(heading, AdminColors::textRule);
    auto* caption = new QLabel(subtitle, row);
    caption->setWordWrap(true);
    ui::setLookStyleSheet(caption, AdminColors::mutedRule);
    texts->addWidget(heading);
    texts->addWidget(caption);
    line->addLayout(texts, 1);
    // The switch is created without a parent; from here the row owns it.
    toggle->setParent(row);
    toggle->setAccessibleName(title);
    line->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

EditAdminUserDialog* EditAdminUserDialog::open(state::Container& container, const AdminUser& user,
                                               QWidget* context, Closed onClosed) {
    // Made a child of the top-level window, so it covers more than the page context belongs to and
    // goes with the window if still open.
    auto* dialog = new EditAdminUserDialog(container, user, context->window(), std::move(onClosed));
    dialog->show();
    dialog->raise();
    // Without the focus, Escape would not reach keyPressEvent().
    dialog->setFocus(Qt::PopupFocusReason);
    return dialog;
}

// The initialisers depend on the order of the members in the class: save_ must exist before
// spinner_ becomes its child, and user_ must be filled before isBlocked_ and isAdmin_ copy its
// flags.
EditAdminUserDialog::EditAdminUserDialog(state::Container& container, AdminUser user,
                                         QWidget* window, Closed onClosed)
    : QWidget(window), container_(container), user_(std::move(user)),
      onClosed_(std::move(onClosed)), card_(new QWidget(this)), blocked_(new ToggleSwitch),
      admin_(new ToggleSwitch), cancel_(new QPushButton(QStringLiteral("Cancel"))),
      save_(new QPushButton(QStringLiteral("Save"))), spinner_(new ui::SavingRing(save_)),
      isBlocked_(user_.isBlocked), isAdmin_(user_.isAdmin) {
    setObjectName(QStringLiteral("editAdminUserDialog"));
    setFocusPolicy(Qt::StrongFocus);
    card_->setObjectName(QStringLiteral("editAdminUserCard"));
    card_->setAttribute(Qt::WA_StyledBackground);
    // The card's fill is the theme's: the fill of the look being moved to.
    ui::setLookStyleSheet(card_, [] {
        return QStringLiteral("QWidget#editAdminUserCard { background: %1; border-radius: 16px; }")
            .arg(ui::activeTheme().cards.fill.name());
    });

    auto* outer = new QVBoxLayout(card_);
    outer->setContentsMargins(0, 0, 0, 0);
    // The content sits in a scroll area so that it stays reachable when place() makes the card
    // shorter than its content.
    auto* scroll = new QScrollArea(card_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);

    auto* heading = new QLabel(QStringLiteral("Edit user"), content);
    QFont hf = heading->font();
    hf.setPixelSize(18);
    hf.setBold(true);
    heading->setFont(hf);
    ui::setLookStyleSheet(heading, AdminColors::textRule);
    auto* email = new QLabel(user_.email, content);
    email->setObjectName(QStringLiteral("editUserEmail"));
    ui::setLookStyleSheet(email, AdminColors::mutedRule);
    column->addWidget(heading);
    column->addSpacing(4);
    column->addWidget(email);
    column->addSpacing(16);

    // Set before the toggled signals are connected, so the handlers hear of later changes alone.
    blocked_->setChecked(isBlocked_);
    admin_->setChecked(isAdmin_);
    column->addWidget(switchRow(
        blocked_, QStringLiteral("Blocked"),
        QStringLiteral("Blocked users can sign in but every API call returns 403."), content));
    column->addWidget(switchRow(admin_, QStringLiteral("Admin"),
                                QStringLiteral("Admins can see this page and edit any user."),
                                content));
    // The edited flags are kept apart from user_, which stays as it was opened; _onSave() compares
    // the two.
    connect(blocked_, &ToggleSwitch::toggled, this, [this](bool on) { isBlocked_ = on; });
    connect(admin_, &ToggleSwitch::toggled, this, [this](bool on) { isAdmin_ = on; });

    column->addSpacing(16);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addSpacing(8);
    buttons->addWidget(save_);
    column->addLayout(buttons);
    cancel_->setFlat(true);
    cancel_->setCursor(Qt::PointingHandCursor);
    save_->setCursor(Qt::PointingHandCursor);
    save_->setMinimumSize(80, 40);
    save_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                                        "border-radius: 8px; padding: 0 16px; font-weight: 600; }")
                             .arg(ui::accentFill().now().name(), ui::onAccentFill().now().name()));
    spinner_->hide();
    connect(cancel_, &QPushButton::clicked, this, [this] { finish(false); });
    connect(save_, &QPushButton::clicked, this, [this] { _onSave(); });

    // Resizes of the window are seen through this filter; finish() removes it.
    window->installEventFilter(this);
    place();
}

// Covers the window and centres the card, leaving kEdge free on both sides. A window 1000 wide
// gives a card of 480 at x 260; one 400 wide gives 352 at x 24. The inner max keeps the size from
// going negative in a tiny window.
void EditAdminUserDialog::place() {
    QWidget* window = parentWidget();
    setGeometry(window->rect());
    const int width = std::min(kMaxWidth, std::max(0, window->width() - 2 * kEdge));
    const int height =
        std::min(card_->sizeHint().height() + 8, std::max(0, window->height() - 2 * kEdge));
    card_->setGeometry((window->width() - width) / 2, (window->height() - height) / 2, width,
                       height);
    spinner_->move((save_->width() - spinner_->width()) / 2,
                   (save_->height() - spinner_->height()) / 2);
}

void EditAdminUserDialog::_onSave() {
    if (saving_)
        return;
    setSaving(true);
    // A flag is passed on only if it differs from the opened account, so nullopt means unchanged.
    // Toggling a switch there and back counts as unchanged.
    const std::optional<bool> blocked =
        isBlocked_ != user_.isBlocked ? std::optional(isBlocked_) : std::nullopt;
    const std::optional<bool> admin =
        isAdmin_ != user_.isAdmin ? std::optional(isAdmin_) : std::nullopt;
    // The admin flag goes before the blocked one. Both have the same type, so the compiler would
    // not notice a swap.
    spawn(_save(QPointer<EditAdminUserDialog>(this), &container_, user_.id, admin, blocked));
}

// Static, with its own copies of the id and flags, because the dialog can be deleted while the
// update is awaited. The QPointer then turns null. The container is held by plain pointer and must
// outlive the call.
QCoro::Task<> EditAdminUserDialog::_save(QPointer<EditAdminUserDialog> dialog,
                                         state::Container* container, QString id,
                                         std::optional<bool> isAdmin,
                                         std::optional<bool> isBlocked) {
    bool saved = true;
    try {
        co_await container->notifier(adminPeopleProvider).updateUser(id, isAdmin, isBlocked);
    } catch (...) {
        // Any failure is reduced to a flag; the messages follow after the check that the dialog is
        // still open.
        saved = false;
    }
    // Closed meanwhile (Escape, a tap outside): the list is updated, nothing
    // else is told.
    if (!dialog || dialog->isHidden())
        co_return;
    // The notification belongs to the window, as the dialog is about to vanish on success.
    QWidget* window = dialog->parentWidget();
    if (saved) {
        ui::AppNotification::success(window, QStringLiteral("User updated."));
        dialog->finish(true);
    } else {
        ui::AppNotification::error(window, QStringLiteral("Could not save changes."));
        // The switches keep their edited positions, so Save can be pressed again.
        dialog->setSaving(false);
    }
}

// Locks the controls while the update runs and shows the ring in place of the button's text.
// Escape and a press outside the card still close the dialog meanwhile.
void EditAdminUserDialog::setSaving(bool saving) {
    saving_ = saving;
    for (QWidget* w : std::initializer_list<QWidget*>{blocked_, admin_, cancel_, save_})
        w->setEnabled(!saving);
    save_->setText(saving ? QString() : QStringLiteral("Save"));
    // Centred again here because the button's size may have changed since place() last ran.
    spinner_->move((save_->width() - spinner_->width()) / 2,
                   (save_->height() - spinner_->height()) / 2);
    spinner_->setVisible(saving);
}

// The result is true after a save, false for Cancel and nullopt for Escape or a press outside. The
// guard keeps onClosed_ from being called twice.
void EditAdminUserDialog::finish(std::optional<bool> result) {
    if (finished_)
        return;
    finished_ = true;
    parentWidget()->removeEventFilter(this);
    hide();
    // Not deleted directly, since this runs inside event handlers and button signals of the dialog
    // itself. The callback below can still use the object.
    deleteLater();
    if (onClosed_)
        onClosed_(result);
}

void EditAdminUserDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 138));
}

void EditAdminUserDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        finish(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Presses that the card's children leave unhandled also arrive here, in the dialog's coordinates;
// the geometry test stops them from closing it.
void EditAdminUserDialog::mousePressEvent(QMouseEvent* event) {
    if (!card_->geometry().contains(event->position().toPoint()))
        finish(std::nullopt);
}

bool EditAdminUserDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // The resize is only observed and passed on, so the window still handles it.
    return QWidget::eventFilter(watched, event);
}

} // namespace qv::admin

#include "moc_edit_admin_user_dialog.cpp"
