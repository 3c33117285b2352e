// Draws the live transcript and detections panels side by side with a
// scripted sermon, for screenshots of both themes.
//   quorvantis_transcription_panels_shot [--light] [--quit-after MS] [--save PATH]
// --save writes the window's own drawing to PATH once it is shown.
#include "base/json/json.h"
#include "base/time/time_source.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "core/ui/look.h"
#include "core/ui/theme_host.h"
#include "features/transcription/service_time.h"
#include "features/transcription/transcription_controller.h"
#include "features/transcription/transcription_timer.h"
#include "features/transcription_panels/detections_panel.h"
#include "features/transcription_panels/live_transcript_panel.h"
#include "platform/state/providers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <cstdio>

namespace {

using qv::Json;
using qv::transcription::TranscriptionController;
using qv::transcription::TranscriptionState;

// Builds one detection entry in the JSON form the state carries. Times are counted back from now,
// so the entry looks recent whenever the tool runs: first_detected_at is always 90 seconds ago.
// version and matched_phrase are the same for every entry.
Json detection(const char* book, int chapter, int start, int end, double confidence, bool verified,
               const char* text, const char* source, const char* words, qint64 firedAgoMs) {
    const QDateTime now = qv::now();
    Json d = {{"book", book},
              {"chapter", chapter},
              {"verse_start", start},
              {"verse_end", end},
              {"confidence", confidence},
              {"verified", verified},
              {"text", text},
              {"version", "KJV"},
              {"source", source},
              {"source_text", words},
              {"matched_phrase", "so loved"},
              {"first_detected_at", qv::toStd(qv::transcription::isoUtcText(now.addSecs(-90)))}};
    // A negative firedAgoMs means the detection never fired, and the key is left out altogether;
    // 400 stamps it 400 ms before now.
    if (firedAgoMs >= 0)
        d["auto_fired_at"] = qv::toStd(qv::transcription::isoUtcText(now.addMSecs(-firedAgoMs)));
    return d;
}

// The controller with a scripted state in place of a live session.
class ScriptedController : public TranscriptionController {
public:
    // Returns a complete, fixed state at once, without calling the base class's build. All times
    // hang on one reading of the clock, so their spacing is the same in every run.
    TranscriptionState build(qv::state::Ref&) override {
        TranscriptionState s;
        const QDateTime now = qv::now();
        s.transcriptLines = {
            QStringLiteral("Good morning church, it is good to be in the house of the Lord."),
            QStringLiteral("Turn with me to the Gospel of John, chapter three."),
            QStringLiteral("For God so loved the world that he gave his only begotten Son."),
            QStringLiteral("And the <b>light</b> shineth in darkness."),
        };
        // One time per transcript line, in the same order, 12 seconds apart: the four lines get
        // -60, -48, -36 and -24 seconds. Looping over the lines keeps both lists equally long when
        // a line is added.
        for (int i = 0; i < s.transcriptLines.size(); ++i)
            s.transcriptLineTimes.push_back(now.addSecs(-60 + i * 12));
        s.currentPartial = QStringLiteral("whosoever believeth in him should not");
        s.isListening = true;
        // The scripted confidences lie on both sides of this value: 0.97, 0.82 and 0.66 above it,
        // 0.3 below.
        s.threshold = 0.5;
        s.showSourceText = true;
        s.saveTranscript = true;
        s.detectCallCount = 12;
        s.lastDetectCallAt = now.addSecs(-45);
        // The entries differ on purpose of display: only the first has a fired time, Romans
        // 8:28-30 is the one verse range, and some texts hold literal tags or square brackets.
        // Changing them changes which cases the screenshot covers.
        s.detections = {
            detection("John", 3, 16, 16, 0.97, true,
                      "For God so loved the world, that he gave his only begotten Son, that "
                      "whosoever believeth in him should not perish, but have everlasting life.",
                      "both", "<latest>for God so loved the world</latest>", 400),
            detection("John", 1, 5, 5, 0.82, true,
                      "And the light shineth in darkness; and the darkness comprehended it not.",
                      "local", "the <b>light</b> shineth in darkness", -1),
            detection("Romans", 8, 28, 30, 0.66, true,
                      "And we know that all things work together for good to them that love "
                      "God, to them who are the called according to [his] purpose.",
                      "fts", "all things work together", -1),
            detection("Psalms", 23, 1, 1, 0.3, true, "The LORD [is] my shepherd; I shall not want.",
                      "local", "the lord is my shepherd", -1),
        };
        return s;
    }
};

// Creates the scripted subclass behind a provider of the base type, which lets it stand in for
// transcriptionControllerProvider in main.
const qv::state::NotifierProvider<TranscriptionController> scriptedController{
    "scriptedTranscription", qv::state::Lifetime::KeepAlive,
    [] { return std::make_unique<ScriptedController>(); }};

// Replaces preferencesProvider in main, so code that asks the container for preferences gets this
// object and not the default one.
const qv::state::Provider<std::shared_ptr<qv::Preferences>> memoryPrefs{
    "memoryPrefs", [](qv::state::Ref&) -> std::shared_ptr<qv::Preferences> {
        return std::make_shared<qv::MemoryPreferences>();
    }};

} // namespace

