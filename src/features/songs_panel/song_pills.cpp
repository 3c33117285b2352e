/*
 * Draws and drives two rounded controls, one for the lines per chunk and one for where chunks sit
 * on the live screen. A wheel notch, an arrow or a click calls the callback that was passed in and
 * leaves the control's own value as it is. The owner has to answer with setValue or setCurrent,
 * which then moves the drum, the tooltip or the highlight. Line values count from 1 but drum
 * positions from 0, hence the shifts by one.
 */
#include "features/songs_panel/song_pills.h"

#include "core/ui/app_typography.h"
#include "core/ui/scaled_text.h"
#include "core/ui/tween.h"
#include "core/ui/vertical_align_icon.h"
#include "features/songs_panel/songs_panel_widgets.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace qv::songs_panel {

namespace {

using songs::SongChunkAlignment;
using songs::SongsPanelLayout;

const QString kUpIcon = QStringLiteral("assets/images/icons/mingcute--up-fill.svg");
const QString kDownIcon = QStringLiteral("assets/images/icons/mingcute--down-fill.svg");

// The order of the segments in the row. segments_ uses the same indexes, so its size has to grow
// with this list.
constexpr std::array<SongChunkAlignment, 4> kAlignments{
    SongChunkAlignment::top, SongChunkAlignment::middle, SongChunkAlignment::lowerThirds,
    SongChunkAlignment::fill};

ui::VerticalAlignSlot slotOf(SongChunkAlignment alignment) {
    switch (alignment) {
    case SongChunkAlignment::top:
        return ui::VerticalAlignSlot::top;
    case SongChunkAlignment::middle:
        return ui::VerticalAlignSlot::middle;
    case SongChunkAlignment::lowerThirds:
        return ui::VerticalAlignSlot::bottom;
    // Breaks out to the last return, which gives the function a result on every path without a
    // default that would keep the compiler quiet about a new value.
    case SongChunkAlignment::fill:
        break;
    }
    return ui::VerticalAlignSlot::fill;
}

void paintPillFrame(QWidget* widget, const QColor& color) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor frame = color;
    frame.setAlphaF(0.3);
    painter.setPen(QPen(frame, 1));
    painter.setBrush(Qt::NoBrush);
    // A 1 px line is centred on its path, so the half pixel inset keeps it whole inside the
    // widget. Half the height as radius makes the ends half circles.
    const QRectF box = QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

class PillFrame : public QWidget {
public:
    PillFrame(ui::Ink color, QWidget* parent) : QWidget(parent), color_(std::move(color)) {}

protected:
    // The ink is asked at each paint, so the frame takes the colour it gives at that moment.
    void paintEvent(QPaintEvent*) override { paintPillFrame(this, color_.now()); }

private:
    ui::Ink color_;
};

} // namespace

QString alignmentTooltip(SongChunkAlignment alignment) {
    switch (alignment) {
    case SongChunkAlignment::top:
        return QStringLiteral("Pin lyrics to the top of the live screen");
    case SongChunkAlignment::middle:
        return QStringLiteral("Vertically centred at natural line size");
    case SongChunkAlignment::lowerThirds:
        return QStringLiteral("Lower-thirds — anchored to the bottom third");
    case SongChunkAlignment::fill:
        break;
    }
    return QStringLiteral("Fill — scale up to consume the entire viewport");
}

QString linesTooltip(int value) {
    return QStringLiteral("Lines per chunk — scroll the wheel or tap the arrows\nCurrent: %1")
        .arg(value);
}

LinesWheel::LinesWheel(int value, ui::Ink color, std::function<void(int)> onTurn, QWidget* parent)
    : QWidget(parent), value_(value), color_(std::move(color)), onTurn_(std::move(onTurn)),
      glide_(new ui::Tween(this)) {
    setObjectName(QStringLiteral("songLinesWheel"));
    setFixedSize(sizeHint());
    // Equal ends and a finished tween make the first paint show the value without a glide.
    from_ = to_ = value - 1;
    glide_->setProgress(1);
    connect(glide_, &ui::Tween::valueChanged, this, qOverload<>(&QWidget::update));
}

double LinesWheel::position() const {
    // Going from 2 to 3, a tween value of 0.5 gives 2.5, halfway between the numbers 3 and 4.
    return from_ + (to_ - from_) * glide_->value();
}

void LinesWheel::setValue(int value) {
    if (value == value_)
        return;
    // Read before to_ changes, so a value set in mid-glide goes on from where the drum stands
    // instead of jumping.
    from_ = position();
    to_ = value - 1;
    value_ = value;
    glide_->setProgress(0);
    glide_->forward(kGlideMs, QEasingCurve::OutCubic);
}

void LinesWheel::wheelEvent(QWheelEvent* event) {
    // One notch (120) turns one item; wheel down shows the next number.
    wheelRest_ += event->angleDelta().y();
    // Fine wheels and touchpads send less than 120 at a time, so the rest is carried over: three
    // events of 50 turn one item and leave 30. Division and remainder both round toward zero, so
    // this works the same in the other direction.
    const int notches = wheelRest_ / 120;
    wheelRest_ %= 120;
    // Taken even when no item turns, so that a scrolling parent doesn't move instead.
    event->accept();
    if (notches == 0)
        return;
    // Wheel down gives a negative count, hence the minus: from value 3, one notch down gives item
    // 2 + 1 = 3, which is value 4. At either end the clamp returns the present item and onTurn_
    // isn't called.
    const int item = std::clamp(value_ - 1 - notches, 0, SongsPanelLayout::kMaxChunkLines - 1);
    if (item + 1 != value_)
        onTurn_(item + 1);
}

