#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

#include "core/ui/ink.h"

namespace qv::ui {

// A text style: family, size in logical pixels (unscaled), weight on the
// 100..900 scale; a colour left unset inherits the surrounding text colour.
// The colour is an ink: it follows the look.
struct TextStyle {
    QString family;
    double fontSize = 14;
    int fontWeight = 400;
    std::optional<Ink> color;
    std::optional<double> height; // line height as a multiple of the size
    std::optional<double> letterSpacing;
    bool italic = false;

    // The font at the given text scale (1.0 = unscaled).
    QFont font(double textScale = 1.0) const;
    QColor colorOr(const QColor& ambient) const { return color ? color->now() : ambient; }
    TextStyle withColor(const Ink& c) const;
    TextStyle withSize(double size) const;
};

inline constexpr const char* kFamilyNunito = "Nunito";
inline constexpr const char* kFamilyBaloo = "Baloo 2";
inline constexpr const char* kFamilyInter = "Inter";

// Optional arguments of the text styles; each given one overrides the default.
struct TextStyleBodyArgs {
    std::optional<Ink> color{};
    std::optional<double> fontSize{};
    std::optional<int> fontWeight{};
    std::optional<double> height{};
};
struct TextStyleArgs {
    std::optional<Ink> color{};
    std::optional<double> fontSize{};
    std::optional<int> fontWeight{};
};
struct TextStyleHeadingArgs {
    std::optional<Ink> color{};
    std::optional<int> fontWeight{};
};
struct TextStyleColorArg {
    std::optional<Ink> color{};
};

// The thirteen text styles.
struct AppTypography {
    using BodyArgs = TextStyleBodyArgs;
    using Args = TextStyleArgs;
    using HeadingArgs = TextStyleHeadingArgs;
    using ColorArg = TextStyleColorArg;

    static TextStyle body(const BodyArgs& args = {});
    static TextStyle caption(const Args& args = {});
    static TextStyle label(const Args& args = {});
    static TextStyle heading(double fontSize, const HeadingArgs& args = {});
    static TextStyle verseText(const ColorArg& args = {});
    static TextStyle buttonLabel(const Ink& color, std::optional<double> fontSize = {});
    static TextStyle transcript(const Ink& color);
    static TextStyle formInput(const ColorArg& args = {});
    static TextStyle displayVerse(const Ink& color);
    static TextStyle displayHeading(const Ink& color);
    static TextStyle appName(const ColorArg& args = {});
    static TextStyle badge();
    static TextStyle verseReference();
};

// Registers the shipped font files with the font database (once). Returns
// the families that are available afterwards.
QStringList loadAppFonts();

} // namespace qv::ui
