/*
 * Builds the feed's header and body and keeps them in step with three sources: the feed state, the
 * chart state and the accounts. A feed state passes through render, which updates the counts, the
 * resume button, the connection notice and the model; the view follows the model by itself. The
 * connection notice merges two outage times, one from the feed and one from the chart, each kept
 * in a field so that either listener can redraw it. Taps come back from the view as signals and
 * end in the details dialog or on the clipboard.
 */
#include "features/admin/events/live_feed_section.h"

#include "base/log/debug_print.h"
#include "core/services/clipboard/clipboard.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_notification.h"
#include "core/ui/ink.h"
#include "core/ui/theme_host.h"
#include "features/admin/admin_events_chart.h"
#include "features/admin/admin_events_notifier.h"
#include "features/admin/admin_people.h"
#include "features/admin/events/event_text.h"
#include "features/admin/events/events_format.h"
#include "features/admin/events/events_panels.h"
#include "features/admin/events/live_feed_model.h"
#include "features/admin/events/live_feed_view.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace qv::admin::events {

namespace {
constexpr auto kExpandLess = "assets/images/icons/mingcute--up-fill.svg";
constexpr auto kExpandMore = "assets/images/icons/mingcute--down-fill.svg";
constexpr auto kPlay = "assets/images/icons/mingcute--play-fill.svg";
constexpr int kCopiedMessageMs = 2000;

} // namespace

// Needs no section, only the container that provides the clipboard. The clipboard gets the JSON,
// the debug log the line from eventLogLine.
void copyEvent(state::Container& container, const AdminEvent& event) {
    container.read(clipboardProvider)->setText(eventAsJson(event));
    debugPrint(eventLogLine(event));
}

LiveFeedSection::LiveFeedSection(state::Container& container, bool expanded,
                                 std::function<void()> onToggle, QWidget* parent)
    : QFrame(parent), container_(container), expanded_(expanded) {
    setObjectName(QStringLiteral("liveFeed"));
    ui::setLookStyleSheet(this, [] {
        return QStringLiteral("#liveFeed{border:1px solid %1;border-radius:14px;}")
            .arg(ChartTheme::current().border.name());
    });
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* headRow = new QHBoxLayout;
    headRow->setContentsMargins(16, 12, 16, 12);
    headRow->setSpacing(0);
    header_ = new QPushButton(QStringLiteral("Live event feed"), this);
    header_->setObjectName(QStringLiteral("feedHeader"));
    header_->setFlat(true);
    header_->setIconSize(QSize(20, 20));
    QFont f = header_->font();
    f.setPointSize(14);
    f.setBold(true);
    header_->setFont(f);
    // A click only calls onToggle, which must hold a function; expanded_ and the icon change when
    // setExpanded is called.
    connect(header_, &QPushButton::clicked, this, [onToggle] { onToggle(); });
    headRow->addWidget(header_);
    headRow->addSpacing(8);
    counts_ = new QLabel(this);
    counts_->setTextFormat(Qt::PlainText);
    ui::setLookStyleSheet(counts_, ChartTheme::mutedRule);
    headRow->addWidget(counts_);
    headRow->addSpacing(8);
    lost_ = new QLabel(this);
    lost_->setObjectName(QStringLiteral("feedConnection"));
    lost_->setTextFormat(Qt::PlainText);
    ui::setLookStyleSheet(lost_, [] {
        return QStringLiteral("color:%1;font-weight:600;")
            .arg(ui::accentText(ui::AppColors::red500).now().name());
    });
    lost_->hide();
    headRow->addWidget(lost_);
    headRow->addStretch();
    resume_ = new QPushButton(QStringLiteral("Resume"), this);
    resume_->setObjectName(QStringLiteral("resumeFeed"));
    ui::setInkIcon(resume_, QString::fromLatin1(kPlay),
                   ui::Ink(ChartTheme::of(true).muted, ChartTheme::of(false).muted));
    resume_->setIconSize(QSize(14, 14));
    // The button does not hide itself: render does that when a state arrives that is no longer
    // paused.
    connect(resume_, &QPushButton::clicked, this,
            [this] { container_.notifier(adminEventsProvider).resumeLive(); });
    headRow->addWidget(resume_);
    col->addLayout(headRow);

    body_ = new QWidget(this);
    auto* pad = new QVBoxLayout(body_);
    pad->setContentsMargins(12, 0, 12, 12);
    pad->setSpacing(0);
    empty_ = new QLabel(QStringLiteral("No events yet"), body_);
    empty_->setObjectName(QStringLiteral("noEvents"));
    empty_->setTextFormat(Qt::PlainText);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setContentsMargins(0, 20, 0, 20);
    ui::setLookStyleSheet(empty_, ChartTheme::mutedRule);
    pad->addWidget(empty_);
    model_ = new LiveFeedModel(this);
    view_ = new LiveFeedView(model_, body_);
    pad->addWidget(view_);
    col->addWidget(body_);
    connect(view_, &LiveFeedView::detailsRequested, this, &LiveFeedSection::showDetails);
    connect(view_, &LiveFeedView::copyRequested, this, &LiveFeedSection::copyToClipboard);

    // The listeners are set up after the labels, the model and the view, because their callbacks
    // write to them.
    container_.listenWhile(
        this, adminEventsProvider, [this](const AdminEventsState& s) { render(s); }, true);
    container_.listenWhile(
        this, adminEventsChartProvider,
        [this](const AdminEventsChartState& chart) {
            // Only the time of failure matters here, so other changes of the chart state leave the
            // notice alone.
            if (chart.failingSince == unansweredSince_)
                return;
            unansweredSince_ = chart.failingSince;
            showConnection();
        },
        true);
    // Watching the accounts also loads them when nothing has yet.
    container_.listenWhile(
        this, adminPeopleProvider,
        [this](const AdminPeopleState& people) { view_->setUsers(people.users); }, true);
    // The first icon and visibility take the same path as later toggles.
    setExpanded(expanded);
}

