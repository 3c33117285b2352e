/*
 * Draws and runs the colour picker and the shadow picker. In the colour picker a submitted hex
 * text, a palette tap, the ring and the square all end in select, which stores the ARGB value,
 * refreshes the parts through showCurrent and then reports the colour. The hue is kept beside the
 * colour, in degrees, because a grey cannot carry one. The shadow picker reports size and colour
 * through two separate callbacks.
 */
#include "features/settings/color_picker.h"

#include "core/ui/app_icon.h"
#include "core/ui/quorvantis_input.h"
#include "core/ui/theme_host.h"
#include "features/settings/color_hex.h"
#include "features/settings/settings_controls.h"
#include "features/settings/settings_look.h"

#include <QConicalGradient>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace qv::settings {

namespace {

constexpr auto kSwatchCheckIcon = "assets/images/icons/mingcute--check-fill.svg";

QColor qcolor(std::uint32_t argb) {
    return QColor::fromRgba(argb);
}

// A plain square of a colour with rounded corners and a border.
class ColorSquare : public QWidget {
public:
    ColorSquare(int size, double radius, ui::Ink border, QWidget* parent)
        : QWidget(parent), radius_(radius), border_(std::move(border)) {
        setFixedSize(size, size);
    }
    void setColor(QColor color) {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(border_.now(), 1));
        p.setBrush(color_);
        // The pen is centred on the outline, so half its width is taken off each side to keep the
        // border inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    }

private:
    QColor color_;
    double radius_;
    ui::Ink border_;
};

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(12);
    label->setFont(f);
    ui::setLookStyleSheet(
        label, [] { return QStringLiteral("color: %1;").arg(look::muted().now().name()); });
    return label;
}

} // namespace

GridSwatch::GridSwatch(std::uint32_t color, bool selected, std::function<void()> onTap,
                       QWidget* parent)
    : QWidget(parent), color_(color), selected_(selected), onTap_(std::move(onTap)) {
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    setTip(this, toHex(color));
}

void GridSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset follows the pen: 1 for the selected border of 2, and 0.25 for the plain one of
    // 0.5.
    const double w = selected_ ? 2 : 0.5;
    p.setPen(QPen(selected_ ? look::accent() : QColor(0xFF334155), w));
    p.setBrush(qcolor(color_));
    p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 6, 6);
    if (selected_) {
        // The mark must stand out from its swatch: 0xFFEF4444 has a luminance of about 0.23 and
        // gets a white one.
        const QColor mark = relativeLuminance(color_) > 0.5 ? Qt::black : Qt::white;
        const QPointF c = QRectF(rect()).center();
        ui::paintIcon(p, QRectF(c.x() - 7, c.y() - 7, 14, 14), QLatin1String(kSwatchCheckIcon),
                      mark);
    }
}

void GridSwatch::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the swatch picks nothing, so a press can be taken back by moving away.
    if (rect().contains(event->position().toPoint()) && onTap_)
        onTap_();
}

PaletteGrid::PaletteGrid(std::uint32_t selected, ColorCallback onPick, QWidget* parent)
    : QWidget(parent), selected_(selected), onPick_(std::move(onPick)) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    rebuild();
}

void PaletteGrid::setSelected(std::uint32_t selected) {
    // A change replaces every swatch, so an equal value returns early. Pointers taken from
    // swatches() must not be kept across a change.
    if (selected == selected_)
        return;
    selected_ = selected;
    rebuild();
}

QList<GridSwatch*> PaletteGrid::swatches() const {
    return findChildren<GridSwatch*>(QString(), Qt::FindDirectChildrenOnly);
}

void PaletteGrid::rebuild() {
    auto* grid = static_cast<QGridLayout*>(layout());
    // A tap can lead here from inside one of these swatches, by way of onPick_ and setSelected.
    // Deleting it at once would destroy the object whose handler is still running, so deletion
    // waits for the event loop while the swatch leaves view and layout now.
    for (GridSwatch* old : swatches())
        old->deleteLater(), old->hide(), grid->removeWidget(old);
    const auto& colors = paletteColors();
    for (int i = 0; i < int(colors.size()); ++i) {
        const std::uint32_t color = colors[i];
        auto* swatch = new GridSwatch(color, color == selected_, [this, color] {
            if (onPick_)
                onPick_(color);
        });
        swatch->setParent(this);
        // Fills row by row: index 17 lands in row 2, column 1, both counted from 0.
        grid->addWidget(swatch, i / 8, i % 8);
    }
}

HueRing::HueRing(std::function<void(double)> onHue, QWidget* parent)
    : QWidget(parent), onHue_(std::move(onHue)) {
    setFixedSize(kSize, kSize);
}

void HueRing::setColor(const QColor& color) {
    color_ = color;
    update();
}

double HueRing::hueAt(QPointF point) const {
    const QPointF d = point - QRectF(rect()).center();
    const double r = std::hypot(d.x(), d.y());
    // With dragging_ unset, only distances of 61 to 75 from the centre count: half of 150, less
    // the ring width of 14.
    if (!dragging_ && (r > kSize / 2.0 || r < kSize / 2.0 - kRingWidth))
        return -1;
    // Hue 0 at the right, growing counter-clockwise as on a colour wheel.
    double deg = qRadiansToDegrees(std::atan2(-d.y(), d.x()));
    // atan2 gives -180 to 180 degrees: a point straight below the centre comes out as -90 and is
    // returned as 270.
    return deg < 0 ? deg + 360 : deg;
}

void HueRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is 14 wide and centred on the ellipse, so a radius of 68 paints the band from 61 to
    // 75 that hueAt tests. Both must change together.
    const QRectF box = QRectF(rect()).adjusted(kRingWidth / 2.0, kRingWidth / 2.0,
                                               -kRingWidth / 2.0, -kRingWidth / 2.0);
    QConicalGradient hues(box.center(), 0);
    // The last stop wraps to hue 0, the same red as the first, so the circle closes without a
    // seam. The gradient runs counter-clockwise from the right, as hueAt does.
    for (int i = 0; i <= 6; ++i)
        hues.setColorAt(i / 6.0, QColor::fromHsvF(std::fmod(i / 6.0, 1.0), 1, 1));
    p.setPen(QPen(QBrush(hues), kRingWidth));
    p.drawEllipse(box);
    // hsvHueF is -1 for a colour without hue; the thumb then sits at hue 0, on the right.
    const double hue = std::max(0.0, double(color_.hsvHueF())) * 2 * M_PI;
    const double radius = box.width() / 2;
    const QPointF thumb(box.center().x() + radius * std::cos(hue),
                        box.center().y() - radius * std::sin(hue));
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(color_);
    p.drawEllipse(thumb, kRingWidth / 2.0 + 1, kRingWidth / 2.0 + 1);
}

void HueRing::mousePressEvent(QMouseEvent* event) {
    const double hue = hueAt(event->position());
    // A press for which hueAt gives -1 goes on to the parent widget and starts no drag.
    if (hue < 0)
        return event->ignore();
    dragging_ = true;
    if (onHue_)
        onHue_(hue);
}

void HueRing::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ && (event->buttons() & Qt::LeftButton) && onHue_)
        onHue_(hueAt(event->position()));
}

SaturationValueSquare::SaturationValueSquare(std::function<void(double, double)> onPick,
                                             QWidget* parent)
    : QWidget(parent), onPick_(std::move(onPick)) {
    // Widget sizes are whole numbers, so 93.75 becomes 94; painting and picking still reckon with
    // 93.75.
    setFixedSize(int(std::ceil(kSize)), int(std::ceil(kSize)));
}

// The hue comes separately, in degrees, because a grey passed as color has none to give the
// gradient.
void SaturationValueSquare::setColor(const QColor& color, double hue) {
    color_ = color;
    hue_ = hue;
    update();
}

void SaturationValueSquare::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, kSize, kSize);
    QLinearGradient sat(box.topLeft(), box.topRight());
    sat.setColorAt(0, Qt::white);
    sat.setColorAt(1, QColor::fromHsvF(hue_ / 360.0, 1, 1));
    p.fillRect(box, sat);
    // Laid over the white-to-hue gradient, black of growing opacity darkens each column downwards,
    // which gives value 1 at the top and 0 at the bottom.
    QLinearGradient val(box.topLeft(), box.bottomLeft());
    val.setColorAt(0, Qt::transparent);
    val.setColorAt(1, Qt::black);
    p.fillRect(box, val);
    const QPointF thumb(color_.hsvSaturationF() * kSize, (1 - color_.valueF()) * kSize);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(thumb, 5, 5);
}

void SaturationValueSquare::pickAt(QPointF point) {
    // Points outside are held to the edge, so a drag may leave the square: x = 120 gives
    // saturation 1, and y = -10 gives value 1.
    const double s = std::clamp(point.x() / kSize, 0.0, 1.0);
    const double v = std::clamp(1 - point.y() / kSize, 0.0, 1.0);
    if (onPick_)
        onPick_(s, v);
}

void SaturationValueSquare::mousePressEvent(QMouseEvent* event) {
    pickAt(event->position());
}

void SaturationValueSquare::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        pickAt(event->position());
}

