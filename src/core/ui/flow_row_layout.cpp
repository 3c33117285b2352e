#include "core/ui/flow_row_layout.h"

#include <QWidget>
#include <algorithm>

namespace qv::ui {

FlowRowLayout::FlowRowLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

FlowRowLayout::~FlowRowLayout() {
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
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int FlowRowLayout::gap() const {
    return std::max(0, spacing());
}

QList<QLayoutItem*> FlowRowLayout::shown() const {
    QList<QLayoutItem*> out;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty())
            out.append(item);
    return out;
}

QList<FlowRowLayout::Line> FlowRowLayout::lines(int width) const {
    const QList<QLayoutItem*> items = shown();
    QList<Line> out;
    int used = 0;
    for (int i = 0; i < items.size(); ++i) {
        const QSize hint = items[i]->sizeHint();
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
        for (int i = first.first + 1; i < first.end; ++i)
            others += gap() + items[i]->sizeHint().width();
        first.height = std::max(first.height, items.first()->heightForWidth(width - others));
    }
    return out;
}

int FlowRowLayout::lineCount(int width) const {
    return int(lines(width).size());
}

QSize FlowRowLayout::sizeHint() const {
    int width = 0, height = 0;
    for (QLayoutItem* item : shown()) {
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
        height = std::max(height, items[i]->minimumSize().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

int FlowRowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    int height = 0;
    const QList<Line> all = lines(width - m.left() - m.right());
    for (const Line& line : all)
        height += line.height;
    height += lineSpacing_ * std::max(0, int(all.size()) - 1);
    return height + m.top() + m.bottom();
}

void FlowRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    const QList<QLayoutItem*> items = shown();
    const QList<Line> all = lines(area.width());
    int total = lineSpacing_ * std::max(0, int(all.size()) - 1);
    for (const Line& line : all)
        total += line.height;
    // A taller box than the lines need (a fixed bar height) centres them.
    int y = area.top() + std::max(0, (area.height() - total) / 2);
    for (const Line& line : all) {
        int right = area.right() + 1;
        for (int i = line.end - 1; i >= line.first; --i) {
            const QSize hint = items[i]->sizeHint();
            const bool lead = i == 0 && leadStretches_;
            const int left = lead ? area.left() : std::max(area.left(), right - hint.width());
            const int height = lead && items[i]->hasHeightForWidth()
                                   ? line.height
                                   : std::min(hint.height(), line.height);
            items[i]->setGeometry(
                QRect(left, y + (line.height - height) / 2, right - left, height));
            right = left - gap();
        }
        y += line.height + lineSpacing_;
    }
}

} // namespace qv::ui
