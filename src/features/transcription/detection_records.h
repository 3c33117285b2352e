#pragma once

// Detection records as plain values: the context sent to the service, the
// records of its reply, the merge of records of one reference, and their
// reduction for upload. Records come from the service and are read as
// untrusted: a number is read only when it is a finite number in range, a
// string where a number belongs counts as absent, texts stay texts.

#include "base/json/json.h"
#include "features/transcription/transcript_payloads.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace qv::transcription {

// One detection record, shared by every list that holds it: the session's
// list is copied on each change of the transcription state, and a copy
// of shared records costs a pointer each, however much they hold. Reads
// see the record as a Json; `edit` gives a record of its own to change.
class DetectionRecord {
public:
    DetectionRecord() : record_(std::make_shared<Json>(Json::object())) {}
    DetectionRecord(Json record) // NOLINT(google-explicit-constructor): a record is a Json
        : record_(std::make_shared<Json>(std::move(record))) {}

    const Json& json() const { return *record_; }
    operator const Json&() const { return *record_; } // NOLINT(google-explicit-constructor)
    const Json& operator*() const { return *record_; }
    const Json* operator->() const { return record_.get(); }
    // The record to change, copied first if another list shares it.
    Json& edit();
    bool sharesWith(const DetectionRecord& other) const { return record_ == other.record_; }

    friend bool operator==(const DetectionRecord& a, const DetectionRecord& b) {
        return a.record_ == b.record_ || *a.record_ == *b.record_;
    }
    // Exact matches, so comparing with a plain Json is not ambiguous.
    friend bool operator==(const DetectionRecord& a, const Json& b) { return *a.record_ == b; }

private:
    std::shared_ptr<Json> record_;
};

using DetectionList = QList<DetectionRecord>;

// The words of a context: at most this many, newest last.
inline constexpr int kDetectContextWords = 20;

// The last 20 words, the newest `newWords` of them between "<latest>" and
// "</latest>"; "" without words.
QString buildDetectionContext(const QStringList& words, int newWords);

// The records of a reply: every object with a non-null "book" of a
// "detections" list, or else the one "detection" object with one.
std::vector<Json> recordsOfReply(const Json& reply);
// The objects of the reply's "detections" list (none for the other form).
Json matchesOfReply(const Json& reply);

// A reference as auto-fire and the upload read it.
struct RecordReference {
    QString book;
    int chapter = 0;
    int verseStart = 0;
    std::optional<int> verseEnd;
};
// Nothing unless "book" is a string and "chapter" and "verse_start" are
// numbers in range (truncated); "verse_end" likewise or absent.
std::optional<RecordReference> referenceOf(const Json& record);
// "confidence" as a number, 0 when absent or not a number.
double confidenceOf(const Json& record);
std::optional<QString> stringOf(const Json& record, const char* key);

// Of two sources: the one present, the same one, or "both".
std::optional<QString> mergeSources(const std::optional<QString>& a,
                                    const std::optional<QString>& b);

// Records of the same reference ("book", "chapter" and "verse_start" equal)
// share this key.
std::string referenceKey(const Json& record);

// `incoming` applied in turn from the last to the first onto `current`: each
// becomes the first entry, merged with the entry of its reference (higher
// confidence, the first "first_detected_at", sources merged), which leaves
// its place. Linear in both lengths.
DetectionList applyDetections(const DetectionList& current, const std::vector<Json>& incoming,
                              const QString& now);

// The reply's matches as the transcript upload keeps them.
std::vector<TranscriptDetectionPayload> uploadReductions(const Json& matches);

// The current local time in ISO-8601, as records carry it.
QString localTimestamp(qint64 ms);

} // namespace qv::transcription
