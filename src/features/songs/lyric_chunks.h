#pragma once

#include <QString>
#include <QStringList>

namespace qv::songs {

// Cuts a section's lyrics into display chunks of `linesPerChunk` non-empty,
// trimmed lines (the last one may hold fewer). Every screen that numbers or
// shows song chunks cuts with this, so chunk ordinals agree everywhere.
// A count below 1 gives the whole text, trimmed at its ends, as one chunk.
QStringList chunkLyricLines(const QString& text, int linesPerChunk);

// The non-empty trimmed lines of text, split at CRLF, CR and LF.
QStringList lyricLines(const QString& text);

} // namespace qv::songs
