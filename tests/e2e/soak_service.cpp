#include "soak_service.h"

#include "app/quorvantis_app.h"
#include "core/services/auth/auth_notifier.h"
#include "features/casting/casting_notifier.h"
#include "features/follow/follow_wire.h"
#include "features/notes_panel/note_column.h"
#include "features/notes_panel/note_editor_controller.h"
#include "features/notes_panel/note_editor_view.h"
#include "features/notes_panel/note_list_row.h"
#include "features/notes_panel/notes_list_column.h"
#include "features/notes_panel/notes_panel.h"
#include "features/presenter/bottom_tabs.h"
#include "features/presenter/bottom_tabs_panel.h"
#include "features/presenter/presenter_page.h"
#include "features/transcription/audio_providers.h"
#include "features/transcription/transcription_controller.h"
#include "features/verses/verses_controller.h"
#include "platform/cast_host/cast_window.h"
#include "soak_stand_ins.h"
#include "support/event_watch.h"
#include "support/fake_audio_recorder.h"
#include "support/fake_stt_server.h"
#include "support/mouse_click.h"
#include "support/task_probe.h"
#include "support/test_util.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <malloc.h>
#include <map>
#include <set>
#include <sys/resource.h>
#include <unistd.h>

namespace qv::test {

namespace {

using transcription::AutoFireMode;
using transcription::transcriptionControllerProvider;

// At this gap a sermon minute holds 25 lines, and a step of 300 seconds holds 125.
constexpr double kLineGapSeconds = 2.4;
constexpr int kStepSeconds = 300;
constexpr int kVerseChangeSeconds = 30;
constexpr int kNoteWordSeconds = 60;
constexpr int kBytesPerSecond = 32000;

struct ScriptVerse {
    const char* book;
    int chapter;
    int verse;
};

// Verses with at least two more after them in their chapter.
constexpr ScriptVerse kVerses[] = {
    {"John", 3, 16},     {"Romans", 8, 28},      {"Psalms", 23, 1},       {"Genesis", 1, 1},
    {"Ephesians", 2, 8}, {"Philippians", 4, 13}, {"Isaiah", 40, 28},      {"Proverbs", 3, 5},
    {"Matthew", 5, 14},  {"Hebrews", 11, 1},     {"Jeremiah", 29, 11},    {"Joshua", 1, 9},
    {"Micah", 6, 8},     {"Galatians", 5, 22},   {"Colossians", 3, 17},   {"Psalms", 46, 1},
    {"Romans", 12, 1},   {"Matthew", 6, 25},     {"Lamentations", 3, 22}, {"Luke", 15, 4},
};

const char* const kOpeners[] = {"Church,", "Friends,",  "Listen,",    "Beloved,",
                                "Today",   "Remember,", "Hear this,", "Brothers and sisters,"};
const char* const kSubjects[] = {"grace",    "mercy",   "faith", "hope",     "patience",
                                 "kindness", "courage", "peace", "gladness", "wisdom"};
const char* const kVerbs[] = {"carries us through",    "meets us in",     "waits for us in",
                              "shines into",           "holds us in",     "finds us in",
                              "walks with us through", "lifts us out of", "speaks to us in",
                              "stays with us in",      "calls to us in",  "rests on us in"};
const char* const kPlaces[] = {"the long night",   "the quiet morning", "the busy week",
                               "the hard season",  "the crowded room",  "the empty table",
                               "the open field",   "the narrow road",   "the storm outside",
                               "the waiting room", "the kitchen",       "the school run"};
// A hymn in the public domain, sung in song mode.
const char* const kHymn[] = {
    "Amazing grace how sweet the sound",       "That saved a wretch like me",
    "I once was lost but now am found",        "Was blind but now I see",
    "Twas grace that taught my heart to fear", "And grace my fears relieved",
    "How precious did that grace appear",      "The hour I first believed"};
constexpr int kHymnLines = int(std::size(kHymn));
// Every 500 lines (20 minutes), from line 60 on.
constexpr int kHymnEvery = 500;
constexpr int kHymnAt = 60;

bool inHymn(int index) {
    const int at = index % kHymnEvery;
    return at >= kHymnAt && at < kHymnAt + kHymnLines;
}

QString speechLine(int n) {
    return QStringLiteral("%1 %2 %3 %4.")
        .arg(QLatin1String(kOpeners[n % 8]), QLatin1String(kSubjects[(n / 8) % 10]),
             QLatin1String(kVerbs[(n / 80) % 12]), QLatin1String(kPlaces[(n / 960 + n) % 12]));
}

// The second field of statm is the resident set in pages, hence the page size. An unreadable file
// gives 0, which shows in the table as no memory rather than stopping the run.
qint64 residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Adds the blocks malloc serves by mmap to those in use in its arenas; large buffers would be left
// out otherwise. Unlike the resident size, this leaves out memory freed but kept by the allocator.
qint64 heapInUseBytes() {
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// Takes its own copy to sort. The position is cut to a whole index and held to the last element:
// the median of 4 values is index 2, the third smallest. Without samples it gives -1, which the
// table prints, so that an empty step is not read as a latency of zero.
double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const auto at = size_t(std::min<double>(double(values.size() - 1), p * double(values.size())));
    return values[at];
}

// False for no verse at all. Book names are compared as text, so the script has to spell them as
// the program does.
bool showsVerse(const verses::VerseRefPtr& verse, const SermonLine& line) {
    return verse && verse->book == line.book && verse->chapter == line.chapter &&
           verse->verse == line.verse;
}

} // namespace

// The result depends on the length alone, so two runs of the same length say the same lines. Line
// i is due at (i + 1) x 2.4 seconds, the moment it has been fully said: ten minutes give 250
// lines, the first at 2.4 s and the last at 600 s.
std::vector<SermonLine> generateSermon(int minutes) {
    std::vector<SermonLine> lines;
    const int count = int(minutes * 60 / kLineGapSeconds);
    int speech = 0;
    int references = 0;
    int commands = 0;
    for (int i = 0; i < count; ++i) {
        SermonLine line;
        line.atSeconds = (i + 1) * kLineGapSeconds;
        if (inHymn(i)) {
            line.kind = SermonLine::Kind::song;
            line.text = QString::fromLatin1(kHymn[(i % kHymnEvery) - kHymnAt]);
        } else if (i % 23 == 11) {
            line.kind = SermonLine::Kind::command;
            line.text = commands++ % 2 == 0 ? QStringLiteral("Next verse.")
                                            : QStringLiteral("Previous verse.");
        } else if (i % 5 == 2) {
            const int k = references++;
            const ScriptVerse& v = kVerses[k % std::size(kVerses)];
            line.kind = SermonLine::Kind::reference;
            line.book = QString::fromLatin1(v.book);
            line.chapter = v.chapter;
            // Each pass over the 20 verses moves one verse further, for three passes: John 3:16 at
            // k = 0, 3:17 at k = 20, 3:18 at k = 40, and 3:16 again at k = 60. That makes 60
            // different references.
            line.verse = v.verse + (k / int(std::size(kVerses))) % 3;
            // The verse number comes last, so only the final line names the verse.
            static const char* const kForms[] = {"Turn with me to %1 chapter %2 verse %3.",
                                                 "Now look at %1 %2 verse %3.",
                                                 "Our text is %1 chapter %2 verse %3."};
            line.text =
                QString::fromLatin1(kForms[k % 3]).arg(line.book).arg(line.chapter).arg(line.verse);
        } else {
            line.text = speechLine(speech++);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Shared by the final table and the progress line printed during the run. The widths follow the
// column heads in table(), so a change to one needs the other.
QString stepRow(const SoakStep& s) {
    return QStringLiteral("%1  %2  %3  %4  %5  %6  %7  %8(%9)  %10(%11)")
        .arg(s.sermonMinute, 6)
        .arg(s.finalLines, 5)
        .arg(s.residentMb, 6, 'f', 1)
        .arg(s.heapInUseMb, 7, 'f', 1)
        .arg(s.cpuMsPerLine, 11, 'f', 2)
        .arg(s.loopP99Ms, 11, 'f', 2)
        .arg(s.loopMaxMs, 11, 'f', 1)
        .arg(s.finalToPreviewMs, 16, 'f', 2)
        .arg(s.previewSamples)
        .arg(s.finalToCastFrameMs, 18, 'f', 2)
        .arg(s.castSamples);
}

QString SoakReport::table() const {
    QString out =
        QStringLiteral("minute  lines  rss_mb  heap_mb  cpu_ms/line  loop_p99_ms  loop_max_ms  "
                       "final>preview_ms(n)  final>cast_frame_ms(n)\n");
    for (const SoakStep& s : steps)
        out += stepRow(s) + u'\n';
    out += QStringLiteral("lines scripted %1, sent %2, stored %3 (missing %4, twice %5, "
                          "unexpected %6), client indexes in order: %7\n")
               .arg(scriptedLines)
               .arg(linesSent)
               .arg(storedLines)
               .arg(missing.size())
               .arg(duplicated.size())
               .arg(unexpected.size())
               .arg(clientIndexesInOrder ? "yes" : "no");
    for (const QString& line : missing)
        out += QStringLiteral("  missing: %1\n").arg(line);
    for (const QString& line : duplicated)
        out += QStringLiteral("  twice: %1\n").arg(line);
    for (const QString& line : unexpected)
        out += QStringLiteral("  unexpected: %1\n").arg(line);
    out += QStringLiteral("references scripted %1, not detected %2; detections stored on lines "
                          "%3; service detection calls %4, metrics stored %5\n")
               .arg(scriptedReferences)
               .arg(referencesNotStored.size())
               .arg(storedDetections)
               .arg(serviceDetectCalls)
               .arg(storedMetrics);
    for (const QString& verse : referencesNotStored)
        out += QStringLiteral("  not detected: %1\n").arg(verse);
    out += QStringLiteral("note saves %1 (every word kept: %2); cast frames %3; longest event "
                          "loop stall %4 ms; real time %5 s\n")
               .arg(noteSavesAsked)
               .arg(noteHoldsEveryWord ? "yes" : "no")
               .arg(castFrames)
               .arg(longestLoopStallMs, 0, 'f', 1)
               .arg(realSeconds, 0, 'f', 1);
    return out;
}

struct SoakService::Impl {
    FakeAudioSystem audio;
    std::unique_ptr<SoakStandIns> standIns;
    state::Provider<audio::AudioRecorderFactory> recorders{
        "soakRecorders", [this](state::Ref&) { return audio.factory(); }};
};

// The override puts the fake microphone in place of the real recorder; runService later pushes the
// sermon's audio through that same fake system.
SoakService::SoakService() : impl_(std::make_unique<Impl>()) {
    impl_->audio.setDevices({{QStringLiteral("soak-mic"), QStringLiteral("Soak microphone")}});
    extraSeams = [this](state::Container& c) {
        c.overrideWith(transcription::audioRecorderFactoryProvider, impl_->recorders);
    };
}

// Defined here because Impl is a complete type only in this file, which unique_ptr needs to delete
// it.
SoakService::~SoakService() = default;

// Runs the whole service and fills the report. A set-up step that fails returns the report as it
// stands, so its figures mean something only when the test has no failure recorded.
SoakReport SoakService::runService(const SoakPlan& plan) {
    SoakReport report;
    const std::vector<SermonLine> sermon = generateSermon(plan.sermonMinutes);
    report.scriptedLines = int(sermon.size());
    {
        QList<FakeSttServer::TimedLine> timed;
        // Built from the same list in the same order, so the index that comes back with a final
        // line is also its place in the sermon.
        for (const SermonLine& line : sermon)
            timed.append({line.atSeconds, line.text});
        impl_->standIns = std::make_unique<SoakStandIns>(timed);
    }
    SoakStandIns& standIns = *impl_->standIns;
    if (!standIns.ready())
        return report;
    useService(standIns.environment());
    const auto live = [&](const QString& channel) {
        return standIns.ask({{"ask", "live"}, {"channel", channel.toStdString()}});
    };

    startProgram();
    // A fatal assertion leaves only the function it stands in, so the caller has to ask for it
    // before going on with a program that did not start.
    if (::testing::Test::HasFatalFailure())
        return report;
    signIn();
    if (::testing::Test::HasFatalFailure())
        return report;
    auto& controller = container().notifier(transcriptionControllerProvider);
    if (!waitUntil([&] { return controller.startupDone(); }, 60000) ||
        !controller.localKjvVersionId()) {
        ADD_FAILURE() << "the transcription controller did not start with the built-in text";
        return report;
    }
    // The comparison at the end reads the lines stored by the service, so saving the transcript
    // has to be on before the session starts.
    controller.setSaveTranscript(true);
    controller.setAutoFireMode(AutoFireMode::hybrid);

    // A cast window on the second screen.
    auto& casting = container().notifier(casting::castingProvider);
    if (!waitUntil([&] { return !container().read(casting::castingProvider).displays.empty(); },
                   20000)) {
        ADD_FAILURE() << "no second screen to cast to";
        return report;
    }
    const casting::DisplayInfo projector = container().read(casting::castingProvider).displays[0];
    run(casting.toggleDisplay(projector));
    cast_host::CastWindow* castWindow = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* cw = qobject_cast<cast_host::CastWindow*>(w); cw)
            castWindow = cw;
    // A first frame is needed before measuring: the paint watch below takes the current frame as
    // its starting point.
    if (!castWindow || !waitUntil([&] { return !castWindow->frame().isEmpty(); }, 20000)) {
        ADD_FAILURE() << "the cast window shows no frame";
        return report;
    }

    // The follow publisher on the account's session channel.
    const QString channel = follow::sessionChannel(container().read(authNotifierProvider).user->id);
    if (!waitUntil([&] { return live(channel).value("subscribers", 0) >= 1; }, 20000))
        ADD_FAILURE() << "the follow publisher did not join its channel";

    // A note open for editing in the console's notes tab.
    presenter::PresenterPage* page = shownConsole(*program().root());
    // Stays null when the console or the note's row is not found; the single check after this
    // block covers both cases.
    notes_panel::NoteEditorView* noteView = nullptr;
    QString noteId;
    if (page) {
        auto* tabs = page->findChild<presenter::BottomTabsPanel*>();
        clickMiddle(tabs->pill(presenter::BottomTab::notes));
        auto* panel = page->findChild<notes_panel::NotesPanel*>();
        notes_panel::NoteListRow* row = nullptr;
        waitUntil(
            [&] {
                if (!panel)
                    return false;
                for (QWidget* w : panel->listColumn()->rows())
                    if (auto* r = static_cast<notes_panel::NoteListRow*>(w);
                        r->titleText() == QLatin1String("Sunday outline"))
                        row = r;
                return row != nullptr;
            },
            20000);
        if (row) {
            noteId = row->noteId();
            clickMiddle(row);
            notes_panel::NoteColumn& column = *panel->noteColumn();
            waitUntil([&] { return column.shownPage() == QLatin1String("note"); }, 20000);
            column.editSwitch()->click();
            noteView = column.editorBody()->view();
            noteView->setFocus();
        }
    }
    if (!noteView) {
        ADD_FAILURE() << "no note open for editing";
        return report;
    }
    QStringList noteWords;
    // Types at the end of the note with key presses, as a person would, rather than setting the
    // text, so the editor's own saving is put to work. The key codes are worked out for spaces,
    // digits and plain Latin letters only, which is all that " soak1" and the like contain. The
    // trimmed word is kept for the check of the stored note.
    auto typeWord = [&](int n) {
        const QString word = QStringLiteral(" soak%1").arg(n);
        noteWords << word.trimmed();
        QTextCursor end = noteView->textCursor();
        end.movePosition(QTextCursor::End);
        noteView->setTextCursor(end);
        for (const QChar c : word) {
            const int key = c == u' '     ? int(Qt::Key_Space)
                            : c.isDigit() ? int(Qt::Key_0) + (c.unicode() - '0')
                                          : int(Qt::Key_A) + (c.toUpper().unicode() - 'A');
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(noteView, &press);
        }
    };

    // Measuring, on the clock the stand-ins' process shares.
    const auto nowMs = [] { return steadyMs(); };
    std::vector<double> lags;
    double lastTick = -1;
    QTimer lagProbe;
    lagProbe.setTimerType(Qt::PreciseTimer);
    lagProbe.setInterval(10);
    // The lag is the time between two ticks beyond the 10 ms asked for: ticks 35 ms apart mean the
    // loop was held up for 25 ms. The first tick has no predecessor and only sets the mark. The
    // list is emptied at each step, while the longest stall is kept for the whole run.
    QObject::connect(&lagProbe, &QTimer::timeout, [&] {
        const double t = nowMs();
        if (lastTick >= 0) {
            const double lag = std::max(0.0, t - lastTick - 10.0);
            lags.push_back(lag);
            report.longestLoopStallMs = std::max(report.longestLoopStallMs, lag);
        }
        lastTick = t;
    });

    std::vector<double> previewTimes;
    std::vector<double> castTimes;
    int stepLines = 0;
    bool autoWindow = false;
    // Each of these holds the script index of one reference still waited for. A later reference
    // replaces an earlier one that never got its answer, and that one then gives no sample.
    std::optional<int> awaitingPreview;
    std::optional<int> awaitingLive;
    std::optional<int> awaitingFrame;
    std::map<int, double> finalAt;
    // When the previewed and the live verse last changed, and the first new
    // cast frame after the live one did: the news of a final line comes from
    // another process and may arrive after the program already acted on it.
    using VerseKey = std::tuple<QString, int, int>;
    // No verse maps to an empty key, so a verse appearing or being cleared counts as a change like
    // any other.
    const auto keyOf = [](const verses::VerseRefPtr& v) {
        return v ? VerseKey{v->book, v->chapter, v->verse} : VerseKey{};
    };
    VerseKey previewKey;
    VerseKey liveKey;
    double previewChangedAt = -1;
    double liveChangedAt = -1;
    double frameAfterLiveAt = -1;
    // Every final line counts towards the totals, but only references give latency samples. If the
    // verse is not shown yet, the index is left for the watches below. If it changed at or after
    // the final's time, the sample is taken at once: final at 1000 ms, live verse at 1004 and
    // frame at 1010 give 10 ms, even when this news arrives at 1012. A verse already on show since
    // before the line gives no sample.
    standIns.onFinal = [&](int index, double t) {
        ++report.linesSent;
        ++stepLines;
        if (index < 0 || index >= int(sermon.size()) ||
            sermon[size_t(index)].kind != SermonLine::Kind::reference)
            return;
        const SermonLine& line = sermon[size_t(index)];
        const auto& verses = container().read(verses::versesControllerProvider);
        finalAt[index] = t;
        if (autoWindow) {
            if (!showsVerse(verses.liveVerse, line)) {
                awaitingLive = index;
            } else if (liveChangedAt >= t) {
                if (frameAfterLiveAt >= 0)
                    castTimes.push_back(frameAfterLiveAt - t);
                else
                    awaitingFrame = index;
            }
        } else if (!showsVerse(verses.previewVerse, line)) {
            awaitingPreview = index;
        } else if (previewChangedAt >= t) {
            previewTimes.push_back(previewChangedAt - t);
        }
    };
    auto versesWatch =
        container().listen(verses::versesControllerProvider, [&](const verses::VersesState& next) {
            const double t = nowMs();
            if (const VerseKey key = keyOf(next.previewVerse); key != previewKey) {
                previewKey = key;
                previewChangedAt = t;
            }
            if (const VerseKey key = keyOf(next.liveVerse); key != liveKey) {
                liveKey = key;
                liveChangedAt = t;
                // A frame painted for the previous live verse must not be taken for this one's.
                frameAfterLiveAt = -1;
            }
            if (awaitingPreview &&
                showsVerse(next.previewVerse, sermon[size_t(*awaitingPreview)])) {
                previewTimes.push_back(t - finalAt[*awaitingPreview]);
                awaitingPreview.reset();
            }
            if (awaitingLive && showsVerse(next.liveVerse, sermon[size_t(*awaitingLive)])) {
                // The verse being live is only half of the way; the sample is closed by the next
                // new frame painted in the cast window.
                awaitingFrame = *awaitingLive;
                awaitingLive.reset();
            }
        });
    const char* lastFrame = castWindow->frame().constData();
    std::optional<EventWatch> paints;
    paints.emplace(castWindow, QEvent::Paint, [&] {
        // Compares the address of the frame's data, not its content: repainting the same buffer,
        // after an expose for instance, is no new frame.
        const char* frame = castWindow->frame().constData();
        if (frame == lastFrame)
            return;
        lastFrame = frame;
        ++report.castFrames;
        const double t = nowMs();
        if (frameAfterLiveAt < 0)
            frameAfterLiveAt = t;
        if (awaitingFrame) {
            castTimes.push_back(t - finalAt[*awaitingFrame]);
            awaitingFrame.reset();
        }
    });

    run(controller.start());
    if (!container().read(transcriptionControllerProvider).isListening ||
        !waitUntil([&] { return live({}).value("speechConnections", 0) >= 1; }, 20000)) {
        ADD_FAILURE() << "the session did not start";
        return report;
    }

    // The sermon, paced by the audio handed to the program.
    const double totalSeconds = sermon.empty() ? 0 : sermon.back().atSeconds + 3;
    const qint64 totalBytes = qint64(totalSeconds * kBytesPerSecond);
    qint64 pushed = 0;
    int nextStep = kStepSeconds;
    int nextVerseChange = kVerseChangeSeconds;
    int nextNoteWord = kNoteWordSeconds;
    bool songMode = false;
    double stepCpu = cpuMs();
    QElapsedTimer real;
    real.start();
    QEventLoop loop;
    // The provider can only be toggled, so the flag here has to mirror it. It starts as false,
    // which takes for granted that the program starts outside song mode.
    const auto setSongMode = [&](bool on) {
        if (on == songMode)
            return;
        songMode = on;
        container().notifier(presenter::detectionModeProvider).toggle();
    };
    // Turns what was gathered since the last step into one row, then empties the lists and moves
    // the CPU mark, so that each row stands for its own five minutes. The longest run can thus be
    // searched for growth from row to row.
    const auto closeStep = [&](int minute) {
        SoakStep step;
        step.sermonMinute = minute;
        step.finalLines = stepLines;
        step.residentMb = double(residentBytes()) / (1024.0 * 1024.0);
        step.heapInUseMb = double(heapInUseBytes()) / (1024.0 * 1024.0);
        const double cpu = cpuMs();
        step.cpuMsPerLine = stepLines > 0 ? (cpu - stepCpu) / stepLines : 0;
        step.loopP99Ms = percentile(lags, 0.99);
        step.loopMaxMs = lags.empty() ? 0 : *std::max_element(lags.begin(), lags.end());
        step.finalToPreviewMs = percentile(previewTimes, 0.5);
        step.previewSamples = int(previewTimes.size());
        step.finalToCastFrameMs = percentile(castTimes, 0.5);
        step.castSamples = int(castTimes.size());
        report.steps.push_back(step);
        std::fprintf(stderr, "[soak] %s\n", qPrintable(stepRow(step)));
        stepCpu = cpu;
        stepLines = 0;
        lags.clear();
        previewTimes.clear();
        castTimes.clear();
    };
    QTimer pace;
    pace.setInterval(20);
    // Sermon time is real time multiplied by the speed, and each tick sends all the audio due
    // since the last one. At speed 10, 20 ms make 0.2 sermon seconds or 6400 bytes, and a late
    // tick simply sends more.
    QObject::connect(&pace, &QTimer::timeout, [&] {
        const double sermonSeconds = double(real.nsecsElapsed()) / 1e9 * plan.speed;
        // Held to the total and rounded down to an even number of bytes, so that no push ends on
        // an odd byte.
        qint64 due = std::min(totalBytes, qint64(sermonSeconds * kBytesPerSecond)) & ~qint64(1);
        if (due > pushed) {
            // The audio is all zeros: its amount moves the script on, not its content.
            impl_->audio.push(QByteArray(int(due - pushed), '\0'));
            pushed = due;
        }
        const double heard = double(pushed) / kBytesPerSecond;
        const int line = int(heard / kLineGapSeconds);
        setSongMode(inHymn(line) || inHymn(line - 1));
        // The last of every five minutes, 240 s to 300 s into the step, fires verses by itself and
        // gives the cast samples; the four before it give the preview samples. Waiting references
        // are dropped at the switch, as their verse would now be shown by the other route.
        const bool lastMinute = std::fmod(heard, kStepSeconds) >= kStepSeconds - 60;
        if (lastMinute != autoWindow) {
            autoWindow = lastMinute;
            awaitingPreview.reset();
            awaitingLive.reset();
            controller.setAutoFireMode(autoWindow ? AutoFireMode::auto_ : AutoFireMode::hybrid);
        }
        if (heard >= nextVerseChange) {
            // Moved on even when nothing is sent, so the changes due in the automatic minute do
            // not pile up after it.
            nextVerseChange += kVerseChangeSeconds;
            if (!autoWindow && container().read(verses::versesControllerProvider).previewVerse)
                launch(container().notifier(verses::versesControllerProvider).sendPreviewToLive());
        }
        if (heard >= nextNoteWord) {
            // Gives one word a sermon minute, numbered from 1.
            typeWord(nextNoteWord / kNoteWordSeconds);
            nextNoteWord += kNoteWordSeconds;
        }
        if (heard >= nextStep) {
            closeStep(nextStep / 60);
            nextStep += kStepSeconds;
        }
        if (pushed >= totalBytes)
            loop.quit();
    });
    lagProbe.start();
    pace.start();
    loop.exec();
    pace.stop();
    // The last lines after the last full step are in the stored check only.
    if (report.steps.empty())
        closeStep(int(std::ceil(totalSeconds / 60)));
    lagProbe.stop();
    // Ended before the waits below, so that paints after the sermon are not counted as cast
    // frames.
    paints.reset();
    report.realSeconds = double(real.elapsed()) / 1000.0;

    // The end of the service: the last lines said, then what the service
    // keeps goes up.
    waitUntil([&] { return report.linesSent >= report.scriptedLines; }, 30000);
    // From here on linesSent stands still, which the wait for the stored lines compares against.
    standIns.onFinal = nullptr;
    // A condition that is never true makes this a plain wait of the full time, with late work
    // given its chance to finish before the session is stopped.
    waitUntil([] { return false; }, 500);
    run(controller.stop());
    const auto storedCount = [&] { return standIns.ask({{"ask", "counts"}}).value("chunks", 0); };
    const auto batches = [&] { return standIns.ask({{"ask", "counts"}}).value("batches", 0); };
    int seen = -1;
    // The number of stored lines is asked for only after another batch has come in; starting from
    // -1 makes the first round ask in any case. Running out of time is no failure here, because
    // lines not stored are listed in the report.
    waitUntil(
        [&] {
            if (batches() == seen)
                return false;
            seen = batches();
            return storedCount() >= report.linesSent;
        },
        30000);
    waitUntil([] { return false; }, 1000);
    const auto noteWordsSaved = [&] {
        const std::string content = standIns.ask({{"ask", "note"}, {"note", noteId.toStdString()}})
                                        .value("noteContent", std::string());
        return std::all_of(noteWords.begin(), noteWords.end(), [&](const QString& w) {
            return content.find(w.toStdString()) != std::string::npos;
        });
    };
    // Edits may be saved some time after the typing, so the stored note is asked for repeatedly,
    // then once more for the report.
    waitUntil(noteWordsSaved, 10000);
    report.noteHoldsEveryWord = noteWordsSaved();
    const Json records = standIns.ask({{"ask", "records"}, {"note", noteId.toStdString()}}, 30000);
    if (records.is_null())
        ADD_FAILURE() << "the service stand-ins did not say what they stored";
    const Json chunks = records.value("chunks", Json::array());
    report.storedLines = int(chunks.size());
    // Counts rather than a plain set, because commands and hymn lines recur: "Next verse."
    // scripted four times has to be stored four times, and three would make it missing.
    std::map<QString, int> scripted;
    for (const SermonLine& line : sermon)
        ++scripted[line.text];
    std::map<QString, int> stored;
    std::set<int> indexes;
    report.clientIndexesInOrder = true;
    // The service's detections come on the stored lines; the device's own
    // are in the controller's list.
    std::set<std::tuple<QString, int, int>> detected;
    for (const Json& d : container().read(transcriptionControllerProvider).detections)
        detected.insert({QString::fromStdString(d.value("book", std::string())),
                         d.value("chapter", 0), d.value("verse_start", 0)});
    for (size_t i = 0; i < chunks.size(); ++i) {
        const Json& c = chunks[i];
        ++stored[QString::fromStdString(c.value("content", std::string()))];
        // The client's number has to equal the line's place in the stored list, 0, 1, 2 and on. An
        // absent number reads as -1 and so breaks the order as well.
        if (c.value("client_idx", -1) != int(i))
            report.clientIndexesInOrder = false;
        report.storedDetections += int(c.value("detections", Json::array()).size());
    }
    for (const auto& [text, count] : scripted) {
        const int got = stored.contains(text) ? stored[text] : 0;
        if (got < count)
            report.missing << text;
        else if (got > count)
            report.duplicated << text;
    }
    for (const auto& [text, count] : stored)
        if (!scripted.contains(text))
            report.unexpected << text;
    // A set, so a verse named again in a later pass counts once. Each is looked up by book,
    // chapter and first verse among the detections in the controller's list, not those on the
    // stored lines; referencesNotStored holds the ones absent there.
    std::set<std::tuple<QString, int, int>> references;
    for (const SermonLine& line : sermon)
        if (line.kind == SermonLine::Kind::reference)
            references.insert({line.book, line.chapter, line.verse});
    report.scriptedReferences = int(references.size());
    for (const auto& ref : references)
        if (!detected.contains(ref))
            report.referencesNotStored << QStringLiteral("%1 %2:%3")
                                              .arg(std::get<0>(ref))
                                              .arg(std::get<1>(ref))
                                              .arg(std::get<2>(ref));
    report.serviceDetectCalls = records.value("detectCalls", 0);
    report.storedMetrics = records.value("metrics", 0);
    report.noteSavesAsked = records.value("noteSaves", 0);
    return report;
}

} // namespace qv::test
