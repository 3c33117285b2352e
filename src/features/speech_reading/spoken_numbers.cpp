#include "features/speech_reading/spoken_numbers.h"

#include "features/references/bible_book_maps.h"
#include "features/references/reference_text.h"
#include "features/speech_reading/spoken_book_names.h"

#include <algorithm>
#include <optional>

namespace qv::speech_reading {

namespace {

// The number words by word, for a binary search: hashing a short string costs
// more than the whole search, and most words of a sermon are no number.
const QList<std::pair<QString, int>>& cardinals() {
    static const QList<std::pair<QString, int>> sorted = [] {
        QList<std::pair<QString, int>> list;
        const auto& words = references::numberWords();
        for (auto it = words.cbegin(); it != words.cend(); ++it) {
            int value = 0;
            if (references::detail::parseInt(it.value(), value))
                list.append({it.key(), value});
        }
        std::sort(list.begin(), list.end());
        return list;
    }();
    return sorted;
}

// The value of a cardinal number word ("six" → 6, "forty" → 40).
std::optional<int> cardinalValue(QStringView word) {
    const auto& list = cardinals();
    const auto found = std::lower_bound(
        list.cbegin(), list.cend(), word,
        [](const std::pair<QString, int>& entry, QStringView w) { return entry.first < w; });
    if (found == list.cend() || found->first != word)
        return std::nullopt;
    return found->second;
}

// Ordinal words, one row each; a tens word before a units ordinal makes the
// rest ("twenty first").
struct OrdinalWord {
    const char16_t* word;
    int value;
};
constexpr OrdinalWord kOrdinalWords[] = {
    {u"first", 1},        {u"second", 2},      {u"third", 3},       {u"fourth", 4},
    {u"fifth", 5},        {u"sixth", 6},       {u"seventh", 7},     {u"eighth", 8},
    {u"ninth", 9},        {u"tenth", 10},      {u"eleventh", 11},   {u"twelfth", 12},
    {u"thirteenth", 13},  {u"fourteenth", 14}, {u"fifteenth", 15},  {u"sixteenth", 16},
    {u"seventeenth", 17}, {u"eighteenth", 18}, {u"nineteenth", 19}, {u"twentieth", 20},
    {u"thirtieth", 30},   {u"fortieth", 40},   {u"fiftieth", 50},   {u"sixtieth", 60},
    {u"seventieth", 70},  {u"eightieth", 80},  {u"ninetieth", 90},  {u"hundredth", 100},
};

std::optional<int> ordinalWordValue(QStringView word) {
    for (const OrdinalWord& row : kOrdinalWords)
        if (word == QStringView(row.word))
            return row.value;
    return std::nullopt;
}

std::optional<int> unitOrdinalValue(QStringView word) {
    const auto value = ordinalWordValue(word);
    if (value && *value <= 9)
        return value;
    return std::nullopt;
}

bool isTensWord(QStringView word) {
    const auto value = cardinalValue(word);
    return value && *value >= 20 && *value < 100 && *value % 10 == 0;
}

std::optional<int> unitsValue(QStringView word) {
    const auto value = cardinalValue(word);
    if (value && *value >= 1 && *value <= 9)
        return value;
    return std::nullopt;
}

// "first john", "second kings": the ordinal belongs to the book, not to a number.
bool opensBookName(const QStringList& tokens, qsizetype ordinalAt) {
    if (ordinalAt + 1 >= tokens.size())
        return false;
    return spokenBookNames().find(tokens[ordinalAt] + u' ' + tokens[ordinalAt + 1]) != nullptr;
}

struct SpokenNumber {
    int value = 0;
    qsizetype words = 0;
};

// A tens word with the units word after it ("forty six"), or one word below 100.
std::optional<SpokenNumber> belowHundred(const QStringList& tokens, qsizetype at) {
    if (at >= tokens.size())
        return std::nullopt;
    const auto value = cardinalValue(tokens[at]);
    if (!value || *value < 1 || *value >= 100)
        return std::nullopt;
    if (isTensWord(tokens[at]) && at + 1 < tokens.size()) {
        if (const auto units = unitsValue(tokens[at + 1]))
            return SpokenNumber{*value + *units, 2};
        if (const auto ordinal = unitOrdinalValue(tokens[at + 1]);
            ordinal && !opensBookName(tokens, at + 1))
            return SpokenNumber{*value + *ordinal, 2};
    }
    return SpokenNumber{*value, 1};
}

// The number said in more than one word from tokens[at], if any.
std::optional<SpokenNumber> compoundAt(const QStringList& tokens, qsizetype at) {
    qsizetype next = -1;
    if (tokens[at] == u"hundred")
        next = at + 1;
    else if (tokens[at] == u"one" && at + 1 < tokens.size() && tokens[at + 1] == u"hundred")
        next = at + 2;
    if (next >= 0) {
        qsizetype rest = next;
        if (rest < tokens.size() && tokens[rest] == u"and" && belowHundred(tokens, rest + 1))
            ++rest;
        if (const auto tail = belowHundred(tokens, rest))
            return SpokenNumber{100 + tail->value, rest + tail->words - at};
        return SpokenNumber{100, next - at};
    }
    if (!isTensWord(tokens[at]))
        return std::nullopt;
    const auto number = belowHundred(tokens, at);
    if (!number || number->words < 2)
        return std::nullopt;
    return number;
}

// "21st", "105th", "2nd": digits and the ending that goes with them.
std::optional<int> ordinalFigureValue(QStringView word) {
    if (word.size() < 3)
        return std::nullopt;
    const QStringView ending = word.right(2);
    const QStringView digits = word.chopped(2);
    int value = 0;
    if (!references::detail::parseInt(digits, value) || value < 1)
        return std::nullopt;
    const int lastTwo = value % 100;
    const int last = value % 10;
    const QStringView wanted = (lastTwo >= 11 && lastTwo <= 13) ? QStringView(u"th")
                               : last == 1                      ? QStringView(u"st")
                               : last == 2                      ? QStringView(u"nd")
                               : last == 3                      ? QStringView(u"rd")
                                                                : QStringView(u"th");
    // A recogniser's "22th" or "3th" is still meant as the number.
    if (ending != wanted && ending != u"th")
        return std::nullopt;
    return value;
}

struct PlaceNumber {
    int value = 0;
    qsizetype words = 0;
};

// An ordinal at `at`: one word ("fifth", "21st") or a tens word and a units
// ordinal ("twenty first", as "twenty-first" is split); with `cardinals`, a
// number of either kind ("the 3rd to the 5th", "the fifth and six").
std::optional<PlaceNumber> placeNumberAt(const QStringList& tokens, qsizetype at, bool cardinals) {
    if (at >= tokens.size())
        return std::nullopt;
    if (at + 1 < tokens.size() && isTensWord(tokens[at])) {
        if (const auto unit = unitOrdinalValue(tokens[at + 1]))
            return PlaceNumber{*cardinalValue(tokens[at]) + *unit, 2};
        if (cardinals)
            if (const auto unit = unitsValue(tokens[at + 1]))
                return PlaceNumber{*cardinalValue(tokens[at]) + *unit, 2};
    }
    if (const auto ordinal = ordinalValue(tokens[at]))
        return PlaceNumber{*ordinal, 1};
    if (!cardinals)
        return std::nullopt;
    int value = 0;
    if (references::detail::parseInt(tokens[at], value) && value >= 1)
        return PlaceNumber{value, 1};
    if (const auto cardinal = cardinalValue(tokens[at]))
        return PlaceNumber{*cardinal, 1};
    return std::nullopt;
}

bool isPlaceWord(QStringView word) {
    return word == u"verse" || word == u"verses" || word == u"chapter" || word == u"psalm";
}

} // namespace

std::optional<int> ordinalValue(QStringView word) {
    if (const auto value = ordinalWordValue(word))
        return value;
    return ordinalFigureValue(word);
}

void placeOrdinals(QStringList& tokens) {
    // Most lines hold no "the" before an ordinal; those are left alone.
    // "his eighth chapter": the writer's own chapter is a place too.
    for (qsizetype i = 0; i + 2 < tokens.size(); ++i) {
        if (tokens[i] != u"the" && tokens[i] != u"his" && tokens[i] != u"her")
            continue;
        const auto first = placeNumberAt(tokens, i + 1, false);
        if (!first)
            continue;
        // "the fifth and sixth verses", "the 3rd to the 5th verse".
        qsizetype at = i + 1 + first->words;
        std::optional<int> last;
        QString joiner;
        if (at + 1 < tokens.size() &&
            (tokens[at] == u"and" || tokens[at] == u"to" || tokens[at] == u"through")) {
            qsizetype second = at + 1;
            if (tokens[second] == u"the" && second + 1 < tokens.size())
                ++second;
            if (const auto value = placeNumberAt(tokens, second, true);
                value && second + value->words < tokens.size() &&
                isPlaceWord(tokens[second + value->words])) {
                last = value->value;
                joiner = tokens[at];
                at = second + value->words;
            }
        }
        if (at >= tokens.size() || !isPlaceWord(tokens[at]))
            continue;
        QString place = tokens[at];
        if (place == u"verse" && last)
            place = QStringLiteral("verses");
        QStringList spoken{place, QString::number(first->value)};
        if (last)
            spoken << joiner << QString::number(*last);
        tokens.remove(i, at - i + 1);
        for (qsizetype k = 0; k < spoken.size(); ++k)
            tokens.insert(i + k, spoken[k]);
        i += spoken.size() - 1;
    }
}

QStringList spokenNumberTokens(const QString& text) {
    QStringList tokens;
    const auto add = [&](QStringView word) {
        const qsizetype hyphen = word.indexOf(u'-');
        if (hyphen > 0) {
            const QStringView tens = word.left(hyphen);
            const QStringView units = word.sliced(hyphen + 1);
            if (isTensWord(tens) && (unitsValue(units) || unitOrdinalValue(units))) {
                tokens << tens.toString() << units.toString();
                return;
            }
        }
        tokens << word.toString();
    };
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool blank = i == text.size() || references::detail::isBlank(text[i].unicode());
        if (!blank && start < 0)
            start = i;
        if (blank && start >= 0) {
            add(QStringView(text).sliced(start, i - start));
            start = -1;
        }
    }
    return tokens;
}

