/*
 * Draws the shell's top bar and positions its parts by hand instead of with a layout. place() sets
 * the menu button and product mark from the left and the actions from the right, and titleRect()
 * then derives the title's space from their geometry, so placing has to come first. The buttons
 * are handed out through accessors and no click is connected here; the owner does that. The
 * widgets read theme colours while painting and repaint when the theme changes.
 */
#include "features/main/shell_app_bar.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/paint_util.h"
#include "core/ui/quorvantis_tooltip.h"
#include "core/ui/text_scale.h"
#include "core/ui/theme_host.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace qv::main_shell {

namespace {

constexpr auto kMenuIcon = "assets/images/icons/mingcute--menu-fill.svg";
constexpr auto kResetIcon = "assets/images/icons/mingcute--refresh-anticlockwise-1-fill.svg";
constexpr auto kFontDecreaseIcon = "assets/images/icons/ms--text-decrease-rounded.svg";
constexpr auto kFontIncreaseIcon = "assets/images/icons/ms--text-increase-rounded.svg";
constexpr auto kSettingsIcon = "assets/images/icons/mingcute--settings-3-fill.svg";
constexpr auto kSunIcon = "assets/images/icons/mingcute--sun-fill.svg";
constexpr auto kMoonIcon = "assets/images/icons/mingcute--moon-fill.svg";
constexpr auto kProductName = "QuorVantis";
constexpr int kEdge = 8;
// Used both between the menu button and the mark and between the logo and the name inside the
// mark.
constexpr int kMarkGap = 8;

QColor foreground() {
    return ui::activeTheme().appBar.foreground;
}

// Shared by the mark's size hint and its painting; with two different fonts the name would no
// longer fit the measured width.
ui::TextStyle markStyle() {
    return ui::AppTypography::heading(18);
}

// The widget is the receiver, so Qt drops the connection when the widget is destroyed.
void repaintOnThemeChange(QWidget* widget) {
    QObject::connect(&ui::ThemeHost::instance(), &ui::ThemeHost::themeChanged, widget,
                     qOverload<>(&QWidget::update));
}

} // namespace

// ---------------------------------------------------------------- icon button

AppBarIconButton::AppBarIconButton(QString iconAsset, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), iconAsset_(std::move(iconAsset)),
      tooltip_(ui::QuorvantisTooltip::attach(this, tooltip)) {
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    // Reachable with the Tab key, while a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    // The button shows only an icon, so the tooltip's text is also what a screen reader gets.
    setAccessibleName(tooltip);
    repaintOnThemeChange(this);
}

void AppBarIconButton::setIconAsset(const QString& iconAsset) {
    if (iconAsset_ == iconAsset)
        return;
    iconAsset_ = iconAsset;
    update();
}

QString AppBarIconButton::tooltipText() const {
    return tooltip_->message();
}

// Changes the tooltip and the accessible name together, as the constructor does, so that the two
// never disagree.
void AppBarIconButton::setTooltipText(const QString& text) {
    tooltip_->setMessage(text);
    setAccessibleName(text);
}

void AppBarIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A held button gets the stronger tint, and one merely under the pointer the weaker. At rest
    // nothing is filled and the bar shows through.
    if (isDown() || underMouse()) {
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        p.fillPath(circle, ui::colorAt(foreground(), isDown() ? 16 : 8));
    }
    // Centres the icon: (40 - 22) / 2 leaves 9 pixels on each side.
    const double offset = (kSize - kIconSize) / 2.0;
    ui::paintIcon(p, QRectF(offset, offset, kIconSize, kIconSize), iconAsset_, foreground());
}

// ---------------------------------------------------------------- product mark

ProductMark::ProductMark(QWidget* parent)
    : QAbstractButton(parent),
      tooltip_(ui::QuorvantisTooltip::attach(this, QStringLiteral("Refresh app info"))) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Stored as the button's text so that measuring and painting use the same string. The
    // accessible name tells the action instead.
    setText(QLatin1String(kProductName));
    setAccessibleName(QStringLiteral("Refresh app info"));
    repaintOnThemeChange(this);
}

// Logo, gap and measured name, rounded up, with 4 pixels to spare. A name 101.3 wide gives 24 + 8
// + 101.3, rounded up to 134, so 138 wide and 40 high. The width follows the text scale.
QSize ProductMark::sizeHint() const {
    const QFontMetricsF metrics(markStyle().font(ui::effectiveTextScale(this)));
    return {int(std::ceil(kLogoSize + kMarkGap + metrics.horizontalAdvance(text()))) + 4,
            ShellAppBar::kHeight - 16};
}

QRect ProductMark::logoRect() const {
    return QRect(0, (height() - kLogoSize) / 2, kLogoSize, kLogoSize);
}

void ProductMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = foreground();
    ui::paintIcon(p, logoRect(), QLatin1String(kLogoAsset), color);
    p.setFont(markStyle().font(ui::effectiveTextScale(this)));
    p.setPen(color);
    // The name gets all that is left beside the logo: at a width of 138 it starts at 32 and has
    // 106 pixels.
    const QRect textRect(kLogoSize + kMarkGap, 0, width() - kLogoSize - kMarkGap, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}

// ---------------------------------------------------------------- app bar

ShellAppBar::ShellAppBar(QWidget* parent)
    : QWidget(parent), menu_(new AppBarIconButton(QLatin1String(kMenuIcon),
                                                  QStringLiteral("Open navigation menu"), this)),
      mark_(new ProductMark(this)),
      reset_(new AppBarIconButton(QLatin1String(kResetIcon),
                                  QStringLiteral("Reset layout & refresh app info"), this)),
      fontDecrease_(new AppBarIconButton(QLatin1String(kFontDecreaseIcon),
                                         QStringLiteral("Smaller text"), this)),
      fontIncrease_(new AppBarIconButton(QLatin1String(kFontIncreaseIcon),
                                         QStringLiteral("Larger text"), this)),
      settings_(
          new AppBarIconButton(QLatin1String(kSettingsIcon), QStringLiteral("Settings"), this)),
      themeToggle_(
          new AppBarIconButton(QLatin1String(kSunIcon), QStringLiteral("Light mode"), this)) {
    // The children are created in their order from left to right, which is also Qt's default Tab
    // order. A button added elsewhere in the list would be reached out of turn.
    setObjectName(QStringLiteral("shellAppBar"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    repaintOnThemeChange(this);
    // Gives the children their places before the first resize event arrives.
    place();
}

void ShellAppBar::setTitle(const QString& title) {
    if (title_ == title)
        return;
    title_ = title;
    update();
}

// Only changes what the button shows, not the theme. In dark mode it is the sun with "Light mode",
// which is also the state the constructor starts in.
void ShellAppBar::setDarkMode(bool dark) {
    themeToggle_->setIconAsset(QLatin1String(dark ? kSunIcon : kMoonIcon));
    themeToggle_->setTooltipText(dark ? QStringLiteral("Light mode") : QStringLiteral("Dark mode"));
}

void ShellAppBar::resizeEvent(QResizeEvent*) {
    place();
}

// QRect::right() is the last pixel inside, hence the + 1 for the next free one. The menu button
// covers x 8 to 47, so the mark starts at 56.
void ShellAppBar::place() {
    const int y = (kHeight - AppBarIconButton::kSize) / 2;
    menu_->move(kEdge, y);
    const QSize markSize = mark_->sizeHint();
    mark_->setGeometry(menu_->geometry().right() + 1 + kMarkGap, (kHeight - markSize.height()) / 2,
                       markSize.width(), markSize.height());
    // Runs from the right edge inwards, so the list names the rightmost action first. In a bar 800
    // wide the theme button lands at 752 and the reset button at 592.
    int x = width() - kEdge;
    for (AppBarIconButton* action :
         {themeToggle_, settings_, fontIncrease_, fontDecrease_, reset_}) {
        x -= AppBarIconButton::kSize;
        action->move(x, y);
    }
    // The title's space depends on the places just set, so it has to be drawn again.
    update();
}

QRect ShellAppBar::titleRect() const {
    // Centred on the bar, kept clear of the leading group and the actions.
    const int left = mark_->geometry().right() + 1 + 16;
    const int right = reset_->geometry().left() - 16;
    // The tighter side sets both halves, which keeps the title centred. With width 800, left 210
    // and right 576 the halves could be 190 and 176, so the title gets x 224 and width 352. In a
    // narrow bar the value would turn negative; 0 makes the area empty.
    const int half = std::max(0, std::min(width() / 2 - left, right - width() / 2));
    return QRect(width() / 2 - half, 0, 2 * half, kHeight);
}

void ShellAppBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const ui::AppBarTheme& theme = ui::activeTheme().appBar;
    p.fillRect(rect(), theme.background);
    p.setFont(theme.title.font(ui::effectiveTextScale(this)));
    // The title style's own colour comes first, and the bar's foreground is the fallback.
    p.setPen(theme.title.colorOr(theme.foreground));
    const QRect area = titleRect();
    p.drawText(area, Qt::AlignCenter | Qt::TextSingleLine,
               ui::elideForBox(p, p.fontMetrics(), title_, area, Qt::AlignHCenter));
}

} // namespace qv::main_shell

#include "moc_shell_app_bar.cpp"
