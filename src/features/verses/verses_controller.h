#pragma once

// The single owner of what is loaded, selected, in preview and live. Every
// change replaces the whole state and reaches every listener, also when the
// new state looks like the old one.

#include "features/verses/models/live_state.h"
#include "platform/state/providers.h"

#include <QHash>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv::notes {
struct NoteDisplay;
}
namespace qv::bibles {
struct BibleVersion;
}

namespace qv::verses {

class VersesController : public state::Notifier<VersesState> {
public:
    VersesController() = default;
    ~VersesController() override;

    VersesState build(state::Ref& ref) override;

    // True only while applyRemoteLiveState replaces the state, so that a
    // state taken from the followed device is not published back.
    bool applyingRemote() const { return applyingRemote_; }

    // Chapter and selection.
    QCoro::Task<> loadChapter(QString book, int chapter);
    // Start-up: reopens the remembered passage unless the operator got there
    // first. It gives way to every load asked for before or while it runs.
    QCoro::Task<> restorePassage(QString book, int chapter, std::optional<int> verse);
    QCoro::Task<> reloadForSelectedVersion();
    void scrollToVerse(int verse);

    // Verses into preview and live.
    void sendToPreview(int verse);
    void sendToLive(int verse);
    void sendRangeToPreview(int start, int end);
    void sendRangeToLive(int start, int end);
    QCoro::Task<> previewRef(QString book, int chapter, int verse,
                             std::optional<int> verseEnd = std::nullopt);
    QCoro::Task<> presentRef(QString book, int chapter, int verse,
                             std::optional<int> verseEnd = std::nullopt);
    QCoro::Task<> sendPreviewToLive();
    QCoro::Task<> stageDetectionRef(VerseRefPtr ref, bool goLive,
                                    bool switchReadingVersion = false);
    // Steps from the live verse (else the selection) within the live verse's
    // own chapter, loading it first when the reading column shows another.
    // On from a range is the verse after its end.
    QCoro::Task<> selectAdjacent(int delta);
    // Steps from the previewed verse (with goLive, the live one) within its
    // own chapter, loading it first when the reading column shows another.
    // On from a range is the verse after its end.
    QCoro::Task<> moveAdjacent(int delta, bool goLive);
    // Loads the chapter of a staged verse, in its version, unless it is the
    // one loaded; true when that chapter's verses are loaded afterwards.
    QCoro::Task<bool> loadChapterOf(VerseRefPtr ref);

    // Follow mode: takes over another device's live side (the video excepted).
    struct RemoteLiveState {
        VerseRefPtr liveVerse;
        WordEntryPtr liveWord;
        int liveWordPage = 0;
        StagedStrongsPtr liveStrongs;
        int liveStrongsPage = 0;
        LiveBg liveBg = LiveBg::live;
        std::optional<QString> liveLibraryImage;
    };
    void applyRemoteLiveState(const RemoteLiveState& remote);

    // Clearing and notes.
    void clearPreview();
    void clearLive();
    // Everything live cleared and the screen black: what a sign-out leaves
    // on the outputs.
    void blankLive();
    void stageNoteText(const notes::NoteDisplay& note);

    // Dictionary words and Strong's entries.
    void sendWordToPreview(WordEntryPtr word, int pageIndex = 0);
    void sendWordToLive(WordEntryPtr word, int pageIndex = 0);
    void presentWord(WordEntryPtr word, int pageIndex = 0);
    void sendStrongsToPreview(const StrongsEntry& entry, const SelectedStrongsTag& tag, int page);
    void sendStrongsToLive(const StrongsEntry& entry, const SelectedStrongsTag& tag, int page);
    void presentStrongs(const StrongsEntry& entry, const SelectedStrongsTag& tag, int page);
    void setPreviewWordPage(int page);
    void setLiveWordPage(int page);
    void setPreviewStrongsPage(int page);
    void setLiveStrongsPage(int page);

    // Media and background.
    void sendLibraryImageToPreview(const QString& url);
    void sendLibraryImageToLive(const QString& url);
    void sendVideoToPreview(const QString& path);
    void sendVideoToLive(const QString& path);
    void clearPreviewVideo();
    void clearLiveVideo();
    void setLiveBg(LiveBg bg);

    // Deck.
    void addToDeck(int verse);
    void addRefToDeck(VerseRefPtr ref);
    void addWordToDeck(WordEntryPtr word);
    void addStrongsToDeck(const StrongsEntry& entry, const SelectedStrongsTag& tag, int page);
    void removeFromDeck(int index);
    QCoro::Task<> presentFromDeck(int index);
    void clearDeck();

    static const QString kNetworkError;
    static const QString kLocalReadError;
    // What an empty chapter says: a number the book does not have, or a
    // passage the version does not hold.
    static QString missingChapterText(const QString& book, int chapter, const QString& version);

private:
    using Changes = VersesState::Changes;
    enum Sides { kNone = 0, kPreviewSide = 1, kLiveSide = 2, kBothSides = 3 };

    QCoro::Task<std::optional<bibles::BibleVersion>> _resolveSelectedVersion();
    // A yielding load writes nothing once another load was asked for.
    QCoro::Task<> _loadChapter(QString book, int chapter, bool yielding);
    static QString _cacheKey(const QString& book, int chapter, const bibles::BibleVersion& version);
    void _rememberLastPassage(const QString& book, int chapter, std::optional<int> verse = {});
    void _clearSongPreview();
    void _clearNotePreview();
    void _clearSongLive();
    void _clearNoteLive();
    // Replaces the state, then empties the song and note holders of the sides.
    void _stage(const Changes& changes, int holders);
    VerseRefPtr _verseOfLoadedChapter(int verse) const;
    VerseRefPtr _rangeOfLoadedChapter(int start, int end) const;
    void _selectVersion(const std::optional<QString>& version);

    QHash<QString, QList<VerseEntry>> _chapterCache;
    bool applyingRemote_ = false;
    // Raised by every load request; an answer for an older request is not shown.
    quint64 loadGeneration_ = 0;
    // Loads asked for through loadChapter, whoever asked.
    quint64 loadAsks_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

extern const state::NotifierProvider<VersesController> versesControllerProvider;

} // namespace qv::verses
