#pragma once

// What the transcription controller's detections and spoken commands do on
// the console: verses into preview and live through the verses controller,
// the reading version, and words looked up in the dictionary tab.

#include "features/transcription/spoken_actions.h"
#include "platform/state/container.h"

#include <QString>
#include <memory>
#include <optional>

namespace qv::dictionary {
struct DictionarySearchState;
}
namespace qv::verses {
struct VerseRef;
}

namespace qv::spoken_actions {

class ConsoleSpokenActions final : public transcription::SpokenActions {
public:
    explicit ConsoleSpokenActions(state::Container& container);
    ~ConsoleSpokenActions() override;

    std::optional<transcription::TargetVerse> target(bool live) override;
    bool songShown() override;
    void stageDetection(const transcription::StagedVerse& verse, bool goLive) override;
    void moveAdjacent(int delta, bool goLive) override;
    void gotoVerse(int verse, std::optional<int> verseEnd, bool goLive) override;
    void showVerse(const transcription::TargetVerse& verse, bool goLive) override;
    QCoro::Task<> swapVersionAndRestage(QString abbreviation, bool goLive) override;
    void define(const QString& word, bool goLive) override;

private:
    struct PendingDefine {
        bool goLive = false;
        QString word;
    };
    void _completeDefine(const dictionary::DictionarySearchState& search);
    QCoro::Task<> _stageDetection(std::shared_ptr<const verses::VerseRef> staged, bool goLive);
    QCoro::Task<> _gotoVerse(int verse, std::optional<int> verseEnd, bool goLive);
    QCoro::Task<> _showVerse(transcription::TargetVerse verse, bool goLive);
    // Verse (to verseEnd) of the loaded chapter into the preview, and live
    // with goLive; nothing when the chapter has no such verse.
    void _sendLoaded(int verse, std::optional<int> verseEnd, bool goLive);

    state::Container& container_;
    std::optional<PendingDefine> pendingDefine_;
    state::Subscription dictionary_;
    // Work started here that finishes after the controller went does nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The factory the program gives transcription::spokenActionsProvider.
transcription::SpokenActionsFactory consoleSpokenActions();

} // namespace qv::spoken_actions
