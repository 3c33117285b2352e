/*
 * Draws the feed as tiles of one fixed height, turns presses into details or copy requests, and
 * keeps the rows on screen still while the feed changes. The model's row signals arrive one by one
 * and only add to pendingShift_; synced then makes afterSync apply the sum as a single scroll. The
 * view tells the delegate which rows are pressed and hovered, and both take the tile and copy icon
 * geometry from the same functions, so what is drawn and what is hit agree. The scroll arithmetic
 * counts in strides, a tile plus its gap, and relies on equal row heights.
 */
#include "features/admin/events/live_feed_view.h"

#include "core/ui/ink.h"

#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/paint_util.h"
#include "features/admin/admin_events_chart.h"
#include "features/admin/events/event_text.h"
#include "features/admin/events/events_format.h"
#include "features/admin/events/live_feed_model.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace qv::admin::events {

namespace {

QColor tileTextColor() {
    return ui::lookColor(0xFFE2E8F0, 0xFF1E293B);
}
} // namespace

// The fonts are read once here, and tileHeight is worked out from the body font.
EventTileDelegate::EventTileDelegate(QObject* parent)
    : QStyledItemDelegate(parent), body_(ui::AppTypography::body().font()),
      caption_(ui::AppTypography::caption().font()) {}

// From top to bottom: border, padding, one line as tall as the larger of the text and the copy
// box, padding, border. The paint and copyRect offsets repeat these terms and must change with
// them.
int EventTileDelegate::tileHeight() const {
    const int line = std::max(QFontMetrics(body_).height(), kCopyBox);
    return 1 + kPadY + line + kPadY + 1;
}

// QRect::right() is the last pixel inside the tile, hence the + 1. With a tile from 0 to 299, a
// padding of 10 and a box of 22, the box's last pixel is 288 and its left edge 267.
QRect EventTileDelegate::copyRect(const QRect& tile) {
    const int right = tile.right() - 1 - kPadX;
    return {right - kCopyBox + 1, tile.top() + 1 + kPadY, kCopyBox, kCopyBox};
}

// The gap belongs to the row's height, but paint fills only the tile above it.
QSize EventTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {1, tileHeight() + kGap};
}

void EventTileDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    // The cast is unchecked, so this delegate works only on a LiveFeedModel set directly, not
    // behind a proxy.
    const auto* model = static_cast<const LiveFeedModel*>(index.model());
    const AdminEvent& e = model->eventAt(index.row());
    const ChartTheme theme = ChartTheme::current();
    const QRect tile(option.rect.left(), option.rect.top(), option.rect.width(), tileHeight());

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the one-pixel pen on pixel centres, which keeps the straight
    // edges sharp under antialiasing.
    const QRectF frame = QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5);
    if (index.row() == pressedRow_ || index.row() == hoveredRow_) {
        QColor wash = tileTextColor();
        // A row both pressed and hovered gets the stronger, pressed wash.
        wash.setAlphaF(index.row() == pressedRow_ ? 0.10f : 0.05f);
        p->setPen(Qt::NoPen);
        p->setBrush(wash);
        p->drawRoundedRect(frame, 8, 8);
    }
    p->setPen(QPen(theme.border, 1));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(frame, 8, 8);

    const int left = tile.left() + 1 + kPadX;
    const int top = tile.top() + 1 + kPadY;
    const int lineHeight = std::max(QFontMetrics(body_).height(), kCopyBox);
    p->setPen(Qt::NoPen);
    p->setBrush(statusColor(e.status));
    p->drawEllipse(QRectF(left, top + 5, 8, 8));

    // Right to left: the copy icon, the time, the duration.
    const QRect copy = copyRect(tile);
    ui::paintIcon(*p, QRectF(copy.adjusted(4, 4, -4, -4)), QString::fromLatin1(ui::kCopyIcon),
                  theme.muted);
    const QFontMetrics captionFm(caption_);
    p->setFont(caption_);
    p->setPen(theme.muted);
    // right is the edge still free, moving left with each text. With the icon at 260, a time 50
    // wide starts at 204, a duration 30 wide at 166, and the texts from the left may reach 158.
    int right = copy.left() - 6;
    const auto drawRight = [&](const QString& text) {
        const int w = captionFm.horizontalAdvance(text);
        p->drawText(QRect(right - w, top, w, lineHeight), Qt::AlignVCenter | Qt::AlignLeft, text);
        right -= w;
    };
    drawRight(clockTime(e.createdAt));
    if (e.durationMs) {
        right -= 8;
        drawRight(QString::number(*e.durationMs) + QStringLiteral("ms"));
    }
    right -= 8;

    // Left to right: the name, the provider, the user; cut where space ends.
    int x = left + 8 + 8;
    const auto drawLeft = [&](const QString& text, const QFont& font, const QColor& color) {
        // The right side is laid out first, so in a narrow tile the name, provider and user give
        // way: each is shortened to the room left, or skipped when there is none.
        if (x >= right)
            return;
        const QFontMetrics fm(font);
        const QString shown = ui::elideForBox(*p, fm, text, QRect(x, top, right - x, lineHeight));
        p->setFont(font);
        p->setPen(color);
        p->drawText(QRect(x, top, right - x, lineHeight), Qt::AlignVCenter | Qt::AlignLeft, shown);
        x += fm.horizontalAdvance(shown);
    };
    drawLeft(e.name, body_, tileTextColor());
    if (e.provider) {
        x += 8;
        drawLeft(*e.provider, caption_, theme.muted);
    }
    if (e.userId) {
        x += 8;
        drawLeft(QStringLiteral("· ") + displayUserName(users_, e.userId), caption_, theme.muted);
    }
    p->restore();
}

