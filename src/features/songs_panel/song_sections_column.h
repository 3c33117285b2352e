#pragma once

// The songs panel's right column: the selected song cut into chunks (tap to
// preview, double tap to send live, Up and Down step the live chunk), with
// the lines-per-chunk and placement pills in its sub-header.

#include "features/songs/song.h"
#include "features/songs/song_chunk_providers.h"
#include "features/songs_panel/song_chunk_actions.h"

#include <QWidget>
#include <optional>
#include <vector>

class QScrollArea;
class QStackedWidget;
class QLabel;

namespace qv::state {
class Container;
}
namespace qv::ui {
class StyledLabel;
class Tween;
} // namespace qv::ui

namespace qv::songs_panel {

class AlignmentPill;
class LinesPill;
class TapArea;

class SongSectionsColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScrollMs = 220;
    static constexpr double kFollowAt = 0.06;
    static inline const QString kNoSongText = QStringLiteral(
        "Tap a search result to see its sections here. Single-tap a chunk to preview, "
        "double-tap to send live. Arrow keys jump straight to live.");
    static inline const QString kLoadFailedText = QStringLiteral("Could not load this song.");

    SongSectionsColumn(state::Container& container, QWidget* parent = nullptr);

    QString titleText() const;
    QString bodyMessage() const;
    bool showsSpinner() const;
    const std::vector<SectionItem>& items() const { return items_; }
    // The row of a chunk, or null.
    TapArea* chunkRow(int ordinal) const;
    // Ordinals of the chunks marked active.
    std::vector<int> activeChunks() const;
    LinesPill* linesPill() const { return lines_; }
    AlignmentPill* alignmentPill() const { return alignment_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // Where the last follow scroll went (the scroll bar's target value).
    std::optional<int> lastScrollTarget() const { return lastScrollTarget_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void refreshMarks();
    void onChunkChanged(const std::optional<songs::SongChunkRef>& previous,
                        const std::optional<songs::SongChunkRef>& next);
    void followChunk(int ordinal);
    const songs::SongWithSections* loadedSong() const;

    state::Container& container_;
    ui::StyledLabel* title_ = nullptr;
    LinesPill* lines_ = nullptr;
    AlignmentPill* alignment_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* message_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    std::vector<SectionItem> items_;
    std::vector<TapArea*> chunkRows_;
    std::optional<qint64> shownSongId_;
    ui::Tween* scrollTween_ = nullptr;
    int scrollFrom_ = 0;
    int scrollTo_ = 0;
    std::optional<int> lastScrollTarget_;
};

} // namespace qv::songs_panel
