// Throughput of the typed-reference parsers over a mixed corpus of typed and
// spoken references, as the search box and the transcript feed them.
#include "features/references/bible_book_maps.h"
#include "features/references/passage_parser.h"

#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

using namespace qv::references;

// Writes a number as spoken words: below 20 straight from the table, above that the tens word and
// then the unit, so 21 gives "twenty one" and 40 just "forty". It holds for 0 to 99, with 0 giving
// an empty string; anything outside would index past the tables. The corpus asks for 21 at most.
QString spokenNumber(int n) {
    static const char* units[] = {"",        "one",     "two",       "three",    "four",
                                  "five",    "six",     "seven",     "eight",    "nine",
                                  "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                  "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    // The two empty entries keep the index equal to the tens digit; numbers below 20 never get
    // here.
    static const char* tens[] = {"",      "",      "twenty",  "thirty", "forty",
                                 "fifty", "sixty", "seventy", "eighty", "ninety"};
    if (n < 20)
        return QString::fromLatin1(units[n]);
    QString out = QString::fromLatin1(tens[n / 10]);
    if (n % 10)
        out += u' ' + QString::fromLatin1(units[n % 10]);
    return out;
}

// Every book in several typed shapes and spoken, plus phrases that are not
// references at all (the search box sees those too).
QStringList corpus() {
    QStringList refs;
    const QStringList& books = bibleBooks();
    QHash<QString, QStringList> aliasesByBook;
    // The alias table leads from alias to book; this turns it round so that the loop below can
    // list the aliases of one book.
    for (auto it = bookAliases().cbegin(); it != bookAliases().cend(); ++it)
        aliasesByBook[it.value()].append(it.key());
    // Two passes over the books. The chapter and verse come from n and not from i, so the second
    // pass can give a book other numbers.
    for (int n = 0; n < 2 * books.size(); ++n) {
        const int i = n % books.size();
        const QString& book = books[i];
        const int chapters = bookChapterCounts().value(book);
        // Stays within 1 and the book's chapter count: n = 10 in a book of 50 chapters gives 1 +
        // 70 % 50 = 21. Each book needs an entry in the counts, because a count of 0 would be a
        // division by zero.
        const int ch = 1 + (n * 7) % chapters;
        // Runs from 1 to 19 whatever the chapter's real length, so some references may name verses
        // that do not exist.
        const int v = 1 + (n * 5) % 19;
        const QString c = QString::number(ch);
        const QString vs = QString::number(v);
        refs << book + u' ' + c + u':' + vs;
        refs << book.toLower() + u' ' + c + u' ' + vs;
        refs << book.toUpper() + u' ' + c + u'.' + vs + u'-' + QString::number(v + 3);
        // The range is joined by an en dash here, where the shape above uses a plain hyphen.
        refs << compactBook(book) + u' ' + c + u':' + vs + QChar(0x2013) + QString::number(v + 9);
        refs << book + u' ' + c;
        for (const QString& alias : aliasesByBook.value(book))
            refs << alias + u' ' + c + u':' + vs;
        // The spoken chapter is brought down to 1 to 19, a single word: 23 is spoken as "three",
        // and 40, which leaves 0, as "one".
        refs << book.toLower() + u' ' + spokenNumber(ch % 20 == 0 ? 1 : ch % 20) + u' ' +
                    spokenNumber(v);
        refs << book.toLower() + u' ' + spokenNumber(ch % 20 == 0 ? 1 : ch % 20) + u' ' +
                    spokenNumber(v) + QStringLiteral(" to ") + spokenNumber(v + 2);
        // Half-typed input: for John these three give "jo", "john 3" and "Joh 3 5" at chapter 3,
        // verse 5.
        refs << book.left(2).toLower();
        refs << book.left(4).toLower() + u' ' + c;
        refs << book.left(3) + u' ' + c + u' ' + vs;
    }
    refs << "for god so loved the world"
         << "the lord is my shepherd"
         << "blessed are the poor in spirit"
         << "in the beginning was the word"
         << "love is patient love is kind"
         << "grace"
         << "gracious";
    return refs;
}

const QStringList& sharedCorpus() {
    // Built on the first call and then shared. The benchmarks fetch it before their loops, so
    // building it is not timed.
    static const QStringList refs = corpus();
    return refs;
}

void BM_ParsePassage(benchmark::State& state) {
    const QStringList& refs = sharedCorpus();
    int found = 0;
    for (auto _ : state) {
        for (const QString& text : refs) {
            auto r = parsePassage(text);
            // Adds up over all iterations; the "parsed" counter divides it again, giving the
            // number of references recognised in one pass.
            found += r.has_value();
            benchmark::DoNotOptimize(r);
        }
    }
    state.counters["corpus"] = double(refs.size());
    state.counters["parsed"] = double(found) / double(state.iterations());
    state.counters["references/s"] =
        benchmark::Counter(double(state.iterations()) * refs.size(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParsePassage)->Unit(benchmark::kMillisecond);

void BM_ParsePartialReference(benchmark::State& state) {
    const QStringList& refs = sharedCorpus();
    for (auto _ : state) {
        for (const QString& text : refs) {
            auto r = parsePartialReference(text);
            benchmark::DoNotOptimize(r);
        }
    }
    state.counters["corpus"] = double(refs.size());
    state.counters["references/s"] =
        benchmark::Counter(double(state.iterations()) * refs.size(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParsePartialReference)->Unit(benchmark::kMillisecond);

void BM_ParsePartialReferenceStrict(benchmark::State& state) {
    const QStringList& refs = sharedCorpus();
    for (auto _ : state) {
        for (const QString& text : refs) {
            // The same corpus as above with the second argument set, so the two partial-reference
            // figures can be compared directly.
            auto r = parsePartialReference(text, true);
            benchmark::DoNotOptimize(r);
        }
    }
    state.counters["references/s"] =
        benchmark::Counter(double(state.iterations()) * refs.size(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParsePartialReferenceStrict)->Unit(benchmark::kMillisecond);

// A long pasted phrase full of "of": the book pattern must not backtrack
// without end on it.
void BM_ParsePassageLongPhrase(benchmark::State& state) {
    // Makes 200 x 8 + 5 = 1,605 characters, in which the only number is followed by one more
    // letter and does not end the text.
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("song of ");
    text += QStringLiteral("x 3 y");
    for (auto _ : state)
        benchmark::DoNotOptimize(parsePassage(text));
}
BENCHMARK(BM_ParsePassageLongPhrase)->Unit(benchmark::kMicrosecond);

} // namespace
