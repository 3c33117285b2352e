#pragma once

// The events page's user filter as a sheet over the bottom of the window:
// "Everyone" and one row per account (name, and the email below it), the
// current choice marked. A tap on a row chooses; a tap on the shade around
// the sheet or Escape closes it without a choice.

#include "core/ui/modal_layer.h"
#include "features/admin/admin_user.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <optional>

namespace qv::admin::events {

// One row: an icon, the title and an optional second line at 11 points.
class UserPickerRow : public QAbstractButton {
    Q_OBJECT
public:
    UserPickerRow(const QString& iconAsset, const QString& title, const QString& subtitle,
                  bool selected, QWidget* parent = nullptr);
    QString title() const { return text(); }
    QString subtitle() const { return subtitle_; }
    bool isSelected() const { return selected_; }
    QFont titleFont() const { return titleFont_; }
    QFont subtitleFont() const { return subtitleFont_; }
    // Where the texts are drawn, in the row's coordinates.
    QRect titleRect() const;
    QRect subtitleRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString iconAsset_;
    QString subtitle_;
    bool selected_;
    QFont titleFont_;
    QFont subtitleFont_;
};

class UserPickerSheet : public ui::ModalLayer {
    Q_OBJECT
public:
    // The sheet's share of the window's height, at most.
    static constexpr double kMaxHeightShare = 0.6;

    // onPick gets the chosen account's id, or none for "Everyone".
    UserPickerSheet(const QList<AdminUser>& users, const std::optional<QString>& current,
                    std::function<void(std::optional<QString>)> onPick, QWidget* window);

    QList<UserPickerRow*> rows() const;
    QWidget* panel() const { return card(); }

private:
    UserPickerSheet(QWidget* panel, std::function<void(std::optional<QString>)> onPick,
                    QWidget* window);

    std::function<void(std::optional<QString>)> onPick_;
};

// The accounts in the sheet's order: by first name when it has one, else by
// email, compared lower-cased.
QList<AdminUser> sortedForPicker(QList<AdminUser> users);

} // namespace qv::admin::events
