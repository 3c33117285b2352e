/*
 * Builds the light and dark looks from one colour table, blends between two looks, and turns a
 * look into the palette and style sheet Qt widgets take. light() and dark() both run build(),
 * which returns a complete AppTheme value; lerp() works on two finished values, while palette()
 * and styleSheet() only read the object they are called on. Nothing is cached, so a changed look
 * has to be converted and applied again. The shared colour constants are set during static
 * initialisation, so a theme must not be built from another file's static initialiser.
 */
#include "core/ui/app_theme.h"

#include "core/ui/app_colors.h"
#include "core/ui/ink.h"

namespace qv::ui {

namespace {

// A QRgb carries its alpha in the top byte. fromRgba() keeps it, while the plain QColor(QRgb)
// constructor would drop it and give an opaque colour.
QColor c(QRgb v) {
    return QColor::fromRgba(v);
}

const QColor kWhite = c(AppColors::white);
const QColor kBlack = c(AppColors::black);
const QColor kTransparent = QColor(0, 0, 0, 0);

// Leaves the colour unset on purpose of the label's use: styleSheet() reads only family, size and
// weight from a label and takes the text colour from the button's foreground.
TextStyle nunito(double size, int weight) {
    TextStyle s;
    s.family = QString::fromLatin1(kFamilyNunito);
    s.fontSize = size;
    s.fontWeight = weight;
    return s;
}

// Both looks go through this one list of assignments, so a field given here is given for both.
// What is not assigned, such as the radii, the border widths and the whole snack bar part, keeps
// the default from the struct.
AppTheme build(bool dark) {
    AppTheme t;
    ColorScheme& s = t.scheme;
    s.dark = dark;
    s.primary = c(AppColors::sky500);
    s.onPrimary = kWhite;
    s.primaryContainer = dark ? c(AppColors::slate800) : c(AppColors::sky300);
    s.onPrimaryContainer = dark ? kWhite : kBlack;
    s.secondary = dark ? c(AppColors::slate700) : c(AppColors::blue900);
    s.onSecondary = dark ? c(AppColors::slate400) : kWhite;
    s.tertiary = c(AppColors::emerald500);
    s.onTertiary = kWhite;
    s.error = c(AppColors::red500);
    s.onError = kWhite;
    s.surface = dark ? c(AppColors::slate900) : kWhite;
    s.onSurface = dark ? c(AppColors::slate200) : c(AppColors::slate800);
    s.surfaceContainer = dark ? c(AppColors::slate800) : c(AppColors::slate50);
    // Copies the field set just above, so it must stay below that line. The two container levels
    // have the same colour in both looks.
    s.surfaceContainerHigh = s.surfaceContainer;
    s.outline = dark ? c(AppColors::slate700) : c(AppColors::slate200);
    s.outlineVariant = dark ? c(AppColors::slate600) : c(AppColors::slate300);

    t.pageBackground = dark ? c(AppColors::slate900) : kWhite;

    t.cards.fill = dark ? c(AppColors::slate800) : c(AppColors::slate50);
    t.cards.border = dark ? c(AppColors::slate700) : c(AppColors::slate200);

    // The base under the tint is the colour pageBackground gets in the same look: slate900 when
    // dark, white when light. Change one and the other has to follow, or the bar is no longer a
    // tint of the page.
    t.appBar.background = dark ? blendOver(colorAt(AppColors::sky500, 18), c(AppColors::slate900))
                               : blendOver(colorAt(AppColors::sky300, 18), kWhite);
    t.appBar.foreground = dark ? kWhite : kBlack;
    // The title repeats the choice made for the foreground, but as a colour of its own inside the
    // text style, so lerp() has to blend it separately.
    t.appBar.title = AppTypography::heading(20, {.color = dark ? kWhite : kBlack});

    t.divider.color = dark ? c(AppColors::slate700) : c(AppColors::slate200);

    t.input.fill = dark ? c(AppColors::slate800) : c(AppColors::slate50);
    t.input.border = dark ? c(AppColors::slate600) : c(AppColors::slate300);
    t.input.focusedBorder = c(AppColors::sky500);

    // White on sky500 reads at 2.8:1: the filled look is white on a deeper sky.
    t.filledButton.background = accentFill().in(dark);
    // The ink is resolved with the flag of the look being built, as the fill is, so text and fill
    // belong to the same look whichever one is on screen.
    t.filledButton.foreground = onAccentFill().in(dark);
    t.filledButton.side = dark ? colorAt(AppColors::white, 18) : colorAt(AppColors::black, 15);
    t.filledButton.label = nunito(16, 600);

    t.outlinedButton.background = kTransparent;
    // On the light fills the accent itself reads at under 3:1: its hue darkened.
    t.outlinedButton.foreground =
        dark ? c(AppColors::sky300) : accentText(AppColors::sky500).light();
    t.outlinedButton.side = dark ? c(AppColors::slate600) : c(AppColors::slate300);
    t.outlinedButton.label = nunito(16, 500);

    t.textButton.background = kTransparent;
    t.textButton.foreground = dark ? c(AppColors::sky300) : accentText(AppColors::sky500).light();
    t.textButton.side = kTransparent;
    t.textButton.fullWidth = false;
    // Replaces the struct's default of 52. styleSheet() treats 0 as no minimum, so a text button
    // is only as tall as its label and padding.
    t.textButton.minHeight = 0;
    t.textButton.label = nunito(14, 500);

    t.switches.thumb = kWhite;
    t.switches.trackSelected = c(AppColors::sky500);
    t.switches.trackUnselected = dark ? c(AppColors::slate700) : c(AppColors::slate200);
    t.switches.trackOutline = kTransparent;

    t.slider.activeTrack = c(AppColors::sky500);
    t.slider.inactiveTrack = dark ? c(AppColors::slate700) : c(AppColors::slate200);
    t.slider.activeTick = colorAt(AppColors::white, dark ? 50 : 70);
    t.slider.inactiveTick = colorAt(AppColors::white, dark ? 30 : 50);
    t.slider.thumb = kWhite;

    // Comes from the public static function, so a tooltip theme obtained on its own matches the
    // one inside a full theme.
    t.tooltip = AppTheme::tooltipTheme(dark);
    return t;
}

// Writes the colour in style sheet syntax with alpha as an integer from 0 to 255, not as a
// fraction. QColor(0x64, 0x74, 0x8B, 140) becomes rgba(100,116,139,140).
QString rgba(const QColor& col) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(col.red())
        .arg(col.green())
        .arg(col.blue())
        .arg(col.alpha());
}

// The result goes to a reference so that lerp() can name the same field three times, for target,
// start and end. The target is a field of lerp()'s own copy, never one of the two inputs.
void lerpInto(QColor& out, const QColor& a, const QColor& b, double t) {
    out = lerpColor(a, b, t);
}

} // namespace

