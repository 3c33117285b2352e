// The live transcript panel late in a long sermon: what one interim text and
// one new final line cost the event loop (state change, layout and paint of
// the visible part), with hundreds of lines already shown. And the
// detections panel: what a detection call (the counter beside the list) and a
// verse named again cost with a few or a sermon's worth of detections listed.
#include "base/time/time_source.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "core/ui/scaled_text.h"
#include "features/transcription/transcription_controller.h"
#include "features/transcription_panels/detections_panel.h"
#include "features/transcription_panels/live_transcript_panel.h"
#include "platform/state/providers.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {

using qv::transcription::TranscriptionController;
using qv::transcription::TranscriptionState;

class ScriptedController : public TranscriptionController {
public:
    TranscriptionState build(qv::state::Ref&) override {
        TranscriptionState s;
        s.isListening = true;
        return s;
    }
};

const qv::state::NotifierProvider<TranscriptionController> scripted{
    "benchTranscription", qv::state::Lifetime::KeepAlive,
    [] { return std::make_unique<ScriptedController>(); }};
const qv::state::Provider<std::shared_ptr<qv::Preferences>> memoryPrefs{
    "benchPrefs", [](qv::state::Ref&) -> std::shared_ptr<qv::Preferences> {
        return std::make_shared<qv::MemoryPreferences>();
    }};

QString sermonLine(qsizetype i) {
    return QStringLiteral("Line %1: and he said unto them, go ye into all the world and preach "
                          "the gospel to every creature, for God so loved the world")
        .arg(i);
}

struct Bench {
    explicit Bench(int lines) {
        container.overrideWith(qv::transcription::transcriptionControllerProvider, scripted);
        container.overrideWith(qv::preferencesProvider, memoryPrefs);
        panel = new qv::transcription_panels::LiveTranscriptPanel(container, false, {});
        panel->resize(520, 700);
        panel->show();
        TranscriptionState s = controller().state();
        for (int i = 0; i < lines; ++i)
            s.transcriptLines.push_back(sermonLine(i));
        controller().setState(s);
        QApplication::processEvents();
    }
    ~Bench() { delete panel; }
    TranscriptionController& controller() {
        return container.notifier(qv::transcription::transcriptionControllerProvider);
    }
    // The event loop's work for one change: layout, then drawing the panel.
    void drain() {
        QApplication::processEvents();
        panel->render(&frame);
    }

    qv::state::Container container;
    qv::transcription_panels::LiveTranscriptPanel* panel;
    QImage frame{520, 700, QImage::Format_ARGB32_Premultiplied};
};

