/*
 * Wraps a child widget so that files can be dropped on it, with a pulsing highlight during a drag
 * and a banner while the owner reports work. The three layers are stacked by hand: the child
 * below, the highlight over it and the banner on top. Drag events switch the hover state, which
 * starts or stops the tween whose ticks repaint the highlight. A drop ends the hover and passes
 * the files to the callback; the busy text is set by the owner and does not block drops.
 */
#include "features/backgrounds/widgets/image_drop_zone.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/paint_util.h"
#include "core/ui/tween.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>

namespace qv::backgrounds {

namespace {

// Takes an opacity from 0 to 1 and passes it on as a percentage: 0.55 becomes 55.
QColor accent(double opacity) {
    return ui::colorAt(ui::AppColors::sky500, opacity * 100);
}

} // namespace

// The hover highlight: tint, border, glow and the label chip, all following
// the pulse.
class DropOverlay : public QWidget {
public:
    explicit DropOverlay(ImageDropZone* zone) : QWidget(zone), zone_(zone) {
        // The overlay covers the child, so mouse events have to pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const double v = zone_->pulse();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset of 2 is half of the 4 px border, which keeps the border inside the widget.
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        // The glow: a few widening translucent strokes.
        const double glow = 24 + 12 * v;
        // The strokes lie on one path, the widest first: 24, 18, 12 and 6 px at rest, up to 36 px
        // at the peak. Where they overlap their faint tints add up, so the glow is strongest near
        // the border and fades away from it.
        for (int i = 4; i >= 1; --i) {
            QPen pen(accent((0.3 + 0.4 * v) * 0.12), glow * i / 4.0);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box, 10, 10);
        }
        p.setPen(QPen(accent(0.55 + 0.45 * v), 4));
        p.setBrush(accent(0.18 + 0.1 * v));
        p.drawRoundedRect(box, 10, 10);

        const double scale = 1 + 0.04 * v;
        QFont font = p.font();
        font.setPointSizeF(15);
        font.setBold(true);
        const int textWidth = QFontMetrics(font).horizontalAdvance(zone_->label_);
        // Two side paddings of 14, the icon of 20 and a gap of 8 surround the text. The text
        // therefore starts at 14 + 20 + 8 = 42 below.
        const QSizeF chip(textWidth + 28 + 20 + 8, 44);
        // With the origin moved to the centre before scaling, the chip grows evenly around its
        // middle. The coordinates that follow are relative to that centre.
        p.translate(box.center());
        p.scale(scale, scale);
        const QRectF chipRect(-chip.width() / 2, -chip.height() / 2, chip.width(), chip.height());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 199));
        p.drawRoundedRect(chipRect, 10, 10);
        ui::paintIcon(p, QRectF(chipRect.left() + 14, -10, 20, 20),
                      QStringLiteral("assets/images/icons/mingcute--upload-2-line.svg"),
                      QColor(Qt::white));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(chipRect.left() + 42, chipRect.top(), textWidth + 4, chip.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, zone_->label_);
    }

private:
    ImageDropZone* zone_;
};

namespace {

// The busy strip along the top: a small spinner and the text.
class BusyBanner : public QWidget {
public:
    explicit BusyBanner(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(30);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(8);
        auto* spinner = new QProgressBar(this);
        // An empty range makes the bar show activity without a value.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(14, 14);
        row->addWidget(spinner);
        text_ = new QLabel(this);
        text_->setObjectName(QStringLiteral("dropZoneBusyText"));
        QFont font = text_->font();
        font.setWeight(QFont::DemiBold);
        text_->setFont(font);
        text_->setStyleSheet(QStringLiteral("color: white;"));
        row->addWidget(text_, 1);
    }
    void setText(const QString& text) {
        // The full text is kept because resizeEvent shortens it anew for each width; starting from
        // the shortened label, a wider banner could not bring the rest back.
        full_ = text;
        // Margins, spinner and gap take 12 + 14 + 8 + 12 = 46 px, and 60 leaves some slack. The
        // minimum of 20 covers a banner that has no proper width yet.
        ui::setElidedText(text_, text, std::max(20, width() - 60));
    }

protected:
    void resizeEvent(QResizeEvent*) override { setText(full_); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), accent(0.92));
    }

