/*
 * Pins the value types behind the live verse view: copying state, printing references, naming
 * backgrounds, and reading and writing word entries and Strong's tags as JSON. All of it works on
 * plain values, without a service or provider container. The JSON tests share one rule: a list
 * element of the wrong kind is skipped, but a field of the wrong kind throws FormatError.
 */
#include "base/errors.h"
#include "features/verses/models/live_state.h"

#include <gtest/gtest.h>

namespace {

using namespace qv::verses;
using qv::Json;

TEST(VersesStateCopyWith, ClearFlagWinsAndMissingValuesKeepFields) {
    VersesState s;
    // The verse is held by shared pointer, so the comparisons below are by address: a kept verse
    // is the same object, not an equal copy.
    s.liveVerse = std::make_shared<VerseRef>(VerseRef{"John", 3, 16, {}, "For God", "KJV"});
    s.loadedVersion = "KJV";
    // Value and clear flag are given together; the flag wins and the new error is lost.
    VersesState n = s.copyWith({.error = "boom", .clearError = true});
    EXPECT_FALSE(n.error);
    EXPECT_EQ(n.liveVerse, s.liveVerse) << "left out keeps the live verse";
    // A null pointer means "not given", so removing the verse takes clearLive.
    n = s.copyWith({.liveVerse = nullptr});
    EXPECT_EQ(n.liveVerse, s.liveVerse) << "no value keeps the live verse";
    n = s.copyWith({.loadedVersion = std::nullopt});
    EXPECT_EQ(n.loadedVersion, "KJV") << "the loaded version cannot be emptied";
    n = s.copyWith({.liveVerse = std::make_shared<VerseRef>(*s.liveVerse), .clearLive = true});
    EXPECT_FALSE(n.liveVerse);
}

// A range prints when the end lies after the start: 18 gives "16-18", while 16 and 15 both give
// plain "16". The version in brackets appears when it is set.
TEST(VerseRef, DisplayRef) {
    EXPECT_EQ((VerseRef{"John", 3, 16, {}, "", "KJV"}).displayRef(), "John 3:16 (KJV)");
    EXPECT_EQ((VerseRef{"John", 3, 16, 18, "", "KJV"}).displayRef(), "John 3:16-18 (KJV)");
    EXPECT_EQ((VerseRef{"John", 3, 16, 16, "", {}}).displayRef(), "John 3:16");
    EXPECT_EQ((VerseRef{"John", 3, 16, 15, "", {}}).displayRef(), "John 3:16");
}

TEST(LiveBg, NamesRoundTrip) {
    for (LiveBg bg : {LiveBg::live, LiveBg::white, LiveBg::black, LiveBg::clear})
        EXPECT_EQ(liveBgFromName(liveBgName(bg)), bg);
    // Names match by exact case, and an unknown one gives no value instead of a default.
    EXPECT_FALSE(liveBgFromName("Black"));
}

TEST(WordEntryJson, EmptyObjectGivesAnEmptyWord) {
    WordEntry w = WordEntry::fromJson(Json::object());
    EXPECT_EQ(w.word, "");
    EXPECT_EQ(w.source, "");
    EXPECT_FALSE(w.phonetic);
    EXPECT_TRUE(w.meanings.isEmpty());
    // With no word there must be no leftover spacing or line breaks either.
    EXPECT_EQ(w.asPlainText(), "");
}

// Dropped here are "x" and 3 from the meanings, 7 from the definitions, 1 from the examples and 2
// from the synonyms.
TEST(WordEntryJson, OnlyObjectMeaningsAndTextListElementsAreRead) {
    Json j = Json::parse(R"({"word":"grace","phonetic":"/greɪs/","source":"mw","meanings":[
        "x", 3, {"partOfSpeech":"noun","definitions":[{"definition":"favour","examples":["by grace",1]}, 7],
                 "examples":["e1"],"synonyms":["s",2],"antonyms":[]}]})");
    WordEntry w = WordEntry::fromJson(j);
    ASSERT_EQ(w.meanings.size(), 1);
    EXPECT_EQ(w.meanings[0].definitions.size(), 1);
    EXPECT_EQ(w.meanings[0].definitions[0].examples, QStringList{"by grace"});
    EXPECT_EQ(w.meanings[0].synonyms, QStringList{"s"});
    // Writing, reading and writing again must change nothing.
    EXPECT_EQ(WordEntry::fromJson(w.toJson()).toJson(), w.toJson());
    // Comparing the printed text also pins the order of the keys, which print as they were
    // inserted.
    EXPECT_EQ(w.toJson().dump(),
              Json::parse(R"({"word":"grace","phonetic":"/greɪs/","source":"mw","meanings":[
        {"partOfSpeech":"noun","definitions":[{"definition":"favour","examples":["by grace"]}],
         "examples":["e1"],"synonyms":["s"],"antonyms":[]}]})")
                  .dump());
}

