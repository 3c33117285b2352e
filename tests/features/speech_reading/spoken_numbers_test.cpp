/*
 * Pins how numbers said in words are folded into figures, and when a piece of speech may have been
 * cut off in the middle of such a number. The first table sends text through the tokenizer and the
 * folder together; the second looks only at how a word list ends.
 */
#include "features/speech_reading/spoken_numbers.h"

#include <gtest/gtest.h>

namespace {

using qv::speech_reading::foldSpokenNumbers;
using qv::speech_reading::mayStopInsideANumber;
using qv::speech_reading::spokenNumberTokens;

QString folded(const char* said) {
    return foldSpokenNumbers(spokenNumberTokens(QString::fromUtf8(said))).join(u' ');
}

TEST(SpokenNumbersTest, NumbersSaidInSeveralWordsBecomeOneToken) {
    // A lone number word stays a word, and "and" is taken in only when a number follows the
    // hundred, so "one hundred and then" gives "100 and then".
    const std::pair<const char*, const char*> cases[] = {
        {"forty six verse four", "46 verse four"},
        {"three twenty two", "three 22"},
        {"twenty", "twenty"},
        {"twenty ten", "twenty ten"},
        {"forty-six", "46"},
        {"twenty third psalm", "23 psalm"},
        {"twenty-first", "21"},
        {"twenty first john", "twenty first john"},
        {"one hundred nineteen", "119"},
        {"one hundred and five", "105"},
        {"hundred and twenty one", "121"},
        {"one hundred and then", "100 and then"},
        {"one hundred", "100"},
        {"hundred", "hundred"},
        {"one two", "one two"},
        {"well-known 3:16", "well-known 3:16"},
        {"  blanks\tand\u00a0more  ", "blanks and more"},
    };
    for (const auto& [said, expected] : cases)
        EXPECT_EQ(folded(said), QString::fromUtf8(expected)) << said;
}

TEST(SpokenNumbersTest, WordsThatMayStopInsideANumber) {
    // "one" counts because "hundred" may follow it; "and" counts after a hundred but not after
    // "bread".
    const std::pair<const char*, bool> cases[] = {
        {"turn to psalms forty", true},
        {"acts two thirty", true},
        {"psalms one", true},
        {"psalms one hundred", true},
        {"psalms one hundred and", true},
        {"Psalms Forty,", true},
        {"psalms forty six", false},
        {"bread and", false},
        {"john 3", false},
        {"", false},
    };
    for (const auto& [words, expected] : cases)
        EXPECT_EQ(mayStopInsideANumber(QString::fromUtf8(words).split(u' ', Qt::SkipEmptyParts)),
                  expected)
            << words;
}

} // namespace
