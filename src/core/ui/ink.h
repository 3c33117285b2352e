#pragma once

#include <QColor>
#include <QRgb>
#include <QString>

namespace qv::ui {

// A colour of the look: one value for the dark look and one for the light.
// Widgets keep inks, not colours, and take `now()` when they draw, so a
// change of look reaches them without anyone restyling them.
class Ink {
public:
    Ink() = default;
    // The same colour in both looks (text on a fixed fill, the live screen).
    Ink(const QColor& both) : dark_(both), light_(both) {}
    Ink(Qt::GlobalColor both) : Ink(QColor(both)) {}
    Ink(const QColor& dark, const QColor& light) : dark_(dark), light_(light) {}

    static Ink rgba(QRgb dark, QRgb light) {
        return Ink(QColor::fromRgba(dark), QColor::fromRgba(light));
    }
    // An ink from a rule that picks a colour for a brightness.
    template <typename Pick> static Ink of(Pick&& pick) {
        return Ink(colour(pick(true)), colour(pick(false)));
    }

    const QColor& dark() const { return dark_; }
    const QColor& light() const { return light_; }
    const QColor& in(bool dark) const { return dark ? dark_ : light_; }
    // The colour of the look on screen now; part-way while the look changes.
    QColor now() const;
    // The same with its alpha replaced by percent / 100 in both looks.
    Ink at(double percent) const;
    // "rgba(r,g,b,a)" of now(), for a style sheet.
    QString css() const;

    bool operator==(const Ink& other) const = default;

private:
    static QColor colour(QRgb argb) { return QColor::fromRgba(argb); }
    static QColor colour(const QColor& c) { return c; }
    static QColor colour(Qt::GlobalColor c) { return QColor(c); }

    QColor dark_;
    QColor light_;
};

// What the program's own text colours are made to read at against their
// fill: 4.5:1 as drawn, with room for the edges of small glyphs, whose
// strongest drawn pixel seldom reaches the ink (a 12 px caption on the dark
// look keeps about 86 % of its contrast on screen).
inline constexpr double kReadableContrast = 5.5;

// An accent (sky, emerald, amber, red) used as a text colour: the same hue
// made lighter (dark look) or darker (light look) until it reads on the
// look's tinted sub-header band, the least contrasting fill it is drawn on;
// on the plain fills it reads better still.
Ink accentText(QRgb accent);

// Muted (secondary) text: slate 400 on the dark look, slate 600 on the light
// one (slate 500, drawn at caption size, reads under 4.5:1 on the light
// look's fills).
Ink mutedText();

// Text that must read on a tint (a selected row, a header band): the ink
// moved in each look as far as it must to read on that look's fill.
Ink readableOn(const Ink& text, const Ink& fill, double least = kReadableContrast);

// A selected row or a band tinted with the accent, as drawn over the card:
// sky500 at 18 % on the dark look, 12 % on the light one.
Ink accentTint();

// The text of a pill filled with its own colour at `tintPercent` (a status
// or count badge): the colour moved until it reads on that fill laid over
// the least contrasting surface a pill lies on, a selected row or a header
// band tinted with the accent.
Ink tintedPillText(const Ink& color, double tintPercent);

// The fill of a selected pill or tab, a filled button and a count badge, and
// the text drawn on it: white on a deep sky (5.9:1) in both looks.
Ink accentFill();
Ink onAccentFill();
// The fill of a destructive button (white on it, 4.8:1).
Ink dangerFill();

// A text colour of the same hue as `text` that reads on `background`: its
// lightness moved away from the background's (darker on a light fill,
// lighter on a dark one) until the two stand at `least`:1 or more. A colour
// that reads already is returned as it is.
QColor readableOn(const QColor& text, const QColor& background, double least = kReadableContrast);

// The fill of a confidence pill: the confidence colour at 20 % on the dark
// look and 15 % on the light one.
Ink confidencePillFill(double confidence);
// Its text: the confidence text colour, made as dark (light look) or as
// light (dark look) as it must be to read on that fill over a card; the
// confidence text colour alone stands at about 2.3:1 there on the light look.
Ink confidencePillText(double confidence);

// The colour for the look on screen now, from its dark and light values.
QColor lookColor(QRgb dark, QRgb light);
// The brightness of the look on screen now (or being changed to).
bool lookIsDark();

} // namespace qv::ui
