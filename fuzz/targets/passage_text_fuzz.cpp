// The passage parsers, the transcript's reference detector and command
// classifier, and the book and number-word tables they lean on, fed with
// whatever text an operator, a transcript or a search box can hold.

#include "features/bibles/bible_version.h"
#include "features/references/bible_book_maps.h"
#include "features/references/passage_parser.h"
#include "features/speech_reading/sermon_command_classifier.h"
#include "features/speech_reading/spoken_reference_detector.h"
#include "fuzz_input.h"

#include <QRegularExpression>

using namespace qv::references;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(qv::fuzz::bytesOf(data, size));
    (void)parsePassage(text);
    (void)parsePartialReference(text, false);
    (void)parsePartialReference(text, true);
    (void)resolveBook(text);
    (void)resolveBookPrefix(text);
    (void)compactBook(text);
    const QString words = replaceNumberWords(text);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList tokens = words.split(blanks, Qt::SkipEmptyParts);
    for (int i = 0; i <= tokens.size() && i < 64; ++i) {
        (void)foldCompoundNumber(tokens, i);
        (void)foldConsumed(tokens, i);
    }

    // The same text as one line of the live transcript.
    qv::speech_reading::SpokenReferenceDetector detector;
    (void)detector.detect(text.split(blanks, Qt::SkipEmptyParts));
    (void)detector.detect(tokens);
    static const QList<qv::bibles::BibleVersion> versions = [] {
        QList<qv::bibles::BibleVersion> list;
        for (const char* abbreviation : {"KJV", "NIV", "ESV", "RVR1960"}) {
            qv::bibles::BibleVersion version;
            version.abbreviation = QString::fromLatin1(abbreviation);
            list.append(version);
        }
        return list;
    }();
    const qv::speech_reading::SermonCommandClassifier classifier;
    (void)classifier.classify(text, versions);
    return 0;
}
