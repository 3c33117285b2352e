/*
 * Converts the live-state values to and from JSON and display text, and builds the next state out
 * of the current one. Reading nests: a word entry reads its meanings and a meaning reads its
 * definitions, each level first requiring a JSON object; writing walks the same tree back. No
 * function here alters the value it is called on: readers return new values, and copyWith returns
 * a changed copy, so holders of an older state keep seeing what they had.
 */
#include "features/verses/models/live_state.h"

#include "base/errors.h"
#include "features/verses/data/json_read.h"

namespace qv::verses {

using namespace jsonread;

namespace {

Json textList(const QStringList& list) {
    // Starting from an explicit array makes an empty list come out as [] rather than null.
    Json out = Json::array();
    for (const QString& s : list)
        out.push_back(toStd(s));
    return out;
}

QString quoted(const QString& s) {
    return u'"' + s + u'"';
}

} // namespace

QString VerseRef::displayRef() const {
    QString out = book + u' ' + QString::number(chapter) + u':' + QString::number(verse);
    // An end that is not after the start is ignored, so verse 16 with verseEnd 16 or 12 still
    // shows as "John 3:16".
    if (verseEnd && *verseEnd > verse)
        out += u'-' + QString::number(*verseEnd);
    if (version)
        out += QStringLiteral(" (") + *version + u')';
    return out;
}

QString liveBgName(LiveBg bg) {
    switch (bg) {
    case LiveBg::live:
        return QStringLiteral("live");
    case LiveBg::white:
        return QStringLiteral("white");
    case LiveBg::black:
        return QStringLiteral("black");
    case LiveBg::clear:
        return QStringLiteral("clear");
    }
    // Reached only by a value outside the four enumerators, for instance one cast from an integer.
    return QStringLiteral("live");
}

// Inverts liveBgName by trying the enumerators in turn, which keeps the spellings in one place.
// The match is case-sensitive, so "Live" gives none. A new enumerator has to be added to this list
// as well as to the switch, or its name will not read back.
std::optional<LiveBg> liveBgFromName(const QString& name) {
    for (LiveBg bg : {LiveBg::live, LiveBg::white, LiveBg::black, LiveBg::clear})
        if (liveBgName(bg) == name)
            return bg;
    return std::nullopt;
}

SelectedStrongsTag SelectedStrongsTag::fromJson(const Json& json) {
    requireObject(json, "Strong's tag");
    SelectedStrongsTag t;
    auto id = optText(json, "strongsId");
    if (!id)
        throw FormatError("Strong's tag without a text \"strongsId\"");
    t.strongsId = *id;
    t.verseRef = optText(json, "verseRef");
    t.englishWord = optText(json, "englishWord");
    return t;
}

Json SelectedStrongsTag::toJson() const {
    Json j = Json::object();
    j["strongsId"] = toStd(strongsId);
    // The optional members are left out when unset, not written as null as WordEntry does with its
    // phonetic.
    if (verseRef)
        j["verseRef"] = toStd(*verseRef);
    if (englishWord)
        j["englishWord"] = toStd(*englishWord);
    return j;
}

WordDefinition WordDefinition::fromJson(const Json& json) {
    requireObject(json, "definition");
    WordDefinition d;
    // A missing text turns into an empty one, so after reading the two can no longer be told
    // apart.
    d.definition = optText(json, "definition").value_or(QString());
    d.examples = optTextList(json, "examples").value_or(QStringList());
    return d;
}

Json WordDefinition::toJson() const {
    // Pairs that begin with a string make this initializer a JSON object instead of an array.
    return Json{{"definition", toStd(definition)}, {"examples", textList(examples)}};
}

WordMeaning WordMeaning::fromJson(const Json& json) {
    requireObject(json, "meaning");
    WordMeaning m;
    m.partOfSpeech = optText(json, "partOfSpeech").value_or(QString());
    for (const Json* d : objectElements(json, "definitions"))
        m.definitions.append(WordDefinition::fromJson(*d));
    m.examples = optTextList(json, "examples").value_or(QStringList());
    m.synonyms = optTextList(json, "synonyms").value_or(QStringList());
    m.antonyms = optTextList(json, "antonyms").value_or(QStringList());
    return m;
}

Json WordMeaning::toJson() const {
    Json defs = Json::array();
    for (const WordDefinition& d : definitions)
        defs.push_back(d.toJson());
    return Json{{"partOfSpeech", toStd(partOfSpeech)},
                {"definitions", defs},
                {"examples", textList(examples)},
                {"synonyms", textList(synonyms)},
                {"antonyms", textList(antonyms)}};
}

WordEntry WordEntry::fromJson(const Json& json) {
    requireObject(json, "word entry");
    WordEntry w;
    w.word = optText(json, "word").value_or(QString());
    w.source = optText(json, "source").value_or(QString());
    // Phonetic alone stays optional here, because both toJson and asPlainText treat its absence as
    // a case of its own.
    w.phonetic = optText(json, "phonetic");
    for (const Json* m : objectElements(json, "meanings"))
        w.meanings.append(WordMeaning::fromJson(*m));
    return w;
}

Json WordEntry::toJson() const {
    Json meaningsJson = Json::array();
    for (const WordMeaning& m : meanings)
        meaningsJson.push_back(m.toJson());
    Json j = Json::object();
    j["word"] = toStd(word);
    // The key is written even without a value, so the object has the same four keys each time.
    // Wrapping both branches in Json gives the conditional a single type.
    j["phonetic"] = phonetic ? Json(toStd(*phonetic)) : Json(nullptr);
    j["source"] = toStd(source);
    j["meanings"] = meaningsJson;
    return j;
}

// Puts the word on the first line, then for each meaning a blank line, the part of speech in
// brackets, numbered definitions with their quoted examples, the meaning's own examples, and the
// synonyms and antonyms.
QString WordEntry::asPlainText() const {
    QString out;
    auto line = [&out](const QString& s) { out += s + u'\n'; };
    line(phonetic ? word + QStringLiteral("  ") + *phonetic : word);
    for (const WordMeaning& m : meanings) {
        line(QString());
        line(u'(' + m.partOfSpeech + u')');
        // Declared inside the loop, so the numbering starts again at 1 for each meaning.
        int n = 0;
        for (const WordDefinition& d : m.definitions) {
            line(QStringLiteral("  ") + QString::number(++n) + QStringLiteral(". ") + d.definition);
            for (const QString& ex : d.examples)
                line(QStringLiteral("     ") + quoted(ex));
        }
        for (const QString& ex : m.examples)
            line(QStringLiteral("  ") + quoted(ex));
        // The cap of 20 synonyms, and 12 antonyms below, shortens long lists; mid returns the
        // whole list when it has fewer.
        if (!m.synonyms.isEmpty())
            line(QStringLiteral("  Synonyms: ") + m.synonyms.mid(0, 20).join(QStringLiteral(", ")));
        if (!m.antonyms.isEmpty())
            line(QStringLiteral("  Antonyms: ") + m.antonyms.mid(0, 12).join(QStringLiteral(", ")));
    }
    // The line helper ends each line with a newline, so there is always at least one to trim. The
    // emptiness test must come first, since back() may not be called on an empty string; an entry
    // with no word and no meanings shrinks to nothing.
    while (!out.isEmpty() && out.back().isSpace())
        out.chop(1);
    return out;
}

VersesState VersesState::copyWith(const Changes& c) const {
    // QList shares its data until one side is modified, so copying the state stays cheap even with
    // a long chapter loaded.
    VersesState n = *this;
    if (c.loadedBook)
        n.loadedBook = c.loadedBook;
    if (c.loadedChapter)
        n.loadedChapter = c.loadedChapter;
    if (c.loadedVersion)
        n.loadedVersion = c.loadedVersion;
    // The test asks whether a list was given, not whether it has elements, so an empty list does
    // empty the field. In the same way page 0 and loading = false are real values.
    if (c.verses)
        n.verses = *c.verses;
    if (c.selectedVerse)
        n.selectedVerse = c.selectedVerse;
    if (c.previewVerse)
        n.previewVerse = c.previewVerse;
    if (c.liveVerse)
        n.liveVerse = c.liveVerse;
    if (c.previewWord)
        n.previewWord = c.previewWord;
    if (c.liveWord)
        n.liveWord = c.liveWord;
    // Pages are independent of what they page through: giving previewWord without previewWordPage
    // keeps the old page number.
    if (c.previewWordPage)
        n.previewWordPage = *c.previewWordPage;
    if (c.liveWordPage)
        n.liveWordPage = *c.liveWordPage;
    if (c.previewStrongs)
        n.previewStrongs = c.previewStrongs;
    if (c.liveStrongs)
        n.liveStrongs = c.liveStrongs;
    if (c.previewStrongsPage)
        n.previewStrongsPage = *c.previewStrongsPage;
    if (c.liveStrongsPage)
        n.liveStrongsPage = *c.liveStrongsPage;
    if (c.liveBg)
        n.liveBg = *c.liveBg;
    if (c.previewLibraryImage)
        n.previewLibraryImage = c.previewLibraryImage;
    if (c.liveLibraryImage)
        n.liveLibraryImage = c.liveLibraryImage;
    if (c.previewVideo)
        n.previewVideo = c.previewVideo;
    if (c.liveVideo)
        n.liveVideo = c.liveVideo;
    if (c.deck)
        n.deck = *c.deck;
    if (c.loading)
        n.loading = *c.loading;
    if (c.error)
        n.error = c.error;

    // The clear flags have to run after the assignments above. With selectedVerse = 5 and
    // clearSelected both given, the field is first set to 5 and then reset, so the result has no
    // selection.
    if (c.clearError)
        n.error.reset();
    if (c.clearSelected)
        n.selectedVerse.reset();
    if (c.clearPreview)
        n.previewVerse.reset();
    if (c.clearLive)
        n.liveVerse.reset();
    if (c.clearPreviewWord)
        n.previewWord.reset();
    if (c.clearLiveWord)
        n.liveWord.reset();
    if (c.clearPreviewStrongs)
        n.previewStrongs.reset();
    if (c.clearLiveStrongs)
        n.liveStrongs.reset();
    if (c.clearPreviewLibraryImage)
        n.previewLibraryImage.reset();
    if (c.clearLiveLibraryImage)
        n.liveLibraryImage.reset();
    if (c.clearPreviewVideo)
        n.previewVideo.reset();
    if (c.clearLiveVideo)
        n.liveVideo.reset();
    return n;
}

} // namespace qv::verses