LiveFeedView::LiveFeedView(LiveFeedModel* model, QWidget* parent)
    : QListView(parent), model_(model), delegate_(new EventTileDelegate(this)) {
    setObjectName(QStringLiteral("liveFeedList"));
    setModel(model);
    setItemDelegate(delegate_);
    // The list then takes one size hint for all rows, as the stride arithmetic assumes.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
    verticalScrollBar()->setSingleStep(delegate_->tileHeight() / 2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(model, &LiveFeedModel::synced, this, &LiveFeedView::afterSync);
    // A reset sends no row insertions or removals, but the row count behind sizeHint may still
    // have changed.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
    // The operator scrolls: the list stays where they leave it.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this] { returnToTop_ = false; });
}

// Names are looked up while painting, so a repaint is enough and the model stays untouched.
void LiveFeedView::setUsers(QList<AdminUser> users) {
    delegate_->setUsers(std::move(users));
    viewport()->update();
}

int LiveFeedView::stride() const {
    return delegate_->tileHeight() + EventTileDelegate::kGap;
}

// visualRect covers the whole stride; the tile leaves out the gap below it.
QRect LiveFeedView::tileRect(int row) const {
    const QRect r = visualRect(model_->index(row));
    return {r.left(), r.top(), r.width(), delegate_->tileHeight()};
}

QRect LiveFeedView::copyRect(int row) const {
    return EventTileDelegate::copyRect(tileRect(row));
}

// The last row's gap is not counted, so the list ends at its last tile. Beyond kMaxHeight the list
// scrolls instead of growing.
QSize LiveFeedView::sizeHint() const {
    const int rows = model_->rowCount();
    const int content = rows > 0 ? rows * stride() - EventTileDelegate::kGap : 0;
    return {200, std::min(content, kMaxHeight)};
}

QSize LiveFeedView::minimumSizeHint() const {
    return {100, sizeHint().height()};
}

// With the pointer inside or a press held, rows stay put even at the top, so a tap lands on the
// row aimed at. Otherwise a list at the top lets new events appear there.
bool LiveFeedView::holdsRowsInPlace() const {
    return pointerInside_ || pressed_.isValid() || verticalScrollBar()->value() > 0;
}

void LiveFeedView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QListView::rowsInserted(parent, start, end);
    // Rows added above what is shown push it down by their height; the
    // scroll position takes that up so the shown rows stay where they are.
    const int top = verticalScrollBar()->value() + pendingShift_;
    // With a stride of 40 and a scroll value of 100, two rows inserted at row 0 add 80 to the
    // shift; rows inserted at row 3 start at 120, below the top edge, and add nothing.
    if (holdsRowsInPlace() && start * stride() <= top) {
        // Held at the top only because the pointer is inside: the list goes back to the top when
        // the pointer leaves.
        if (verticalScrollBar()->value() == 0 && pendingShift_ == 0 && !pressed_.isValid())
            returnToTop_ = returnToTop_ || pointerInside_;
        pendingShift_ += (end - start + 1) * stride();
    }
}

// Runs before the rows go, while pressed_ still knows its row; afterwards its index is invalid.
// Only rows wholly above the top edge reduce the shift, so removals further down leave the
// position alone.
void LiveFeedView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    const int top = verticalScrollBar()->value() + pendingShift_;
    if (holdsRowsInPlace() && (end + 1) * stride() <= top)
        pendingShift_ -= (end - start + 1) * stride();
    if (pressed_.isValid() && pressed_.row() >= start && pressed_.row() <= end)
        delegate_->setPressedRow(-1);
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

void LiveFeedView::afterSync() {
    const int wanted = verticalScrollBar()->value() + pendingShift_;
    pendingShift_ = 0;
    if (wanted != verticalScrollBar()->value()) {
        // Lay the rows out now, so the shift and the new rows reach the
        // screen in the same frame.
        executeDelayedItemsLayout();
        // setValue clamps to the bar's range, which grows for new rows only with the layout above.
        // It does not emit actionTriggered, so this scroll is not taken for the operator's and
        // returnToTop_ survives.
        verticalScrollBar()->setValue(wanted);
    }
    // The persistent index has followed its row through the changes; the delegate holds a plain
    // number and must be given the new one.
    if (pressed_.isValid())
        delegate_->setPressedRow(pressed_.row());
    // Rows can move under a still pointer without any mouse event, so the hover is worked out
    // again from the cursor's position.
    if (pointerInside_)
        setHovered(hitAt(viewport()->mapFromGlobal(QCursor::pos())).row);
    updateGeometry();
    viewport()->update();
}

LiveFeedView::Hit LiveFeedView::hitAt(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return {};
    const QRect tile = tileRect(index.row());
    if (!tile.contains(pos))
        return {}; // the gap between two tiles
    if (EventTileDelegate::copyRect(tile).contains(pos))
        return {index.row(), Part::copy};
    return {index.row(), Part::tile};
}

void LiveFeedView::setHovered(int row) {
    delegate_->setHoveredRow(row);
    viewport()->setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    viewport()->update();
}

void LiveFeedView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pointerInside_ = true;
    const Hit hit = hitAt(event->position().toPoint());
    // A persistent index keeps naming the same event when rows above it come or go before the
    // release.
    pressed_ =
        hit.row >= 0 ? QPersistentModelIndex(model_->index(hit.row)) : QPersistentModelIndex();
    pressedPart_ = hit.part;
    pressPos_ = event->position().toPoint();
    delegate_->setPressedRow(hit.row);
    viewport()->update();
    event->accept();
}

void LiveFeedView::mouseMoveEvent(QMouseEvent* event) {
    pointerInside_ = true;
    setHovered(hitAt(event->position().toPoint()).row);
    event->accept();
}

void LiveFeedView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The press is cleared before any signal goes out, so a receiver that updates the feed does
    // not meet a press still in progress.
    const QPersistentModelIndex pressed = std::exchange(pressed_, {});
    const Part part = std::exchange(pressedPart_, Part::none);
    delegate_->setPressedRow(-1);
    viewport()->update();
    event->accept();
    // The pressed row was removed meanwhile, or the press hit no tile.
    if (!pressed.isValid())
        return;
    const QPoint pos = event->position().toPoint();
    const Hit hit = hitAt(pos);
    // Released on the row it was pressed on; or, if rows moved under a
    // pointer that stayed put, still the row that was pressed.
    const bool stayed = (pos - pressPos_).manhattanLength() < QApplication::startDragDistance();
    // With a drag distance of 10, a press at (50, 60) released at (53, 62) has moved 5 and counts
    // as a tap on the pressed row, even if another row now lies there.
    if (!(hit.row == pressed.row() && hit.part == part) && !stayed)
        return;
    // A copy, because a receiver may change the model, and a reference into its list could then
    // dangle.
    const AdminEvent tapped = model_->eventAt(pressed.row());
    if (part == Part::copy)
        emit copyRequested(tapped);
    else
        emit detailsRequested(tapped);
}

void LiveFeedView::paintEvent(QPaintEvent* event) {
    // Rows that came in since the last frame are laid out before it is
    // drawn, never a frame later.
    executeDelayedItemsLayout();
    QListView::paintEvent(event);
}

void LiveFeedView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a quick double tap is a tap of its own.
    mousePressEvent(event);
}

// Only notes what the view needs to know; each event still goes on to QListView, which does the
// scrolling.
bool LiveFeedView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
        pointerInside_ = true;
        break;
    case QEvent::Leave:
        pointerInside_ = false;
        setHovered(-1);
        // The flag is cleared either way, but the list does not jump to the top while a press is
        // held.
        if (std::exchange(returnToTop_, false) && !pressed_.isValid())
            verticalScrollBar()->setValue(0);
        break;
    case QEvent::Wheel:
        // The operator scrolls: the list stays where they leave it.
        returnToTop_ = false;
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

} // namespace qv::admin::events

#include "moc_live_feed_view.cpp"
