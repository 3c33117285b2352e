/*
 * Turns typed text into what the full-text table is asked. A search is split into words, each
 * stripped of grammar characters, checked and quoted as a prefix term, while a lyric match becomes
 * one quoted phrase with no check of its characters.
 */
#include "features/songs/song_search_terms.h"

#include "base/errors.h"

#include <QRegularExpression>
#include <QStringList>

namespace qv::songs {

namespace {

// The characters the full-text query grammar accepts in a bare word.
bool isBarewordChar(QChar c) {
    const char16_t u = c.unicode();
    if (u >= 0x80)
        return true;
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
           u == u'_' || u == 0x1A;
}

const QRegularExpression& whitespaceRuns() {
    static const QRegularExpression re(QStringLiteral("\\s+"));
    return re;
}

} // namespace

QStringList toFtsSearchWords(const QString& query) {
    QStringList words;
    for (QString piece : query.split(whitespaceRuns(), Qt::SkipEmptyParts)) {
        // Stripping comes before the check, so "well-known" becomes the one word wellknown, and a
        // piece made only of these characters is dropped instead of refused.
        piece.remove(QRegularExpression(QStringLiteral("[\"()\\-:]")));
        if (piece.isEmpty())
            continue;
        for (QChar c : piece)
            if (!isBarewordChar(c))
                throw ArgumentError(QStringLiteral("Search word not accepted: ") + piece);
        words << piece;
    }
    return words;
}

QString toFtsSearchExpression(const QString& query) {
    QStringList terms;
    for (const QString& word : toFtsSearchWords(query))
        terms << QStringLiteral("\"%1\"*").arg(word);
    // Terms side by side are an implicit AND in FTS5: amaz gra gives "amaz"* "gra"*.
    return terms.join(u' ');
}

QString toFtsPhrase(const QString& text) {
    QString phrase = text;
    phrase.remove(QRegularExpression(QStringLiteral("[\"()]")));
    phrase = phrase.replace(whitespaceRuns(), QStringLiteral(" ")).trimmed();
    if (phrase.isEmpty())
        return {};
    return u'"' + phrase + u'"';
}

} // namespace qv::songs
