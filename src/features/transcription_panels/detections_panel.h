#pragma once

// The card under the live transcript: the scripture references detected in
// the sermon, filtered by confidence, each sent to preview or live with a
// tap; all of them copied as text. In song mode it shows the song detection
// view instead.

#include "base/json/json.h"
#include "features/transcription_panels/detection_texts.h"

#include <QWidget>
#include <optional>
#include <tuple>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace qv::state {
class Container;
}
namespace qv::ui {
class FlashIconAction;
class StyledLabel;
} // namespace qv::ui
namespace qv::transcription {
class PresenterEyeToggle;
}

namespace qv::transcription_panels {

class CallCounter;
class ConfidenceSlider;
class DetectionTile;
class SermonSongsPill;
class TintedPill;

class DetectionsPanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString kListeningText =
        QStringLiteral("Listening for scripture references...");
    static inline const QString kIdleText = QStringLiteral("Tap Start to begin detecting.");
    static inline const QString kCopiedText = QStringLiteral("All detections copied to clipboard");
    static constexpr int kCopiedToastMs = 2000;

    // `embedded`: the flag the console passes (false there); nothing here
    // depends on it yet.
    explicit DetectionsPanel(state::Container& container, bool embedded = false,
                             QWidget* parent = nullptr);

    bool embedded() const { return embedded_; }
    // What is on screen now (for tests and the screenshot tool).
    QString badgeText() const;
    bool badgeVisible() const;
    QString thresholdText() const;
    std::vector<DetectionTile*> tiles() const;
    QString placeholder() const;
    bool showsSongView() const;
    ConfidenceSlider* slider() const { return slider_; }
    CallCounter* callCounter() const { return counter_; }
    SermonSongsPill* modePill() const { return pill_; }
    transcription::PresenterEyeToggle* eyeToggle() const { return eye_; }
    ui::FlashIconAction* copyAction() const { return copy_; }
    ui::FlashIconAction* clearAction() const { return clear_; }

    void copyAll();
    // Brings what is shown up to date now instead of at the next turn.
    void rebuildNow();

private:
    // What the body shows: the visible records, the trigger switch, listening,
    // song mode and the previewed verse.
    using BodyKey = std::tuple<std::vector<transcription::DetectionRecord>, bool, bool, bool,
                               std::optional<std::tuple<QString, int, int>>>;
    BodyKey bodyKey() const;

    QWidget* buildTrailing();
    QWidget* buildSubheader();
    void scheduleRebuild();
    void rebuildHeader();
    void rebuildBody();
    void placeTiles(const std::vector<transcription::DetectionRecord>& visible,
                    bool showSourceText);
    void stage(const Json& record, bool goLive);
    void replaceInTrailing(QWidget* old, QWidget* replacement, int index);

    state::Container& container_;
    bool embedded_;
    bool rebuildPending_ = false;
    bool pillSongMode_ = false;
    // The song cards are followed from the first time the panel shows them.
    bool followsSongs_ = false;
    TintedPill* badge_ = nullptr;
    QWidget* trailing_ = nullptr;
    SermonSongsPill* pill_ = nullptr;
    transcription::PresenterEyeToggle* eye_ = nullptr;
    ui::FlashIconAction* copy_ = nullptr;
    ui::FlashIconAction* clear_ = nullptr;
    ui::StyledLabel* percent_ = nullptr;
    ConfidenceSlider* slider_ = nullptr;
    CallCounter* counter_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* bodyLayout_ = nullptr;
    QWidget* bodyContent_ = nullptr;
    // The scrolling list's widget while tiles are shown, and the tiles in
    // their order with the look each was made with.
    QWidget* list_ = nullptr;
    struct ShownTile {
        DetectionTile* tile = nullptr;
        bool inPreview = false;
        bool showSourceText = false;
    };
    std::vector<ShownTile> shownTiles_;
    BodyKey bodyKey_;
};

} // namespace qv::transcription_panels
