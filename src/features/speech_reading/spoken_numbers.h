#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace qv::speech_reading {

// The words of a line as the reference detector reads them: split on blanks,
// with a hyphenated compound ("forty-six", "twenty-third") split into its two
// number words. Expects lower case.
QStringList spokenNumberTokens(const QString& text);

// The same words with each number said in several words folded into one token
// of digits: a tens word and the units word after it ("forty six" → 46, also
// "twenty third" → 23) and a hundred with what follows it ("one hundred and
// nineteen" → 119). Every other word is left as it is, so "three twenty two"
// becomes "three 22". An ordinal that opens a book name ("first john") is not
// taken into a number.
QStringList foldSpokenNumbers(const QStringList& tokens);

// The value of an ordinal, in words ("fifth", "twentieth") or in figures
// ("21st", "105th"); nullopt for any other word.
std::optional<int> ordinalValue(QStringView word);

// "the 6th verse", "the fifth chapter", "the twenty-third psalm", "the fifth
// and sixth verses" as the detector and the moves read a place: "verse 6",
// "chapter 5", "psalm 23", "verses 5 and 6". Compounds folded first ("the 21
// verse" is "verse 21").
void placeOrdinals(QStringList& tokens);

// Whether the words stop where a number may still go on: "forty" may yet be
// "forty six", "one" "one hundred", "hundred and" "hundred and five".
bool mayStopInsideANumber(const QStringList& words);

} // namespace qv::speech_reading
