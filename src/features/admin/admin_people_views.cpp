/*
 * Shows a list of accounts in two forms, a sortable table and a scrolling column of cards. The
 * table keeps the list as given next to a sorted copy: new accounts and header clicks both end in
 * refill(), which sorts and rebuilds the rows. The card list takes its accounts once, at
 * construction, and keeps their order. Neither form edits an account; a click passes the account
 * concerned to the EditHandler supplied by the creator.
 */
#include "features/admin/admin_people_views.h"

#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/ink.h"
#include "features/admin/admin_look.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace qv::admin {

namespace {

const QDateTime& yearZero() {
    static const QDateTime start(QDate(0, 1, 1), QTime(0, 0), Qt::UTC);
    return start;
}

qint64 joinedKey(const AdminUser& user) {
    return (user.createdAt ? *user.createdAt : yearZero()).toMSecsSinceEpoch();
}

// Only the display uses the dash. Sorting works on fullName(), so an account without a name sorts
// as an empty text, ahead of all names when ascending.
QString nameOrDash(const AdminUser& user) {
    const QString name = user.fullName();
    return name.isEmpty() ? QStringLiteral("—") : name;
}

// The border colour fills both places marked %1, the frame and the line under the header.
QString tableStyle() {
    return QStringLiteral("QTableWidget { border: 1px solid %1; border-radius: 12px; "
                          "background: transparent; color: %2; }"
                          "QHeaderView::section { background: transparent; color: %3; border: "
                          "none; border-bottom: 1px solid %1; padding: 8px; font-weight: 600; }")
        .arg(AdminColors::border().now().name(), AdminColors::text().now().name(),
             AdminColors::muted().now().name());
}

// Created without a parent: setCellWidget() in refill() hands the cell to the table, which then
// owns it.
QWidget* nameCell(const AdminUser& user) {
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(10);
    row->addWidget(new AvatarCircle(user.initial(), 16, user.avatar, cell));
    auto* name = new QLabel(nameOrDash(user), cell);
    name->setFont(ui::AppTypography::body({.fontSize = 14}).font());
    ui::setLookStyleSheet(name, AdminColors::textRule);
    row->addWidget(name, 1);
    return cell;
}

// Places inner at the left of the cell. The stretch takes the remaining width, so a badge or
// button is not pulled out to the width of the column.
QWidget* centred(QWidget* inner) {
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(8, 0, 8, 0);
    row->addWidget(inner);
    row->addStretch(1);
    return cell;
}

} // namespace

QList<AdminUser> sortedUsers(QList<AdminUser> users, PeopleSortColumn column, bool ascending) {
    auto less = [column](const AdminUser& a, const AdminUser& b) {
        switch (column) {
        case PeopleSortColumn::name:
            // Compares code units, so capitals come before small letters: "Zoe" (Z is 0x5A) sorts
            // ahead of "adam" (a is 0x61).
            return QString::compare(a.fullName(), b.fullName(), Qt::CaseSensitive) < 0;
        case PeopleSortColumn::email:
            return QString::compare(a.email, b.email, Qt::CaseSensitive) < 0;
        case PeopleSortColumn::joined:
            return joinedKey(a) < joinedKey(b);
        }
        // Reached only with a value outside the enum; nothing counts as less then, and the sort
        // leaves the order as it was.
        return false;
    };
    // Equal accounts keep their given order when ascending. Descending reverses the whole result,
    // ties included: B, A1, A2 with equal A's gives A1, A2, B ascending and B, A2, A1 descending.
    std::stable_sort(users.begin(), users.end(), less);
    if (!ascending)
        std::reverse(users.begin(), users.end());
    return users;
}

PeopleTable::PeopleTable(EditHandler onEdit, QWidget* parent)
    : QWidget(parent), onEdit_(std::move(onEdit)), table_(new QTableWidget(0, 6, this)) {
    setObjectName(QStringLiteral("peopleTable"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    table_->setFont(ui::AppTypography::body({.fontSize = 13}).font());
    table_->horizontalHeader()->setFont(
        ui::AppTypography::label({.fontSize = 13, .fontWeight = 600}).font());
    table_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Email"),
                                       QStringLiteral("Joined"), QStringLiteral("Status"),
                                       QStringLiteral("Admin"), QString()});
    table_->verticalHeader()->hide();
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setShowGrid(false);
    // Qt's own sorting would move the items but not the cell widgets, tearing rows apart. The
    // accounts are sorted before the cells are made instead.
    table_->setSortingEnabled(false);
    table_->verticalHeader()->setDefaultSectionSize(48);
    QHeaderView* header = table_->horizontalHeader();
    // Needed for sectionClicked, which drives onSort().
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setMinimumSectionSize(80);
    // Applies to all columns, so it must come before the two calls that let Name and Email share
    // the spare width.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    connect(header, &QHeaderView::sectionClicked, this, &PeopleTable::onSort);
    // Restyled in place at a change of the look: the rows, the sort and the
    // scroll position stay.
    ui::setLookStyleSheet(table_, tableStyle);
}

// The page calls this at each render that keeps the table, also when only the window's width
// changed. An unchanged list returns early, which spares building every cell again. The comparison
// is with the list as given, not with the sorted rows.
void PeopleTable::setUsers(QList<AdminUser> users) {
    if (users == users_ && table_->rowCount() == users_.size())
        return;
    users_ = std::move(users);
    refill();
}

