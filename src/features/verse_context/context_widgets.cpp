/*
 * Builds the small widgets that the tab's columns are put together from: header bands, a scrolling
 * column, a tappable row, an icon button and a row that wraps. The two tap widgets share one rule:
 * the press notes the left button, and the release counts as a tap if it still falls inside the
 * widget. TapRow then sends the tap through handleTap, which tells single from double by a timer.
 * WrapRow measures and places its children in one routine, so the height it reports matches the
 * layout it makes.
 */
#include "features/verse_context/context_widgets.h"

#include "base/time/time_source.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/flow_row_layout.h"
#include "core/ui/ink.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace qv::verse_context {

// The inner widget follows the viewport's width, and with no horizontal bar a row has to fit or
// wrap within it. Callers add their rows through the layout handed back in `rows`, not to the
// scroll area.
QScrollArea* scrollingRows(QVBoxLayout*& rows, const QMargins& margins, int spacing) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    rows = new QVBoxLayout(inner);
    rows->setContentsMargins(margins);
    rows->setSpacing(spacing);
    scroll->setWidget(inner);
    return scroll;
}

QWidget* headerBand(std::initializer_list<QWidget*> children, QWidget* parent, int sidePadding) {
    auto* band = new QWidget(parent);
    band->setFixedHeight(kHeaderHeight);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(sidePadding, 0, sidePadding, 0);
    row->setSpacing(6);
    for (QWidget* child : children) {
        if (child)
            row->addWidget(child);
        else
            row->addStretch(1);
    }
    return band;
}

QWidget* wrappingHeaderBand(std::initializer_list<QWidget*> children, QWidget* parent) {
    auto* band = new QWidget(parent);
    band->setMinimumHeight(kHeaderHeight);
    auto* row = new ui::FlowRowLayout(band);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    for (QWidget* child : children)
        row->addWidget(child);
    return band;
}

ui::Ink mutedText() {
    return ui::mutedText();
}

ui::Ink strongText() {
    return ui::Ink::rgba(ui::AppColors::slate200, ui::AppColors::slate800);
}

// The timer stands for a single tap that is still waiting: handleTap starts it, and the timeout
// runs onTap unless a second tap stops it first.
TapRow::TapRow(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), pending_(new Timer(this)) {
    pending_->setSingleShot(true);
    connect(pending_, &Timer::timeout, this, [this] {
        if (options_.onTap)
            options_.onTap();
    });
    setCursor(Qt::PointingHandCursor);
}

ui::Ink TapRow::markFill() {
    return ui::Ink(ui::colorAt(ui::AppColors::sky500, 20), ui::colorAt(ui::AppColors::sky500, 12));
}

QColor TapRow::markBorder() {
    return QColor::fromRgba(ui::AppColors::sky500);
}

void TapRow::setMarked(bool marked) {
    if (std::exchange(marked_, marked) != marked)
        update();
}

// Without a double tap handler the tap runs at once. With doubleTapMs 300, taps at 0 and 200 ms
// run onDoubleTap alone, while taps at 0 and 400 ms run onTap at 300 and again at 700.
void TapRow::handleTap() {
    if (!options_.onDoubleTap) {
        if (options_.onTap)
            options_.onTap();
        return;
    }
    if (pending_->isActive()) {
        pending_->stop();
        options_.onDoubleTap();
        return;
    }
    pending_->start(options_.doubleTapMs > 0 ? options_.doubleTapMs
                                             : QApplication::doubleClickInterval());
}

void TapRow::paintEvent(QPaintEvent*) {
    if (!marked_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on its path, so the rectangle is drawn in by half the pen's width, 0.5 px
    // a side at width 1. Otherwise the outer half of the border would be cut off at the widget's
    // edge.
    const double w = options_.markBorderWidth;
    p.setPen(QPen(options_.markBorderOnly.value_or(markBorder()), w));
    p.setBrush(options_.markBorderOnly ? QBrush(Qt::NoBrush) : QBrush(markFill().now()));
    p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), options_.radius,
                      options_.radius);
}

void TapRow::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void TapRow::mouseReleaseEvent(QMouseEvent* event) {
    // The exchange comes first so that the press is cleared whatever the other tests say; a press
    // dragged off the row leaves nothing behind.
    const bool tap = std::exchange(pressed_, false) && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
    event->accept();
    // Stored before handleTap, so a handler that runs at once reads the modifiers of its own tap.
    tapModifiers_ = event->modifiers();
    if (tap)
        handleTap();
}

IconTap::IconTap(const QString& iconAsset, const QString& tooltip, std::function<void()> onTap,
                 ui::Ink color, int size, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->addWidget(new ui::AppIcon(iconAsset, size, color, this));
    setToolTip(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(size + 4, size + 4);
}

void IconTap::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void IconTap::mouseReleaseEvent(QMouseEvent* event) {
    const bool tap = std::exchange(pressed_, false) && rect().contains(event->position().toPoint());
    event->accept();
    if (tap && onTap_)
        onTap_();
}

WrapRow::WrapRow(int spacing, QWidget* parent) : QWidget(parent), spacing_(spacing) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrapRow::addWidget(QWidget* child) {
    child->setParent(this);
    children_.append(child);
    updateGeometry();
}

// For a width of 100, spacing 4 and three children of 40 by 20, the first two start at x 0 and 44.
// The third would end at 128, so it goes to x 0, y 24, and the height is 44. No children give 0.
int WrapRow::place(int width, bool apply) const {
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    for (QWidget* child : children_) {
        const QSize size = child->sizeHint();
        // A child at the start of a line stays there even when it is wider than the row, so no
        // empty line comes before it.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += lineHeight + spacing_;
            lineHeight = 0;
        }
        if (apply)
            child->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + spacing_;
        lineHeight = std::max(lineHeight, size.height());
    }
    return y + lineHeight;
}

int WrapRow::heightForWidth(int width) const {
    return place(width, false);
}

// The width that holds the children on one line: two of 40 with spacing 4 give 84, which place()
// fills exactly without wrapping.
QSize WrapRow::sizeHint() const {
    int width = 0;
    for (QWidget* child : children_)
        width += child->sizeHint().width() + (width > 0 ? spacing_ : 0);
    return {width, place(width, false)};
}

// The widest child sets the least width; the height is what the wrapped lines take at that width.
QSize WrapRow::minimumSizeHint() const {
    int width = 0;
    for (QWidget* child : children_)
        width = std::max(width, child->sizeHint().width());
    return {width, place(width, false)};
}

void WrapRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place(width(), true);
}

} // namespace qv::verse_context

#include "moc_context_widgets.cpp"
