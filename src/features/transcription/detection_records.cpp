/*
 * Reads detection replies defensively and folds their records into the session's list. A reply is
 * first split into records, which applyDetections merges by reference key with those already
 * listed, while uploadReductions turns matches into the smaller upload payload. The functions keep
 * no state between calls and leave their inputs unchanged; malformed fields come out as absent,
 * zero or an empty list.
 */
#include "features/transcription/detection_records.h"

#include <QDateTime>
#include <cmath>
#include <unordered_map>

namespace qv::transcription {

namespace {

// Chapters and verses of any Bible stay far below this.
constexpr qint64 kMaxReferenceNumber = 9999;

// Fractions are dropped, so 3.7 reads as 3; a value outside 0 to 9999 counts as absent, which also
// keeps the cast to int within range.
std::optional<int> wholeOf(const Json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end())
        return std::nullopt;
    const auto value = jsonWhole(*it, 0, kMaxReferenceNumber, Fraction::Drop);
    if (!value)
        return std::nullopt;
    return int(*value);
}

const Json& member(const Json& record, const char* key) {
    static const Json none;
    const auto it = record.find(key);
    return it == record.end() ? none : *it;
}

// Numbers of either kind compare by value, as JSON equality does.
std::string keyPart(const Json& value) {
    // Through double, 3 and 3.0 both become "3.000000", while the text "3" keeps its quotes from
    // dump and stays distinct.
    if (value.is_number())
        return std::to_string(value.get<double>());
    return value.dump();
}

Json mergeInto(const Json* existing, const Json& incoming, const QString& now) {
    // The newer record supplies each field not merged below, so fields found only in the existing
    // entry are lost.
    Json entry = incoming;
    if (!existing) {
        entry["first_detected_at"] = toStd(now);
        return entry;
    }
    entry["confidence"] = std::max(confidenceOf(*existing), confidenceOf(incoming));
    const auto first = existing->find("first_detected_at");
    entry["first_detected_at"] = first != existing->end() ? *first : Json(toStd(now));
    const auto source = mergeSources(stringOf(*existing, "source"), stringOf(incoming, "source"));
    if (source)
        entry["source"] = toStd(*source);
    return entry;
}

} // namespace

QString buildDetectionContext(const QStringList& words, int newWords) {
    const qsizetype total = std::min<qsizetype>(words.size(), kDetectContextWords);
    if (total == 0)
        return {};
    const QStringList window = words.mid(words.size() - total);
    // When the new words fill the window there is no older part, and the text opens with the tag.
    // With 25 words and 3 new ones, the window holds 20: 17 go before the tag and 3 inside.
    if (newWords >= total)
        return QStringLiteral("<latest>") + window.join(' ') + QStringLiteral("</latest>");
    return window.mid(0, total - newWords).join(' ') + QStringLiteral(" <latest>") +
           window.mid(total - newWords).join(' ') + QStringLiteral("</latest>");
}

std::vector<Json> recordsOfReply(const Json& reply) {
    std::vector<Json> records;
    if (!reply.is_object())
        return records;
    const auto hasBook = [](const Json& record) {
        if (!record.is_object())
            return false;
        const auto book = record.find("book");
        return book != record.end() && !book->is_null();
    };
    const auto list = reply.find("detections");
    // A list decides the result even when it is empty; the single form is then not looked at.
    if (list != reply.end() && list->is_array()) {
        for (const Json& record : *list)
            if (hasBook(record))
                records.push_back(record);
        return records;
    }
    const auto single = reply.find("detection");
    if (single != reply.end() && hasBook(*single))
        records.push_back(*single);
    return records;
}

// Unlike recordsOfReply, this keeps objects without a "book".
Json matchesOfReply(const Json& reply) {
    Json matches = Json::array();
    if (!reply.is_object())
        return matches;
    const auto list = reply.find("detections");
    if (list == reply.end() || !list->is_array())
        return matches;
    for (const Json& record : *list)
        if (record.is_object())
            matches.push_back(record);
    return matches;
}

std::optional<RecordReference> referenceOf(const Json& record) {
    if (!record.is_object())
        return std::nullopt;
    const auto book = stringOf(record, "book");
    const auto chapter = wholeOf(record, "chapter");
    const auto verse = wholeOf(record, "verse_start");
    if (!book || !chapter || !verse)
        return std::nullopt;
    // An unusable "verse_end" costs only the end of the range, not the whole reference.
    return RecordReference{*book, *chapter, *verse, wholeOf(record, "verse_end")};
}

