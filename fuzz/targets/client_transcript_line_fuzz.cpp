// A "client-transcript-line" frame from another device of the account, as the
// socket hands it over: the frame, its "line" taken as the subscriber takes
// it, and the words it adds to the context sent for detection.

#include "core/services/realtime/reverb_frame.h"
#include "features/speech_reading/spoken_reference_detector.h"
#include "features/transcription/detection_records.h"
#include "fuzz_input.h"

#include <QRegularExpression>

using namespace qv;
using namespace qv::transcription;
using qv::speech_reading::SpokenReferenceDetector;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto frame = parseReverbFrame(fuzz::bytesOf(data, size));
    if (!frame)
        return 0;
    const std::optional<QString> line = jsonString(frame->data, "line");
    if (!line || line->isEmpty())
        return 0;
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = line->split(space, Qt::SkipEmptyParts);
    for (int newWords : {0, 1, int(words.size()), int(words.size()) + 5}) {
        const QString context = buildDetectionContext(words, newWords);
        if (!words.isEmpty() && !context.contains(words.last()))
            __builtin_trap();
    }
    SpokenReferenceDetector detector;
    (void)detector.detect(words);
    (void)dumpJson(Json{{"line", line->toStdString()}});
    return 0;
}
