#pragma once

// Reading the detection records (string-keyed maps from the controller, the
// service or a followed device) and the texts made of them.

#include "base/json/json.h"
#include "features/transcription/detection_records.h"
#include "features/verses/models/live_state.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace qv::transcription_panels {

// One record as the panel shows it; missing values take the stated defaults.
struct DetectionFields {
    QString book;       // "" when missing
    int chapter = 0;    // truncated, 0 when missing
    int verseStart = 0; // truncated, 0 when missing
    int verseEnd = 0;   // the start when missing
    std::optional<QString> version;
    QString text;          // "" when missing
    double confidence = 0; // 0 when missing
    bool verified = false;

    static DetectionFields read(const Json& record);
    // "John 3:16-18 (KJV)": the end only when it differs, the version when present.
    QString referenceLabel() const;
    // Same book, chapter and first verse.
    bool sameVerse(const QString& otherBook, int otherChapter, int otherVerse) const;
    // The first verse with the detection's text and version, as the deck keeps it.
    std::shared_ptr<verses::VerseRef> deckRef() const;
};

// Shown in the list: verified, with a confidence of at least the threshold.
bool isVisibleDetection(const Json& record, double threshold);
// Shown at some setting of the confidence filter (its lowest step, or the
// threshold when that is lower): what the badge counts the shown ones of. A
// reference the built-in text does not hold (a verse past the chapter's end)
// stays unverified and never shows, so it is not counted.
bool isListableDetection(const Json& record, double threshold);
std::vector<transcription::DetectionRecord>
visibleDetections(const transcription::DetectionList& detections, double threshold);

// "auto_fired_at" as a time, when it is one.
std::optional<QDateTime> autoFiredAt(const Json& record);

// The words that triggered a detection, for display.
QString formatTriggerText(const Json& record);

// Every detection, oldest first, as the copy-all action puts it on the clipboard.
QString formatDetectionsForCopy(const transcription::DetectionList& detections,
                                const std::optional<QDateTime>& sessionStart);

// "59s", "1m", "1h": whole seconds below a minute, whole hours from an hour on.
QString formatCallAge(qint64 elapsedMs);
// "Calls: 12 · 45s ago", or "Calls: 12" before the first call.
QString formatCallCounter(int count, const std::optional<QDateTime>& lastCall,
                          const QDateTime& now);

} // namespace qv::transcription_panels