// Only the icon and visibility change. The model keeps following the feed while the body is
// closed, so opening it shows the current rows without a reload.
void LiveFeedSection::setExpanded(bool expanded) {
    expanded_ = expanded;
    ui::setInkIcon(header_, QString::fromLatin1(expanded ? kExpandLess : kExpandMore),
                   ui::Ink::rgba(0xFFE2E8F0, 0xFF1E293B));
    showBody();
}

// Two separate choices: inside the body either the empty text or the list shows, never both, and
// expanded_ decides whether the body shows at all.
void LiveFeedSection::showBody() {
    const bool empty = model_->rowCount() == 0;
    empty_->setVisible(empty);
    view_->setVisible(!empty);
    body_->setVisible(expanded_);
}

// For 40 events at a rate of 3 the header reads "40 shown · 3/s".
void LiveFeedSection::render(const AdminEventsState& s) {
    counts_->setText(QString::number(s.events.size()) + QStringLiteral(" shown · ") +
                     QString::number(s.eventsPerSecond) + QStringLiteral("/s"));
    resume_->setVisible(s.paused);
    // Stored before showConnection, which reads the field, and kept because the chart listener
    // redraws the notice without a feed state at hand.
    disconnectedSince_ = s.disconnectedSince;
    showConnection();
    // Taken before setEvents, so that showBody runs only when the feed turns from empty to filled
    // or back.
    const bool wasEmpty = model_->rowCount() == 0;
    model_->setEvents(s.events);
    if (wasEmpty != (model_->rowCount() == 0))
        showBody();
}

// A lost channel takes precedence over unanswered fetches. If the channel dropped at 23:12:40 and
// fetches had gone unanswered since 23:12:31, the notice says "Not receiving since 23:12:31"; with
// no unanswered fetch, value_or gives the drop time itself and min changes nothing.
void LiveFeedSection::showConnection() {
    const auto clock = [](const QDateTime& at) {
        return at.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    };
    QString text;
    // From the first sign of the outage, whichever request or link saw it.
    if (disconnectedSince_)
        text =
            QStringLiteral("Not receiving since ") +
            clock(std::min(*disconnectedSince_, unansweredSince_.value_or(*disconnectedSince_))) +
            QStringLiteral(": reconnecting…");
    else if (unansweredSince_)
        text = QStringLiteral("No answer from the service since ") + clock(*unansweredSince_) +
               QStringLiteral(": events may be missing");
    // With neither time set the text is empty, and that hides the label.
    lost_->setText(text);
    lost_->setVisible(!text.isEmpty());
}

QString LiveFeedSection::headerText() const {
    return counts_->text();
}

EventDetailsDialog* LiveFeedSection::detailsDialog() const {
    return details_;
}

// The QPointer turns null when the dialog is destroyed, and only then is a new one made. Until
// then a tap on another row raises the existing dialog and does not switch it to the new event.
void LiveFeedSection::showDetails(const AdminEvent& event) {
    if (details_) {
        details_->raise();
        details_->activateWindow();
        return;
    }
    debugPrint(eventLogLine(event));
    // The parent is the window around the section, so the dialog does not go away with the section
    // alone. Being window modal, it blocks that window, while show returns at once.
    details_ = new EventDetailsDialog(container_, event, window());
    details_->setWindowModality(Qt::WindowModal);
    details_->show();
}

void LiveFeedSection::copyToClipboard(const AdminEvent& event) {
    copyEvent(container_, event);
    ui::AppNotification::info(this,
                              QStringLiteral("Copied event #") + QString::number(event.id) +
                                  QStringLiteral(" to clipboard"),
                              {.durationMs = kCopiedMessageMs});
}

} // namespace qv::admin::events

#include "moc_live_feed_section.cpp"