private:
    QLabel* text_;
    QString full_;
};

} // namespace

ImageDropZone::ImageDropZone(QWidget* child, bool enabled,
                             std::function<void(std::vector<DroppedFile>)> onDrop, QString label,
                             std::optional<QString> busyText, QWidget* parent)
    : QWidget(parent), child_(child), enabled_(enabled), onDrop_(std::move(onDrop)),
      label_(std::move(label)), pulse_(new ui::Tween(this)) {
    setObjectName(QStringLiteral("imageDropZone"));
    // Siblings made later lie higher, so parenting the child before making the overlay and the
    // banner puts it at the bottom.
    child_->setParent(this);
    overlay_ = new DropOverlay(this);
    overlay_->hide();
    banner_ = new BusyBanner(this);
    banner_->hide();
    setAcceptDrops(enabled_);
    connect(pulse_, &ui::Tween::valueChanged, overlay_, qOverload<>(&QWidget::update));
    setBusyText(std::move(busyText));
}

double ImageDropZone::pulse() const {
    // Forward and back: one run of the tween is 0 -> 1 -> 0.
    const double p = pulse_->progress();
    // Progress of 0.25, 0.5 and 0.75 gives 0.5, 1 and 0.5, so a repeated run joins up without a
    // jump.
    return p < 0.5 ? 2 * p : 2 - 2 * p;
}

void ImageDropZone::setDropEnabled(bool enabled) {
    enabled_ = enabled;
    setAcceptDrops(enabled);
    // Disabling during a drag takes the highlight away at once, without waiting for the drag to
    // leave.
    if (!enabled)
        setHovering(false);
}

void ImageDropZone::setBusyText(std::optional<QString> busyText) {
    // Compared before the move below overwrites the old text. Listeners hear of real changes only,
    // and get an empty string when the text is taken away.
    const bool changed = busyText != busyText_;
    busyText_ = std::move(busyText);
    if (changed)
        emit busyTextChanged(busyText_.value_or(QString()));
    banner_->setVisible(busyText_.has_value());
    if (busyText_)
        static_cast<BusyBanner*>(banner_)->setText(*busyText_);
    banner_->raise();
}

void ImageDropZone::setHovering(bool hovering) {
    // A repeated call with the same state must not restart the pulse.
    if (hovering_ == hovering)
        return;
    hovering_ = hovering;
    overlay_->setVisible(hovering);
    if (hovering) {
        pulse_->setProgress(0);
        // One run holds both the rise and the fall, so it lasts twice kPulseMs.
        pulse_->repeat(2 * kPulseMs);
    } else {
        pulse_->stop();
        pulse_->setProgress(0);
    }
    banner_->raise();
}

void ImageDropZone::dragEnterEvent(QDragEnterEvent* event) {
    if (!enabled_)
        return event->ignore();
    event->acceptProposedAction();
    setHovering(true);
}

// Checked again here because the zone may have been disabled after the drag came in.
void ImageDropZone::dragMoveEvent(QDragMoveEvent* event) {
    if (enabled_)
        event->acceptProposedAction();
}

void ImageDropZone::dragLeaveEvent(QDragLeaveEvent*) {
    setHovering(false);
}

void ImageDropZone::dropEvent(QDropEvent* event) {
    // A drop is not followed by a leave event, so the highlight has to be ended here, even when
    // the drop is then refused.
    setHovering(false);
    if (!enabled_)
        return event->ignore();
    event->acceptProposedAction();
    // A drop that yields no files is accepted but does not reach the callback.
    auto files = droppedFiles(*event->mimeData());
    if (!files.empty() && onDrop_)
        onDrop_(std::move(files));
}

void ImageDropZone::resizeEvent(QResizeEvent*) {
    layoutLayers();
}

// No layout manages these layers: child and overlay fill the zone, and the banner spans its top at
// its own fixed height.
void ImageDropZone::layoutLayers() {
    child_->setGeometry(rect());
    overlay_->setGeometry(rect());
    banner_->setGeometry(0, 0, width(), banner_->height());
}

} // namespace qv::backgrounds

#include "moc_image_drop_zone.cpp"
