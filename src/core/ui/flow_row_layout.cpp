/*
 * Wraps a row of items greedily into lines and packs each line against the right edge, with an
 * optional lead filling the space on the left. lines() splits the visible items into index ranges,
 * and both heightForWidth() and setGeometry() work from that result, linesHeight() and
 * floatingLine(), so the height asked for matches the places given. A Line's indices refer to the
 * list shown() returns, not to items_, so a set of lines is valid only while the same items stay
 * visible. The floating item also sits in items_ but is filtered out of shown() and placed
 * separately.
 */
#include "core/ui/flow_row_layout.h"

#include <QWidget>
#include <algorithm>

namespace qv::ui {

FlowRowLayout::FlowRowLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

FlowRowLayout::~FlowRowLayout() {
    // takeAt() returns null once the list is empty, which ends the loop. Deleting a widget item
    // leaves its widget alone; that belongs to its parent.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowRowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* FlowRowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowRowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size())
        return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    // The caller may delete the item it is given, so the second pointer to it must go now.
    if (item == floating_)
        floating_ = nullptr;
    return item;
}

void FlowRowLayout::addFloatingWidget(QWidget* widget) {
    addChildWidget(widget);
    // The item lives in items_ like the others, so count(), itemAt() and the destructor reach it;
    // floating_ only marks which one it is.
    floating_ = new QWidgetItem(widget);
    items_.append(floating_);
    invalidate();
}

bool FlowRowLayout::floatingShown() const {
    return floating_ && !floating_->isEmpty();
}

int FlowRowLayout::gap() const {
    // spacing() can be negative when neither the layout nor the style sets one; the clamp keeps
    // items from overlapping.
    return std::max(0, spacing());
}

QList<QLayoutItem*> FlowRowLayout::shown() const {
    QList<QLayoutItem*> out;
    for (QLayoutItem* item : items_)
        if (item != floating_ && !item->isEmpty())
            out.append(item);
    return out;
}

// For width 100, gap 4 and items of 60, 30 and 40, the first two use 94; adding the third would
// need 138, so it starts a second line with 40 used.
QList<FlowRowLayout::Line> FlowRowLayout::lines(int width) const {
    const QList<QLayoutItem*> items = shown();
    QList<Line> out;
    int used = 0;
    for (int i = 0; i < items.size(); ++i) {
        const QSize hint = items[i]->sizeHint();
        // An item that starts a line is not tested against the width, so one wider than the line
        // still gets a line to itself.
        if (out.isEmpty() || used + gap() + hint.width() > width) {
            out.append(Line{i, i + 1, hint.height()});
            used = hint.width();
            continue;
        }
        out.last().end = i + 1;
        out.last().height = std::max(out.last().height, hint.height());
        used += gap() + hint.width();
    }
    // A lead that wraps its words is as tall as it needs at the width it gets.
    if (leadStretches_ && !out.isEmpty() && items.first()->hasHeightForWidth()) {
        Line& first = out.first();
        int others = 0;
        // What the lead gets is the width minus a gap and a preferred width for each neighbour: at
        // width 200 with gap 4 and one action of 50, it is measured at 146.
        for (int i = first.first + 1; i < first.end; ++i)
            others += gap() + items[i]->sizeHint().width();
        first.height = std::max(first.height, items.first()->heightForWidth(width - others));
    }
    return out;
}

int FlowRowLayout::lineCount(int width) const {
    return int(lines(width).size());
}

FlowRowLayout::FloatingPlace FlowRowLayout::floatingPlace(int width, const QList<Line>& all) const {
    const QList<QLayoutItem*> items = shown();
    const int need = floating_->sizeHint().width();
    for (int l = 0; l < all.size(); ++l) {
        const Line& line = all[l];
        int left = 0;
        int right = 0;
        for (int i = line.first; i < line.end; ++i) {
            const int w = items[i]->sizeHint().width();
            // Only a stretching lead stands at the left end. Without it the first item is packed
            // to the right like the rest and counts there.
            if (i == 0 && leadStretches_)
                left = w + gap();
            else
                right += w + gap();
        }
        if (width - left - right >= need)
            return {l, left};
    }
    return {};
}

int FlowRowLayout::linesHeight(const QList<Line>& all) const {
    // Spacing goes between lines only: three lines of 20 with spacing 4 make 68, and no lines make
    // 0.
    int height = lineSpacing_ * std::max(0, int(all.size()) - 1);
    for (const Line& line : all)
        height += line.height;
    return height;
}

int FlowRowLayout::floatingLine(int width, const QList<Line>& all) const {
    if (!floatingShown() || floatingPlace(width, all).line >= 0)
        return 0;
    return (all.isEmpty() ? 0 : lineSpacing_) + floating_->sizeHint().height();
}

// The preferred size is a single line that also holds the floating widget when it is shown.
QSize FlowRowLayout::sizeHint() const {
    int width = 0, height = 0;
    QList<QLayoutItem*> items = shown();
    if (floatingShown())
        items.append(floating_);
    for (QLayoutItem* item : items) {
        const QSize hint = item->sizeHint();
        width += (width > 0 ? gap() : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize FlowRowLayout::minimumSize() const {
    // Every item may take a line of its own; the lead may be cut.
    int width = 0, height = 0;
    const QList<QLayoutItem*> items = shown();
    for (int i = 0; i < items.size(); ++i) {
        const bool lead = i == 0 && leadStretches_;
        width =
            std::max(width, lead ? items[i]->minimumSize().width() : items[i]->sizeHint().width());
        // This is the tallest single item, not a stack of lines; the stacked height depends on the
        // width and comes from heightForWidth().
        height = std::max(height, items[i]->minimumSize().height());
    }
    if (floatingShown())
        width = std::max(width, floating_->sizeHint().width());
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

int FlowRowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const int inner = width - m.left() - m.right();
    const QList<Line> all = lines(inner);
    int height = linesHeight(all);
    if (const int extra = floatingLine(inner, all); extra > 0) {
        // The other lines stand where they stand without it: in the height
        // the widget would have had, their place within it unchanged.
        const QWidget* owner = parentWidget();
        // The owner's minimum height includes the margins, so they come off first. With no
        // margins, a minimum of 40, lines of 24 and an extra of 24, the result is 64;
        // setGeometry() then starts the lines at (64 - 24 - 24) / 2 = 8, just as (40 - 24) / 2
        // does without the floating widget.
        const int least = owner ? owner->minimumHeight() - m.top() - m.bottom() : 0;
        height = std::max(height, least) + extra;
    }
    return height + m.top() + m.bottom();
}

void FlowRowLayout::setGeometry(const QRect& rect) {
    // The base class stores the rectangle that contentsRect() reads next, so this call comes
    // first.
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    const QList<QLayoutItem*> items = shown();
    const QList<Line> all = lines(area.width());
    const int total = linesHeight(all);
    const int extra = floatingLine(area.width(), all);
    const FloatingPlace place =
        floatingShown() ? floatingPlace(area.width(), all) : FloatingPlace{};
    // A taller box than the lines need (a fixed bar height) centres them;
    // the floating widget's own line goes below, the others stay.
    int y = area.top() + std::max(0, (area.height() - extra - total) / 2);
    for (int l = 0; l < all.size(); ++l) {
        const Line& line = all[l];
        const bool floatsHere = floatingShown() && place.line == l;
        // QRect::right() is the last pixel inside, so one more gives the exclusive edge. Items are
        // placed from right to left, each handing its left edge minus the gap to the next.
        int right = area.right() + 1;
        for (int i = line.end - 1; i >= line.first; --i) {
            const QSize hint = items[i]->sizeHint();
            const bool lead = i == 0 && leadStretches_;
            const int left = lead ? area.left() : std::max(area.left(), right - hint.width());
            // Beside the floating widget the lead keeps to its own width.
            const int end = lead && floatsHere ? std::min(right, left + hint.width()) : right;
            // A lead that wraps its text needs the whole line height computed for it; other items
            // keep their own height and are centred in the line.
            const int height = lead && items[i]->hasHeightForWidth()
                                   ? line.height
                                   : std::min(hint.height(), line.height);
            items[i]->setGeometry(QRect(left, y + (line.height - height) / 2, end - left, height));
            right = left - gap();
        }
        if (floatsHere) {
            const QSize hint = floating_->sizeHint();
            floating_->setGeometry(QRect(area.left() + place.left,
                                         y + (line.height - hint.height()) / 2, hint.width(),
                                         std::min(hint.height(), line.height)));
        }
        y += line.height + lineSpacing_;
    }
    if (floatingShown() && place.line < 0) {
        const QSize hint = floating_->sizeHint();
        // After the loop y already lies one line spacing below the last line. With no lines it
        // still holds the centring offset, so it goes back to the top.
        if (all.isEmpty())
            y = area.top();
        floating_->setGeometry(
            QRect(area.left(), y, std::min(hint.width(), area.width()), hint.height()));
    }
}

} // namespace qv::ui
