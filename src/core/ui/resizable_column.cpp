/*
 * Stacks two widgets with a draggable grip between them. Every layout goes through place, which
 * takes the upper height from the live ratio during a drag and from the committed one otherwise.
 * Grip movement updates the live ratio; the end of the drag commits it and tells the owner.
 */
#include "core/ui/resizable_column.h"

#include "core/ui/column_split_grip.h"
#include "core/ui/size_math.h"

#include <QPointer>

namespace qv::ui {

double splitTopHeight(double available, double share) {
    // Of 608 px, 600 are usable: a share of 0.1 gives 60, raised to 100. Of 158 px, the bounds 100
    // and 50 cross, which gives 75.
    const double usable = std::max(0.0, available - DragGrip::kThickness);
    return clampSize(share * usable, ResizableColumn::kFloor, usable - ResizableColumn::kFloor);
}

ResizableColumn::ResizableColumn(Options options, QWidget* parent)
    : QWidget(parent), top_(options.top), bottom_(options.bottom), ratio_(options.ratio),
      onCommit_(std::move(options.onCommit)) {
    grip_ = new HorizontalResizeGrip(
        {[this](double dy) { onGripResize(dy); }, [this] { onGripCommit(); }}, this);
    for (QWidget* child : {top_, bottom_})
        if (child)
            child->setParent(this);
}

void ResizableColumn::setRatio(double ratio) {
    if (ratio_ == ratio)
        return;
    ratio_ = ratio;
    place();
}

double ResizableColumn::topHeight() const {
    return splitTopHeight(height(), liveRatio_.value_or(ratio_));
}

void ResizableColumn::resizeEvent(QResizeEvent*) {
    place();
}

void ResizableColumn::place() {
    const int w = width();
    const int usable = std::max(0, height() - DragGrip::kThickness);
    const int top = std::min(usable, static_cast<int>(std::lround(topHeight())));
    if (top_)
        top_->setGeometry(0, 0, w, top);
    grip_->setGeometry(0, top, w, DragGrip::kThickness);
    if (bottom_)
        bottom_->setGeometry(0, top + DragGrip::kThickness, w, usable - top);
}

void ResizableColumn::onGripResize(double dy) {
    const double usable = height() - DragGrip::kThickness;
    if (usable <= 0)
        return;
    // The step is added to the height now shown, floors included: 300 of 600 px and a dy of 30
    // give 0.55.
    liveRatio_ = clampSize((topHeight() + dy) / usable, kMinDragRatio, kMaxDragRatio);
    place();
}

void ResizableColumn::onGripCommit() {
    if (!liveRatio_)
        return;
    const double ratio = *liveRatio_;
    liveRatio_.reset();
    // The owner's state answers with setRatio; until then the dragged ratio stays.
    ratio_ = ratio;
    // The callback may delete this column, so place runs only if it still exists.
    QPointer<ResizableColumn> self(this);
    if (onCommit_)
        onCommit_(ratio);
    if (self)
        place();
}

} // namespace qv::ui

#include "moc_resizable_column.cpp"