// Unlike a stray list element, a wrong kind in a named field is refused, also inside a meaning or
// a definition.
TEST(WordEntryJson, WrongKindsFail) {
    for (const char* text : {R"({"word":5})", R"({"meanings":"x"})", R"({"phonetic":[]})",
                             R"({"meanings":[{"synonyms":"a"}]})",
                             R"({"meanings":[{"definitions":[{"definition":1}]}]})"})
        EXPECT_THROW(WordEntry::fromJson(Json::parse(text)), qv::FormatError) << text;
    // An unset phonetic is written as null, whereas a Strong's tag leaves its unset keys out.
    EXPECT_EQ(WordEntry{}.toJson().dump(),
              R"({"word":"","phonetic":null,"source":"","meanings":[]})");
}

TEST(WordEntryText, PlainTextLayoutAndListCaps) {
    WordMeaning m;
    m.partOfSpeech = "noun";
    m.definitions = {WordDefinition{"favour", {"saved by grace"}}, WordDefinition{"mercy", {}}};
    m.examples = {"grace before meals"};
    // 25 synonyms and 15 antonyms overrun the caps, so the text must stop at s20 and a12.
    for (int i = 1; i <= 25; ++i)
        m.synonyms.append(QString("s%1").arg(i));
    for (int i = 1; i <= 15; ++i)
        m.antonyms.append(QString("a%1").arg(i));
    WordEntry w{"grace", "/g/", {m}, "mw"};
    QStringList syn, ant;
    for (int i = 1; i <= 20; ++i)
        syn.append(QString("s%1").arg(i));
    for (int i = 1; i <= 12; ++i)
        ant.append(QString("a%1").arg(i));
    // Examples of a definition are indented under its number; examples of the whole meaning follow
    // after the last definition.
    EXPECT_EQ(w.asPlainText(), "grace  /g/\n\n(noun)\n  1. favour\n     \"saved by grace\"\n"
                               "  2. mercy\n  \"grace before meals\"\n  Synonyms: " +
                                   syn.join(", ") + "\n  Antonyms: " + ant.join(", "));
}

TEST(SelectedStrongsTagJson, OptionalKeysOnlyWhenSetAndStrictId) {
    SelectedStrongsTag t{"G3056", {}, {}};
    EXPECT_EQ(t.toJson().dump(), R"({"strongsId":"G3056"})");
    SelectedStrongsTag back = SelectedStrongsTag::fromJson(t.toJson());
    EXPECT_EQ(back.strongsId, "G3056");
    EXPECT_FALSE(back.verseRef);
    EXPECT_FALSE(back.englishWord);
    SelectedStrongsTag full{"H7225", "Genesis 1:1", "beginning"};
    EXPECT_EQ(full.toJson().dump(),
              R"({"strongsId":"H7225","verseRef":"Genesis 1:1","englishWord":"beginning"})");
    // A numeric id is not turned into text, and a missing id fails too: this key has no default.
    EXPECT_THROW(SelectedStrongsTag::fromJson(Json::parse(R"({"strongsId":3056})")),
                 qv::FormatError);
    EXPECT_THROW(SelectedStrongsTag::fromJson(Json::object()), qv::FormatError);
}

} // namespace
