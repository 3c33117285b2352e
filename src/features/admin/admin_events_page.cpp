/*
 * Builds the events screen once and then redraws parts of it from two providers, the chart state
 * and the list of accounts. Buttons and pills call the chart notifier, and the new state comes
 * back through a listener. The header is redrawn on each change reported there, while the chart
 * area is torn down and rebuilt only when something it draws has changed. The statistics strip,
 * the distribution panel and the live feed are made once and stay. Being shown or hidden switches
 * the notifier's check of the service.
 */
#include "features/admin/admin_events_page.h"

#include "base/async/spawn.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/ink.h"
#include "core/ui/look.h"
#include "core/ui/theme_host.h"
#include "features/admin/admin_people.h"
#include "features/admin/events/chart_views.h"
#include "features/admin/events/events_format.h"
#include "features/admin/events/events_panels.h"
#include "features/admin/events/user_picker_sheet.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace qv::admin {

namespace {

// The id prompt, with the program's dialog face.
class UserIdDialog : public QDialog {
public:
    using QDialog::QDialog;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        ui::paintDialogFace(p, rect());
    }
};
// Each code is at once the pill's label, what setRange receives and what syncPills compares with
// the state, so a label cannot be reworded here alone.
const QStringList kRanges{"10m", "30m", "1h", "3h", "6h", "24h", "1w", "1m", "all"};
constexpr auto kPersonIcon = "assets/images/icons/mingcute--user-3-fill.svg";
constexpr auto kRefreshIcon = "assets/images/icons/mingcute--refresh-2-line.svg";
const ui::Ink kEventsHeaderInk = ui::Ink::rgba(0xFFE2E8F0, 0xFF1E293B);

} // namespace