// Installs the look, overrides the providers, builds the window and then leaves the rest to
// timers: the session clock at 200 ms, the picture at 1500 ms and the optional quit.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Returns the argument that follows the name, or an empty string when the name is absent or
    // stands last: "--save out.png" gives "out.png", a lone "--save" gives nothing.
    auto option = [&args](const char* name) {
        const int at = int(args.indexOf(QString::fromLatin1(name)));
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
    };
    const bool dark = !args.contains(QStringLiteral("--light"));
    // toInt() yields 0 for an empty or non-numeric text, and 0 means the window stays open until
    // it is closed.
    const int quitAfter = option("--quit-after").toInt();
    const QString savePath = option("--save");

    qv::ui::installLook(dark);
    qv::state::Container container;
    // Both overrides have to be in place before the panels are constructed, since the panels
    // receive this container and would otherwise meet the real providers.
    container.overrideWith(qv::transcription::transcriptionControllerProvider, scriptedController);
    container.overrideWith(qv::preferencesProvider, memoryPrefs);

    // Declared after the container so that it is destroyed first, taking the panels with it while
    // the container they were given still exists.
    QWidget window;
    window.setWindowTitle(QStringLiteral("QuorVantis transcription panels"));
    window.setAutoFillBackground(true);
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    // Adding the panels to the layout makes them children of the window, which deletes them; they
    // need no delete here.
    row->addWidget(new qv::transcription_panels::LiveTranscriptPanel(container, false, {}));
    row->addWidget(new qv::transcription_panels::DetectionsPanel(container, false));
    window.resize(1100, 760);
    window.show();
    // Runs once the event loop is going and the panels exist. The start lies 3600 + 120 + 3 = 3723
    // seconds back, which is 1:02:03, and is set well before the picture is taken.
    QTimer::singleShot(200, &window, [&container] {
        // A session that started an hour and a bit ago, for the button's clock.
        container.notifier(qv::transcription::transcriptionTimerProvider)
            .setRemoteStart(qv::now().addSecs(-(3600 + 2 * 60 + 3)));
    });

    // The delay gives the window time to lay out and the clock start above time to arrive. A
    // --quit-after below 1500 ends the program before the picture is written.
    if (!savePath.isEmpty())
        QTimer::singleShot(1500, &window, [&window, savePath] {
            // grab() renders the widget itself, so other windows on top do not appear. The image
            // format follows the file suffix. A failed save is reported on stderr but does not
            // change the exit code.
            if (!window.grab().save(savePath))
                std::fprintf(stderr, "could not write %s\n", qPrintable(savePath));
        });
    if (quitAfter > 0)
        QTimer::singleShot(quitAfter, &app, &QCoreApplication::quit);
    return app.exec();
}