// Columns 0 to 2 match the numbers of PeopleSortColumn; Status, Admin and the edit column are
// ignored. From the initial Joined, descending, a click on Name sorts ascending, a second one
// descending, and a click on Joined then starts ascending.
void PeopleTable::onSort(int column) {
    if (column < 0 || column > 2)
        return;
    const auto picked = PeopleSortColumn(column);
    if (picked == column_) {
        ascending_ = !ascending_;
    } else {
        column_ = picked;
        ascending_ = true;
    }
    refill();
}

void PeopleTable::refill() {
    // Row i of the widget shows rows_[i]; users_ stays in the given order for the comparison in
    // setUsers().
    rows_ = sortedUsers(users_, column_, ascending_);
    table_->horizontalHeader()->setSortIndicator(int(column_), ascending_ ? Qt::AscendingOrder
                                                                          : Qt::DescendingOrder);
    table_->clearContents();
    // Set before the loop, because items and cell widgets can only be placed in rows that exist.
    table_->setRowCount(int(rows_.size()));
    const ui::Ink muted = AdminColors::muted();
    for (int i = 0; i < rows_.size(); ++i) {
        const AdminUser& user = rows_[i];
        table_->setCellWidget(i, 0, nameCell(user));
        auto* email = new QTableWidgetItem(user.email);
        email->setFont(ui::AppTypography::body({.fontSize = 13}).font());
        table_->setItem(i, 1, email);
        table_->setItem(i, 2,
                        new QTableWidgetItem(user.createdAt ? formatDate(*user.createdAt)
                                                            : QStringLiteral("—")));
        table_->setCellWidget(i, 3, centred(makeStatusBadge(user.isBlocked)));
        table_->setCellWidget(i, 4, centred(makeAdminBadge(user.isAdmin)));
        auto* edit = new QToolButton;
        edit->setObjectName(QStringLiteral("editUserButton"));
        ui::setInkIcon(edit, QStringLiteral("assets/images/icons/mingcute--pencil-fill.svg"),
                       muted);
        edit->setToolTip(QStringLiteral("Edit user"));
        edit->setIconSize(QSize(18, 18));
        edit->setAutoRaise(true);
        edit->setCursor(Qt::PointingHandCursor);
        // Captures the account by value, although user is a reference here, so the button stays
        // valid when rows_ is replaced.
        connect(edit, &QToolButton::clicked, this, [this, user] { onEdit_(user); });
        table_->setCellWidget(i, 5, centred(edit));
    }
}

UserCard::UserCard(AdminUser user, EditHandler onTap, QWidget* parent)
    : QWidget(parent), user_(std::move(user)), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("userCard"));
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    // Uses the members from here on, since the parameters user and onTap have been moved from.
    top->addWidget(new AvatarCircle(user_.initial(), 18, user_.avatar, this));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = new QLabel(nameOrDash(user_), this);
    ui::setLookStyleSheet(
        name, [] { return AdminColors::textRule() + QStringLiteral(" font-weight: 600;"); });
    auto* email = new QLabel(this);
    ui::setLookStyleSheet(email, AdminColors::mutedRule);
    email->setMinimumWidth(40);
    email->setText(user_.email);
    // The label's own text width is ignored, so a long address is cut off rather than widening the
    // card; the minimum of 40 px keeps part of it in view.
    email->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(name);
    names->addWidget(email);
    top->addLayout(names, 1);
    top->addWidget(makeAdminBadge(user_.isAdmin, this), 0, Qt::AlignTop);
    column->addLayout(top);
    auto* status = new QHBoxLayout;
    status->addWidget(makeStatusBadge(user_.isBlocked, this));
    status->addStretch(1);
    column->addLayout(status);
}

// Acts on release, and only inside the card, so a press can be called off by dragging away before
// letting go.
void UserCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        onTap_(user_);
}

void UserCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(AdminColors::border().now());
    QColor fill = AdminColors::text().now();
    fill.setAlphaF(0.04);
    p.setBrush(fill);
    // The inset of half a pixel puts the 1 px outline on whole pixels: on a card 300 px wide it
    // runs from 0.5 to 299.5 and covers 0 to 300 without being clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// The list is fixed for the widget's life. The page compares users() with the new accounts to
// decide whether to build another one.
PeopleCardList::PeopleCardList(QList<AdminUser> users, EditHandler onEdit, QWidget* parent)
    : QWidget(parent), users_(users) {
    setObjectName(QStringLiteral("peopleCards"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const AdminUser& user : users)
        column->addWidget(new UserCard(user, onEdit, content));
    // Takes the spare height, so a few cards stay together at the top.
    column->addStretch(1);
    // Comes after the content has its layout, as QScrollArea requires, and passes ownership of the
    // content to the scroll area.
    scroll->setWidget(content);
    outer->addWidget(scroll);
}

// Searches the whole child tree, because the cards are children of the scroll area's content, not
// of this widget directly.
QList<UserCard*> PeopleCardList::cards() const {
    return findChildren<UserCard*>();
}

} // namespace qv::admin

#include "moc_admin_people_views.cpp"
