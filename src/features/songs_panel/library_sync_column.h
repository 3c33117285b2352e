/*
 * Declares the three nested widgets of the library column: the column owns a row for each import
 * source, and each row owns a round sync button. Actions travel upwards through std::function
 * callbacks, gaining the source on the way, while state comes down from the container that the
 * column and rows hold by reference. Child widgets are kept as raw pointers because Qt's parent
 * tree deletes them.
 */
#pragma once

// The songs panel's library column: the "All" row and one row per import
// source with its caption, sync and override buttons; collapsed, only the
// expand button.

#include "features/songs/import/song_import_notifier.h"

#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace qv {
class Timer;
}
namespace qv::state {
class Container;
}
namespace qv::ui {
class StyledLabel;
}

namespace qv::songs_panel {

class TapArea;

// The round sync button: a tap, or a long press (held 500 ms).
class SyncButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 28;
    static constexpr int kLongPressMs = 500;

    SyncButton(std::function<void()> onTap, std::function<void()> onLongPress,
               QWidget* parent = nullptr);
    // Chooses between amber and green; the button starts green.
    void setAmber(bool amber);
    bool isAmber() const { return amber_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onTap_;
    std::function<void()> onLongPress_;
    Timer* hold_;
    bool amber_ = false;
    // True from the moment a long press fires until the next left press.
    bool longPressed_ = false;
};

// One import source's line. A click on its text selects the source as the filter; the buttons only
// report a sync request.
class SourceRow : public QWidget {
    Q_OBJECT
public:
    SourceRow(state::Container& container, songs::SongSource source,
              std::function<void(songs::SyncMode, bool fullScan)> onSync,
              QWidget* parent = nullptr);

    songs::SongSource source() const { return source_; }
    QString captionText() const;
    // The flag as last computed, not the colour drawn: a caption that also failed appears red.
    bool captionIsAmber() const { return captionAmber_; }
    bool captionIsFailure() const { return captionFailed_; }
    bool isHighlighted() const;
    bool isBusy() const;
    SyncButton* syncButton() const { return sync_; }
    QToolButton* overrideButton() const { return override_; }
    TapArea* tapArea() const { return area_; }

private:
    void refresh();

    // Not owned; it must outlive the row, whose callbacks read it.
    state::Container& container_;
    songs::SongSource source_;
    TapArea* area_ = nullptr;
    QWidget* areaHolder_ = nullptr;
    ui::StyledLabel* caption_ = nullptr;
    bool captionAmber_ = false;
    bool captionFailed_ = false;
    // Shows either the sync button or the busy dots, in the same fixed space.
    QStackedWidget* syncSlot_ = nullptr;
    SyncButton* sync_ = nullptr;
    QToolButton* override_ = nullptr;
    // Tells the caption again when the age it shows changes ("5 min ago").
    Timer* ageTimer_ = nullptr;
};

class LibrarySyncColumn : public QWidget {
    Q_OBJECT
public:
    static inline const QString kHideTooltip = QStringLiteral("Hide song library");
    static inline const QString kShowTooltip = QStringLiteral("Show song library");

    using SyncAction = std::function<void(songs::SongSource, songs::SyncMode, bool fullScan)>;

    // onToggle must lead to setExpanded(), as the column doesn't fold by itself. onSync receives
    // the source, the mode and whether to scan in full.
    LibrarySyncColumn(state::Container& container, std::function<void()> onToggle,
                      SyncAction onSync, QWidget* parent = nullptr);

    // Swaps the visible half without calling onToggle, so the owner can call it from there without
    // a loop.
    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }
    QString allRowText() const;
    bool allRowHighlighted() const;
    TapArea* allRow() const { return allRow_; }
    SourceRow* sourceRow(songs::SongSource source) const;
    QToolButton* toggleButton() const;

private:
    void refreshAllRow();

    state::Container& container_;
    bool expanded_ = true;
    QWidget* open_ = nullptr;
    QWidget* closed_ = nullptr;
    QToolButton* collapse_ = nullptr;
    QToolButton* expand_ = nullptr;
    TapArea* allRow_ = nullptr;
    QWidget* allHolder_ = nullptr;
    ui::StyledLabel* allText_ = nullptr;
    // In display order, every slot filled by the constructor; the size must match the source list
    // there.
    std::array<SourceRow*, 3> rows_{};
};

} // namespace qv::songs_panel
