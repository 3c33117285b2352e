/*
 * Reads detection records, which are loosely typed JSON, and derives from them typed fields,
 * visibility decisions and the texts to show or copy. The small readers at the top return nothing
 * for a missing key or a wrong type, and each caller picks its own fallback. DetectionFields::read
 * converts a record for display and for the deck, while the copying functions go back to the
 * record to keep numbers as written. The current time and the session's start are passed in, so
 * the functions here keep no state between calls.
 */
#include "features/transcription_panels/detection_texts.h"

#include "features/transcription/service_time.h"
#include "features/transcription_panels/detections_header.h"
#include "features/transcription_panels/time_format.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv::transcription_panels {

namespace {

std::optional<double> number(const Json& record, const char* key) {
    if (!record.is_object())
        return std::nullopt;
    const auto it = record.find(key);
    if (it == record.end() || !it->is_number())
        return std::nullopt;
    const double value = it->get<double>();
    // Infinity and NaN are turned away too, so the later clamping and rounding get a finite
    // number.
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// Truncated towards zero and kept inside int, so a hostile 1e300 cannot overflow.
int whole(const Json& record, const char* key, int fallback) {
    const auto value = number(record, key);
    if (!value)
        return fallback;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    // The clamp has to come before the cast, because converting a double outside int's range is
    // undefined. 3.9 gives 3, -3.9 gives -3 and 1e300 gives 2147483647.
    return int(std::trunc(std::clamp(*value, lo, hi)));
}

std::optional<QString> stringAt(const Json& record, const char* key) {
    if (!record.is_object())
        return std::nullopt;
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string())
        return std::nullopt;
    return fromStd(it->get<std::string>());
}

// A value as the record holds it, for the copied reference: strings as they
// are, numbers as JSON writes them; nothing when missing or null.
std::optional<QString> rawText(const Json& record, const char* key) {
    if (!record.is_object())
        return std::nullopt;
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return fromStd(it->get<std::string>());
    // dump() keeps the number's own form, so 3 is copied as "3" and 3.0 as "3.0".
    return fromStd(it->dump());
}

// Only the tags themselves go; the words between them stay.
QString stripLatestTags(QString words) {
    words.remove(QStringLiteral("<latest>"));
    words.remove(QStringLiteral("</latest>"));
    return words.trimmed();
}

// John, 3, 16 and 18 give "John 3:16-18". An end equal to the start adds nothing, and missing
// parts leave their separators in place.
QString copiedReference(const Json& record) {
    const QString start = rawText(record, "verse_start").value_or(QString());
    QString ref = stringAt(record, "book").value_or(QString()) + u' ' +
                  rawText(record, "chapter").value_or(QString()) + u':' + start;
    const auto end = rawText(record, "verse_end");
    if (end && *end != start)
        ref += u'-' + *end;
    return ref;
}

QString copiedEntry(const Json& record, const std::optional<QDateTime>& sessionStart) {
    QString out;
    // A missing time is parsed as an empty string; the bracketed stamp is left out when parsing
    // yields nothing.
    const auto firstSeen =
        transcription::parseIsoTime(stringAt(record, "first_detected_at").value_or(QString()));
    if (firstSeen)
        out += u'[' + formatCopyTimestamp(*firstSeen, sessionStart) + QStringLiteral("] ");
    // A missing confidence is copied as 0%, and 0.876 becomes 87.6 and is rounded to 88%.
    const double confidence = number(record, "confidence").value_or(0);
    out += copiedReference(record) + QStringLiteral(" (") +
           stringAt(record, "version").value_or(QStringLiteral("KJV")) +
           QStringLiteral(") \u00b7 ") + QString::number(std::llround(confidence * 100)) +
           QStringLiteral("%\n");
    const QString verse = stringAt(record, "text").value_or(QString()).trimmed();
    if (!verse.isEmpty())
        out += u'"' + verse + QStringLiteral("\"\n");
    const QString trigger = formatTriggerText(record);
    if (!trigger.isEmpty())
        out += QStringLiteral("Triggered by: \"") + trigger + QStringLiteral("\"\n");
    // Each part after the reference ends in a newline, and the separator in
    // formatDetectionsForCopy counts on it.
    return out;
}

} // namespace

DetectionFields DetectionFields::read(const Json& record) {
    DetectionFields f;
    f.book = stringAt(record, "book").value_or(QString());
    f.chapter = whole(record, "chapter", 0);
    f.verseStart = whole(record, "verse_start", 0);
    // Falls back to the start read just above, so the order matters: a record with only verse 16
    // becomes 16 to 16 and its label shows no range.
    f.verseEnd = whole(record, "verse_end", f.verseStart);
    f.version = stringAt(record, "version");
    f.text = stringAt(record, "text").value_or(QString());
    f.confidence = number(record, "confidence").value_or(0);
    // contains() is asked first because operator[] on a const record must not be given a missing
    // key. Only a boolean true counts; 1 or "true" does not.
    f.verified = record.is_object() && record.contains("verified") &&
                 record["verified"].is_boolean() && record["verified"].get<bool>();
    return f;
}

