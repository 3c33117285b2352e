/*
 * Reads the script, the expectations and the accepted misses, judges a replay against them and
 * puts the result into words. score() walks the script once, gives each line the changes that fell
 * in it, compares the last one with the expected passage and measures the delay from the word that
 * completed the number. Its Score feeds report(), summary() and checkAccepted(), and add() sums
 * several into a total. Script and replay indexes start at 0, while the line numbers in verdicts,
 * issues and the files start at 1. The readers return nothing on a bad file and give the reason
 * through `whyNot`.
 */
#include "sermon_score.h"

#include "features/bibles/passage_lines.h"
#include "features/references/bible_book_maps.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>
#include <cmath>

namespace qv::sermon_bench {

namespace {

QStringList readLines(const QString& path, QString* whyNot) {
    // A failed open is told apart from an empty file only by `whyNot`, which is left alone on
    // success. Callers therefore pass a fresh string and test whether it is still empty.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (whyNot)
            *whyNot = QStringLiteral("%1: %2").arg(path, file.errorString());
        return {};
    }
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

// Number words as a preacher says them, cardinal and ordinal.
const QHash<QString, int>& numberWordValues() {
    static const QHash<QString, int> values = [] {
        QHash<QString, int> v;
        const QStringList units = {"zero",    "one",     "two",       "three",    "four",
                                   "five",    "six",     "seven",     "eight",    "nine",
                                   "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                   "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
        const QStringList unitOrdinals = {"zeroth",    "first",       "second",     "third",
                                          "fourth",    "fifth",       "sixth",      "seventh",
                                          "eighth",    "ninth",       "tenth",      "eleventh",
                                          "twelfth",   "thirteenth",  "fourteenth", "fifteenth",
                                          "sixteenth", "seventeenth", "eighteenth", "nineteenth"};
        // The position in the list is the value, so the cardinals and ordinals must stay in step,
        // from "zero" and "zeroth" up to 19.
        for (int i = 0; i < units.size(); ++i) {
            v.insert(units[i], i);
            v.insert(unitOrdinals[i], i);
        }
        const QStringList tens = {"twenty", "thirty",  "forty",  "fifty",
                                  "sixty",  "seventy", "eighty", "ninety"};
        const QStringList tenOrdinals = {"twentieth", "thirtieth",  "fortieth",  "fiftieth",
                                         "sixtieth",  "seventieth", "eightieth", "ninetieth"};
        // Index 6 is "eighty", 20 + 10 * 6 = 80, and the inner loop adds the hyphenated forms
        // "eighty-one" and "eighty-first" as 81. Compounds without a hyphen arrive as two words
        // and are put together in spokenNumbers().
        for (int i = 0; i < tens.size(); ++i) {
            v.insert(tens[i], 20 + 10 * i);
            v.insert(tenOrdinals[i], 20 + 10 * i);
            for (int u = 1; u < 10; ++u) {
                v.insert(tens[i] + u'-' + units[u], 20 + 10 * i + u);
                v.insert(tens[i] + u'-' + unitOrdinals[u], 20 + 10 * i + u);
            }
        }
        v.insert(QStringLiteral("hundred"), 100);
        return v;
    }();
    return values;
}

// The numbers a word says, in order ("8:28" says 8 and 28, "5-6" 5 and 6,
// "28th" 28, "twenty-eight" 28).
QList<int> numbersOf(const QString& word) {
    // Only the ends are stripped, so "(8:28)," becomes "8:28" and keeps the colon that the split
    // below needs.
    static const QRegularExpression edges(QStringLiteral("^[^\\w]+|[^\\w]+$"));
    static const QRegularExpression digits(QStringLiteral("^(\\d+)(?:st|nd|rd|th)?$"));
    QString w = word.toLower();
    w.remove(edges);
    QList<int> found;
    // The whole word is looked up before it is split. Cut at its hyphen, "twenty-eight" would
    // leave two parts without digits, and no number would be found.
    if (const auto value = numberWordValues().constFind(w); value != numberWordValues().cend()) {
        found.append(*value);
        return found;
    }
    for (const QString& part :
         w.split(QRegularExpression(QStringLiteral("[:\\-\u2013,]")), Qt::SkipEmptyParts)) {
        // A part must be all digits, with an ordinal ending at most. Other parts are passed over,
        // so an ordinary word gives an empty list.
        const QRegularExpressionMatch m = digits.match(part);
        if (m.hasMatch())
            found.append(m.captured(1).toInt());
    }
    return found;
}

struct SpokenNumber {
    int word = 0; // index of the word that completes it
    int value = 0;
};

// Every number said in the words, compounds said as two words ("twenty
// eight") folded into one that ends at its second word.
std::vector<SpokenNumber> spokenNumbers(const QStringList& words) {
    std::vector<SpokenNumber> numbers;
    for (int i = 0; i < words.size(); ++i) {
        const QList<int> values = numbersOf(words[i]);
        // Only a round ten from 20 to 90 can open a compound, and only with a word after it.
        if (values.size() == 1 && values[0] >= 20 && values[0] % 10 == 0 && values[0] < 100 &&
            i + 1 < words.size()) {
            const QList<int> next = numbersOf(words[i + 1]);
            // The second half must be spelled out: "twenty eight" is 28, but "twenty 8" stays 20
            // and 8. A comma or full stop after the ten also keeps the two apart, as in "twenty,
            // eight".
            const bool spelled = !words[i + 1].isEmpty() && !words[i + 1][0].isDigit();
            if (spelled && next.size() == 1 && next[0] >= 1 && next[0] <= 9 &&
                !words[i].endsWith(u',') && !words[i].endsWith(u'.')) {
                // The ten is kept as a number of its own at its word, and the sum is added at the
                // next one: "twenty eight" at words 4 and 5 gives 20 at 4 and 28 at 5. The 8 alone
                // is not listed, and the extra step of `i` passes over its word.
                numbers.push_back({i, values[0]});
                numbers.push_back({i + 1, values[0] + next[0]});
                ++i;
                continue;
            }
        }
        for (int v : values)
            numbers.push_back({i, v});
    }
    return numbers;
}

QStringList wordsOf(const QString& text) {
    return text.split(u' ', Qt::SkipEmptyParts);
}

bool sameShown(const std::optional<Passage>& a, const std::optional<Passage>& b) {
    return a == b;
}

// The staged form of what is expected: a range shows three verses at most.
Passage asStaged(const Passage& p) {
    // A range that ends on its own first verse becomes a single verse, so both ways of writing it
    // compare alike.
    Passage staged = p;
    if (p.verseEnd) {
        const int end = bibles::passageEnd(p.verse, *p.verseEnd);
        staged.verseEnd = end == p.verse ? std::nullopt : std::optional<int>(end);
    }
    return staged;
}

bool matches(const std::optional<Passage>& shown, const Passage& expected) {
    // An empty card matches no passage. Only the expected side is cut to the staged length; what
    // was shown is compared as it is, so a longer range on the card does not match.
    if (!shown)
        return false;
    const Passage want = asStaged(expected);
    return shown->book == want.book && shown->chapter == want.chapter &&
           shown->verse == want.verse && shown->lastVerse() == want.lastVerse();
}

QString shownText(const std::optional<Passage>& p) {
    return p ? p->text() : QStringLiteral("(cleared)");
}

QString seconds(double s) {
    // The sign is printed because a passage can come up before the moment it is measured from:
    // "-0.40 s" from the line's end means that the interim words were enough.
    return QString::asprintf("%+.2f s", s);
}

} // namespace

QString Passage::text() const {
    QString t = QStringLiteral("%1 %2:%3").arg(book).arg(chapter).arg(verse);
    if (verseEnd && *verseEnd != verse)
        t += QStringLiteral("-%1").arg(*verseEnd);
    return t;
}

std::optional<Passage> parsePassage(const QString& text) {
    // The book takes as much as it can, so "1 John 4:8" splits into "1 John", 4 and 8. A verse
    // range needs a verse before it, and text left over after the numbers makes the whole form
    // fail.
    static const QRegularExpression form(
        QStringLiteral("^\\s*(.*\\S)\\s+(\\d+)(?::(\\d+)(?:\\s*-\\s*(\\d+))?)?\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const std::optional<QString> book = references::resolveBook(m.captured(1));
    if (!book)
        return std::nullopt;
    // A chapter alone stands for its first verse: "Psalm 23" gives chapter 23, verse 1 and no end.
    // Callers that must tell it from "Psalm 23:1" have to look at the text.
    Passage p{*book, m.captured(2).toInt(), 1, std::nullopt};
    if (!m.captured(3).isEmpty())
        p.verse = m.captured(3).toInt();
    if (!m.captured(4).isEmpty())
        p.verseEnd = m.captured(4).toInt();
    return p;
}

std::optional<QList<ScriptLine>> readScript(const QString& path, QString* whyNot) {
    QString why;
    const QStringList rows = readLines(path, &why);
    if (!why.isEmpty()) {
        if (whyNot)
            *whyNot = why;
        return std::nullopt;
    }
    // The minutes are optional: "12:05.5 Turn with me" is at 12 * 60 + 5.5 = 725.5 s, and "65.5
    // Turn with me" at 65.5 s.
    static const QRegularExpression row(
        QStringLiteral("^\\s*(?:(\\d+):)?(\\d+(?:\\.\\d+)?)\\s+(\\S.*?)\\s*$"));
    QList<ScriptLine> lines;
    for (int i = 0; i < rows.size(); ++i) {
        const QString r = rows[i].trimmed();
        if (r.isEmpty() || r.startsWith(u'#'))
            continue;
        const QRegularExpressionMatch m = row.match(r);
        if (!m.hasMatch()) {
            // The number in the message is the row in the file, with comments and blank rows
            // counted. The script's own line numbers leave those out.
            if (whyNot)
                *whyNot = QStringLiteral("%1 line %2: expected a time and the words said")
                              .arg(path)
                              .arg(i + 1);
            return std::nullopt;
        }
        const double at = (m.captured(1).isEmpty() ? 0 : m.captured(1).toDouble() * 60) +
                          m.captured(2).toDouble();
        // Times may repeat but not go back. wordTimes() starts a line where the one before ended,
        // and the timed run searches the script by time.
        if (!lines.isEmpty() && at < lines.back().at) {
            if (whyNot)
                *whyNot = QStringLiteral("%1 line %2: the time goes back").arg(path).arg(i + 1);
            return std::nullopt;
        }
        lines.append({at, m.captured(3)});
    }
    // An empty script is refused here because both kinds of run read its last line without asking.
    if (lines.isEmpty()) {
        if (whyNot)
            *whyNot = QStringLiteral("%1: no line to say").arg(path);
        return std::nullopt;
    }
    return lines;
}

std::vector<double> wordTimes(const QList<ScriptLine>& script, int line, double wordSeconds) {
    // `line` counts from 0. The result has one time for each word, and the last word falls on the
    // line's own time. For four words between 10 s and 12 s, a wordSeconds of 0 spreads them to
    // 10.5, 11, 11.5 and 12. A wordSeconds of 1 counts back from the end to 9, 10, 11 and 12, and
    // the 9 is raised to 10 so that no word comes before the line starts.
    const double from = line == 0 ? 0.0 : script[line - 1].at;
    const double at = script[line].at;
    const qsizetype n = wordsOf(script[line].text).size();
    std::vector<double> times;
    for (qsizetype k = 1; k <= n; ++k)
        times.push_back(wordSeconds > 0 ? std::max(from, at - double(n - k) * wordSeconds)
                                        : from + (at - from) * double(k) / double(n));
    return times;
}

std::optional<std::map<int, Expectation>> readExpect(const QString& path, QString* whyNot) {
    QString why;
    const QStringList rows = readLines(path, &why);
    if (!why.isEmpty()) {
        if (whyNot)
            *whyNot = why;
        return std::nullopt;
    }
    std::map<int, Expectation> expect;
    for (int i = 1; i < rows.size(); ++i) { // the header row first
        if (rows[i].trimmed().isEmpty())
            continue;
        const QStringList cells = rows[i].split(u'\t');
        // Returns the empty result for the caller to pass on, so each check below is a single
        // return. The row number counts the header as row 1.
        const auto fail = [&](const QString& what) {
            if (whyNot)
                *whyNot = QStringLiteral("%1 row %2: %3").arg(path).arg(i + 1).arg(what);
            return std::nullopt;
        };
        // The second cell, the time, must be there but is not read; the script has the times.
        if (cells.size() < 4)
            return fail(QStringLiteral("expected line, t, kind, expected"));
        Expectation e;
        bool ok = false;
        e.line = cells[0].toInt(&ok);
        if (!ok || e.line < 1)
            return fail(QStringLiteral("no line number"));
        const QString kind = cells[2].trimmed();
        // The length is checked first because a text such as "RC", or an empty cell, is also
        // contained in the list of kinds.
        if (kind.size() != 1 || !QStringLiteral("RCNA").contains(kind))
            return fail(QStringLiteral("kind is one of R, C, N, A"));
        e.kind = kind[0];
        // The cell is kept whole for the report, while `wanted` loses its remarks before it is
        // parsed.
        e.expected = cells[3].trimmed();
        QString wanted = e.expected;
        static const QRegularExpression orNothing(QStringLiteral("\\s*\\(or nothing\\)\\s*$"));
        if (wanted.contains(orNothing)) {
            e.orNothing = true;
            wanted.remove(orNothing);
        }
        if (e.kind == u'R' || e.kind == u'C') {
            static const QRegularExpression nothingYet(QStringLiteral("\\(nothing yet\\)\\s*$"));
            // "(nothing yet)" leaves the passage empty, and score() then takes the line as right
            // only when nothing new is shown.
            if (!wanted.contains(nothingYet)) {
                e.passage = sermon_bench::parsePassage(wanted);
                // parsePassage() gives verse 1 to a chapter named alone, so the missing colon is
                // the only sign left that no verse was named.
                e.chapterOnly = !wanted.contains(u':');
                if (!e.passage)
                    return fail(QStringLiteral("no passage in \"%1\"").arg(e.expected));
            }
        } else if (e.kind == u'A') {
            static const QRegularExpression eitherWay(
                QStringLiteral("\\s*acceptable either way\\s*$"));
            wanted.remove(eitherWay);
            QString book;
            // "Ephesians 2:2 or 2:3 acceptable either way" gives two alternatives, the second with
            // the book carried over from the first. "nothing" adds none, because score() accepts
            // an empty line of this kind in any case.
            for (QString alternative : wanted.split(QStringLiteral(" or "))) {
                alternative = alternative.trimmed();
                if (alternative == QLatin1String("nothing"))
                    continue;
                // "2:3" after "Ephesians 2:2" is of the same book.
                if (!alternative.isEmpty() && alternative[0].isDigit() &&
                    alternative.contains(u':') && !book.isEmpty())
                    alternative = book + u' ' + alternative;
                const std::optional<Passage> p = sermon_bench::parsePassage(alternative);
                if (!p)
                    return fail(QStringLiteral("no passage in \"%1\"").arg(e.expected));
                book = p->book;
                e.alternatives.append(*p);
            }
        }
        // When a line number appears twice, the later row replaces the earlier one.
        expect[e.line] = e;
    }
    return expect;
}

QString faultName(Fault fault) {
    switch (fault) {
    case Fault::wrong:
        return QStringLiteral("wrong");
    case Fault::flash:
        return QStringLiteral("flash");
    case Fault::missed:
        return QStringLiteral("missed");
    }
    return {};
}

std::optional<QList<AcceptedMiss>> readAcceptedMisses(const QString& path, QString* whyNot) {
    QString why;
    const QStringList rows = readLines(path, &why);
    if (!why.isEmpty()) {
        if (whyNot)
            *whyNot = why;
        return std::nullopt;
    }
    QList<AcceptedMiss> misses;
    for (int i = 0; i < rows.size(); ++i) {
        const QString row = rows[i].trimmed();
        if (row.isEmpty() || row.startsWith(u'#'))
            continue;
        // The untrimmed row is split, so that an empty first cell keeps its place and the others
        // do not move up.
        const QStringList cells = rows[i].split(u'\t');
        AcceptedMiss m;
        // Stays false when the row has too few cells, so the check below also catches short rows.
        bool ok = false;
        if (cells.size() >= 5) {
            m.sermon = cells[0].trimmed();
            m.line = cells[1].toInt(&ok);
            m.mode = cells[2].trimmed();
            m.what = cells[3].trimmed();
            // Tabs inside the reason are put back, so it may hold any number of them.
            m.reason = cells.mid(4).join(u'\t').trimmed();
        }
        const QString kind = m.what.section(u' ', 0, 0);
        if (!ok || m.reason.isEmpty() ||
            (m.mode != QLatin1String("Auto") && m.mode != QLatin1String("Hybrid")) ||
            (kind != QLatin1String("wrong") && kind != QLatin1String("flash") &&
             kind != QLatin1String("missed"))) {
            if (whyNot)
                *whyNot = QStringLiteral(
                              "%1 line %2: expected sermon, line, Auto or Hybrid, what (wrong, "
                              "flash or missed ...) and a reason, tab-separated")
                              .arg(path)
                              .arg(i + 1);
            return std::nullopt;
        }
        // Only the first word of `what` decides the fault. The rest, such as the passage in "wrong
        // John 3:16", is for the reader and is not compared later.
        m.fault = kind == QLatin1String("wrong")   ? Fault::wrong
                  : kind == QLatin1String("flash") ? Fault::flash
                                                   : Fault::missed;
        misses.append(m);
    }
    return misses;
}

Side scoredSide(const QString& mode) {
    // Hybrid is judged by the Preview card; any other mode text is judged by Live.
    return mode == QLatin1String("Hybrid") ? Side::preview : Side::live;
}

std::optional<double> median(std::vector<double> values) {
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An even count takes the mean of the middle two: 1, 2, 4 and 9 give 3.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::optional<double> percentile(std::vector<double> values, double share) {
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    // The nearest rank: the smallest value that at least this share of the
    // values does not exceed.
    const auto rank = size_t(std::ceil(share * double(values.size())));
    // For four values and a share of 0.9 the rank is 3.6 rounded up, the fourth value. The clamp
    // keeps a share of 0 on the first value and one above 1 on the last.
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

std::vector<double> saidTimes(const Replay& replay, int line) {
    // Measured word times win. The replay on the virtual clock leaves them empty, and there the
    // times the words were sent at are worked out again from the script.
    if (size_t(line) < replay.saidAt.size())
        return replay.saidAt[size_t(line)];
    return wordTimes(replay.script, line, replay.wordSeconds);
}

Score score(const Replay& replay, const std::map<int, Expectation>* expect) {
    Score s;
    const Side side = scoredSide(replay.mode);
    // What the judged card shows, carried from line to line. It starts empty, and a line's
    // `before` is its value as the line begins.
    std::optional<Passage> standing;
    std::optional<Passage> standingElsewhere;
    size_t next = 0;
    for (int i = 0; i < replay.script.size(); ++i) {
        LineVerdict v;
        v.line = i + 1;
        v.before = standing;
        // `next` moves forward only, so the events must be in line order. Each event is used by
        // one line.
        while (next < replay.events.size() && replay.events[next].line <= i) {
            const ShownEvent& e = replay.events[next++];
            if (e.side != side) {
                if (sameShown(e.passage, standingElsewhere))
                    continue;
                standingElsewhere = e.passage;
                // A passage that reached both cards in the same line at the same time is not
                // listed as the other side's. That list decides below whether a line counts as
                // held.
                const bool alike = std::any_of(replay.events.begin(), replay.events.end(),
                                               [&](const ShownEvent& o) {
                                                   return o.side == side && o.line == e.line &&
                                                          o.at == e.at && o.passage == e.passage;
                                               });
                if (!alike)
                    v.otherSide.push_back(e);
                continue;
            }
            if (sameShown(e.passage, standing))
                continue;
            // Clearing the card is a change too. A passage that comes up and is cleared within its
            // line makes two entries and therefore one flash.
            v.shown.push_back(e);
            standing = e.passage;
        }
        // Each passage replaced within its line was shown briefly.
        v.flashes = v.shown.size() > 1 ? int(v.shown.size()) - 1 : 0;
        const Expectation* e = nullptr;
        if (expect) {
            const auto found = expect->find(v.line);
            if (found != expect->end())
                e = &found->second;
            // A line the expect file leaves out is ordinary speech, where nothing new may be
            // shown. Without an expect file no line is scored, though flashes are still counted.
            v.kind = e ? e->kind : QChar(u'N');
            v.expected = e ? e->expected : QString();
        } else {
            v.kind = u'?';
        }
        const QStringList words = wordsOf(replay.script[i].text);
        const std::vector<double> times = saidTimes(replay, i);
        const double lineEnd = times.empty() ? replay.script[i].at : times.back();
        const std::optional<Passage> last = v.shown.empty() ? std::nullopt : v.shown.back().passage;
        if (!v.shown.empty()) {
            // The delay runs to the last change of the line, as that is the one judged; the
            // earlier ones are flashes. The last word is only the starting guess for the anchor.
            v.fromEnd = v.shown.back().at - lineEnd;
            v.fromAnchor = v.fromEnd;
            v.anchorWord = words.isEmpty() ? QString() : words.back();
            // A request with no number nor mark ("next verse" as a recogniser
            // prints it) counts from its last word, to the frame as well.
            if (v.shown.back().framedAt)
                v.anchorToFrame = *v.shown.back().framedAt - lineEnd;
        }
        if (v.kind == u'R' || v.kind == u'C') {
            v.scored = true;
            if (v.kind == u'R')
                ++s.references;
            else
                ++s.requests;
            if (e->passage) {
                // The word that completes the passage's number: its last
                // verse (its chapter when named alone), after its chapter.
                const Passage& p = *e->passage;
                // For "Romans 8:28-30" the target is 30, since the program cannot know the whole
                // range before that number is said.
                const int target = e->chapterOnly ? p.chapter : p.verseEnd ? *p.verseEnd : p.verse;
                const std::vector<SpokenNumber> numbers = spokenNumbers(words);
                std::optional<int> anchor;
                // The target is searched for after the chapter, so in "chapter 5 verse 5" the
                // second 5 is the anchor. "8:28" holds both numbers in one word, which is then the
                // anchor itself.
                auto chapterAt =
                    std::find_if(numbers.begin(), numbers.end(),
                                 [&](const SpokenNumber& n) { return n.value == p.chapter; });
                if (e->chapterOnly && chapterAt != numbers.end())
                    anchor = chapterAt->word;
                else if (chapterAt != numbers.end())
                    for (auto it = chapterAt + 1; it != numbers.end() && !anchor; ++it)
                        if (it->value == target)
                            anchor = it->word;
                // A line may name only the verse, as in "verse 17" with the chapter said earlier.
                // Then the first place where the target occurs is taken.
                if (!anchor)
                    for (const SpokenNumber& n : numbers)
                        if (n.value == target && !anchor)
                            anchor = n.word;
                // A recogniser runs the figures together ("316" for 3:16).
                const QString fused = QString::number(p.chapter) + QString::number(target);
                for (const SpokenNumber& n : numbers)
                    if (!anchor && QString::number(n.value) == fused)
                        anchor = n.word;
                // A chapter said alone, expected at its first verse.
                if (!anchor && chapterAt != numbers.end() && p.verse == 1 && !p.verseEnd)
                    anchor = chapterAt->word;
                // A request that names no number ("Next verse, please.", "The
                // next verse: ...") ends with its first sentence.
                if (!anchor && v.kind == u'C')
                    for (int w = 0; w < words.size() && !anchor; ++w)
                        if (QStringLiteral(".:;!?").contains(words[w].back()))
                            anchor = w;
                if (anchor && !v.shown.empty()) {
                    // The anchor indexes the words and their times alike, so both must come from
                    // the same split. With the number said at 42.3 s and the card changed at 42.9
                    // s the delay is 0.6 s.
                    v.fromAnchor = v.shown.back().at - times[size_t(*anchor)];
                    v.anchorWord = words[*anchor];
                    v.anchorToFrame.reset();
                    if (v.shown.back().framedAt)
                        v.anchorToFrame = *v.shown.back().framedAt - times[size_t(*anchor)];
                }
            }
            // Nothing changed because the passage was up already. The line is right, but it adds
            // no delay, as there is no change to measure.
            const bool stands = e->passage && v.shown.empty() && matches(v.before, *e->passage);
            // Only the last passage decides. A line that showed another one first is still right
            // and adds its delay, and the first one counts as a flash.
            if (e->passage && matches(last, *e->passage)) {
                if (v.fromAnchor)
                    (v.kind == u'R' ? s.referenceLatencies : s.requestLatencies)
                        .push_back(*v.fromAnchor);
                if (v.anchorToFrame)
                    (v.kind == u'R' ? s.referenceFrameLatencies : s.requestFrameLatencies)
                        .push_back(*v.anchorToFrame);
            } else if (stands || (v.shown.empty() && (e->orNothing || !e->passage))) {
                // Right: what it names stands already, or nothing is fine.
            } else if (v.shown.empty() && side == Side::live &&
                       std::any_of(
                           v.otherSide.begin(), v.otherSide.end(),
                           [&](const ShownEvent& o) { return matches(o.passage, *e->passage); })) {
                // In a mode judged by Live, the right passage reached Preview only. Such a line is
                // counted by itself, neither as right nor as missed. The branch before took the
                // lines without a passage, so the test above can read it.
                v.held = true;
                ++s.held;
                s.heldLines.push_back(v.line);
            } else if (v.shown.empty()) {
                v.right = false;
                v.fault = Fault::missed;
            } else {
                // Something was shown and the last of it does not match. This holds as well for a
                // cleared card, and for a line marked "(or nothing)" that shows another passage.
                v.right = false;
                v.fault = Fault::wrong;
            }
            if (v.right && !v.held)
                ++(v.kind == u'R' ? s.referencesRight : s.requestsRight);
        } else if (v.kind == u'A') {
            v.scored = true;
            ++s.mentions;
            // Showing nothing is right for a mention. When "nothing" is the only alternative the
            // list is empty, and whatever comes up is wrong.
            if (!v.shown.empty() &&
                std::none_of(e->alternatives.begin(), e->alternatives.end(),
                             [&](const Passage& p) { return matches(last, p); })) {
                v.right = false;
                v.fault = Fault::wrong;
                ++s.mentionsWrong;
            }
        } else if (v.kind == u'N') {
            v.scored = true;
            ++s.ordinary;
            // Any change on the judged card counts against an ordinary line, clearing it included.
            if (!v.shown.empty()) {
                v.right = false;
                v.fault = Fault::wrong;
                ++s.ordinaryWrong;
            }
        }
        if (v.fault == Fault::wrong) {
            ++s.wrong;
            s.issues.push_back({v.line, Fault::wrong, QStringLiteral("wrong ") + shownText(last)});
        } else if (v.fault == Fault::missed) {
            ++s.missed;
            s.issues.push_back({v.line, Fault::missed, QStringLiteral("missed")});
        }
        // A line can add two issues, one for its last passage and one for its flashes. However
        // many flashes there were, they make one issue, named after the first passage shown.
        if (v.flashes) {
            s.flashes += v.flashes;
            s.issues.push_back({v.line, Fault::flash,
                                QStringLiteral("flash ") + shownText(v.shown.front().passage)});
        }
        s.lines.push_back(std::move(v));
    }
    return s;
}

QString report(const Replay& replay, const Score& s, bool everyLine) {
    QString out;
    QTextStream o(&out);
    const QString sideName =
        scoredSide(replay.mode) == Side::live ? QStringLiteral("Live") : QStringLiteral("Preview");
    o << "== " << replay.sermon << " in " << replay.mode << " (" << sideName
      << " judged; times from the line's end and from the spoken number)\n";
    for (const LineVerdict& v : s.lines) {
        // The short form leaves out ordinary lines during which the judged card did not change.
        // The replay must be the one the score was made from, as the line numbers index its
        // script.
        const bool interesting =
            !v.shown.empty() || v.kind == u'R' || v.kind == u'C' || v.kind == u'A' || !v.right;
        if (!everyLine && !interesting)
            continue;
        const ScriptLine& line = replay.script[v.line - 1];
        const std::vector<double> said = saidTimes(replay, v.line - 1);
        const double lineEnd = said.empty() ? line.at : said.back();
        o << QString::asprintf("%4d %7.1f %c ", v.line, line.at, char(v.kind.unicode()));
        o << (v.scored ? (v.held ? "held  " : v.right ? "ok    " : "WRONG ") : "      ");
        o << "\"" << line.text << "\"\n";
        for (size_t k = 0; k < v.shown.size(); ++k) {
            const ShownEvent& e = v.shown[k];
            o << "               " << sideName << " " << shownText(e.passage) << "  "
              << seconds(e.at - lineEnd) << " from the line's end";
            // The delay from the number belongs to the last change, so it is printed there only;
            // the changes before it are marked as flashes.
            if (k + 1 == v.shown.size() && v.fromAnchor && !v.anchorWord.isEmpty() &&
                (v.kind == u'R' || v.kind == u'C')) {
                o << ", " << seconds(*v.fromAnchor) << " from \"" << v.anchorWord << "\"";
                if (v.anchorToFrame)
                    o << " (cast frame " << seconds(*v.anchorToFrame) << ")";
            }
            if (k + 1 < v.shown.size())
                o << "  FLASH";
            o << "\n";
        }
        const QString otherName = scoredSide(replay.mode) == Side::live ? QStringLiteral("Preview")
                                                                        : QStringLiteral("Live");
        for (const ShownEvent& e : v.otherSide)
            o << "               " << otherName << " " << shownText(e.passage) << "  "
              << seconds(e.at - lineEnd) << " from the line's end\n";
        if (v.scored && !v.right)
            o << "               expected " << (v.expected.isEmpty() ? "nothing" : v.expected)
              << "\n";
    }
    if (!s.issues.empty()) {
        o << "-- wrong in " << replay.sermon << " " << replay.mode << ":\n";
        for (const Issue& i : s.issues)
            o << "   " << replay.sermon << ":" << i.line << "  " << i.what << "  \""
              << replay.script[i.line - 1].text << "\"\n";
    }
    o << summary(replay.sermon, replay.mode, s) << "\n";
    return out;
}

QString summary(const QString& label, const QString& mode, const Score& s) {
    const QString sideName =
        scoredSide(mode) == Side::live ? QStringLiteral("Live") : QStringLiteral("Preview");
    // Prints for example "0.60 s (12, p90 1.10 s, longest 1.40 s)", with the number of values
    // after the median. With no values it prints a dash, and the percentile and the longest are
    // not asked for.
    const auto med = [](const std::vector<double>& v) {
        const std::optional<double> m = median(v);
        return m ? QString::asprintf("%.2f s (%zu, p90 %.2f s, longest %.2f s)", *m, v.size(),
                                     *percentile(v, 0.9), *std::max_element(v.begin(), v.end()))
                 : QStringLiteral("-");
    };
    QString out;
    QTextStream o(&out);
    o << "-- " << label << " " << mode << ": R " << s.referencesRight << "/" << s.references
      << " right, C " << s.requestsRight << "/" << s.requests << " right, " << s.held << " held, N "
      << s.ordinaryWrong << "/" << s.ordinary << " wrong, A " << s.mentionsWrong << "/"
      << s.mentions << " wrong, " << s.wrong << " wrong up, " << s.missed << " missed, "
      << s.flashes << " flashes; median number->" << sideName << " " << med(s.referenceLatencies)
      << ", request->" << sideName << " " << med(s.requestLatencies);
    // Frame times exist only for a run with a cast window, so the part is left out when both lists
    // are empty. If only one is, it prints a dash.
    if (!s.referenceFrameLatencies.empty() || !s.requestFrameLatencies.empty())
        o << "; to the cast window's frame: number " << med(s.referenceFrameLatencies)
          << ", request " << med(s.requestFrameLatencies);
    if (!s.heldLines.empty()) {
        o << "; held lines";
        for (int line : s.heldLines)
            o << " " << line;
    }
    return out;
}

void add(Score& total, const Score& s) {
    // The delays are joined value by value, because the median of a total cannot be had from the
    // medians of its parts. Lines, issues and the numbers of held lines are not carried over: they
    // mean something only within one script.
    total.references += s.references;
    total.referencesRight += s.referencesRight;
    total.requests += s.requests;
    total.requestsRight += s.requestsRight;
    total.ordinary += s.ordinary;
    total.ordinaryWrong += s.ordinaryWrong;
    total.mentions += s.mentions;
    total.mentionsWrong += s.mentionsWrong;
    total.wrong += s.wrong;
    total.missed += s.missed;
    total.flashes += s.flashes;
    total.held += s.held;
    total.referenceLatencies.insert(total.referenceLatencies.end(), s.referenceLatencies.begin(),
                                    s.referenceLatencies.end());
    total.requestLatencies.insert(total.requestLatencies.end(), s.requestLatencies.begin(),
                                  s.requestLatencies.end());
    total.referenceFrameLatencies.insert(total.referenceFrameLatencies.end(),
                                         s.referenceFrameLatencies.begin(),
                                         s.referenceFrameLatencies.end());
    total.requestFrameLatencies.insert(total.requestFrameLatencies.end(),
                                       s.requestFrameLatencies.begin(),
                                       s.requestFrameLatencies.end());
}

bool checkAccepted(const Replay& replay, const Score& s, const QList<AcceptedMiss>& accepted,
                   QStringList& out) {
    bool pass = true;
    const auto listed = [&](int line, Fault fault) {
        // The passage is not compared, so an entry for a wrong passage on a line accepts any wrong
        // passage there in that mode.
        return std::any_of(accepted.begin(), accepted.end(), [&](const AcceptedMiss& m) {
            return m.sermon == replay.sermon && m.mode == replay.mode && m.line == line &&
                   m.fault == fault;
        });
    };
    for (const Issue& i : s.issues) {
        if (listed(i.line, i.fault))
            continue;
        pass = false;
        // The spoken text goes in with the last call, which fills its places in one pass. A
        // percent sign and digit in the text are therefore not taken for a place to fill.
        out << QStringLiteral("FAIL %1:%2 %3 %4  \"%5\"")
                   .arg(replay.sermon)
                   .arg(i.line)
                   .arg(replay.mode, i.what, replay.script[i.line - 1].text);
    }
    // An accepted miss that no longer happens is reported so that its entry can be taken out, but
    // it does not fail the check.
    for (const AcceptedMiss& m : accepted) {
        if (m.sermon != replay.sermon || m.mode != replay.mode)
            continue;
        const bool still = std::any_of(s.issues.begin(), s.issues.end(), [&](const Issue& i) {
            return i.line == m.line && i.fault == m.fault;
        });
        if (!still)
            out << QStringLiteral("now right %1:%2 %3 %4 (listed: %5)")
                       .arg(m.sermon)
                       .arg(m.line)
                       .arg(m.mode, m.what, m.reason);
    }
    return pass;
}

} // namespace qv::sermon_bench
