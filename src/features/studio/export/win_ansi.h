#pragma once

#include <QByteArray>
#include <QString>

namespace qv::studio {

// The text in the single-byte Windows Latin-1 encoding that the standard
// Helvetica fonts of a PDF cover. Characters outside it become "?", tabs
// become blanks and other control characters are left out.
QByteArray toWinAnsi(const QString& text);

} // namespace qv::studio