ColorPickerPopover::ColorPickerPopover(std::uint32_t start, ColorCallback onChanged,
                                       QWidget* parent)
    : QWidget(parent), current_(start), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("colorPickerPopover"));
    setFixedWidth(280);
    // A grey start has hue -1, which is raised to 0 so that the ring begins at red.
    hue_ = std::max(0.0, double(qcolor(start).hsvHueF())) * 360;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);

    auto* square = new ColorSquare(32, 6, ui::Ink::rgba(0xFF475569, 0xFFCBD5E1), this);
    // Held as a plain QWidget because ColorSquare is known only in this source. showCurrent casts
    // it back, so nothing but a ColorSquare may be stored here.
    preview_ = square;
    ui::QuorvantisInput::Options options;
    options.hintText = QStringLiteral("#FFFFFF");
    options.textInputAction = ui::QuorvantisInput::TextInputAction::next;
    options.onSubmitted = [this](const QString&) { commitHex(); };
    ui::TextStyle style;
    style.fontSize = 13;
    options.style = style;
    hex_ = new ui::QuorvantisInput(options, this);
    hex_->setObjectName(QStringLiteral("hexField"));
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(square);
    top->addWidget(hex_, 1);
    column->addLayout(top);
    column->addSpacing(12);

    palette_ = new PaletteGrid(
        current_, [this](std::uint32_t c) { select(c); }, this);
    column->addWidget(palette_);
    column->addSpacing(12);

    auto* wheel = new QWidget(this);
    // The extra 30 leaves 15 on each side of the ring, which the move to (15, 15) below relies on.
    wheel->setFixedSize(HueRing::kSize + 30, HueRing::kSize + 30);
    ring_ = new HueRing(
        [this](double hue) {
            // Stored before select, which leaves hue_ alone for greys. On white, a ring pick of
            // 120 keeps the colour white but moves the thumb, and a later pick of full saturation
            // and value in the square gives pure green.
            hue_ = hue;
            const QColor c = qcolor(current_);
            select(QColor::fromHsvF(hue / 360.0, c.hsvSaturationF(), c.valueF()).rgba());
        },
        wheel);
    ring_->move(15, 15);
    // Created after the ring on the same parent, so it lies on top and gets the presses in the
    // middle.
    square_ = new SaturationValueSquare(
        [this](double s, double v) { select(QColor::fromHsvF(hue_ / 360.0, s, v).rgba()); }, wheel);
    // 15 + (150 - 93.75) / 2 is 43.125, cut to 43, which centres the square in the ring.
    const double inset = 15 + (HueRing::kSize - SaturationValueSquare::kSize) / 2;
    square_->move(int(inset), int(inset));
    column->addWidget(wheel, 0, Qt::AlignHCenter);
    // Needs all the child widgets, so it comes last. It is not select, so opening the picker
    // reports no colour.
    showCurrent();
}

void ColorPickerPopover::commitHex() {
    // Text that does not parse stays in the field, and the current colour is kept.
    if (std::optional<std::uint32_t> color = parseHex(hex_->lineEdit()->text()))
        select(*color);
}

void ColorPickerPopover::select(std::uint32_t color) {
    current_ = color;
    const QColor c = qcolor(color);
    // A grey has no hue of its own: keep the ring where the operator left it.
    if (c.hsvHueF() >= 0 && c.hsvSaturationF() > 0)
        hue_ = c.hsvHueF() * 360;
    showCurrent();
    // Reported last, so a callback that asks for current() already gets the new colour.
    if (onChanged_)
        onChanged_(color);
}

void ColorPickerPopover::showCurrent() {
    // The setters of palette, ring and square report nothing back, so this refresh does not run
    // into select again.
    static_cast<ColorSquare*>(preview_)->setColor(qcolor(current_));
    hex_->lineEdit()->setText(toHex(current_));
    palette_->setSelected(current_);
    // The ring gets the pure hue, not the current colour; otherwise its thumb would jump to red
    // for every grey.
    ring_->setColor(QColor::fromHsvF(hue_ / 360.0, 1, 1));
    square_->setColor(qcolor(current_), hue_);
}

QString shadowSizeText(double size) {
    if (size > 0)
        return QString::number(std::llround(size)) + QStringLiteral("px");
    return QStringLiteral("Off");
}

ShadowPopoverContent::ShadowPopoverContent(std::uint32_t color, double size, ColorCallback onColor,
                                           std::function<void(double)> onSize, QWidget* parent)
    : QWidget(parent), size_(size), color_(color), onSize_(std::move(onSize)) {
    setObjectName(QStringLiteral("shadowPopover"));
    setFixedWidth(280);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->addWidget(caption(QStringLiteral("Size"), this));
    head->addStretch(1);
    value_ = caption(shadowSizeText(size_), this);
    value_->setObjectName(QStringLiteral("shadowSizeValue"));
    head->addWidget(value_);
    column->addLayout(head);

    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, 16);
    slider_->setSingleStep(1);
    slider_->setPageStep(1);
    // A stored size outside the slider's range shows at the nearest end.
    slider_->setValue(int(std::clamp(std::round(size_), 0.0, 16.0)));
    slider_->setAccessibleName(shadowSizeText(size_));
    connect(slider_, &QSlider::valueChanged, this, [this](int v) {
        size_ = v;
        value_->setText(shadowSizeText(size_));
        slider_->setAccessibleName(shadowSizeText(size_));
        if (onSize_)
            onSize_(size_);
    });
    column->addWidget(slider_);
    column->addSpacing(4);
    column->addWidget(settings::divider(look::border(), this));
    column->addSpacing(12);
    column->addWidget(caption(QStringLiteral("Colour"), this));
    column->addSpacing(8);
    palette_ = new PaletteGrid(
        color_,
        [this, onColor = std::move(onColor)](std::uint32_t c) {
            // The grid does not move its mark by itself on a tap; its owner has to call
            // setSelected.
            color_ = c;
            palette_->setSelected(c);
            if (onColor)
                onColor(c);
        },
        this);
    column->addWidget(palette_);
}

} // namespace qv::settings

#include "moc_color_picker.cpp"
