#pragma once

// The accounts as a sortable table (wide windows) or as cards (narrow ones).

#include "features/admin/admin_user.h"

#include <QList>
#include <QWidget>
#include <functional>

class QTableWidget;
class QVBoxLayout;

namespace qv::admin {

using EditHandler = std::function<void(const AdminUser&)>;

enum class PeopleSortColumn { name = 0, email = 1, joined = 2 };

// A copy of users sorted by the column (code-unit order for texts; an absent
// date counts as the year 0), reversed unless ascending.
QList<AdminUser> sortedUsers(QList<AdminUser> users, PeopleSortColumn column, bool ascending);

class PeopleTable : public QWidget {
    Q_OBJECT
public:
    PeopleTable(EditHandler onEdit, QWidget* parent = nullptr);

    // Keeps the sort column and direction.
    void setUsers(QList<AdminUser> users);
    // A tap on a header: a new sortable column sorts ascending, the current
    // one flips its direction.
    void onSort(int column);

    PeopleSortColumn sortColumn() const { return column_; }
    bool ascending() const { return ascending_; }
    // The accounts in the order shown.
    const QList<AdminUser>& rows() const { return rows_; }
    QTableWidget* table() const { return table_; }

private:
    void refill();

    EditHandler onEdit_;
    QTableWidget* table_;
    QList<AdminUser> users_;
    QList<AdminUser> rows_;
    PeopleSortColumn column_ = PeopleSortColumn::joined;
    bool ascending_ = false;
};

// One account as a tappable card.
class UserCard : public QWidget {
    Q_OBJECT
public:
    UserCard(AdminUser user, EditHandler onTap, QWidget* parent = nullptr);
    const AdminUser& user() const { return user_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AdminUser user_;
    EditHandler onTap_;
};

class PeopleCardList : public QWidget {
    Q_OBJECT
public:
    PeopleCardList(QList<AdminUser> users, EditHandler onEdit, QWidget* parent = nullptr);
    QList<UserCard*> cards() const;
    const QList<AdminUser>& users() const { return users_; }

private:
    QList<AdminUser> users_;
};

} // namespace qv::admin
