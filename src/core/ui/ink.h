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

// An accent (sky, emerald, amber, red) used as a text colour: the accent
// itself on the dark look's fills; on the light look's fills, which the
// accents do not stand out from enough, the same hue darkened until it reads
// at 4.5:1 or more against white.
Ink accentText(QRgb accent);

// A text colour of the same hue as `text` that reads on `background`: its
// lightness moved away from the background's (darker on a light fill,
// lighter on a dark one) until the two stand at `least`:1 or more. A colour
// that reads already is returned as it is.
QColor readableOn(const QColor& text, const QColor& background, double least = 4.5);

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
