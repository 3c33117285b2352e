/*
 * Implements the wrapping row and the painted switch. In WrapLayout one routine, arrange(), both
 * measures and places: heightForWidth() runs it without applying, setGeometry() runs it with
 * applying, so the height asked for matches the lines laid out. ToggleSwitch keeps no state of its
 * own and paints from the button's checked and enabled flags.
 */
#include "features/admin/admin_widgets.h"

#include "core/ui/app_colors.h"
#include "core/ui/ink.h"
#include "core/ui/theme_host.h"
#include "features/admin/admin_look.h"

#include <QPainter>
#include <QWidget>

namespace qv::admin {

WrapLayout::WrapLayout(int spacing, int lineSpacing, QWidget* parent)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items; takeAt() hands each one over, so it has to be deleted here.
WrapLayout::~WrapLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrapLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* WrapLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size())
        return nullptr;
    return items_.takeAt(index);
}

// Room for the largest single item is enough, as the others can wrap below it.
QSize WrapLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// The size of one unwrapped line; hidden items add neither width nor spacing.
QSize WrapLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width() + (width > 0 ? spacing_ : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void WrapLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Breaks the items into lines first, then places them, because centring needs the line's full
// height. With width 100 and spacing 8, items of 40, 40 and 30 give 88 on the first line; the
// third would need 126 and starts a second.
int WrapLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    QList<QList<QLayoutItem*>> lines{{}};
    int lineWidth = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const int w = item->sizeHint().width();
        // An item wider than the area still goes on an empty line, so no blank line precedes it;
        // its width is cut to the area below.
        if (!lines.last().isEmpty() && lineWidth + spacing_ + w > area.width()) {
            lines.append(QList<QLayoutItem*>());
            lineWidth = 0;
        }
        lineWidth += (lines.last().isEmpty() ? 0 : spacing_) + w;
        lines.last().append(item);
    }
    int y = area.y();
    for (const auto& line : lines) {
        int height = 0;
        for (const QLayoutItem* item : line)
            height = std::max(height, item->sizeHint().height());
        int x = area.x();
        for (QLayoutItem* item : line) {
            const QSize hint = item->sizeHint();
            const int w = std::min(hint.width(), area.width());
            if (apply)
                item->setGeometry(QRect(x, y + (height - hint.height()) / 2, w, hint.height()));
            x += w + spacing_;
        }
        y += height + lineSpacing_;
    }
    const QMargins m = contentsMargins();
    // Takes back the spacing added after the last line. Without items the height is just the
    // margins.
    return y - lineSpacing_ - area.y() + m.top() + m.bottom();
}

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Off, the track is a grey that shows on the card (the border colour
    // under a white thumb left the switch all but invisible on the light look).
    QColor track = isChecked() ? AdminColors::accent()
                               : ui::lookColor(ui::AppColors::slate600, ui::AppColors::slate400);
    if (!isEnabled())
        track.setAlphaF(0.45);
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    // At 40 by 22 the track is 38 by 20 and the thumb 16 across, its left edge moving from 3 to
    // 21.
    const double d = box.height() - 4;
    const double x = isChecked() ? box.right() - 2 - d : box.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, box.top() + 2, d, d));
}

} // namespace qv::admin

#include "moc_admin_widgets.cpp"
