#pragma once

// Following a change of the theme's brightness in place. Console widgets are
// built for one brightness and pick fixed dark and light colour pairs; when the
// operator flips the theme they keep their state (typed text, selection,
// scroll positions, open dialogs) and change only their colours.

#include <QColor>
#include <functional>

class QAbstractButton;
class QObject;
class QString;
class QWidget;

namespace qv::ui {

// A widget whose colours come from the console's pairs in some other form than
// a label's text style or an icon's colour (a verse text, say): it swaps them
// itself.
class ThemePairStyled {
public:
    virtual ~ThemePairStyled() = default;
    virtual void swapThemePairs(bool dark) = 0;
};

// The other member of the console text pair that `color` belongs to on the
// side it was picked for (dark when the brightness becomes light, and the
// reverse); the colour itself when it belongs to no pair.
QColor themePartner(const QColor& color, bool nowDark);

// Runs `apply` once per change of the theme's brightness, while context lives.
void onBrightnessChange(QObject* context, std::function<void(bool dark)> apply);

// Keeps `isDark` on the theme's brightness for as long as `owner` lives; after
// each change runs `restyle` (when given) and repaints the owner.
void followBrightness(QWidget* owner, bool& isDark, std::function<void()> restyle = {});

// A thin line filled with one colour of a dark and light pair, following the
// brightness (1 px high unless the caller sizes it otherwise).
QWidget* followingDivider(bool isDark, QRgb dark, QRgb light, QWidget* parent = nullptr);

// A style sheet with colours of one brightness: `sheet(isDark)` now, and the
// sheet of each new brightness while the widget lives (Qt keeps a widget's
// own sheet over the application's, so a sheet set once keeps its look).
void followStyleSheet(QWidget* widget, bool isDark, std::function<QString(bool dark)> sheet);

// A button's icon tinted with `color`; at each change of brightness the tint
// takes its partner in the console text pairs (a colour of no pair stays).
void setTintedIcon(QAbstractButton* button, const QString& asset, int size, const QColor& color);

// Restyles what is built under root for a new brightness: every styled label
// and icon whose colour is one of a pair takes its partner, and every
// ThemePairStyled swaps its own.
void swapThemePairs(QWidget* root, bool nowDark);

} // namespace qv::ui
