/*
 * Builds the people page and keeps it in step with the state behind adminPeopleProvider. Input
 * travels one way: the search field (after a short wait) and the filter chips hand their value to
 * the notifier, and the page's listener passes the state to render(). From that one state render()
 * sets the margins, the checked chip, the counter and the body. It also runs when the window watch
 * reports a change and when the page is shown, because margins and layout depend on the window's
 * width. The body holds one widget at a time: the table, the cards, the progress dots or a
 * message.
 */
#include "features/admin/admin_people_page.h"

#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/time/time_source.h"
#include "core/ui/bouncing_dots_loader.h"
#include "core/ui/breakpoints.h"
#include "core/ui/ink.h"
#include "core/ui/quorvantis_input.h"
#include "core/ui/theme_host.h"
#include "core/ui/window_resize_watch.h"
#include "features/admin/admin_look.h"
#include "features/admin/admin_people_views.h"
#include "features/admin/admin_widgets.h"
#include "features/admin/edit_admin_user_dialog.h"
#include "features/admin/system_info_strip.h"
#include "platform/state/providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::admin {

namespace {

// The order must match AdminFilter: the constructor appends the chips in this order, and render()
// and filterChip() use the enum's number as an index into chips_. AdminFilter::blocked is 2, for
// example, so it has to be the third entry.
const QList<QPair<AdminFilter, QString>>& chipLabels() {
    static const QList<QPair<AdminFilter, QString>> labels{
        {AdminFilter::all, QStringLiteral("All")},
        {AdminFilter::active, QStringLiteral("Active")},
        {AdminFilter::blocked, QStringLiteral("Blocked")},
        {AdminFilter::admins, QStringLiteral("Admins")},
    };
    return labels;
}

// The chip's side padding and border, both sides, and a pixel of rounding.
constexpr int kChipPadding = 2 * 12 + 2 * 1 + 2;

// Handed over as a function, so the colours are read when the style is built. The first arg() call
// fills %1 to %4 together; the three that follow each take the lowest marker left, so red, green
// and blue land in %5, %6 and %7.
QString chipStyle() {
    const QColor a = AdminColors::accent();
    const QColor text = ui::accentText(a.rgb()).now();
    return QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 14px; padding: 4px "
                          "12px; color: %2; background: transparent; font-weight: 500; }"
                          "QPushButton:checked { border-color: %3; color: %4; font-weight: 700; "
                          "background: rgba(%5,%6,%7,0.12); }")
        .arg(AdminColors::border().now().name(), AdminColors::muted().now().name(), a.name(),
             text.name())
        .arg(a.red())
        .arg(a.green())
        .arg(a.blue());
}

} // namespace

