#pragma once

// The song matches of the detector, in the detections panel's place while
// the detection mode is song: one card per match, newest first. A tap on a
// library song opens it in the songs tab.

#include "features/song_detection/song_match_display.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace qv::state {
class Container;
}

namespace qv::song_detection {

class SongMatchCard : public QWidget {
    Q_OBJECT
public:
    static inline const QString kOutsideLibrary =
        QStringLiteral("AI guess — song not in your library");

    SongMatchCard(SongMatch match, std::function<void()> onTap, std::function<void()> onDismiss,
                  QWidget* parent = nullptr);

    const SongMatch& match() const { return match_; }
    QString titleText() const;
    QString badgeText() const;
    // The second line, or "" when it is not shown.
    QString lineText() const;
    QColor lineColor() const;
    void tap() { onTap_(); }
    void dismiss() { onDismiss_(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    SongMatch match_;
    std::function<void()> onTap_;
    std::function<void()> onDismiss_;
    QLabel* title_ = nullptr;
    QLabel* badge_ = nullptr;
    QLabel* line_ = nullptr;
};

class SongDetectionView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kAnalysingText = QStringLiteral("Listening for songs… analysing");
    static inline const QString kListeningText = QStringLiteral("Listening for songs…");
    static inline const QString kIdleText = QStringLiteral("Tap Start to begin detecting.");

    SongDetectionView(state::Container& container, bool isListening, QWidget* parent = nullptr);

    bool isListening() const { return isListening_; }
    // The empty state's text, or "" while cards show.
    QString placeholder() const;
    std::vector<SongMatchCard*> cards() const;
    // Brings what is shown up to date now instead of at the next turn.
    void rebuildNow();

private:
    void scheduleRebuild();
    void openInSongsPanel(const SongMatch& match);

    state::Container& container_;
    bool isListening_;
    bool pending_ = false;
    QVBoxLayout* column_ = nullptr;
    QWidget* content_ = nullptr;
    QString placeholder_;
};

} // namespace qv::song_detection
