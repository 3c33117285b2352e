/*
 * Converts the live state of a publishing device, its verses and a session's start time to JSON
 * and back. The writers mark a missing value in two ways: some keys are sent as null, others are
 * left out. The readers go through shared helpers that treat both alike and throw FormatError for
 * a number out of range or a value of the wrong kind. The song and note are written but not read
 * back by readLiveState.
 */
#include "features/follow/follow_wire.h"

#include "base/errors.h"

namespace qv::follow {

namespace {

using verses::LiveBg;

// Pages and verse numbers: far above anything real, low enough that nothing
// downstream overflows.
constexpr qint64 kMaxPage = 100'000;
constexpr qint64 kMaxVerseNumber = 10'000;

// A key set to null counts as missing, which lets the readers take the nulls that the writers send
// for empty values.
bool absent(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() || it->is_null();
}

// A number truncated towards zero within [0, max]; 0 when absent.
int wholeAt(const Json& object, const char* key, qint64 max) {
    if (absent(object, key))
        return 0;
    // With a maximum of 100000, a page of 2.9 reads as 2, while 100001 throws.
    const std::optional<qint64> value = jsonWhole(object.at(key), 0, max, Fraction::Drop);
    if (!value)
        throw FormatError(
            QStringLiteral("follow: \"%1\" is not a number in range").arg(QString::fromUtf8(key)));
    // The narrowing loses nothing, because the limits passed in this file are at most 100000.
    return int(*value);
}

// An empty text is still a present value; only a missing or null key gives none.
std::optional<QString> optionalTextAt(const Json& object, const char* key) {
    if (absent(object, key))
        return std::nullopt;
    const Json& value = object.at(key);
    if (!value.is_string())
        throw FormatError(
            QStringLiteral("follow: \"%1\" is not a text").arg(QString::fromUtf8(key)));
    return fromStd(value.get<std::string>());
}

// Entry and tag are only useful together, so without both the result is a null pointer, meaning
// nothing staged, and not an error.
verses::StagedStrongsPtr strongsFromJson(const Json& data) {
    auto it = data.find("strongs");
    if (it == data.end() || !it->is_object())
        return nullptr;
    const Json* entry = jsonObject(*it, "entry");
    const Json* tag = jsonObject(*it, "tag");
    if (!entry || !tag)
        return nullptr;
    return std::make_shared<const verses::StagedStrongs>(verses::StagedStrongs{
        verses::StrongsEntry::fromJson(*entry), verses::SelectedStrongsTag::fromJson(*tag)});
}

} // namespace

QString sessionChannel(const QString& userId) {
    return QStringLiteral("private-user.") + userId + QStringLiteral(".session");
}

// Line breaks and other content of the text pass unchanged; only the end of a range is
// conditional. Verse 3 with end 5 writes "verseEnd", verse 3 with end 3 does not.
Json verseToJson(const verses::VerseRef& verse) {
    Json json = Json::object();
    json["book"] = toStd(verse.book);
    json["chapter"] = verse.chapter;
    json["verse"] = verse.verse;
    // A range's end, so a following screen's heading says what its text shows.
    if (verse.verseEnd && *verse.verseEnd > verse.verse)
        json["verseEnd"] = *verse.verseEnd;
    json["text"] = toStd(verse.text);
    json["version"] = verse.version ? Json(toStd(*verse.version)) : Json(nullptr);
    return json;
}

// The verse, word and Strong's keys are always present, null when nothing is live, while image,
// song, note and video keys appear only when set.
Json liveStateToJson(const LiveStateSnapshot& live) {
    Json json = Json::object();
    json["verse"] = live.verse ? verseToJson(*live.verse) : Json(nullptr);
    json["word"] = live.word ? live.word->toJson() : Json(nullptr);
    json["wordPage"] = live.wordPage;
    json["strongs"] = live.strongs ? Json{{"entry", live.strongs->entry.toJson()},
                                          {"tag", live.strongs->tag.toJson()}}
                                   : Json(nullptr);
    json["strongsPage"] = live.strongsPage;
    json["liveBg"] = toStd(verses::liveBgName(live.liveBg));
    if (live.libraryImage)
        json["liveLibraryImage"] = toStd(*live.libraryImage);
    if (live.song)
        json["song"] = live.song->toJson();
    if (live.note)
        json["note"] = live.note->toJson();
    if (live.videoName) {
        json[kLiveVideoKey] = Json{{"name", toStd(*live.videoName)}};
        // Left out when false, which readLiveState takes as the default.
        if (live.videoSoundAlone)
            json[kLiveVideoKey]["soundAlone"] = true;
    }
    return json;
}

Json startedAtJson(const std::optional<QDateTime>& startedAt) {
    if (!startedAt)
        return nullptr;
    const QDateTime local = startedAt->toLocalTime();
    // The text carries no offset, and Qt reads such a text as local time in startedAtFromJson.
    return toStd(local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")));
}

// Unlike the other readers, this one never reports a wrong kind of value: a non-text, empty or
// unparsable value simply gives none.
std::optional<QDateTime> startedAtFromJson(const Json& value) {
    if (!value.is_string())
        return std::nullopt;
    const QString text = fromStd(value.get<std::string>());
    if (text.isEmpty())
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

verses::VerseRef verseFromJson(const Json& json) {
    verses::VerseRef verse;
    verse.book = optionalTextAt(json, "book").value_or(QString());
    verse.chapter = wholeAt(json, "chapter", kMaxVerseNumber);
    verse.verse = wholeAt(json, "verse", kMaxVerseNumber);
    // An absent end reads as 0 and so fails the comparison, as does an end equal to or before the
    // verse. The stored range therefore has an end past its start.
    if (const int end = wholeAt(json, "verseEnd", kMaxVerseNumber); end > verse.verse)
        verse.verseEnd = end;
    verse.text = optionalTextAt(json, "text").value_or(QString());
    verse.version = optionalTextAt(json, "version");
    return verse;
}

verses::WordEntry wordFromJson(const Json& json) {
    return verses::WordEntry::fromJson(json);
}

// Everything is collected in a local value and returned only when complete, so a throw halfway
// leaves the caller with no partial state to apply.
ReceivedLiveState readLiveState(const Json& data) {
    if (!data.is_object())
        throw FormatError(QStringLiteral("follow: the live state is not an object"));
    ReceivedLiveState live;
    if (const Json* verse = jsonObject(data, "verse"))
        live.verse = std::make_shared<const verses::VerseRef>(verseFromJson(*verse));
    if (const Json* word = jsonObject(data, "word"))
        live.word = std::make_shared<const verses::WordEntry>(wordFromJson(*word));
    live.wordPage = wholeAt(data, "wordPage", kMaxPage);
    live.strongs = strongsFromJson(data);
    live.strongsPage = wholeAt(data, "strongsPage", kMaxPage);
    // An unknown background name falls back to live, so a name this device does not know does not
    // reject the whole state. A value that is not a text still throws.
    if (const std::optional<QString> bg = optionalTextAt(data, "liveBg"))
        live.liveBg = verses::liveBgFromName(*bg).value_or(LiveBg::live);
    live.libraryImage = optionalTextAt(data, "liveLibraryImage");
    if (!absent(data, kLiveVideoKey)) {
        const Json& video = data.at(kLiveVideoKey);
        if (!video.is_object())
            throw FormatError(QStringLiteral("follow: \"liveVideo\" is not an object"));
        // A missing name becomes an empty text and not none, because a set videoName is what says
        // that a video is live.
        live.videoName = optionalTextAt(video, "name").value_or(QString());
        if (!absent(video, "soundAlone")) {
            if (!video.at("soundAlone").is_boolean())
                throw FormatError(QStringLiteral("follow: \"soundAlone\" is not true or false"));
            live.videoSoundAlone = video.at("soundAlone").get<bool>();
        }
    }
    return live;
}

} // namespace qv::follow