AppTheme AppTheme::light() {
    return build(false);
}
AppTheme AppTheme::dark() {
    return build(true);
}

TooltipTheme AppTheme::tooltipTheme(bool isDark) {
    TooltipTheme t;
    t.fill = isDark ? c(AppColors::slate800) : c(AppColors::slate50);
    t.border = colorAt(AppColors::sky300, 35);
    t.shadow = colorAt(AppColors::black, isDark ? 50 : 15);
    t.text = isDark ? c(AppColors::slate200) : c(AppColors::slate800);
    // The QToolTip rule in styleSheet() spells out this family, the size 13 and the weight 500 as
    // literals. A change here needs the same change there.
    t.textStyle.family = QString::fromLatin1(kFamilyInter);
    t.textStyle.fontSize = 13;
    t.textStyle.fontWeight = 500;
    t.textStyle.height = 1.3;
    // Takes the value of t.text, so it must come after that is set. lerp() repeats this copy after
    // blending.
    t.textStyle.color = t.text;
    return t;
}

// Starts from a copy of b and overwrites the colours, so sizes, flags and label styles are b's for
// every t. Going from dark to light, isDark() is already false at the first step, and whatever
// palette() and styleSheet() choose by that flag, such as the highlight and the scroll bar grip,
// switches at once instead of fading. A new colour field must be added below, or it jumps to b's
// value too.
AppTheme AppTheme::lerp(const AppTheme& a, const AppTheme& b, double t) {
    AppTheme o = b;
    const ColorScheme &sa = a.scheme, &sb = b.scheme;
    ColorScheme& so = o.scheme;
    // Each entry points to a member, so one loop body reads the same field from a and b and writes
    // it to o. The entries of such a list must share one type, which is why every struct has its
    // own loop.
    for (auto m :
         {&ColorScheme::primary, &ColorScheme::onPrimary, &ColorScheme::primaryContainer,
          &ColorScheme::onPrimaryContainer, &ColorScheme::secondary, &ColorScheme::onSecondary,
          &ColorScheme::tertiary, &ColorScheme::onTertiary, &ColorScheme::error,
          &ColorScheme::onError, &ColorScheme::surface, &ColorScheme::onSurface,
          &ColorScheme::surfaceContainer, &ColorScheme::surfaceContainerHigh, &ColorScheme::outline,
          &ColorScheme::outlineVariant}) {
        lerpInto(so.*m, sa.*m, sb.*m, t);
    }
    lerpInto(o.pageBackground, a.pageBackground, b.pageBackground, t);
    lerpInto(o.cards.fill, a.cards.fill, b.cards.fill, t);
    lerpInto(o.cards.border, a.cards.border, b.cards.border, t);
    lerpInto(o.appBar.background, a.appBar.background, b.appBar.background, t);
    lerpInto(o.appBar.foreground, a.appBar.foreground, b.appBar.foreground, t);
    // The title colour is optional: if either side lacks it, b's setting stays. now() turns each
    // ink into a plain colour first, so the blended title holds a colour for this step only.
    if (a.appBar.title.color && b.appBar.title.color) {
        o.appBar.title.color =
            lerpColor(a.appBar.title.color->now(), b.appBar.title.color->now(), t);
    }
    lerpInto(o.divider.color, a.divider.color, b.divider.color, t);
    lerpInto(o.input.fill, a.input.fill, b.input.fill, t);
    lerpInto(o.input.border, a.input.border, b.input.border, t);
    lerpInto(o.input.focusedBorder, a.input.focusedBorder, b.input.focusedBorder, t);
    for (auto m : {&AppTheme::filledButton, &AppTheme::outlinedButton, &AppTheme::textButton}) {
        lerpInto((o.*m).background, (a.*m).background, (b.*m).background, t);
        lerpInto((o.*m).foreground, (a.*m).foreground, (b.*m).foreground, t);
        lerpInto((o.*m).side, (a.*m).side, (b.*m).side, t);
    }
    for (auto m : {&SwitchTheme::thumb, &SwitchTheme::trackSelected, &SwitchTheme::trackUnselected,
                   &SwitchTheme::trackOutline}) {
        lerpInto(o.switches.*m, a.switches.*m, b.switches.*m, t);
    }
    for (auto m : {&SliderTheme::activeTrack, &SliderTheme::inactiveTrack, &SliderTheme::activeTick,
                   &SliderTheme::inactiveTick, &SliderTheme::thumb}) {
        lerpInto(o.slider.*m, a.slider.*m, b.slider.*m, t);
    }
    for (auto m :
         {&TooltipTheme::fill, &TooltipTheme::border, &TooltipTheme::shadow, &TooltipTheme::text}) {
        lerpInto(o.tooltip.*m, a.tooltip.*m, b.tooltip.*m, t);
    }
    // The text style still holds b's colour from the initial copy. Without this line it would
    // differ from the blended tooltip.text until the end of the change.
    o.tooltip.textStyle.color = o.tooltip.text;
    return o;
}

