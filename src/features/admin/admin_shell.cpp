/*
 * Frames the console's pages with a bar of two segments above the current page. The bar works out
 * the segment to check from the path it is given, and a click asks the router for the other route.
 * The shell passes router and path to the bar and paints the background itself.
 */
#include "features/admin/admin_shell.h"

#include "core/ui/ink.h"
#include "core/ui/theme_host.h"
#include "features/admin/admin_look.h"
#include "platform/router/router.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::admin {

namespace {

// Both serve as the routes to open and as the values that selectedFor() returns.
const QString kPeople = QStringLiteral("/admin/people");
const QString kEvents = QStringLiteral("/admin/events");

// The left segment has no right border, so the left border of its neighbour forms the single line
// between them. The strings fill %1 and %2 first, then the three channels %3 to %5, which leaves
// %6 for the checked text.
QString segmentStyle() {
    const QColor accent = AdminColors::accent();
    return QStringLiteral("QPushButton { padding: 6px 18px; border: 1px solid %1; color: %2; "
                          "background: transparent; }"
                          "QPushButton:checked { background: rgba(%3,%4,%5,0.18); color: %6; "
                          "font-weight: 600; }"
                          "QPushButton#adminSegmentPeople { border-top-left-radius: 16px; "
                          "border-bottom-left-radius: 16px; border-right: none; }"
                          "QPushButton#adminSegmentEvents { border-top-right-radius: 16px; "
                          "border-bottom-right-radius: 16px; }")
        .arg(AdminColors::border().now().name(), AdminColors::text().now().name())
        .arg(accent.red())
        .arg(accent.green())
        .arg(accent.blue())
        .arg(ui::accentText(accent.rgb()).now().name());
}

} // namespace

AdminTabBar::AdminTabBar(router::Router* router, QString path, QWidget* parent)
    : QWidget(parent), router_(router), path_(std::move(path)),
      people_(new QPushButton(QStringLiteral("People"), this)),
      events_(new QPushButton(QStringLiteral("Events"), this)) {
    setObjectName(QStringLiteral("adminTabBar"));
    people_->setObjectName(QStringLiteral("adminSegmentPeople"));
    events_->setObjectName(QStringLiteral("adminSegmentEvents"));
    auto* group = new QButtonGroup(this);
    // Keeps one segment checked at a time; a click on the checked one does not clear it.
    group->setExclusive(true);
    for (QPushButton* b : {people_, events_}) {
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        // The application's style sheet may widen the label after this hint.
        b->setMinimumWidth(96);
        b->setCursor(Qt::PointingHandCursor);
        group->addButton(b);
    }
    (selected() == kEvents ? events_ : people_)->setChecked(true);
    ui::setLookStyleSheet(this, segmentStyle);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 4);
    row->setSpacing(0);
    row->addWidget(people_);
    row->addWidget(events_);
    row->addStretch(1);
    connect(people_, &QPushButton::clicked, this, [this] { pick(kPeople); });
    connect(events_, &QPushButton::clicked, this, [this] { pick(kEvents); });
}

// Goes by prefix, so "/admin/events/7" still selects Events. Any other path, even an empty one,
// falls back to People.
QString AdminTabBar::selectedFor(const QString& path) {
    return path.startsWith(kEvents) ? kEvents : kPeople;
}

// Any index other than 0 gives the Events segment.
QPushButton* AdminTabBar::segment(int index) const {
    return index == 0 ? people_ : events_;
}

// Compares with the full path, not the segment: on "/admin/events" a click on Events does nothing,
// but on "/admin/events/7" it leads back to "/admin/events". Without a router, clicks have no
// effect.
void AdminTabBar::pick(const QString& value) {
    if (value.isEmpty() || value == path_ || !router_)
        return;
    router_->go(value);
}

// Adding the child to the layout makes the shell its parent, so the page is deleted with the
// shell.
AdminShell::AdminShell(router::Router* router, QString path, QWidget* child, QWidget* parent)
    : QWidget(parent), tabBar_(new AdminTabBar(router, std::move(path), this)), child_(child) {
    setObjectName(QStringLiteral("adminShell"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tabBar_);
    layout->addWidget(child_, 1);
    // The background is painted by hand from the active theme, so a change of theme needs a
    // repaint. qOverload picks the update() that takes no arguments.
    connect(&ui::ThemeHost::instance(), &ui::ThemeHost::themeChanged, this,
            qOverload<>(&QWidget::update));
}

void AdminShell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ui::activeTheme().pageBackground);
}

} // namespace qv::admin

#include "moc_admin_shell.cpp"
