#pragma once

// The RTF bodies and HTML entities that other presentation programs store
// lyrics in, reduced to plain text lines.

#include <QString>

namespace qv::songs {

inline constexpr qsizetype kMaxRtfChars = 1024 * 1024;

// Plain text of an RTF document: font, colour and other destination groups
// removed, escapes decoded, paragraphs as line feeds, blank lines dropped,
// blanks collapsed. Throws FormatError for an escape beyond U+10FFFF and for
// a text longer than kMaxRtfChars.
QString stripRtf(const QString& text);

// Named (a short table, any case) and numeric entities ("&#65;", "&#x41;")
// replaced; unknown names, "&#X41;" and codes below 1 stay as written. Throws
// FormatError for a code beyond U+10FFFF.
QString decodeHtmlEntities(const QString& text);

} // namespace qv::songs