void BM_InterimText(benchmark::State& state) {
    Bench bench(int(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        TranscriptionState s = bench.controller().state();
        s.currentPartial =
            QStringLiteral("whosoever believeth in him should not perish %1").arg(++n);
        bench.controller().setState(s);
        bench.drain();
    }
}
BENCHMARK(BM_InterimText)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_FinalLine(benchmark::State& state) {
    Bench bench(int(state.range(0)));
    for (auto _ : state) {
        TranscriptionState s = bench.controller().state();
        s.transcriptLines.push_back(sermonLine(s.transcriptLines.size()));
        bench.controller().setState(s);
        bench.drain();
    }
}
BENCHMARK(BM_FinalLine)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// A listed detection, the i-th of a session.
qv::Json detectionRecord(qsizetype i) {
    return qv::Json{
        {"book", "Psalms"},          {"chapter", 1 + i / 10},
        {"verse_start", 1 + i % 10}, {"verse_end", 1 + i % 10},
        {"confidence", 0.9},         {"verified", true},
        {"version", "KJV"},          {"text", "The LORD is my shepherd; I shall not want."},
        {"source", "local"},         {"source_text", "psalm twenty three"}};
}

struct DetectionsBench {
    explicit DetectionsBench(int detections) {
        container.overrideWith(qv::transcription::transcriptionControllerProvider, scripted);
        container.overrideWith(qv::preferencesProvider, memoryPrefs);
        panel = new qv::transcription_panels::DetectionsPanel(container);
        panel->resize(360, 700);
        panel->show();
        TranscriptionState s = controller().state();
        for (int i = 0; i < detections; ++i)
            s.detections.push_back(detectionRecord(i));
        controller().setState(s);
        QApplication::processEvents();
    }
    ~DetectionsBench() { delete panel; }
    TranscriptionController& controller() {
        return container.notifier(qv::transcription::transcriptionControllerProvider);
    }

    qv::state::Container container;
    qv::transcription_panels::DetectionsPanel* panel;
};

void BM_DetectionCall(benchmark::State& state) {
    DetectionsBench bench(int(state.range(0)));
    if (bench.panel->tiles().size() != size_t(state.range(0))) {
        state.SkipWithError("the detections were not listed");
        return;
    }
    for (auto _ : state) {
        TranscriptionState s = bench.controller().state();
        s.detectCallCount += 1;
        s.lastDetectCallAt = QDateTime::currentDateTimeUtc();
        bench.controller().setState(s);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_DetectionCall)->Arg(5)->Arg(60)->Unit(benchmark::kMicrosecond);

// A verse named again (the sermon's references come round): its record goes
// to the top of the list, made anew, and the event loop lays out and paints
// what changed. Past about ten detections the list is longer than its view,
// so this should cost the same with a sermon's worth listed; "labelLayouts"
// counts the labels whose text was laid out again for a height per change.
void BM_DetectionNamedAgain(benchmark::State& state) {
    DetectionsBench bench(int(state.range(0)));
    if (bench.panel->tiles().size() != size_t(state.range(0))) {
        state.SkipWithError("the detections were not listed");
        return;
    }
    // Layouts since the last count, of labels old and new (a gone tile's
    // labels are gone with their count).
    const auto newLabelLayouts = [&] {
        int layouts = 0;
        for (qv::ui::StyledLabel* label : bench.panel->findChildren<qv::ui::StyledLabel*>()) {
            layouts += label->heightLayouts() - label->property("benchLayouts").toInt();
            label->setProperty("benchLayouts", label->heightLayouts());
        }
        return layouts;
    };
    const auto nameAgain = [&] {
        TranscriptionState s = bench.controller().state();
        qv::transcription::DetectionRecord again = s.detections.back();
        again.edit()["timestamp"] = qv::now().toString(Qt::ISODateWithMs).toStdString();
        s.detections.removeLast();
        s.detections.insert(s.detections.begin(), std::move(again));
        bench.controller().setState(s);
        QApplication::processEvents();
    };
    // Past the first showing of every tile.
    for (int i = 0; i < 3; ++i)
        nameAgain();
    newLabelLayouts();
    int layouts = 0;
    for (auto _ : state) {
        nameAgain();
        state.PauseTiming();
        layouts += newLabelLayouts();
        state.ResumeTiming();
    }
    state.counters["labelLayouts"] =
        benchmark::Counter(double(layouts) / double(state.iterations()));
}
BENCHMARK(BM_DetectionNamedAgain)->Arg(20)->Arg(60)->Unit(benchmark::kMicrosecond);

// The transcription state alone, with nothing listening.
struct StateOnly {
    StateOnly() {
        container.overrideWith(qv::transcription::transcriptionControllerProvider, scripted);
    }
    TranscriptionController& controller() {
        return container.notifier(qv::transcription::transcriptionControllerProvider);
    }
    qv::state::Container container;
};

// A detection listed and one taken away (a chapter's guess giving way) with
// the session's list this long; nothing listens, so this is the state's own
// cost of a change, paid on the way from a final line to its verse.
void BM_DetectionListChange(benchmark::State& state) {
    StateOnly bench;
    TranscriptionController& controller = bench.controller();
    TranscriptionState s = controller.state();
    for (qsizetype i = 0; i < state.range(0); ++i)
        s.detections.push_back(detectionRecord(i));
    controller.setState(s);
    for (auto _ : state) {
        TranscriptionState added = controller.state();
        added.detections.insert(added.detections.begin(), detectionRecord(state.range(0)));
        controller.setState(std::move(added));
        TranscriptionState removed = controller.state();
        removed.detections.removeFirst();
        controller.setState(std::move(removed));
    }
}
BENCHMARK(BM_DetectionListChange)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Final lines kept from a sermon this long on: the state's own cost of each,
// with nothing listening.
void BM_TranscriptLineKept(benchmark::State& state) {
    StateOnly bench;
    TranscriptionController& controller = bench.controller();
    TranscriptionState start = controller.state();
    for (qsizetype i = 0; i < state.range(0); ++i) {
        start.transcriptLines.append(sermonLine(i));
        start.transcriptLineTimes.push_back(qv::now());
    }
    controller.setState(start);
    const QString line = sermonLine(state.range(0));
    for (auto _ : state) {
        TranscriptionState next = controller.state();
        next.transcriptLines.append(line);
        next.transcriptLineTimes.push_back(qv::now());
        controller.setState(std::move(next));
    }
}
// A fixed count of lines, so the sermon ends where it started plus 2000.
BENCHMARK(BM_TranscriptLineKept)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(3000)
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

} // namespace
