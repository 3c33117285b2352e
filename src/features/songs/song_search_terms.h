#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace qv::songs {

// The match expression of a typed search: every word a required prefix term.
// Hyphens, colons, parentheses and double quotes are dropped from the words;
// an empty result means there is nothing to search for. Each word is written
// as a quoted string, so words such as "NOT" or "NEAR" stay words and typed
// text never turns into query operators.
// Throws ArgumentError for a word holding a character that a bare search word
// cannot hold (an apostrophe, a comma, a full stop...): such a search finds
// nothing, as it always has.
QString toFtsSearchExpression(const QString& query);
// The words of that expression, each one prefix term, in order.
QStringList toFtsSearchWords(const QString& query);

// The phrase of a lyric match: double quotes and parentheses dropped, runs of
// blanks made one, trimmed, then quoted as one phrase (empty when nothing is
// left). Inside the quotes every character is literal text.
QString toFtsPhrase(const QString& text);

} // namespace qv::songs