// The listener is registered last, because render() uses the page's layout, chips_, counter_ and
// body_, which must exist by then.
AdminPeoplePage::AdminPeoplePage(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("adminPeoplePage"));
    auto* page = new QVBoxLayout(this);
    page->setSpacing(0);
    strip_ = new SystemInfoStrip(container_, this);
    page->addWidget(strip_);
    page->addSpacing(8);

    auto* toolbarBox = new QWidget(this);
    auto* toolbar = new WrapLayout(12, 8, toolbarBox);
    ui::QuorvantisInput::Options search;
    search.hintText = QStringLiteral("Search by name or email");
    search.prefixIconAsset = QStringLiteral("assets/images/icons/mingcute--search-2-fill.svg");
    search.textInputAction = ui::QuorvantisInput::TextInputAction::next;
    search.width = 280;
    search.onChanged = [this](const QString& text) { _onSearchChanged(text); };
    search_ = new ui::QuorvantisInput(search, this);
    search_->setObjectName(QStringLiteral("peopleSearch"));
    toolbar->addWidget(search_);
    for (const auto& [filter, label] : chipLabels()) {
        auto* chip = new QPushButton(label, this);
        // Gives names such as "filterChipAll" and "filterChipBlocked"; a changed label changes the
        // name too.
        chip->setObjectName(QStringLiteral("filterChip") + label);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        ui::setLookStyleSheet(chip, chipStyle);
        // Selected, the label turns bold and wider, which the button's size
        // does not follow: room for the bold label from the start keeps it
        // whole and the row still.
        chip->ensurePolished();
        QFont bold = chip->font();
        bold.setWeight(QFont::Bold);
        // With a bold label 50 px wide the minimum is 50 + 28 = 78 px.
        chip->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(label) + kChipPadding);
        // The capture copies the filter, so each chip keeps its own value after the loop has moved
        // on.
        connect(chip, &QPushButton::clicked, this, [this, filter = filter] {
            container_.notifier(adminPeopleProvider).setFilter(filter);
        });
        chips_.append(chip);
        toolbar->addWidget(chip);
    }
    counter_ = new BadgeLabel(QString(), ui::accentText(AdminColors::accent().rgb()), this);
    counter_->setObjectName(QStringLiteral("peopleCounter"));
    toolbar->addWidget(counter_);
    page->addWidget(toolbarBox);
    page->addSpacing(12);
    // Receives bodyWidget_ and nothing else; the stretch of 1 gives it the height that the strip
    // and the toolbar leave.
    body_ = new QVBoxLayout;
    page->addLayout(body_, 1);

    searchTimer_ = new Timer(this);
    searchTimer_->setSingleShot(true);
    // Reads the field when the wait ends rather than at the keystroke, so the newest text counts.
    // Spaces at either end are dropped: " ann " searches for "ann".
    connect(searchTimer_, &Timer::timeout, this, [this] {
        container_.notifier(adminPeopleProvider).setSearch(search_->controller()->text().trimmed());
    });
    windowWatch_ =
        new ui::WindowResizeWatch(this, [this] { render(container_.read(adminPeopleProvider)); });
    container_.listenWhile(
        this, adminPeopleProvider, [this](const AdminPeopleState& state) { render(state); }, true);
    // The page follows the look while open, each part restyling itself in
    // place: the search text, the filter, the list and its scroll stay.
}

// Equal numbers mean that nothing is hidden, whether or not a filter is set. (0, 0) gives "0
// users" and (41, 0) gives "0 of 41".
QString AdminPeoplePage::counterText(int total, int filtered) {
    if (filtered == total)
        return QString::number(total) +
               (total == 1 ? QStringLiteral(" user") : QStringLiteral(" users"));
    return QStringLiteral("%1 of %2").arg(filtered).arg(total);
}

QPushButton* AdminPeoplePage::filterChip(AdminFilter filter) const {
    return chips_.value(int(filter));
}

QString AdminPeoplePage::counter() const {
    return counter_->text();
}

// message_ is null while accounts or the progress dots show, which gives an empty string.
QString AdminPeoplePage::bodyMessage() const {
    return message_ ? message_->text() : QString();
}

// Recognises the progress box by the object name that renderBody() gives it, so the two strings
// must stay the same.
bool AdminPeoplePage::showsProgress() const {
    return bodyWidget_ && bodyWidget_->objectName() == QLatin1String("peopleProgress");
}

// Measures the window, not the page: 719 px gives cards, 720 px the table.
bool AdminPeoplePage::wide() const {
    return window()->width() >= kWideFrom;
}

// The text is not needed here, as the timer's handler reads the field itself. Keystrokes at 0, 200
// and 400 ms lead to one search, at 700 ms.
void AdminPeoplePage::_onSearchChanged(const QString&) {
    // At most one search pending: each keystroke starts the wait again.
    searchTimer_->start(kSearchDebounceMs);
}

void AdminPeoplePage::_openEdit(const AdminUser& user) {
    EditAdminUserDialog::open(container_, user, this);
}

