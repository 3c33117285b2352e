// Cost of reading the live transcript: the spoken reference detector over the
// last 15 words (run after every final line and many interim results) and the
// command classifier over final lines. Both must stay far below the 67 ms a
// displayed frame may take; the detector's target is a 15-word window in under
// 20 µs (median of the repetitions).
#include "features/speech_reading/sermon_command_classifier.h"
#include "features/speech_reading/spoken_reference_detector.h"

#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

using namespace qv::speech_reading;

// Sermon speech as a recogniser writes it: capitals, sentence marks,
// "3:16" for a spoken reference, numbers as words or digits.
const char* const kWithReference[] = {
    "and this morning I want us to turn to John chapter three verse sixteen together",
    "so if you have your Bibles open with me to Romans 8:28 and we will read",
    "Paul writes in first Corinthians thirteen four love is patient love is kind it does",
    "the psalmist says in Psalms twenty three the Lord is my shepherd I shall not want",
    "we read in Ephesians chapter two verses eight through ten for by grace are you saved",
    "look at what Jesus says in Matthew 5:3 blessed are the poor in spirit for theirs",
    "turn with me to Jude 24 now unto him that is able to keep you from",
    "and then in Genesis 1 1 in the beginning God created the heaven and the earth",
    "it says in Hebrews eleven one now faith is the substance of things hoped for and",
    "let's look at Isaiah chapter forty verse thirty one but they that wait upon the Lord",
    "as we saw in Acts two thirty eight repent and be baptized every one of you",
    "so go to second Timothy three sixteen all scripture is given by inspiration of God and",
    "Philippians 4:13 I can do all things through Christ which strengtheneth me and that is",
    "the book of Proverbs three five to six trust in the Lord with all thine heart",
    "and the prophet says in Jeremiah 29 11 for I know the thoughts that I think",
    "in Revelation chapter twenty one verse four God shall wipe away all tears from their eyes",
};

// Some of these contain number words without a book, as in "every one of those burdens", so the
// detector meets partial cues and not just plain prose.
const char* const kWithoutReference[] = {
    "and I want you to know this morning that God has not forgotten you in your",
    "so many of us come into this house carrying burdens that were never ours to carry",
    "and the grace of God is sufficient for every one of those burdens my brother and",
    "when I was a young man my father used to tell me that faith is not",
    "a feeling it is a decision that you make every single morning when you wake up",
    "and so church we need to understand what it means to walk in love with one",
    "another not just on Sunday morning but on Monday and Tuesday and every day of the",
    "week because the world is watching how we treat each other and how we respond when",
    "things do not go the way that we planned them to go can I get an amen",
    "somebody turn to your neighbour and tell them neighbour God is not finished with you yet",
    "because he who began a good work in you is faithful to complete it in his time",
    "and his time is not our time his ways are higher than our ways and his thoughts",
};

// Takes the array by reference, so its length is kept and the range loop works. Splitting happens
// here, ahead of the timed loops, which then measure detection alone.
QList<QStringList> windows(const auto& texts) {
    QList<QStringList> out;
    for (const char* text : texts) {
        // Words are dropped from the front, so the newest 15 stay. The Romans 8:28 text has 16
        // words and loses its leading "so"; a text of 15 or fewer is kept whole.
        QStringList words = QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
        // The controller passes at most the last 15 words.
        while (words.size() > 15)
            words.removeFirst();
        out.append(words);
    }
    return out;
}

// One detector serves all iterations, so its construction is not timed and anything it keeps
// carries over from window to window. The input must not be empty, because input[0] is read before
// the index is checked.
void detectWindows(benchmark::State& state, const QList<QStringList>& input) {
    SpokenReferenceDetector detector;
    qsizetype i = 0;
    int found = 0;
    for (auto _ : state) {
        auto result = detector.detect(input[i]);
        // has_value() adds 0 or 1, so this counts windows with a result, not whether the reference
        // is the right one.
        found += result.has_value();
        benchmark::DoNotOptimize(result);
        // Wrapping with a compare keeps a division out of the loop, whose body is meant to take
        // only microseconds.
        if (++i == input.size())
            i = 0;
    }
    // The share of windows with a detection: 15 hits in each round of 16 would show as 0.9375. A
    // run that stops partway through a round weights the earlier texts slightly more.
    state.counters["found"] = double(found) / double(state.iterations());
    // kIsRate makes the library divide the iteration count by the elapsed time, giving windows per
    // second.
    state.counters["windows/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DetectWindowWithReference(benchmark::State& state) {
    // The library calls this function repeatedly, to settle the iteration count and for each
    // repetition. The static makes the word lists once for all of those calls.
    static const QList<QStringList> input = windows(kWithReference);
    detectWindows(state, input);
}
// Nine repetitions are reduced to aggregates such as the median, which is the fifth of the nine
// sorted times and so resists a single disturbed run.
BENCHMARK(BM_DetectWindowWithReference)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_DetectWindowWithoutReference(benchmark::State& state) {
    // With this input, a "found" value above zero means that a reference was read from text that
    // names none.
    static const QList<QStringList> input = windows(kWithoutReference);
    detectWindows(state, input);
}
BENCHMARK(BM_DetectWindowWithoutReference)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Six short requests come first, then four stretches of plain sermon speech, so the time is an
// average over both kinds.
const char* const kLines[] = {
    "Next verse, please",
    "let's go back to the previous",
    "look at verse 12 with me",
    "what does propitiation mean",
    "read it in the New King James Version",
    "switch to the N.I.V.",
    "and the grace of God is sufficient for every one of those burdens",
    "so many of us come into this house carrying burdens that were never ours",
    "when I was a young man my father used to tell me that faith",
    "because he who began a good work in you is faithful to complete it",
};

void BM_ClassifyLine(benchmark::State& state) {
    QList<QString> lines;
    for (const char* line : kLines)
        lines.append(QString::fromUtf8(line));
    // Only the abbreviation of each version is filled in; the other fields keep their defaults. A
    // classifier that came to match on another field would need it set here as well.
    QList<qv::bibles::BibleVersion> versions;
    for (const char* abbreviation : {"KJV", "NKJV", "NIV", "ESV", "NLT", "NASB", "AMP", "MSG"}) {
        qv::bibles::BibleVersion v;
        v.abbreviation = QString::fromLatin1(abbreviation);
        versions.append(v);
    }
    // Built once and const, so the loop times classify() alone and can call only const members.
    const SermonCommandClassifier classifier;
    qsizetype i = 0;
    int commands = 0;
    for (auto _ : state) {
        // Lines and versions are prepared before the loop, so no string conversion is counted in
        // the time.
        auto command = classifier.classify(lines[i], versions);
        commands += command.has_value();
        benchmark::DoNotOptimize(command);
        if (++i == lines.size())
            i = 0;
    }
    // The share of lines taken as a command. If just the six requests were recognised, full rounds
    // of ten lines would give 0.6, so a shift in this figure points to changed behaviour and not
    // merely changed speed.
    state.counters["commands"] = double(commands) / double(state.iterations());
    state.counters["lines/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClassifyLine)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace
