#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <utility>

namespace qv::speech_reading {

// A book as the spoken reference detector needs it.
struct SpokenBook {
    // Canonical name ("1 John").
    QString name;
    int chapters = 0;
    // Obadiah, Philemon, 2 John, 3 John, Jude: the first number said is the verse.
    bool singleChapter = false;
    // The name is nobody's name and no word of everyday speech ("Psalms",
    // "Ephesians", "Deuteronomy"), so a number after it is its chapter; "John
    // 3", "Acts 2", "Exodus 40" may be a person, a play or a count.
    bool onlyABook = false;
};

// How books are named aloud: the 66 canonical names in lower case plus the
// spoken forms a recogniser writes ("second kings", "revelations").
struct SpokenBookNames {
    // Spoken form to book, sorted by form. A binary search beats hashing here:
    // hashing a short string costs more than the whole search.
    QList<std::pair<QString, SpokenBook>> byForm;
    // Any spoken form as whole words; longer forms are tried first so that
    // "1 john" wins over "john" where both start.
    QRegularExpression pattern;

    // Books as a lectionary describes them ("first letter of paul to the
    // thessalonians", "holy gospel according to mark"), each form's words
    // with the book's name in lower case, longest first.
    QList<std::pair<QStringList, QString>> descriptions;

    // The book a spoken form names; nullptr for none.
    const SpokenBook* find(QStringView form) const;
};

// Each description of a book in the words (lower case) replaced by the
// book's name ("the first letter of paul to the thessalonians" → "the 1
// thessalonians"), so the book pattern finds it.
void nameDescribedBooks(QStringList& tokens);

// Built once on first use.
const SpokenBookNames& spokenBookNames();

} // namespace qv::speech_reading
