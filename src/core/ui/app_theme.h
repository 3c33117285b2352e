#pragma once

#include <QColor>
#include <QMarginsF>
#include <QPalette>
#include <QPointF>
#include <QString>

#include "core/ui/app_typography.h"

namespace qv::ui {

struct ColorScheme {
    bool dark = false;
    QColor primary, onPrimary;
    QColor primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary;
    QColor tertiary, onTertiary;
    QColor error, onError;
    QColor surface, onSurface;
    QColor surfaceContainer, surfaceContainerHigh;
    QColor outline, outlineVariant;
};

struct CardTheme {
    QColor fill, border;
    double radius = 12, elevation = 0, borderWidth = 1;
};

struct AppBarTheme {
    QColor background, foreground;
    double elevation = 0, scrolledUnderElevation = 0.5;
    TextStyle title;
};

struct DividerTheme {
    QColor color;
    double thickness = 1;
};

struct InputTheme {
    QColor fill, border, focusedBorder;
    double contentPadding = 16, radius = 12, borderWidth = 1, focusedBorderWidth = 1.5;
};

struct ButtonTheme {
    QColor background; // transparent for outlined and text buttons
    QColor foreground;
    QColor side; // outline or edge; transparent when none
    double radius = 12, minHeight = 52, sideWidth = 1;
    bool fullWidth = true;
    TextStyle label;
};

struct SwitchTheme {
    QColor thumb, trackSelected, trackUnselected, trackOutline;
};

struct SliderTheme {
    double trackHeight = 22, thumbRadius = 10, elevation = 1, pressedElevation = 6,
           overlayRadius = 16, tickRadius = 3;
    QColor activeTrack, inactiveTrack, activeTick, inactiveTick, thumb;
};

struct SnackBarTheme {
    bool floating = true;
    double radius = 12;
};

struct TooltipTheme {
    QColor fill, border, shadow, text;
    double borderWidth = 1.5, radius = 16, shadowBlur = 16;
    QPointF shadowOffset{0, 6};
    QMarginsF padding{12, 8, 12, 8};
    QMarginsF margin{8, 8, 8, 8};
    TextStyle textStyle;
    bool preferBelow = true;
    int waitMs = 400;
    int showMs = 2000;
    bool hoverOnly = true;
};

// The complete look of one brightness.
struct AppTheme {
    ColorScheme scheme;
    QColor pageBackground;
    CardTheme cards;
    AppBarTheme appBar;
    DividerTheme divider;
    InputTheme input;
    ButtonTheme filledButton, outlinedButton, textButton;
    SwitchTheme switches;
    SliderTheme slider;
    SnackBarTheme snackBar;
    TooltipTheme tooltip;

    static AppTheme light();
    static AppTheme dark();
    static TooltipTheme tooltipTheme(bool isDark);

    bool isDark() const { return scheme.dark; }

    // Colours move linearly from a to b; everything else (and the brightness)
    // is taken from b.
    static AppTheme lerp(const AppTheme& a, const AppTheme& b, double t);

    // The theme in the forms the toolkit takes: a palette for every widget and
    // a style sheet for the standard controls (buttons, fields, sliders).
    QPalette palette() const;
    QString styleSheet() const;
};

} // namespace qv::ui
