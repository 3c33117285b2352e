#pragma once

// The typefaces the live screen's text styles can name: fourteen compiled in
// (assets/fonts) and seven from Debian font packages that
// scripts/install-deps.sh installs.

#include <QString>
#include <QStringList>

namespace qv::display_settings {

// The families offered for a text style, in the order they are offered.
const QStringList& offeredFontFamilies();

// Registers the compiled-in fonts and the Debian font files of the offered
// families that the font database does not already know (a family still
// missing afterwards is logged). Runs once; later calls do nothing.
void loadDisplayFonts();

} // namespace qv::display_settings
