/*
 * Checks how typed text becomes a full-text query. One function makes each word a required prefix,
 * the other turns a whole lyric into a single phrase.
 */
#include "base/errors.h"
#include "features/songs/song_search_terms.h"

#include <gtest/gtest.h>

namespace qv::songs {
namespace {

// A hyphen inside a word is removed without leaving a gap, so "well-known" becomes one term. Words
// such as NOT lose their operator meaning by being quoted.
TEST(SongSearchTerms, EveryWordBecomesAQuotedRequiredPrefix) {
    struct Case {
        QString query;
        QString expression;
    } cases[] = {
        {"amaz grac", "\"amaz\"* \"grac\"*"},
        {"  well-known\t(song): ", "\"wellknown\"* \"song\"*"},
        {"NOT OR AND NEAR", "\"NOT\"* \"OR\"* \"AND\"* \"NEAR\"*"},
        {"\"cross\" -", "\"cross\"*"},
        {"Jésus señor", "\"Jésus\"* \"señor\"*"},
        {"-():\"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toFtsSearchExpression(c.query), c.expression) << c.query.toStdString();
}

// These characters raise an error and are not silently dropped as the hyphen, colon, quotes and
// parentheses are.
TEST(SongSearchTerms, WordsTheQueryGrammarCannotHoldAreRefused) {
    for (const char* query : {"don't", "grace,", "amen.", "a+b", "x*", "^first", "{line}", "a/b"})
        EXPECT_THROW(toFtsSearchExpression(QString::fromUtf8(query)), ArgumentError) << query;
}

// Runs of white space shrink to one space, and quotes and parentheses are removed. If nothing is
// left the result is empty, without a pair of quotes.
TEST(SongSearchTerms, LyricPhrasesAreQuotedWholeAndLiteral) {
    struct Case {
        QString text;
        QString phrase;
    } cases[] = {
        {"  how   sweet\tthe\nsound ", "\"how sweet the sound\""},
        {"say \"amen\" (twice)", "\"say amen twice\""},
        {"grace OR NOT - : *", "\"grace OR NOT - : *\""},
        {"\"()\" ( )", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toFtsPhrase(c.text), c.phrase) << c.text.toStdString();
}

} // namespace
} // namespace qv::songs
