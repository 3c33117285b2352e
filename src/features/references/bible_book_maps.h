#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// The fixed vocabulary of Bible books shared by the whole system: the canonical
// name of a book is its key everywhere (database, service paths, payloads).
namespace qv::references {

// The 66 canonical names in canonical order ("1 Samuel", "Psalms", "Song of Solomon").
const QStringList& bibleBooks();
// The 179 typed aliases (lower case, at most one space) to canonical names.
const QHash<QString, QString>& bookAliases();
// Canonical name to number of chapters.
const QHash<QString, int>& bookChapterCounts();
// The 28 lower-case number words ("one" .. "ninety", "hundred") to their digits.
const QHash<QString, QString>& numberWords();
// Canonical name to its short display form ("Gen", "1 Kgs").
const QHash<QString, QString>& compactBookNames();

// Canonical name for a typed name, alias or unambiguous prefix; nullopt when
// there is none or the prefix fits several books.
std::optional<QString> resolveBook(const QString& text);
// Like resolveBook, but an ambiguous prefix gives the first book in canonical
// order ("jo" is Joshua): for completing what is still being typed.
std::optional<QString> resolveBookPrefix(const QString& text);
// Replaces each blank-separated token that is a number word by its digits and
// re-joins the tokens with single spaces. Case-sensitive: callers lower-case.
QString replaceNumberWords(const QString& text);
// The compact form of a canonical name; any other text unchanged.
QString compactBook(const QString& book);
// The spoken number starting at tokens[index] (tokens already in digits), e.g.
// "20 3" is 23; nullopt when there is none.
std::optional<int> foldCompoundNumber(const QStringList& tokens, int index);
// How many tokens foldCompoundNumber uses from index (0 when there is no number).
int foldConsumed(const QStringList& tokens, int index);

} // namespace qv::references
