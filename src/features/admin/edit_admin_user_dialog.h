#pragma once

// Blocks or unblocks an account and grants or removes the admin flag. A modal
// overlay on the window: Escape or a tap outside closes it with no result;
// "Cancel" closes it with false, a successful "Save" with true.

#include "features/admin/admin_user.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QPushButton;

namespace qv::state {
class Container;
}

namespace qv::admin {

class ToggleSwitch;

class EditAdminUserDialog : public QWidget {
    Q_OBJECT
public:
    using Closed = std::function<void(std::optional<bool>)>;

    static constexpr int kMaxWidth = 480;
    static constexpr int kEdge = 24;

    // Shows the dialog over context's window.
    static EditAdminUserDialog* open(state::Container& container, const AdminUser& user,
                                     QWidget* context, Closed onClosed = {});

    const AdminUser& user() const { return user_; }
    bool isSaving() const { return saving_; }
    ToggleSwitch* blockedSwitch() const { return blocked_; }
    ToggleSwitch* adminSwitch() const { return admin_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QWidget* card() const { return card_; }

    // Hides the dialog at once and deletes it later.
    void finish(std::optional<bool> result);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EditAdminUserDialog(state::Container& container, AdminUser user, QWidget* window,
                        Closed onClosed);
    void _onSave();
    static QCoro::Task<> _save(QPointer<EditAdminUserDialog> dialog, state::Container* container,
                               QString id, std::optional<bool> isAdmin,
                               std::optional<bool> isBlocked);
    void setSaving(bool saving);
    void place();

    state::Container& container_;
    AdminUser user_;
    Closed onClosed_;
    QWidget* card_;
    ToggleSwitch* blocked_;
    ToggleSwitch* admin_;
    QPushButton* cancel_;
    QPushButton* save_;
    QWidget* spinner_;
    bool isBlocked_;
    bool isAdmin_;
    bool saving_ = false;
    bool finished_ = false;
};

} // namespace qv::admin
