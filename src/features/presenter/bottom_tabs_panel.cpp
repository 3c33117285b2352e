/*
 * Builds the console's lower area: a row of pills above a stack that holds one page per tab, all
 * created up front. A tap shows its page at once and then updates bottomTabsProvider, while a
 * listener on that provider brings in changes made elsewhere, so both paths meet in showTab. Enum
 * value, pill index and stack index are the same number and the lookups cast between them, so
 * BottomTab, kBottomTabs and the page order must stay in step.
 */
#include "features/presenter/bottom_tabs_panel.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_typography.h"
#include "core/ui/ink.h"
#include "core/ui/tween.h"
#include "features/presenter/bottom_tabs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qv::presenter {

namespace {

constexpr int kPillFadeMs = 200;

const QString& placeOf(BottomTab tab) {
    switch (tab) {
    case BottomTab::context:
        return places::kContextPanel;
    case BottomTab::songs:
        return places::kSongsPanel;
    case BottomTab::notes:
        return places::kNotesPanel;
    case BottomTab::dictionary:
        return places::kDictionaryPanel;
    case BottomTab::media:
        // Media leaves the switch for the return below, which also gives the function a result for
        // any other value.
        break;
    }
    return places::kMediaPanel;
}

ui::TextStyle pillStyle() {
    return ui::AppTypography::label({.fontSize = 13.5, .fontWeight = 700});
}

// The pill row's frame: 4 px padding, filled and bordered, radius 12.
class PillTray : public QWidget {
public:
    explicit PillTray(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ui::lookColor(ui::AppColors::slate700, ui::AppColors::slate200), 1));
        p.setBrush(ui::lookColor(ui::AppColors::slate900, ui::AppColors::white));
        // Half a pixel inwards puts the 1 px outline on pixel centres, so it stays sharp and
        // inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

} // namespace

BottomTabPill::BottomTabPill(BottomTab tab, QWidget* parent)
    : QWidget(parent), tab_(tab), fill_(new ui::Tween(this)) {
    setObjectName(QStringLiteral("bottomTabPill_") + bottomTabName(tab));
    setCursor(Qt::PointingHandCursor);
    // Set here so that sizeHint measures with the same font paintEvent draws with.
    setFont(pillStyle().font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(fill_, &ui::Tween::valueChanged, this, qOverload<>(&QWidget::update));
}

void BottomTabPill::setActive(bool active, bool animate) {
    // Comes before the early return, so an unanimated call places the fill even when the flag
    // already matches.
    if (!animate)
        fill_->setProgress(active ? 1 : 0);
    if (active_ == active)
        return;
    active_ = active;
    if (!animate)
        update();
    else if (active)
        fill_->forward(kPillFadeMs);
    else
        fill_->reverse(kPillFadeMs);
    update();
}

QSize BottomTabPill::sizeHint() const {
    const QFontMetrics fm(font());
    // Leaves 14 px on each side of the label and 7 px above and below: a label 60 px wide and 17
    // px high gives a pill of 88 by 31.
    return {fm.horizontalAdvance(bottomTabLabel(tab_)) + 28, fm.height() + 14};
}

void BottomTabPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = fill_->value();
    if (t > 0) {
        QColor fill = ui::accentFill().now();
        fill.setAlphaF(t);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    // The text follows the same t as the fill: at 0.5 the fill is half transparent and the text is
    // halfway between the muted and the on-accent colour.
    p.setPen(ui::lerpColor(ui::mutedText().now(), ui::onAccentFill().now(), t));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, bottomTabLabel(tab_));
}

void BottomTabPill::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped(tab_);
}

BottomTabsPanel::BottomTabsPanel(state::Container& container, const ConsolePlaces& places,
                                 QWidget* parent)
    : QWidget(parent), container_(container), stack_(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("bottomTabsPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* tray = new PillTray(this);
    auto* pillRow = new QHBoxLayout(tray);
    pillRow->setContentsMargins(4, 4, 4, 4);
    pillRow->setSpacing(4);
    for (size_t i = 0; i < kBottomTabs.size(); ++i) {
        pills_[i] = new BottomTabPill(kBottomTabs[i], tray);
        pillRow->addWidget(pills_[i]);
        connect(pills_[i], &BottomTabPill::tapped, this, &BottomTabsPanel::onPillTapped);
    }
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(8, 6, 8, 6);
    auto* scroller = new QScrollArea(header);
    scroller->setObjectName(QStringLiteral("bottomTabsHeader"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidget(tray);
    // setWidget paints the tray's background; its own rounded fill is enough.
    tray->setAutoFillBackground(false);
    // With resizing off the tray keeps its full width when the panel is narrow, and the pills
    // scroll without bars instead of being squeezed. The adjustSize call below gives the tray that
    // width.
    scroller->setWidgetResizable(false);
    scroller->viewport()->setAutoFillBackground(false);
    scroller->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    tray->adjustSize();
    // Pill height plus the tray's 4 px margins: pills of 31 px make this 39 px, so nothing is left
    // to scroll vertically.
    scroller->setFixedHeight(tray->sizeHint().height());
    headerRow->addWidget(scroller);
    column->addWidget(header);

    for (BottomTab tab : kBottomTabs)
        stack_->addWidget(buildConsolePanel(places, placeOf(tab), container, stack_));
    column->addWidget(stack_, 1);

    // Placed once without animation, then following every writer.
    const BottomTab first = container_.read(bottomTabsProvider);
    stack_->setCurrentIndex(static_cast<int>(first));
    for (BottomTabPill* pill : pills_)
        pill->setActive(pill->tab() == first, false);
    container_.listenWhile(this, bottomTabsProvider, [this](BottomTab tab) { showTab(tab); });
}

BottomTab BottomTabsPanel::shownTab() const {
    return kBottomTabs[static_cast<size_t>(stack_->currentIndex())];
}

QWidget* BottomTabsPanel::panel(BottomTab tab) const {
    return stack_->widget(static_cast<int>(tab));
}

BottomTabPill* BottomTabsPanel::pill(BottomTab tab) const {
    return pills_[static_cast<size_t>(tab)];
}

// After a tap the provider's listener can call this again; the index and the pills then match
// already, so no fade restarts.
void BottomTabsPanel::showTab(BottomTab tab) {
    if (stack_->currentIndex() != static_cast<int>(tab))
        stack_->setCurrentIndex(static_cast<int>(tab));
    for (BottomTabPill* pill : pills_)
        pill->setActive(pill->tab() == tab);
}

void BottomTabsPanel::onPillTapped(BottomTab tab) {
    // Done before the switch: if a field on the outgoing page kept the focus, QStackedWidget would
    // pass it on to a widget of the new page.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    showTab(tab);
    container_.notifier(bottomTabsProvider).setActive(tab);
}

void BottomTabsPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(clip, ui::lookColor(ui::AppColors::slate800, ui::AppColors::slate50));
    // The header's bottom border.
    const int headerBottom = stack_->geometry().top() - 1;
    p.fillRect(QRect(0, headerBottom, width(), 1),
               ui::lookColor(ui::AppColors::slate700, ui::AppColors::slate200));
}

} // namespace qv::presenter

#include "moc_bottom_tabs_panel.cpp"
