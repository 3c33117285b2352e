#pragma once

// Recognises the song being sung from the live transcript, in song mode
// only: the texts of one singing passage form a cycle, matched first against
// the library's full-text index and, when that is not conclusive, by the
// service. Matches are only listed; nothing goes to preview or live.

#include "features/song_detection/gemini_song_matcher.h"
#include "features/song_detection/song_detection_library.h"
#include "features/song_detection/song_match_display.h"
#include "platform/state/providers.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace qv::song_detection {

class SongsDetectionController : public state::Notifier<SongsDetectionState> {
public:
    static constexpr qint64 kGapMs = 5000;
    static constexpr qint64 kCycleMs = 15000;
    static constexpr qint64 kEmptyLibraryCallMs = 10000;
    static constexpr int kMaxMatches = 20;
    static constexpr double kStrongScore = -10;
    static constexpr double kWeakScore = -4;

    SongsDetectionController();
    ~SongsDetectionController() override;

    SongsDetectionState build(state::Ref& ref) override;
    // Removes that very match; the cycle goes on.
    void dismiss(const SongMatch& match);

    // The chunk handler (the transcript stream calls it for every chunk).
    QCoro::Task<> onTranscript(QString text);

private:
    enum class Stage { none, candidate };

    QCoro::Task<> _process(QString text);
    QCoro::Task<> _serviceStage();
    QCoro::Task<> _timeOut();
    void _startCycle(qint64 now);
    void _resetCycle();
    void _emit(const songs::Song& song, const QString& line, double confidence);
    void _softMatch(const QString& title, double confidence);
    void _add(SongMatch match);
    // Brings the first card for which `same` holds up to date (`update`, and
    // the time now) and puts it first; false when there is none.
    bool _renew(const std::function<bool(const SongMatchDisplay&)>& same,
                const std::function<void(SongMatchDisplay&)>& update);
    void _setCycleActive(bool active);

    std::shared_ptr<bool> alive_;
    state::Subscription transcriptSub_;
    bool busy_ = false;
    bool cycleActive_ = false;
    std::optional<qint64> cycleStartedAt_;
    std::optional<qint64> lastChunkAt_;
    QStringList buffer_;
    Stage stage_ = Stage::none;
    std::optional<songs::Song> candidate_;
    int aiMisses_ = 0;
    bool aiInFlight_ = false;
    std::optional<qint64> lastAiCallAt_;
};

// Made by the first watcher (the song detection view); kept for the run.
extern const state::NotifierProvider<SongsDetectionController> songsDetectionControllerProvider;

} // namespace qv::song_detection
