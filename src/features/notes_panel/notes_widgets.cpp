/*
 * Supplies the notes panel's colours, header band, icon buttons and collapsed rail. Apart from the
 * accent, colours travel as ui::Ink values and are resolved with now() when something is painted
 * or styled. CollapsedListRail combines the rest: it puts an iconButton inside a Subheader band,
 * fills itself with the card colour and draws a turned label below the band. The chevron and a
 * click elsewhere on the rail end in the same callback.
 */
#include "features/notes_panel/notes_widgets.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/ink.h"
#include "core/ui/theme_host.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace qv::notes_panel {

QColor notesAccent() {
    return QColor::fromRgba(ui::AppColors::sky500);
}

namespace {

constexpr const char* kExpandIcon = "assets/images/icons/mingcute--right-line.svg";

} // namespace

ui::Ink notesCardColor() {
    return ui::Ink::rgba(ui::AppColors::slate800, ui::AppColors::slate50);
}

ui::Ink notesTextColor() {
    return ui::Ink::rgba(ui::AppColors::slate50, ui::AppColors::slate900);
}

ui::Ink notesMutedColor() {
    return ui::mutedText();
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

QToolButton* iconButton(const char* iconAsset, const QString& tooltip, const ui::Ink& color,
                        std::function<void()> onClick, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    ui::setInkIcon(button, QString::fromLatin1(iconAsset), color);
    button->setIconSize(QSize(18, 18));
    button->setFixedSize(28, 28);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    // The style's own raised look is a light panel, a white square on the
    // dark look: a faint wash of the icon's colour instead.
    ui::setLookStyleSheet(button, [color] {
        // Read inside the callback, so that each run takes the colour of that moment; a colour
        // read outside would stay fixed.
        const QColor c = color.now();
        const auto wash = [&c](double alpha) {
            return QStringLiteral("rgba(%1, %2, %3, %4)")
                .arg(c.red())
                .arg(c.green())
                .arg(c.blue())
                .arg(alpha);
        };
        return QStringLiteral("QToolButton { border: none; border-radius: 6px; "
                              "background: transparent; }"
                              "QToolButton:hover { background: %1; }"
                              "QToolButton:pressed { background: %2; }")
            .arg(wash(0.12), wash(0.2));
    });
    // The button is also the context object, so the connection and the callback it holds go when
    // the button does. onClick must hold a target, since calling an empty std::function throws.
    QObject::connect(button, &QToolButton::clicked, button,
                     [onClick = std::move(onClick)] { onClick(); });
    return button;
}

CollapsedListRail::CollapsedListRail(std::function<void()> onExpand, QWidget* parent)
    : QWidget(parent), onExpand_(std::move(onExpand)) {
    setFixedWidth(kWidth);
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* holder = new QWidget;
    auto* centred = new QHBoxLayout(holder);
    centred->setContentsMargins(0, 0, 0, 0);
    expand_ = iconButton(
        kExpandIcon, QStringLiteral("Show notes list"), notesTextColor(), [this] { onExpand_(); },
        holder);
    centred->addWidget(expand_, 0, Qt::AlignCenter);
    auto* band = new Subheader(holder, this);
    // The band's usual 8 px side margins would leave 40 - 16 = 24 px, too narrow for the 28 px
    // button; without them it sits centred with 6 px on each side.
    band->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(band);
    column->addStretch(1);
}

void CollapsedListRail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), notesCardColor().now());
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ui::TextStyle style = ui::AppTypography::caption({.color = notesMutedColor()});
    painter.setFont(style.font());
    painter.setPen(notesMutedColor().now());
    const QRect below(0, Subheader::kHeight, width(), height() - Subheader::kHeight);
    painter.translate(below.center());
    painter.rotate(-90);
    // After the turn the x axis runs up the rail, so width and height swap. For a rail of 40 by
    // 400, the area below the band is 40 by 360 with its centre at (19, 219), and the text box
    // becomes (-180, -20, 360, 40) around that point.
    const QRect turned(-below.height() / 2, -below.width() / 2, below.height(), below.width());
    painter.drawText(turned, Qt::AlignCenter, QStringLiteral("Notes"));
}

void CollapsedListRail::mouseReleaseEvent(QMouseEvent* event) {
    // Clicks on the band arrive here too, because Subheader leaves mouse events to its parent,
    // while the button consumes its own and so expands only once. Letting go outside the rail
    // cancels.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        onExpand_();
}

} // namespace qv::notes_panel

#include "moc_notes_widgets.cpp"