void LinesWheel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ui::TextStyle style = ui::AppTypography::caption({.fontWeight = 700});
    painter.setFont(style.font());
    const double pos = position();
    const double rowHeight = height() * 0.7;
    for (int item = 0; item < SongsPanelLayout::kMaxChunkLines; ++item) {
        const double offset = (item - pos) * rowHeight;
        // At a height of 26 the rows are 18.2 apart, so at rest just the current number and its
        // direct neighbours pass.
        if (std::abs(offset) > height())
            continue;
        QColor c = color_.now();
        // A neighbour one step away gets 0.25. From 4/3 of a step on the sum would be negative, so
        // it is held at 0.
        c.setAlphaF(std::max(0.0, 1.0 - std::abs(item - pos) * 0.75));
        painter.setPen(c);
        const QRectF box(0, (height() - rowHeight) / 2 + offset, width(), rowHeight);
        painter.drawText(box, Qt::AlignCenter, QString::number(item + 1));
    }
}

LinesPill::LinesPill(int value, const ui::Ink& color, std::function<void(int)> onChange,
                     QWidget* parent)
    : QWidget(parent), value_(value), onChange_(std::move(onChange)) {
    setObjectName(QStringLiteral("songLinesPill"));
    setToolTip(linesTooltip(value));
    auto* frame = new PillFrame(color, this);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(10, 1, 4, 1);
    row->setSpacing(2);
    row->addWidget(new ui::StyledLabel(QStringLiteral("Lines"),
                                       ui::AppTypography::caption({.color = color}), frame));
    // The wheel reports to the same onChange_ as the arrows, so the owner sees no difference
    // between them.
    wheel_ = new LinesWheel(
        value, color, [this](int v) { onChange_(v); }, frame);
    row->addWidget(wheel_);
    up_ = iconButton(
        kUpIcon, QString(), color, [this] { step(1); }, frame);
    down_ = iconButton(
        kDownIcon, QString(), color, [this] { step(-1); }, frame);
    for (QToolButton* b : {up_, down_}) {
        b->setFixedSize(20, 20);
        b->setIconSize(QSize(12, 12));
        row->addWidget(b);
    }
}

void LinesPill::setValue(int value) {
    // The next arrow step counts from value_. If the owner didn't call this after a change, each
    // further tap would ask for the same number again.
    value_ = value;
    wheel_->setValue(value);
    setToolTip(linesTooltip(value));
}

void LinesPill::step(int delta) {
    // At a limit the clamp gives value_ back, and the owner isn't called.
    const int next = std::clamp(value_ + delta, SongsPanelLayout::kMinChunkLines,
                                SongsPanelLayout::kMaxChunkLines);
    if (next != value_)
        onChange_(next);
}

AlignmentSegment::AlignmentSegment(SongChunkAlignment alignment, ui::Ink color,
                                   std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), alignment_(alignment), color_(std::move(color)), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("songAlignment_") + songs::songChunkAlignmentCode(alignment));
    setFixedSize(kSize, kSize);
    setToolTip(alignmentTooltip(alignment));
    setCursor(Qt::PointingHandCursor);
    // The sections column keeps the arrow keys.
    setFocusPolicy(Qt::NoFocus);
}

void AlignmentSegment::setCurrent(bool current) {
    if (current_ == current)
        return;
    current_ = current;
    update();
}

void AlignmentSegment::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (current_) {
        painter.setPen(QPen(greenColor(), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
    // Leaves 6 px on each side, so the glyph gets a box of 14 by 14.
    painter.translate(6, 6);
    ui::VerticalAlignIcon::paintGlyph(painter, QSizeF(kSize - 12, kSize - 12), slotOf(alignment_),
                                      current_ ? greenColor() : color_.now());
}

void AlignmentSegment::mouseReleaseEvent(QMouseEvent* event) {
    // Dragging off the segment before the release cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        onTap_();
}

AlignmentPill::AlignmentPill(SongChunkAlignment current, const ui::Ink& color,
                             std::function<void(SongChunkAlignment)> onChange, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("songAlignmentPill"));
    auto* frame = new PillFrame(color, this);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(4, 1, 4, 1);
    row->setSpacing(0);
    for (size_t i = 0; i < kAlignments.size(); ++i) {
        const SongChunkAlignment alignment = kAlignments[i];
        // The lambda needs its own copies, since the parameter and the loop variable are gone by
        // the time of a tap.
        segments_[i] = new AlignmentSegment(
            alignment, color, [onChange, alignment] { onChange(alignment); }, frame);
        row->addWidget(segments_[i]);
    }
    setCurrent(current);
}

// Goes through all segments so that the former one loses its mark; those whose state stays the
// same don't repaint.
void AlignmentPill::setCurrent(SongChunkAlignment current) {
    for (size_t i = 0; i < kAlignments.size(); ++i)
        segments_[i]->setCurrent(kAlignments[i] == current);
}

AlignmentSegment* AlignmentPill::segment(SongChunkAlignment alignment) const {
    for (size_t i = 0; i < kAlignments.size(); ++i)
        if (kAlignments[i] == alignment)
            return segments_[i];
    return nullptr;
}

} // namespace qv::songs_panel

#include "moc_song_pills.cpp"
