#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace qv::bibles {

// Removes the editorial debris known for particular translations (footnote
// arrows, stray verse numbers, glued cross-references, encoding damage, soft
// hyphens) so that the stored text is what should appear on the screen. Texts
// of abbreviations that no rule names pass through unchanged.
class VerseTextSanitizer {
public:
    // abbreviation is compared upper-cased; book, chapter and verse only pick
    // an entry of the NCV replacement table.
    static QString sanitize(const QString& content, const QString& abbreviation,
                            const QString& book, int chapter, int verse);

    // The verses whose full NCV text replaces whatever is stored, as
    // "book:chapter:verse".
    static const QStringList& ncvOverrideKeys();

    // The NCV replacement texts. The translation is copyrighted, so the
    // application ships the table empty; whoever holds a licence supplies the
    // texts here. Keys outside ncvOverrideKeys() are ignored.
    static void setNcvOverrides(const QHash<QString, QString>& texts);
    static QHash<QString, QString> ncvOverrides();
};

} // namespace qv::bibles