// Maps the theme onto Qt's colour roles. setColor() without a group writes the active, inactive
// and disabled groups alike.
QPalette AppTheme::palette() const {
    QPalette p;
    const ColorScheme& s = scheme;
    p.setColor(QPalette::Window, pageBackground);
    p.setColor(QPalette::WindowText, s.onSurface);
    p.setColor(QPalette::Base, input.fill);
    p.setColor(QPalette::AlternateBase, s.surfaceContainer);
    p.setColor(QPalette::Text, s.onSurface);
    p.setColor(QPalette::PlaceholderText, mutedText().in(isDark()));
    p.setColor(QPalette::Button, s.surfaceContainer);
    p.setColor(QPalette::ButtonText, s.onSurface);
    p.setColor(QPalette::BrightText, s.onPrimary);
    // Selected text and rows: the filled look, which reads.
    p.setColor(QPalette::Highlight, accentFill().in(isDark()));
    p.setColor(QPalette::HighlightedText, onAccentFill().in(isDark()));
    p.setColor(QPalette::Link, s.primary);
    p.setColor(QPalette::ToolTipBase, tooltip.fill);
    p.setColor(QPalette::ToolTipText, tooltip.text);
    // Light and Dark share one colour, and so do Midlight and Mid. A bevel drawn from either pair
    // has equal edges and looks flat, not raised or sunken.
    p.setColor(QPalette::Light, s.outlineVariant);
    p.setColor(QPalette::Midlight, s.outline);
    p.setColor(QPalette::Mid, s.outline);
    p.setColor(QPalette::Dark, s.outlineVariant);
    p.setColor(QPalette::Shadow, kBlack);
    // The disabled colours must come after the calls without a group, which would overwrite them.
    // The text keeps its hue and gets 38% opacity, an alpha of about 97 of 255.
    QColor disabled = s.onSurface;
    disabled.setAlphaF(0.38);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    return p;
}

