#pragma once

#include <QString>

namespace qv::bibles {

// How EasyWorship's verse slices become clean verse texts: the pieces of the
// import that work on text alone.

// One slice split into the text that closes the previous verse (carry) and the
// cleaned text of this verse (body).
struct EwbCleanedVerse {
    QString carry;
    QString body;
};
EwbCleanedVerse cleanEwbVerseText(const QString& slice, bool isFirstVerseOfBook);

// Removes inline markers from a verse body; words between asterisks become the
// store's square-bracketed words.
QString scrubEwbVerseBody(const QString& body);

// Moves a word or letter that EasyWorship split off the end of the previous
// verse back to it. Returns true when a rule applied.
bool repairEwbVerseBoundary(QString& previous, QString& body);

// The canonical English name for an EasyWorship book name (Spanish names and
// variants); any other name comes back unchanged.
QString canonicaliseBookName(const QString& name);

// Release year of a well-known abbreviation (any letter case), else 0.
int ewbReleaseYear(const QString& abbreviation);

// Trailing white space removed (ECMAScript white space and line terminators).
QString trimRight(const QString& text);

} // namespace qv::bibles
