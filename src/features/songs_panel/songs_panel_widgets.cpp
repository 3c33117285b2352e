/*
 * Supplies the pieces the songs panel's columns are built from: colours, the sub-header bar, icon
 * buttons, tappable rows, dividers and the body with its three pages. TapArea turns mouse events
 * into callbacks and paints its own highlight, while its owner decides when to set it. The painted
 * widgets look up their colours on each paint.
 */
#include "features/songs_panel/songs_panel_widgets.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/bouncing_dots_loader.h"
#include "core/ui/ink.h"
#include "core/ui/panel_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <utility>

namespace qv::songs_panel {

ui::Ink panelCardColor() {
    return ui::Ink::rgba(ui::AppColors::slate800, ui::AppColors::slate50);
}

ui::Ink panelTextColor() {
    return ui::Ink::rgba(ui::AppColors::slate50, ui::AppColors::slate900);
}

ui::Ink panelMutedColor() {
    return ui::mutedText();
}

QColor amberColor() {
    return QColor::fromRgba(ui::AppColors::amber500);
}

QColor greenColor() {
    return QColor::fromRgba(ui::AppColors::emerald500);
}

Subheader::Subheader(QWidget* child, QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->addWidget(child, 1, Qt::AlignVCenter);
}

void Subheader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ui::Ink::of(ui::AppColors::subheaderBg).now());
}

QToolButton* iconButton(const QString& iconAsset, const QString& tooltip, const ui::Ink& color,
                        std::function<void()> onClick, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    ui::setInkIcon(button, iconAsset, color);
    button->setIconSize(QSize(18, 18));
    button->setFixedSize(28, 28);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // The button is also the context object, so the connection ends with it. onClick must be set,
    // as calling an empty std::function throws.
    QObject::connect(button, &QToolButton::clicked, button,
                     [onClick = std::move(onClick)] { onClick(); });
    return button;
}

TapArea::TapArea(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

// Owners may set the mark on every row at each change; only the rows that differ are repainted.
void TapArea::setHighlighted(bool highlighted) {
    if (options_.highlighted == highlighted)
        return;
    options_.highlighted = highlighted;
    update();
}

void TapArea::tap() {
    if (options_.onTap)
        options_.onTap();
}

void TapArea::doubleTap() {
    if (options_.onDoubleTap)
        options_.onDoubleTap();
}

void TapArea::paintEvent(QPaintEvent*) {
    if (!options_.highlighted)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = QColor::fromRgba(ui::AppColors::sky500);
    tint.setAlphaF(ui::lookIsDark() ? 0.18 : 0.12);
    painter.setBrush(tint);
    if (options_.outlined)
        painter.setPen(QPen(QColor::fromRgba(ui::AppColors::sky500), 1));
    else
        painter.setPen(Qt::NoPen);
    // The inset of half a pixel centres the 1 px outline on the pixel grid and keeps it inside the
    // widget: 100 by 30 becomes 99 by 29, starting at 0.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), options_.radius,
                            options_.radius);
}

// Qt reports a double click as press, release, double click, release. The first release taps, the
// double click calls doubleTap() and sets the flag, and the last release only clears it. Releasing
// outside the area cancels the tap.
void TapArea::mouseReleaseEvent(QMouseEvent* event) {
    // The release that ends a double click is no second tap.
    if (std::exchange(afterDoubleClick_, false))
        return;
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

void TapArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    afterDoubleClick_ = true;
    doubleTap();
}

Divider::Divider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ui::lookColor(ui::AppColors::slate700, ui::AppColors::slate200));
}

// Callers switch pages by index, so the order is fixed: spinner 0, message 1, scroll area 2. The
// spinner, added first, is the page shown until a caller chooses another. The scroll area is
// returned empty for the caller to fill.
ColumnBody columnBody(const QString& messageName, QWidget* parent) {
    auto* stack = new QStackedWidget(parent);
    auto* spinnerPage = new QWidget;
    auto* spinnerRow = new QHBoxLayout(spinnerPage);
    spinnerRow->addWidget(new ui::BouncingDotsLoader(8, 6), 0, Qt::AlignCenter);
    stack->addWidget(spinnerPage);
    QLabel* message = ui::placeholderText(QString());
    message->setObjectName(messageName);
    stack->addWidget(message);
    auto* scroll = new QScrollArea;
    // The content follows the viewport's width, so long texts wrap; with the horizontal bar off
    // they could not be scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    stack->addWidget(scroll);
    return {stack, message, scroll};
}

} // namespace qv::songs_panel

#include "moc_songs_panel_widgets.cpp"