void AdminPeoplePage::render(const AdminPeopleState& state) {
    const int margin = ui::Breakpoints::isMobile(window()->width()) ? 12 : 24;
    layout()->setContentsMargins(margin, 16, margin, 16);
    for (int i = 0; i < chips_.size(); ++i)
        chips_[i]->setChecked(int(state.query.filter) == i);
    // Worked out once and used for both the counter and the body, so the two agree.
    const QList<AdminUser> filtered = state.filtered();
    counter_->setText(counterText(int(state.users.size()), int(filtered.size())));
    renderBody(state, filtered);
}

// Takes the body's widget away and resets the pointers into it together, since the table, cards,
// message and Retry button are that widget or its children and would dangle otherwise. Deletion is
// deferred because a signal from inside the widget, such as a click on Retry, may still be
// running; hiding it keeps it from showing until then.
void AdminPeoplePage::clearBody() {
    if (bodyWidget_) {
        body_->removeWidget(bodyWidget_);
        bodyWidget_->hide();
        bodyWidget_->deleteLater();
    }
    bodyWidget_ = nullptr;
    table_ = nullptr;
    cards_ = nullptr;
    message_ = nullptr;
    retry_ = nullptr;
}

// Loading takes precedence over an error, and an error over the list, so accounts already in the
// state are not shown during either. A body that still fits is kept; otherwise it is cleared and
// built anew.
void AdminPeoplePage::renderBody(const AdminPeopleState& state, const QList<AdminUser>& filtered) {
    auto edit = [this](const AdminUser& user) { _openEdit(user); };
    if (!state.loading && !state.error && !filtered.isEmpty()) {
        // The table keeps its sort while it stays on the page.
        if (wide() && table_) {
            table_->setUsers(filtered);
            return;
        }
        // Cards are fixed once built, so they stay only while the list is equal. That keeps their
        // scroll position when just the window's width changes within the narrow range.
        if (!wide() && cards_ && cards_->users() == filtered)
            return;
        clearBody();
        if (wide()) {
            table_ = new PeopleTable(edit, this);
            table_->setUsers(filtered);
            bodyWidget_ = table_;
        } else {
            cards_ = new PeopleCardList(filtered, edit, this);
            bodyWidget_ = cards_;
        }
        body_->addWidget(bodyWidget_);
        return;
    }
    clearBody();
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    if (state.loading) {
        box->setObjectName(QStringLiteral("peopleProgress"));
        column->addWidget(new ui::BouncingDotsLoader(12, 8, box), 0, Qt::AlignCenter);
    } else {
        // An empty list from the service reads differently from one that the search or filter
        // emptied: 41 accounts with no match give the second text.
        QString text = state.error ? *state.error
                       : state.users.isEmpty()
                           ? QStringLiteral("No users yet.")
                           : QStringLiteral("No users match the current filter.");
        message_ = new QLabel(text, box);
        message_->setAlignment(Qt::AlignCenter);
        ui::setLookStyleSheet(message_, [] {
            return QStringLiteral("color: %1;").arg(AdminColors::muted().now().name());
        });
        column->addWidget(message_, 0, Qt::AlignCenter);
        if (state.error) {
            column->addSpacing(12);
            retry_ = new QPushButton(QStringLiteral("Retry"), box);
            retry_->setObjectName(QStringLiteral("peopleRetry"));
            retry_->setCursor(Qt::PointingHandCursor);
            connect(retry_, &QPushButton::clicked, this,
                    [this] { spawn(container_.notifier(adminPeopleProvider).load()); });
            column->addWidget(retry_, 0, Qt::AlignCenter);
        }
    }
    column->addStretch(1);
    bodyWidget_ = box;
    body_->addWidget(box);
}

// While the page is being built, window() may still be the page itself. On showing, it is the
// window that holds the page, so the watch is attached and the width-dependent parts are set
// again.
void AdminPeoplePage::showEvent(QShowEvent*) {
    windowWatch_->follow();
    render(container_.read(adminPeopleProvider));
}

} // namespace qv::admin

#include "moc_admin_people_page.cpp"