// John 3, verses 16 to 18, version KJV, reads "John 3:16-18 (KJV)"; without a version the brackets
// are left out, whereas the copied text falls back to KJV.
QString DetectionFields::referenceLabel() const {
    QString label = QStringLiteral("%1 %2:%3").arg(book).arg(chapter).arg(verseStart);
    if (verseEnd != verseStart)
        label += QStringLiteral("-%1").arg(verseEnd);
    if (version)
        label += QStringLiteral(" (%1)").arg(*version);
    return label;
}

// Makes a new object on each call. A range is handed over by its first verse, so 16-18 arrives as
// verse 16 along with the record's whole text.
std::shared_ptr<verses::VerseRef> DetectionFields::deckRef() const {
    auto ref = std::make_shared<verses::VerseRef>();
    ref->book = book;
    ref->chapter = chapter;
    ref->verse = verseStart;
    ref->text = text;
    ref->version = version;
    return ref;
}

// The end of a range is not compared, so 16 and 16-18 count as the same verse, and neither is the
// version.
bool DetectionFields::sameVerse(const QString& otherBook, int otherChapter, int otherVerse) const {
    return book == otherBook && chapter == otherChapter && verseStart == otherVerse;
}

bool isVisibleDetection(const Json& record, double threshold) {
    // Asked of every record on every change of the list: only the two keys
    // it needs are read.
    if (!record.is_object())
        return false;
    // Both conditions must hold. A missing confidence counts as 0, so such a record passes only a
    // threshold of 0 or less.
    const auto verified = record.find("verified");
    return verified != record.end() && verified->is_boolean() && verified->get<bool>() &&
           number(record, "confidence").value_or(0) >= threshold;
}

bool isListableDetection(const Json& record, double threshold) {
    // The lower of the two limits applies, so every record that is visible at this threshold is
    // listable too. Dividing by 10.0 keeps the fraction that an integer division would drop.
    return isVisibleDetection(record, std::min(threshold, kThresholdMinTenths / 10.0));
}

// Returns copies in the list's own order, so the result does not depend on the list living on.
std::vector<transcription::DetectionRecord>
visibleDetections(const transcription::DetectionList& detections, double threshold) {
    std::vector<transcription::DetectionRecord> visible;
    for (const transcription::DetectionRecord& record : detections)
        if (isVisibleDetection(record, threshold))
            visible.push_back(record);
    return visible;
}

std::optional<QDateTime> autoFiredAt(const Json& record) {
    const auto value = stringAt(record, "auto_fired_at");
    return value ? transcription::parseIsoTime(*value) : std::nullopt;
}

// The source decides the form: "local" keeps the words as written and uses the phrase only when
// there are none, "fts" prefers the phrase, and "both" marks the phrase inside the words. Anything
// else, including "fts" without a phrase, gives the words in lower case.
QString formatTriggerText(const Json& record) {
    const QString source = stringAt(record, "source").value_or(QString());
    const QString phrase = stringAt(record, "matched_phrase").value_or(QString()).trimmed();
    const QString words = stripLatestTags(stringAt(record, "source_text").value_or(QString()));
    if (source == QLatin1String("local"))
        return words.isEmpty() ? phrase : words;
    if (source == QLatin1String("fts") && !phrase.isEmpty())
        return phrase;
    QString lower = words.toLower();
    if (source == QLatin1String("both") && !phrase.isEmpty()) {
        // The search ignores case by lowering both sides and marks the first match only: the words
        // "For God So Loved" with the phrase "god so" give "for GOD SO loved". Without a match the
        // lowered words are returned unmarked.
        const QString lowerPhrase = phrase.toLower();
        const qsizetype at = lower.indexOf(lowerPhrase);
        if (at >= 0)
            lower.replace(at, lowerPhrase.size(), phrase.toUpper());
    }
    return lower;
}

QString formatDetectionsForCopy(const transcription::DetectionList& detections,
                                const std::optional<QDateTime>& sessionStart) {
    QStringList entries;
    // Walks backwards, so the last record of the list is copied first.
    for (auto it = detections.rbegin(); it != detections.rend(); ++it)
        entries.push_back(copiedEntry(*it, sessionStart));
    // An entry already ends in a newline, so the separator's first one makes a blank line and
    // "---" stands between two blank lines. An empty list gives an empty string.
    return entries.join(QStringLiteral("\n---\n\n"));
}

QString formatCallAge(qint64 elapsedMs) {
    // A negative age, from a call stamped later than now, is shown as 0s.
    const qint64 seconds = std::max<qint64>(0, elapsedMs) / 1000;
    if (seconds < 60)
        return QStringLiteral("%1s").arg(seconds);
    // Hours are tested before the minutes below, and both round down: 150 seconds give "2m", 3599
    // give "59m" and 7199 give "1h".
    if (seconds >= 3600)
        return QStringLiteral("%1h").arg(seconds / 3600);
    return QStringLiteral("%1m").arg(seconds / 60);
}

// Three calls, the last 150 seconds ago, read "Calls: 3 · 2m ago"; before the first call only the
// count is shown.
QString formatCallCounter(int count, const std::optional<QDateTime>& lastCall,
                          const QDateTime& now) {
    QString out = QStringLiteral("Calls: %1").arg(count);
    if (lastCall)
        out += QStringLiteral(" \u00b7 ") + formatCallAge(lastCall->msecsTo(now)) +
               QStringLiteral(" ago");
    return out;
}

} // namespace qv::transcription_panels
