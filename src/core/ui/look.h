#pragma once

#include "core/ui/app_typography.h"

class QPainter;
class QPushButton;
class QRect;

namespace qv::ui {

class ThemeHost;

// The type of text that sets none of its own: Nunito at 13 px (installLook
// makes it the application's font).
TextStyle defaultTextStyle();

// Sets up the look of the whole program once at start: the shipped fonts, a
// style that honours palettes on every platform, the theme on the
// application and the window-wide text scale (the system's, clamped). The
// theme goes to host, or to the program's one ThemeHost when none is given.
void installLook(bool dark, double systemTextScale = 1.0, ThemeHost* host = nullptr);

enum class ButtonKind { filled, outlined, text };

// Gives a button one of the theme's button looks; filled and outlined
// buttons take the full available width.
void styleButton(QPushButton* button, ButtonKind kind);

} // namespace qv::ui

namespace qv::ui {

// The face of a dialog window: the card fill with a 1 px edge that sets it
// apart from the page it opens over (its fill alone is nearly the page's).
void paintDialogFace(QPainter& painter, const QRect& rect);

} // namespace qv::ui
