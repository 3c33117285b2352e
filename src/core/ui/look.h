#pragma once

class QPushButton;

namespace qv::ui {

// Sets up the look of the whole program once at start: the shipped fonts, a
// style that honours palettes on every platform, the theme on the
// application and the window-wide text scale (the system's, clamped).
void installLook(bool dark, double systemTextScale = 1.0);

enum class ButtonKind { filled, outlined, text };

// Gives a button one of the theme's button looks; filled and outlined
// buttons take the full available width.
void styleButton(QPushButton* button, ButtonKind kind);

} // namespace qv::ui