double confidenceOf(const Json& record) {
    const auto it = record.find("confidence");
    if (it == record.end() || !it->is_number())
        return 0;
    const double value = it->get<double>();
    return std::isfinite(value) ? value : 0;
}

std::optional<QString> stringOf(const Json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> mergeSources(const std::optional<QString>& a,
                                    const std::optional<QString>& b) {
    if (!a)
        return b;
    // "both" is stable: merged with a further source or with none, it stays "both".
    if (!b || *a == *b)
        return a;
    return QStringLiteral("both");
}

std::string referenceKey(const Json& record) {
    // The separator cannot occur inside a part, since dump escapes control characters in texts;
    // neighbouring parts therefore cannot run together into a false match.
    return keyPart(member(record, "book")) + '\x1f' + keyPart(member(record, "chapter")) + '\x1f' +
           keyPart(member(record, "verse_start"));
}

// Change the record before copying it again: a copy made later shares the same Json, and writes
// through the earlier reference would show in both.
Json& DetectionRecord::edit() {
    // Every holder is on the UI thread, so the count cannot change under us.
    if (record_.use_count() > 1)
        record_ = std::make_shared<Json>(*record_);
    return *record_;
}

// Works in two passes instead of moving entries in the list for each record. With current [A, B]
// and incoming [C, B'], the backward pass merges B' with B, then adds C; the output is [C, merged
// B, A].
DetectionList applyDetections(const DetectionList& current, const std::vector<Json>& incoming,
                              const QString& now) {
    // The first entry of each reference in the current list, as the
    // one-by-one merge finds it.
    std::unordered_map<std::string, qsizetype> firstOld;
    for (qsizetype i = 0; i < current.size(); ++i)
        firstOld.try_emplace(referenceKey(current[i]), i);
    std::vector<bool> replaced(size_t(current.size()), false);
    std::unordered_map<std::string, Json> merged;
    std::vector<std::string> pushed;
    for (auto it = incoming.rbegin(); it != incoming.rend(); ++it) {
        const std::string key = referenceKey(*it);
        const Json* existing = nullptr;
        // An entry merged earlier in this call comes before the old one, as it already contains
        // the old one's values.
        if (const auto m = merged.find(key); m != merged.end()) {
            existing = &m->second;
        } else if (const auto o = firstOld.find(key); o != firstOld.end()) {
            existing = &current[o->second].json();
            // Only the first old entry of a reference gives up its place; further duplicates in
            // the current list stay.
            replaced[size_t(o->second)] = true;
        }
        Json entry = mergeInto(existing, *it, now);
        merged[key] = std::move(entry);
        pushed.push_back(key);
    }
    DetectionList next;
    next.reserve(qsizetype(merged.size()) + current.size());
    std::unordered_map<std::string, bool> emitted;
    // Backwards again, so the record applied last comes first. A key pushed twice is emitted at
    // its latest position only, and its merged value is moved out just once.
    for (auto it = pushed.rbegin(); it != pushed.rend(); ++it)
        if (emitted.try_emplace(*it, true).second)
            next.push_back(DetectionRecord(std::move(merged[*it])));
    for (qsizetype i = 0; i < current.size(); ++i)
        if (!replaced[size_t(i)])
            next.push_back(current[i]);
    return next;
}

std::vector<TranscriptDetectionPayload> uploadReductions(const Json& matches) {
    std::vector<TranscriptDetectionPayload> reductions;
    if (!matches.is_array())
        return reductions;
    for (const Json& record : matches) {
        const auto reference = referenceOf(record);
        if (!reference)
            continue;
        TranscriptDetectionPayload payload;
        payload.book = reference->book;
        payload.chapter = reference->chapter;
        payload.verseStart = reference->verseStart;
        // The end is sent only for a real range: 16 to 18 keeps 18, while 16 to 16 or 18 to 16
        // leaves it unset.
        if (reference->verseEnd && *reference->verseEnd > reference->verseStart)
            payload.verseEnd = reference->verseEnd;
        payload.confidence = confidenceOf(record);
        const auto verified = record.find("verified");
        payload.verified =
            verified != record.end() && verified->is_boolean() && verified->get<bool>();
        reductions.push_back(std::move(payload));
    }
    return reductions;
}

QString localTimestamp(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(Qt::ISODateWithMs);
}

} // namespace qv::transcription
