#pragma once

// The values of the live state: what is loaded, in preview, live and in the
// deck. Every value is immutable and shared by pointer; none compares by its
// fields, so staging a new value is always a change, even when its fields
// equal the old one's.

#include "base/json/json.h"
#include "features/verses/data/strongs_repository.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace qv::verses {

// A verse or short range as staged.
struct VerseRef {
    QString book;
    int chapter = 0;
    int verse = 0;
    std::optional<int> verseEnd;
    QString text;
    std::optional<QString> version;

    // "John 3:16", "John 3:16-18 (KJV)".
    QString displayRef() const;
};
using VerseRefPtr = std::shared_ptr<const VerseRef>;

// One verse of the loaded chapter; the text keeps its italic brackets.
struct VerseEntry {
    int verse = 0;
    QString text;
};

enum class LiveBg { live, white, black, clear };
QString liveBgName(LiveBg bg);
std::optional<LiveBg> liveBgFromName(const QString& name);

// A tapped, tagged word of a verse.
struct SelectedStrongsTag {
    QString strongsId;
    std::optional<QString> verseRef;
    std::optional<QString> englishWord;

    // "strongsId" must be a text; throws FormatError otherwise.
    static SelectedStrongsTag fromJson(const Json& json);
    Json toJson() const;
};
using SelectedStrongsTagPtr = std::shared_ptr<const SelectedStrongsTag>;

// A Strong's entry as staged, with the tag that led to it.
struct StagedStrongs {
    StrongsEntry entry;
    SelectedStrongsTag tag;
};
using StagedStrongsPtr = std::shared_ptr<const StagedStrongs>;

struct WordDefinition {
    QString definition;
    QStringList examples;

    static WordDefinition fromJson(const Json& json);
    Json toJson() const;
};

struct WordMeaning {
    QString partOfSpeech;
    QList<WordDefinition> definitions;
    QStringList examples;
    QStringList synonyms;
    QStringList antonyms;

    static WordMeaning fromJson(const Json& json);
    Json toJson() const;
};

// A dictionary word. The readers throw FormatError for a present value of the
// wrong kind; only list elements of the wrong kind are skipped.
struct WordEntry {
    QString word;
    std::optional<QString> phonetic;
    QList<WordMeaning> meanings;
    QString source;

    static WordEntry fromJson(const Json& json);
    Json toJson() const;
    // The entry as plain text for the clipboard.
    QString asPlainText() const;
};
using WordEntryPtr = std::shared_ptr<const WordEntry>;

// The deck's items are told apart by their type (dynamic_cast).
struct DeckItem {
    virtual ~DeckItem() = default;
};
struct DeckVerse final : DeckItem {
    explicit DeckVerse(VerseRefPtr r) : ref(std::move(r)) {}
    VerseRefPtr ref;
};
struct DeckWord final : DeckItem {
    explicit DeckWord(WordEntryPtr w) : word(std::move(w)) {}
    WordEntryPtr word;
};
struct DeckStrongs final : DeckItem {
    DeckStrongs(StrongsEntry e, SelectedStrongsTag t, int p)
        : entry(std::move(e)), tag(std::move(t)), page(p) {}
    StrongsEntry entry;
    SelectedStrongsTag tag;
    int page = 0;
};
using DeckItemPtr = std::shared_ptr<const DeckItem>;

struct VersesState {
    std::optional<QString> loadedBook;
    std::optional<int> loadedChapter;
    std::optional<QString> loadedVersion;
    QList<VerseEntry> verses;
    std::optional<int> selectedVerse;
    VerseRefPtr previewVerse;
    VerseRefPtr liveVerse;
    WordEntryPtr previewWord;
    WordEntryPtr liveWord;
    int previewWordPage = 0;
    int liveWordPage = 0;
    StagedStrongsPtr previewStrongs;
    StagedStrongsPtr liveStrongs;
    int previewStrongsPage = 0;
    int liveStrongsPage = 0;
    LiveBg liveBg = LiveBg::live;
    std::optional<QString> previewLibraryImage;
    std::optional<QString> liveLibraryImage;
    std::optional<QString> previewVideo;
    std::optional<QString> liveVideo;
    QList<DeckItemPtr> deck;
    bool loading = false;
    std::optional<QString> error;

    // A value left out (or null) keeps the field; a clear flag wins over a
    // value given for the same field. The loaded book, chapter and version
    // can only be replaced, never emptied.
    struct Changes {
        std::optional<QString> loadedBook;
        std::optional<int> loadedChapter;
        std::optional<QString> loadedVersion;
        std::optional<QList<VerseEntry>> verses;
        std::optional<int> selectedVerse;
        VerseRefPtr previewVerse;
        VerseRefPtr liveVerse;
        WordEntryPtr previewWord;
        WordEntryPtr liveWord;
        std::optional<int> previewWordPage;
        std::optional<int> liveWordPage;
        StagedStrongsPtr previewStrongs;
        StagedStrongsPtr liveStrongs;
        std::optional<int> previewStrongsPage;
        std::optional<int> liveStrongsPage;
        std::optional<LiveBg> liveBg;
        std::optional<QString> previewLibraryImage;
        std::optional<QString> liveLibraryImage;
        std::optional<QString> previewVideo;
        std::optional<QString> liveVideo;
        std::optional<QList<DeckItemPtr>> deck;
        std::optional<bool> loading;
        std::optional<QString> error;

        bool clearError = false;
        bool clearSelected = false;
        bool clearPreview = false;
        bool clearLive = false;
        bool clearPreviewWord = false;
        bool clearLiveWord = false;
        bool clearPreviewStrongs = false;
        bool clearLiveStrongs = false;
        bool clearPreviewLibraryImage = false;
        bool clearLiveLibraryImage = false;
        bool clearPreviewVideo = false;
        bool clearLiveVideo = false;
    };
    VersesState copyWith(const Changes& changes) const;
};

} // namespace qv::verses