AdminEventsPage::AdminEventsPage(state::Container& container, QWidget* parent)
    : QScrollArea(parent), container_(container) {
    setObjectName(QStringLiteral("adminEventsPage"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(16, 12, 16, 24);
    col->setSpacing(0);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Events"), body);
    title->setFont(ui::AppTypography::heading(22).font());
    header->addWidget(title);
    header->addSpacing(12);
    updated_ = new QLabel(body);
    updated_->setTextFormat(Qt::PlainText);
    header->addWidget(updated_);
    header->addStretch();
    const ui::Ink iconColor = kEventsHeaderInk;
    userButton_ = new QPushButton(body);
    userButton_->setObjectName(QStringLiteral("userFilterButton"));
    userButton_->setFlat(true);
    ui::setInkIcon(userButton_, QString::fromLatin1(kPersonIcon), iconColor);
    userButton_->setIconSize(QSize(18, 18));
    userButton_->setToolTip(QStringLiteral("Filter by user (Everyone shown by default)"));
    connect(userButton_, &QPushButton::clicked, this, &AdminEventsPage::pickUser);
    header->addWidget(userButton_);
    refresh_ = new QPushButton(body);
    refresh_->setObjectName(QStringLiteral("refreshCharts"));
    refresh_->setFlat(true);
    ui::setInkIcon(refresh_, QString::fromLatin1(kRefreshIcon), iconColor);
    refresh_->setIconSize(QSize(24, 24));
    refresh_->setToolTip(QStringLiteral("Re-fetch timeseries from server"));
    connect(refresh_, &QPushButton::clicked, this, [this] {
        // One press at a time: a second one while the first waits for
        // its answer would only ask the same again.
        if (!container_.read(adminEventsChartProvider).refreshing)
            qv::spawn(container_.notifier(adminEventsChartProvider).refresh());
    });
    header->addWidget(refresh_);
    col->addLayout(header);
    col->addSpacing(8);

    auto* pills = new QHBoxLayout;
    pills->setSpacing(6);
    for (const QString& code : kRanges) {
        auto* pill = new QPushButton(code, body);
        pill->setCheckable(true);
        // Qt is not left to keep one pill checked: syncPills sets them all from the chart's range.
        pill->setAutoExclusive(false);
        // The chosen range in the filled look: white on the accent's deep fill.
        pill->setStyleSheet(
            QStringLiteral(
                "QPushButton{padding:3px 12px;border-radius:12px;border:1px solid #64748B;}"
                "QPushButton:checked{background:%1;color:%2;border-color:%1;}")
                .arg(ui::accentFill().now().name(), ui::onAccentFill().now().name()));
        connect(pill, &QPushButton::clicked, this, [this, code] {
            qv::spawn(container_.notifier(adminEventsChartProvider).setRange(code));
            // A click toggles the button; the chart's range decides what is
            // selected, also when the click chose the range it already has.
            syncPills(container_.read(adminEventsChartProvider).range);
        });
        pills_.append(pill);
        pills->addWidget(pill);
    }
    pills->addStretch();
    col->addLayout(pills);
    col->addSpacing(12);

    outage_ = new QLabel(body);
    outage_->setObjectName(QStringLiteral("outageNotice"));
    outage_->setTextFormat(Qt::PlainText);
    outage_->setWordWrap(true);
    outage_->setContentsMargins(0, 0, 0, 8);
    ui::setLookStyleSheet(outage_, [] {
        return QStringLiteral("color:%1;font-weight:600;")
            .arg(ui::accentText(ui::AppColors::red500).now().name());
    });
    outage_->hide();
    col->addWidget(outage_);

    strip_ = new events::StatsStrip(container_, body);
    col->addWidget(strip_);
    col->addSpacing(16);

    charts_ = new QWidget(body);
    chartsBox_ = new QVBoxLayout(charts_);
    chartsBox_->setContentsMargins(0, 0, 0, 0);
    chartsBox_->setSpacing(16);
    col->addWidget(charts_);
    distribution_ = new events::DistributionPanel(
        container_, threshold_, [this](int t) { threshold_ = t; }, body);
    col->addSpacing(16);
    col->addWidget(distribution_);
    col->addSpacing(16);
    // Opened and closed in place: the list keeps its rows, scroll and pointer.
    feed_ = new events::LiveFeedSection(
        container_, expanded_,
        [this] {
            // The page owns the open state and tells the section of it. feed_ is read when the
            // callback runs, so the section must not call it from within its own constructor,
            // before feed_ is assigned.
            expanded_ = !expanded_;
            feed_->setExpanded(expanded_);
        },
        body);
    col->addWidget(feed_);
    // Room the page does not fill (the charts failed, the feed is closed)
    // stays below the feed: the cards, which stretch inside to match each
    // other's height, would take it otherwise.
    col->addStretch(1);
    setWidget(body);

    // The header follows the accounts too (and opening the page loads them).
    container_.listenWhile(
        this, adminPeopleProvider,
        [this](const AdminPeopleState&) {
            renderHeader(container_.read(adminEventsChartProvider));
        },
        true);
    container_.listenWhile(
        this, adminEventsChartProvider,
        [this](const AdminEventsChartState& previous, const AdminEventsChartState& next) {
            renderHeader(next);
            // The comparison spares the panels a rebuild when only header matters such as
            // refreshing or failingSince changed. The empty-layout test covers a call in which
            // nothing differs but nothing is drawn yet. A field that renderCharts starts to use
            // must be added here, or its changes will not show.
            if (previous.data != next.data || previous.detectLatency != next.detectLatency ||
                previous.hiddenSeries != next.hiddenSeries ||
                previous.hiddenDetectLatencyLines != next.hiddenDetectLatencyLines ||
                previous.loading != next.loading || previous.error != next.error ||
                previous.retrying != next.retrying || charts_->layout()->count() == 0)
                renderCharts(next);
        },
        true);
}

void AdminEventsPage::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // Tied to being shown, not to existing: a page that is kept but hidden should not have the
    // service asked every 4 s.
    container_.notifier(adminEventsChartProvider).setWatched(true);
}

void AdminEventsPage::hideEvent(QHideEvent* event) {
    QScrollArea::hideEvent(event);
    container_.notifier(adminEventsChartProvider).setWatched(false);
}

void AdminEventsPage::renderHeader(const AdminEventsChartState& state) {
    // The time is the end of the fetched window, not the moment the answer came, turned to local
    // time: an end of 12:00:05 UTC reads 14:00:05 two hours east of it. Without data the label is
    // empty.
    updated_->setText(state.data
                          ? QStringLiteral("updated ") +
                                state.data->to.toLocalTime().toString(QStringLiteral("HH:mm:ss"))
                          : QString());
    const auto& people = container_.read(adminPeopleProvider);
    // While the accounts are not loaded, the name falls back to the first eight characters of the
    // id; the accounts listener draws the header again once they are there.
    userButton_->setText(displayUserName(people.users, state.userId));
    syncPills(state.range);
    renderOutage(state);
}

void AdminEventsPage::renderOutage(const AdminEventsChartState& state) {
    const QString notice = events::outageNotice(state);
    outage_->setText(notice);
    outage_->setVisible(!notice.isEmpty());
    // The button says its own press is on its way (faded; it keeps the
    // focus, which a disabled button would pass on), and stays marked while
    // the service has not answered since a press failed.
    const bool failed = state.refreshFailedAt.has_value();
    // A failed press outranks one on its way: pressing again after a failure keeps look 2, the red
    // icon, for as long as refreshFailedAt is set, though refreshing is true as well. The look is
    // remembered so that the icon is replaced only when it changes, not at each new state.
    const int look = failed ? 2 : state.refreshing ? 1 : 0;
    if (look != refreshLook_) {
        refreshLook_ = look;
        ui::setInkIcon(refresh_, QString::fromLatin1(kRefreshIcon),
                       failed             ? ui::accentText(ui::AppColors::red500)
                       : state.refreshing ? kEventsHeaderInk.at(45)
                                          : kEventsHeaderInk);
    }
    // The tooltip ranks the two the other way round: during a new press after a failure the icon
    // is red while the text says that the fetch is running.
    if (state.refreshing)
        refresh_->setToolTip(QStringLiteral("Re-fetching timeseries from server…"));
    else if (failed)
        refresh_->setToolTip(
            QStringLiteral("Refresh at %1 failed: %2. Re-fetch timeseries from server")
                .arg(state.refreshFailedAt->toLocalTime().toString(QStringLiteral("HH:mm:ss")),
                     state.error.value_or(QString())));
    else
        refresh_->setToolTip(QStringLiteral("Re-fetch timeseries from server"));
}

// setChecked emits toggled but not clicked, so this does not set off another setRange. A range
// that matches no label leaves all pills unchecked.
void AdminEventsPage::syncPills(const QString& range) {
    for (QPushButton* pill : pills_)
        pill->setChecked(pill->text() == range);
}

void AdminEventsPage::renderCharts(const AdminEventsChartState& state) {
    // takeAt hands over the item, so both it and its widget are deleted here. Spacings are items
    // without a widget, for which deleting null does nothing.
    while (QLayoutItem* item = chartsBox_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    distribution_->setVisible(state.data.has_value() && !state.error);
    // Only a load without earlier data shows the bar; when data is already there, the charts are
    // drawn from it while loading goes on.
    if (state.loading && !state.data) {
        auto* busy = new QProgressBar(charts_);
        busy->setRange(0, 0);
        busy->setMaximumWidth(120);
        busy->setObjectName(QStringLiteral("chartsLoading"));
        chartsBox_->addSpacing(40);
        chartsBox_->addWidget(busy, 0, Qt::AlignHCenter);
        chartsBox_->addSpacing(40);
        return;
    }
    // Tested before the data, so that figures still held from an earlier fetch are not drawn as if
    // they were current.
    if (state.error) {
        // What failed, in words: the cards and the feed above and below
        // still hold, and the charts come back with the next fetch.
        auto* message = new QLabel(
            QStringLiteral("Error: could not load the event charts: ") + *state.error +
                (state.retrying ? QStringLiteral(". They are fetched again every few seconds.")
                                : QStringLiteral(". They are fetched again every minute.")),
            charts_);
        message->setObjectName(QStringLiteral("chartsMessage"));
        // The error text comes from outside this class, so it is shown as it stands and not read
        // as rich text.
        message->setTextFormat(Qt::PlainText);
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        message->setContentsMargins(0, 40, 0, 40);
        chartsBox_->addWidget(message);
        return;
    }
    if (!state.data)
        return;
    chartsBox_->addWidget(new events::ChartRow(events::makeDetectLatencyPanel(container_, state),
                                               events::makeOverheadPanel(state), charts_));
    chartsBox_->addWidget(new events::ChartRow(events::makeVolumePanel(container_, state),
                                               events::makeFailureRatePanel(container_, state),
                                               charts_));
}

QString AdminEventsPage::updatedText() const {
    return updated_->text();
}

QPushButton* AdminEventsPage::rangePill(const QString& code) const {
    for (QPushButton* pill : pills_)
        if (pill->text() == code)
            return pill;
    return nullptr;
}

// Null when no such panel is drawn now. A rebuild deletes the panels, so the pointer must not be
// kept across a change of the chart state.
QWidget* AdminEventsPage::chartPanel(const QString& name) const {
    return charts_->findChild<QWidget*>(name);
}

QString AdminEventsPage::chartMessage() const {
    auto* l = charts_->findChild<QLabel*>(QStringLiteral("chartsMessage"));
    return l ? l->text() : QString();
}

// Offers the list of accounts, or a field for the id when there are none to list. Both ways end in
// setUser.
void AdminEventsPage::pickUser() {
    const auto state = container_.read(adminEventsChartProvider);
    QList<AdminUser> users = container_.read(adminPeopleProvider).users;
    auto setUser = [this](std::optional<QString> id) {
        qv::spawn(container_.notifier(adminEventsChartProvider).setUserId(std::move(id)));
    };
    if (users.isEmpty()) {
        // A new dialog for each press. Closing deletes it, and as a child of the page it does not
        // outlive the page that setUser calls into.
        auto* dialog = new UserIdDialog(this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setObjectName(QStringLiteral("userIdDialog"));
        dialog->setWindowTitle(QStringLiteral("Filter by user"));
        auto* col = new QVBoxLayout(dialog);
        auto* field = new QLineEdit(state.userId.value_or(QString()), dialog);
        field->setPlaceholderText(
            QStringLiteral("paste user UUID (blank = Everyone) — people list still loading"));
        col->addWidget(field);
        auto* row = new QHBoxLayout;
        row->addStretch();
        auto* everyone = new QPushButton(QStringLiteral("Everyone"), dialog);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
        auto* apply = new QPushButton(QStringLiteral("Apply"), dialog);
        apply->setDefault(true);
        for (QPushButton* b : {everyone, cancel, apply})
            row->addWidget(b);
        col->addLayout(row);
        connect(everyone, &QPushButton::clicked, dialog, [dialog, setUser] {
            setUser(std::nullopt);
            dialog->close();
        });
        connect(cancel, &QPushButton::clicked, dialog, &QDialog::close);
        connect(apply, &QPushButton::clicked, dialog, [dialog, field, setUser] {
            const QString text = field->text().trimmed();
            // Blank or only spaces means everyone; other text is passed on trimmed, without a
            // check of its form.
            setUser(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
            dialog->close();
        });
        // Shown without waiting for an answer: pickUser returns at once, and the buttons' handlers
        // do the rest.
        dialog->show();
        field->setFocus();
        return;
    }
    // The sheet is given the window rather than the page, and the choice comes back through
    // setUser, as from the dialog.
    new events::UserPickerSheet(users, state.userId, setUser, window());
}

} // namespace qv::admin

#include "moc_admin_events_page.cpp"