bool mayStopInsideANumber(const QStringList& words) {
    const auto lastWord = [&](qsizetype fromEnd) {
        if (words.size() < fromEnd)
            return QString();
        QString word = words[words.size() - fromEnd].toLower();
        while (!word.isEmpty() && QStringLiteral(".,;:!?").contains(word.back()))
            word.chop(1);
        return word;
    };
    const QString last = lastWord(1);
    if (last == u"and")
        return lastWord(2) == u"hundred";
    return isTensWord(last) || last == u"hundred" || last == u"one";
}

QStringList foldSpokenNumbers(const QStringList& tokens) {
    // Most lines hold no number said in several words: they are kept as they are.
    qsizetype first = 0;
    std::optional<SpokenNumber> number;
    for (; first < tokens.size(); ++first) {
        number = compoundAt(tokens, first);
        if (number && number->words >= 2)
            break;
    }
    if (first == tokens.size())
        return tokens;
    QStringList folded = tokens.mid(0, first);
    for (qsizetype i = first; i < tokens.size();) {
        if (i > first)
            number = compoundAt(tokens, i);
        if (!number || number->words < 2) {
            folded << tokens[i];
            ++i;
            continue;
        }
        folded << QString::number(number->value);
        i += number->words;
    }
    return folded;
}

} // namespace qv::speech_reading
