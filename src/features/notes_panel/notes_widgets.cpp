#include "features/notes_panel/notes_widgets.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/theme_follow.h"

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

QColor notesCardColor(bool dark) {
    return QColor::fromRgba(dark ? ui::AppColors::slate800 : ui::AppColors::slate50);
}

QColor notesTextColor(bool dark) {
    return QColor::fromRgba(dark ? ui::AppColors::slate50 : ui::AppColors::slate900);
}

QColor notesMutedColor(bool dark) {
    return QColor::fromRgba(dark ? ui::AppColors::slate400 : ui::AppColors::slate500);
}

Subheader::Subheader(bool dark, QWidget* child, QWidget* parent) : QWidget(parent), dark_(dark) {
    ui::followBrightness(this, dark_);
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->addWidget(child, 1, Qt::AlignVCenter);
}

void Subheader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ui::AppColors::subheaderBg(dark_));
}

QToolButton* iconButton(const char* iconAsset, const QString& tooltip, const QColor& color,
                        std::function<void()> onClick, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    ui::setTintedIcon(button, QString::fromLatin1(iconAsset), 18, color);
    button->setIconSize(QSize(18, 18));
    button->setFixedSize(28, 28);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    // The style's own raised look is a light panel, a white square on the
    // dark look: a faint wash of the icon's colour instead.
    const auto washes = [](const QColor& c) {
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
    };
    button->setStyleSheet(washes(color));
    ui::onBrightnessChange(button, [button, washes, tint = color](bool dark) mutable {
        tint = ui::themePartner(tint, dark);
        button->setStyleSheet(washes(tint));
    });
    QObject::connect(button, &QToolButton::clicked, button,
                     [onClick = std::move(onClick)] { onClick(); });
    return button;
}

CollapsedListRail::CollapsedListRail(bool dark, std::function<void()> onExpand, QWidget* parent)
    : QWidget(parent), dark_(dark), onExpand_(std::move(onExpand)) {
    ui::followBrightness(this, dark_);
    setFixedWidth(kWidth);
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* holder = new QWidget;
    auto* centred = new QHBoxLayout(holder);
    centred->setContentsMargins(0, 0, 0, 0);
    expand_ = iconButton(
        kExpandIcon, QStringLiteral("Show notes list"), notesTextColor(dark),
        [this] { onExpand_(); }, holder);
    centred->addWidget(expand_, 0, Qt::AlignCenter);
    auto* band = new Subheader(dark, holder, this);
    band->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(band);
    column->addStretch(1);
}

void CollapsedListRail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), notesCardColor(dark_));
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ui::TextStyle style = ui::AppTypography::caption({.color = notesMutedColor(dark_)});
    painter.setFont(style.font());
    painter.setPen(notesMutedColor(dark_));
    const QRect below(0, Subheader::kHeight, width(), height() - Subheader::kHeight);
    painter.translate(below.center());
    painter.rotate(-90);
    const QRect turned(-below.height() / 2, -below.width() / 2, below.height(), below.width());
    painter.drawText(turned, Qt::AlignCenter, QStringLiteral("Notes"));
}

void CollapsedListRail::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        onExpand_();
}

} // namespace qv::notes_panel

#include "moc_notes_widgets.cpp"
