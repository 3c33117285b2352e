#pragma once

// A whole service of the live path, sped up: the program signed in against the
// development service, whose speech stand-in replays a generated sermon
// (plain lines, Bible references every few lines, spoken commands, a hymn
// sung in song mode) paced by the audio the program sends; auto-fire in
// hybrid, the previewed verse taken live every 30 s of sermon, a cast window
// on the second screen, the follow publisher on, a note typed into and
// autosaved. Every five minutes of sermon it takes the figures below; at the
// end it compares what the service stored with the script. The service
// stand-ins run in a process of their own (soak_stand_ins.h), so the figures
// are the program's alone.
//
// The short run is a test (tests/e2e/soak_test.cpp), the long one a benchmark
// (bench/soak_bench.cpp, scripts/soak.sh).

#include "program_fixture.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace qv::test {

struct SermonLine {
    enum class Kind { speech, reference, command, song };
    double atSeconds = 0;
    QString text;
    Kind kind = Kind::speech;
    // A reference line's verse.
    QString book;
    int chapter = 0;
    int verse = 0;
};

// About 25 final lines a minute (3,000 in two hours): a reference every fifth
// line, a spoken command every 23rd, and every 20 minutes a hymn of eight
// lines.
std::vector<SermonLine> generateSermon(int minutes);

struct SoakPlan {
    int sermonMinutes = 120;
    // Seconds of sermon per real second.
    double speed = 12;
};

// One five-minute step of sermon time.
struct SoakStep {
    int sermonMinute = 0;
    int finalLines = 0;
    double residentMb = 0;
    // Of it, the heap's blocks in use: resident memory that grows while this
    // does not is kept by the allocator, not held by the program.
    double heapInUseMb = 0;
    double cpuMsPerLine = 0;
    double loopP99Ms = 0;
    double loopMaxMs = 0;
    // Median, over the step's reference lines, of a final line sent on the
    // speech socket to that verse staged in preview (hybrid).
    double finalToPreviewMs = -1;
    int previewSamples = 0;
    // Median of a final line sent on the speech socket to the cast window's
    // first frame after its verse went live (auto, in the step's last minute).
    double finalToCastFrameMs = -1;
    int castSamples = 0;
};

struct SoakReport {
    std::vector<SoakStep> steps;
    int scriptedLines = 0;
    int linesSent = 0;
    int storedLines = 0;
    // Scripted lines the service has not got, and ones it got more than once.
    QStringList missing;
    QStringList duplicated;
    // Stored lines that no script line is.
    QStringList unexpected;
    bool clientIndexesInOrder = false;
    int scriptedReferences = 0;
    // Scripted verses missing from the program's detections.
    QStringList referencesNotStored;
    // Detections of the service carried by the stored lines.
    int storedDetections = 0;
    int serviceDetectCalls = 0;
    int storedMetrics = 0;
    int noteSavesAsked = 0;
    bool noteHoldsEveryWord = false;
    int castFrames = 0;
    double longestLoopStallMs = 0;
    double realSeconds = 0;

    // The figures as a table, a row per step.
    QString table() const;
};

// One row of SoakReport::table().
QString stepRow(const SoakStep& step);

class SoakService : public ProgramFixture {
protected:
    SoakService();
    ~SoakService() override;
    SoakReport runService(const SoakPlan& plan);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace qv::test
