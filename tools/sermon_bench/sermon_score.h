#pragma once

// The sermon bench's reading of what a replay showed: per line what went up,
// the flashes, and, given an expect file, what was right and wrong, with the
// latencies and the misses a project accepts for now.

#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace qv::sermon_bench {

// A passage as staged or as expected. A chapter named alone is expected as
// its first verse.
struct Passage {
    QString book; // canonical name
    int chapter = 0;
    int verse = 0;
    std::optional<int> verseEnd;

    int lastVerse() const { return verseEnd.value_or(verse); }
    // "Romans 8:28-30"
    QString text() const;
    bool operator==(const Passage&) const = default;
};

// "Romans 8:28-30", "Psalm 23", "1 Corinthians 13:1"; nothing for anything else.
std::optional<Passage> parsePassage(const QString& text);

// One timed line of a speech script (seconds of audio at its end).
struct ScriptLine {
    double at = 0;
    QString text;
};

// A script in the development service's format; nothing, with the reason, on a fault.
std::optional<QList<ScriptLine>> readScript(const QString& path, QString* whyNot);

// When each word of a line is said, its last word at the line's end: spread
// evenly from the end of the line before (as the development service says
// them), or `wordSeconds` apart (a steady pace, the line starting no earlier
// than the end of the one before).
std::vector<double> wordTimes(const QList<ScriptLine>& script, int line, double wordSeconds = 0);

enum class Side { live, preview };

// Something going up on one side during a replay; `line` is the line being
// said, or the last one said while the next has not started.
struct ShownEvent {
    int line = 0;  // 0-based
    double at = 0; // seconds of the sermon
    Side side = Side::live;
    std::optional<Passage> passage; // nothing: cleared
    // A timed run's: the cast window's first new frame after it.
    std::optional<double> framedAt;
};

struct Replay {
    QString sermon; // "E1"
    QString mode;   // "Auto" or "Hybrid"
    QList<ScriptLine> script;
    std::vector<ShownEvent> events;
    // The pace the words were said at (wordTimes).
    double wordSeconds = 0;
    // A timed run's (sermon_realtime.h): when each word of each line went
    // out, the last one with the final line, on the events' clock; empty on
    // the virtual clock, where wordTimes says it.
    std::vector<std::vector<double>> saidAt;
    // A timed run's events carry the cast window's frames.
    bool framesMeasured = false;
};

// When each word of the line was said, on the replay's clock.
std::vector<double> saidTimes(const Replay& replay, int line);

// One line of an expect file.
struct Expectation {
    int line = 0; // 1-based, as the file counts
    QChar kind;   // R, C, N or A
    QString expected;
    // Nothing expected when absent (N, "(nothing yet)").
    std::optional<Passage> passage;
    bool orNothing = false;
    // A chapter named alone ("Psalm 23"), shown as its first verse.
    bool chapterOnly = false;
    // A passing mention (A): any of these or nothing ("Ephesians 2:2 or 2:3
    // or nothing", "Psalm 23 acceptable either way"); anything else is wrong.
    QList<Passage> alternatives;
};

// Lines not listed are ordinary speech (N); nothing, with the reason, on a fault.
std::optional<std::map<int, Expectation>> readExpect(const QString& path, QString* whyNot);

enum class Fault { wrong, flash, missed };
QString faultName(Fault fault);

struct Issue {
    int line = 0; // 1-based
    Fault fault = Fault::wrong;
    QString what; // "wrong Romans 6:4", "flash Romans 10:9", "missed"
};

// A miss the project knows of: sermon, line, mode, what, reason.
struct AcceptedMiss {
    QString sermon;
    int line = 0;
    QString mode;
    Fault fault = Fault::wrong;
    QString what;
    QString reason;
};
std::optional<QList<AcceptedMiss>> readAcceptedMisses(const QString& path, QString* whyNot);

struct LineVerdict {
    int line = 0; // 1-based
    QChar kind = u'N';
    QString expected;
    // The passages that went up on the scored side, in order, with their times.
    std::vector<ShownEvent> shown;
    // What went up on the other side meanwhile, where it differs from the
    // scored side (Live and Preview change together in Auto).
    std::vector<ShownEvent> otherSide;
    // What stood there as the line began.
    std::optional<Passage> before;
    bool scored = false;
    bool right = true;
    // Auto put nothing live but staged the expected passage in Preview:
    // sure enough to show the operator, not to send by itself.
    bool held = false;
    std::optional<Fault> fault;
    int flashes = 0;
    // Seconds from the line's end, and from the anchor word (the spoken
    // number of a reference or request, else the line's last word).
    std::optional<double> fromEnd;
    std::optional<double> fromAnchor;
    // A timed run's: from the anchor word to the cast window's frame.
    std::optional<double> anchorToFrame;
    QString anchorWord;
};

struct Score {
    int references = 0, referencesRight = 0;
    int requests = 0, requestsRight = 0;
    int ordinary = 0, ordinaryWrong = 0;
    int mentions = 0, mentionsWrong = 0;
    int wrong = 0;                          // lines that put a wrong passage up
    int missed = 0;                         // references and requests that put nothing up
    int flashes = 0;                        // passages shown and replaced within one line
    int held = 0;                           // references and requests held in Preview (Auto)
    std::vector<int> heldLines;             // their lines, 1-based (one replay's only)
    std::vector<double> referenceLatencies; // from the spoken number
    std::vector<double> requestLatencies;   // from the last word said of it
    // A timed run's, to the cast window's first frame after the change.
    std::vector<double> referenceFrameLatencies;
    std::vector<double> requestFrameLatencies;
    std::vector<LineVerdict> lines;
    std::vector<Issue> issues;
};

// The side a mode is judged on: Live in Auto, Preview in Hybrid.
Side scoredSide(const QString& mode);

// Judges a replay; without expectations every line is shown unscored, flashes
// still counted.
Score score(const Replay& replay, const std::map<int, Expectation>* expect);

std::optional<double> median(std::vector<double> values);
// The value that this share of the values (0.9: nine in ten) does not exceed.
std::optional<double> percentile(std::vector<double> values, double share);

// The report of one replay, a line per line that showed something or was a
// reference or request (all lines with `everyLine`), then the wrong ones and
// a summary.
QString report(const Replay& replay, const Score& score, bool everyLine);

// "-- E1 Auto: R 20/21 right, ...": the counts and the median latencies.
QString summary(const QString& label, const QString& mode, const Score& score);
// Adds a replay's counts and latencies to a total over several.
void add(Score& total, const Score& score);

// The issues not in the accepted list ("FAIL ...") and the accepted ones now
// right ("now right ..."); true when nothing fails.
bool checkAccepted(const Replay& replay, const Score& score, const QList<AcceptedMiss>& accepted,
                   QStringList& out);

} // namespace qv::sermon_bench
