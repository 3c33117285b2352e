#pragma once

// The typefaces the live screen's text styles can name. Ten are on the
// machine (three compiled in, seven from Debian font packages that
// scripts/install-deps.sh installs); Debian packages none of the other
// eleven, so each of those is drawn with a named family that is shipped.

#include <QString>
#include <QStringList>
#include <optional>

namespace qv::display_settings {

// The families offered for a text style, in the order they are offered.
const QStringList& offeredFontFamilies();

// The shipped family a family is drawn with when it is not itself shipped;
// none for a shipped family (and for one that is not offered).
std::optional<QString> fontFamilyFallback(const QString& family);

// Registers the Debian font files of the offered families that the font
// database does not already know, and the fallback of each family that is
// still missing afterwards (logged). Runs once; later calls do nothing.
void loadDisplayFonts();

} // namespace qv::display_settings
