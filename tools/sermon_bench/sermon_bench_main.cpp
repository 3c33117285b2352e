// The sermon bench: replays timed speech scripts through the program's
// detection path in Auto and in Hybrid, prints what went up and when, and
// scores it against expect files. See README.md ("The sermon bench").

#include "sermon_realtime.h"
#include "sermon_replay.h"
#include "sermon_score.h"

#include "base/errors.h"
#include "core/startup/uncaught_errors.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

using namespace qv::sermon_bench;

namespace {

// Writes the bytes by length, so a percent sign in a sermon's words is not taken as a format. The
// flush lets each report appear as soon as its replay ends.
void print(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

// Returns 0 when the run passes, 1 when something wrong is not among the accepted misses, 2 for
// unusable arguments or files, and 3 when a replay throws. Without --accepted nothing sets pass to
// false, so a poor score alone still returns 0.
int main(int argc, char** argv) {
    // Both variables must be in place before the application object is built, as Qt picks its
    // platform there. A value the caller has set wins, which lets a timed run use a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own debug print stays out of the report.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false;*.warning=false");
    qv::startup::GuardedApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvantis-sermon-bench"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Replays timed speech scripts (NAME.script, the development service's format) through "
        "the program in Auto and Hybrid and reports what went Live and into Preview. With an "
        "expect file beside a script (NAME.expect.tsv) the lines are scored."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("scripts"),
                                 QStringLiteral("Speech scripts, or folders holding them."));
    const QCommandLineOption modeOption(QStringLiteral("mode"),
                                        QStringLiteral("Auto, Hybrid or both (the default)."),
                                        QStringLiteral("mode"), QStringLiteral("both"));
    const QCommandLineOption acceptedOption(
        QStringLiteral("accepted"),
        QStringLiteral("Accepted misses: the run fails on any wrong verse, flash or miss not "
                       "listed there."),
        QStringLiteral("file"));
    const QCommandLineOption allOption(QStringLiteral("all"),
                                       QStringLiteral("Print every line, not only those that "
                                                      "showed something or name a passage."));
    const QCommandLineOption logOption(
        QStringLiteral("program-log"),
        QStringLiteral("Where the program's and the development service's own prints go (by "
                       "default a file in the scratch profile, named on a failure)."),
        QStringLiteral("file"));
    const QCommandLineOption shownOption(
        QStringLiteral("shown"),
        QStringLiteral("Keep the program's window shown (off screen) while it listens; hidden, "
                       "a run takes half the time."));
    const QCommandLineOption paceOption(
        QStringLiteral("word-ms"),
        QStringLiteral("Say the words this many milliseconds apart, each line ending at its "
                       "time (by default a line's words are spread from the end of the line "
                       "before, as the development service says them)."),
        QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption realTimeOption(
        QStringLiteral("real-time"),
        QStringLiteral("A timed run: the program on the real clock with its window shown and a "
                       "cast window on a second screen when there is one, the stand-ins in a "
                       "process of their own; times then hold the program's own time (run it "
                       "under an X server: scripts/sermon-timed-run.sh)."));
    const QCommandLineOption betweenOption(
        QStringLiteral("between"),
        QStringLiteral("In a timed run, how many times faster than spoken the lines go that "
                       "are no reference or request of the expect file, nor follow one."),
        QStringLiteral("speed"), QStringLiteral("8"));
    const QCommandLineOption quietOption(
        QStringLiteral("summary"), QStringLiteral("Print only the wrong lines and the summaries."));
    parser.addOptions({modeOption, acceptedOption, allOption, quietOption, logOption, shownOption,
                       paceOption, realTimeOption, betweenOption});
    parser.process(app);

    // Folders are expanded in name order, without going into subfolders, so the reports keep the
    // same order from run to run. Anything that is not a folder is taken as a script, whatever its
    // suffix.
    QStringList scripts;
    for (const QString& arg : parser.positionalArguments()) {
        const QFileInfo info(arg);
        if (info.isDir()) {
            const QDir dir(arg);
            for (const QString& name :
                 dir.entryList({QStringLiteral("*.script")}, QDir::Files, QDir::Name))
                scripts << dir.filePath(name);
        } else {
            scripts << arg;
        }
    }
    if (scripts.isEmpty()) {
        print(parser.helpText());
        return 2;
    }
    QStringList modes;
    // The word "both" matches both tests, so Auto runs first and then Hybrid. Any other word
    // leaves the list empty and is turned down below.
    const QString mode = parser.value(modeOption).toLower();
    if (mode == QLatin1String("auto") || mode == QLatin1String("both"))
        modes << QStringLiteral("Auto");
    if (mode == QLatin1String("hybrid") || mode == QLatin1String("both"))
        modes << QStringLiteral("Hybrid");
    if (modes.isEmpty()) {
        print(QStringLiteral("--mode is Auto, Hybrid or both\n"));
        return 2;
    }
    // Unset means that nothing is checked. A list that is set but empty is the strictest case,
    // with no miss accepted. It is read before the first replay, so a bad file costs no replay
    // time.
    std::optional<QList<AcceptedMiss>> accepted;
    if (parser.isSet(acceptedOption)) {
        QString why;
        accepted = readAcceptedMisses(parser.value(acceptedOption), &why);
        if (!accepted) {
            print(why + u'\n');
            return 2;
        }
    }

    // One scratch profile for every run: the built-in text is written once.
    QTemporaryDir home;
    // The default log lies in the scratch folder, which is deleted when main returns. To keep the
    // log after a run, --program-log must name a file elsewhere.
    const QString log = parser.isSet(logOption) ? parser.value(logOption)
                                                : home.filePath(QStringLiteral("program.log"));
    // Sends the whole process's stderr to the log, replacing what the file held. From here on the
    // bench's own messages have to go through print(), or they would end up in the log as well.
    if (!std::freopen(QFile::encodeName(log).constData(), "w", stderr)) {
        print(QStringLiteral("cannot write %1\n").arg(log));
        return 2;
    }
    bool pass = true;
    QStringList verdicts;
    QStringList summaries;
    std::map<QString, Score> totals;
    int scored = 0;
    for (const QString& path : scripts) {
        QString why;
        // Each script is read when its turn comes, so a bad third script ends the run after the
        // first two were replayed and reported, without a summary.
        const std::optional<QList<ScriptLine>> script = readScript(path, &why);
        if (!script) {
            print(why + u'\n');
            return 2;
        }
        // Drops the last suffix only: "easter.part1.script" gives "easter.part1" and looks for
        // "easter.part1.expect.tsv" beside it.
        const QString sermon = QFileInfo(path).completeBaseName();
        const QString expectPath =
            QFileInfo(path).dir().filePath(sermon + QStringLiteral(".expect.tsv"));
        // A script without an expect file is still replayed and reported, but stays out of the
        // totals and the accepted check. One whose expect file cannot be read ends the run, so it
        // does not pass as unscored.
        std::optional<std::map<int, Expectation>> expect;
        if (QFileInfo::exists(expectPath)) {
            expect = readExpect(expectPath, &why);
            if (!expect) {
                print(why + u'\n');
                return 2;
            }
        }
        for (const QString& m : modes) {
            Replay result;
            try {
                if (parser.isSet(realTimeOption)) {
                    // Takes a pointer to the expectations, null when there are none. They live
                    // outside the loop over the modes and so outlast the replay. The --shown and
                    // --word-ms options have no effect on this branch.
                    RealTimeOptions options{sermon, m, *script, expect ? &*expect : nullptr};
                    // Text that is no number reads as 0 and is raised to 1, as is 0.5, so lines in
                    // between are never asked to go slower than spoken.
                    options.between = std::max(1.0, parser.value(betweenOption).toDouble());
                    result = replayInRealTime(options, home.path());
                } else {
                    ReplayOptions options{sermon, m, *script};
                    options.shown = parser.isSet(shownOption);
                    // Milliseconds become seconds: 250 gives 0.25. The default of 0 leaves the
                    // words spread over the line.
                    options.wordSeconds = parser.value(paceOption).toDouble() / 1000.0;
                    result = replay(options, home.path());
                }
            } catch (const std::exception& e) {
                // One failed replay ends the whole bench. The end of the log, at most 8000 bytes,
                // is printed now because the scratch folder goes away with the process; a log
                // named by the caller stays and is not repeated.
                print(QStringLiteral("%1 %2: %3\n").arg(sermon, m, QString::fromUtf8(e.what())));
                if (!parser.isSet(logOption)) {
                    QFile programLog(log);
                    if (programLog.open(QIODevice::ReadOnly))
                        print(QStringLiteral("-- the program's prints:\n") +
                              QString::fromUtf8(programLog.readAll().right(8000)));
                }
                return 3;
            }
            const Score s = score(result, expect ? &*expect : nullptr);
            QString text = report(result, s, parser.isSet(allOption));
            if (parser.isSet(quietOption)) {
                // Picks lines by how they begin, so it depends on the layout that report() gives
                // its text. Change the two together.
                QStringList kept;
                for (const QString& line : text.split(u'\n'))
                    if (line.startsWith(QLatin1String("-- ")) ||
                        line.startsWith(QLatin1String("   ")))
                        kept << line;
                text = kept.join(u'\n') + u'\n';
            }
            print(text + u'\n');
            summaries << summary(sermon, m, s);
            if (expect) {
                add(totals[m], s);
                ++scored;
            }
            // checkAccepted stands before "&& pass" so that it runs for every scored replay. The
            // other way round, the first failure would skip the later checks and their verdicts.
            if (accepted && expect)
                pass = checkAccepted(result, s, *accepted, verdicts) && pass;
        }
    }
    // Counts scored replays against modes, so totals appear only when they add something: one
    // script in both modes gives 2 against 2 and no totals, two scripts give 4 against 2.
    if (scored > int(totals.size()))
        for (const auto& [m, total] : totals)
            summaries << summary(QStringLiteral("all"), m, total);
    print(QStringLiteral("== summary\n") + summaries.join(u'\n') + u'\n');
    if (accepted) {
        if (!verdicts.isEmpty())
            print(verdicts.join(u'\n') + u'\n');
        print(pass ? QStringLiteral("PASS: nothing wrong beyond the accepted misses\n")
                   : QStringLiteral("FAILED: wrong verses, flashes or misses not in %1\n")
                         .arg(parser.value(acceptedOption)));
    }
    return pass ? 0 : 1;
}