// Appends one block of rules after another to a single string. Each arg() call fills the lowest
// numbered marker left, in all its places, so the order of the calls must follow the marker
// numbers.
QString AppTheme::styleSheet() const {
    // Buttons choose their look with the dynamic property "qvButton"
    // ("filled", "outlined" or "text").
    QString css;
    // Writes the rule for one kind of button. In a style sheet min-height covers the content
    // without the border, so both edges are taken off: 52 with a 1 px side gives 50px, and the
    // button is 52 high again with its border. A minimum of 0 is kept at 0, since the subtraction
    // would give -2.
    auto button = [&](const char* kind, const ButtonTheme& b, const QString& extra) {
        css +=
            QStringLiteral(
                "QPushButton[qvButton=\"%1\"] { background: %2; color: %3; border: %4px solid %5; "
                "border-radius: %6px; min-height: %7px; font-family: \"%8\"; font-size: %9px; "
                "font-weight: %10; padding: 0 16px; %11 }\n")
                .arg(QString::fromLatin1(kind), rgba(b.background), rgba(b.foreground))
                .arg(b.sideWidth)
                .arg(rgba(b.side))
                .arg(b.radius)
                .arg(b.minHeight > 0 ? b.minHeight - 2 * b.sideWidth : 0)
                .arg(b.label.family)
                .arg(b.label.fontSize)
                .arg(b.label.fontWeight)
                .arg(extra);
    };
    button("filled", filledButton, {});
    button("outlined", outlinedButton, {});
    // The extra text lands at the end of the block, after the common padding of 0 16px, and the
    // later declaration wins.
    button("text", textButton, QStringLiteral("padding: 4px 8px;"));
    // Focus shows in the button's own rounded edge, in the focused field's
    // colour: the style's focus frame is a square with a pale fill, drawn
    // inside the rounded outline.
    css += QStringLiteral("QPushButton[qvButton]:focus { outline: none; border-color: %1; }\n")
               .arg(rgba(input.focusedBorder));
    // No colour of their own: the palette's text and placeholder colours
    // stand. A sheet's colour makes Qt derive the placeholder from it (the
    // colour at half its alpha, under 3:1 on the light look's fields).
    css +=
        QStringLiteral(
            "QLineEdit, QPlainTextEdit, QTextEdit { background: %1; border: %2px solid "
            "%3; border-radius: %4px; padding: %5px; }\n"
            "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: %6px solid %7; }\n")
            .arg(rgba(input.fill))
            .arg(input.borderWidth)
            .arg(rgba(input.border))
            .arg(input.radius)
            .arg(input.contentPadding)
            .arg(input.focusedBorderWidth)
            .arg(rgba(input.focusedBorder));
    // With the default sizes, a track of 22 and a thumb radius of 10, the groove's corners get
    // 11px, the handle is 20px wide and high, and its upper and lower margin is (22 - 20) / 2 =
    // 1px. A thumb taller than the track makes that margin negative, which is how a handle reaches
    // outside its groove in a Qt style sheet.
    css +=
        QStringLiteral(
            "QSlider::groove:horizontal { height: %1px; border-radius: %2px; background: %3; }\n"
            "QSlider::sub-page:horizontal { border-radius: %2px; background: %4; }\n"
            "QSlider::handle:horizontal { background: %5; width: %6px; height: %6px; margin: %7px "
            "%8px; border-radius: %9px; }\n")
            .arg(slider.trackHeight)
            .arg(slider.trackHeight / 2)
            .arg(rgba(slider.inactiveTrack), rgba(slider.activeTrack), rgba(slider.thumb))
            .arg(2 * slider.thumbRadius)
            .arg((slider.trackHeight - 2 * slider.thumbRadius) / 2)
            .arg(1)
            .arg(slider.thumbRadius);
    // 4 and 5 are the values of QFrame::HLine and QFrame::VLine, so the divider colour goes to
    // separator lines and leaves other frames alone.
    css += QStringLiteral("QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { color: %1; }\n")
               .arg(rgba(divider.color));
    // Font and padding are literals that repeat the values in TooltipTheme; only colours, border
    // width and radius are read from the theme.
    css += QStringLiteral(
               "QToolTip { background: %1; color: %2; border: %3px solid %4; border-radius: %5px; "
               "padding: 8px 12px; font-family: \"Inter\"; font-size: 13px; font-weight: 500; }\n")
               .arg(rgba(tooltip.fill), rgba(tooltip.text))
               .arg(tooltip.borderWidth)
               .arg(rgba(tooltip.border))
               .arg(tooltip.radius);
    // One thin bar everywhere, as the dropdown's list has it: no arrow
    // buttons, a rounded grip that shows on both looks' fills.
    css +=
        QStringLiteral(
            "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }\n"
            "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0 2px 2px 2px; "
            "}\n"
            "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; "
            "}\n"
            "QScrollBar::handle:horizontal { background: %1; border-radius: 3px; min-width: 24px; "
            "}\n"
            "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; "
            "background: none; }\n"
            "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
            .arg(rgba(isDark() ? QColor(0x94, 0xA3, 0xB8, 140) : QColor(0x64, 0x74, 0x8B, 140)));
    return css;
}

} // namespace qv::ui
