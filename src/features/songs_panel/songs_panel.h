#pragma once

// The songs tab of the console: the library column (sources and their sync),
// the search column and the sections column side by side, with grips between
// them whose moves are saved once, when the drag ends.

#include "features/songs/import/song_import_notifier.h"
#include "features/songs_panel/songs_panel_columns.h"

#include <QWidget>
#include <optional>

namespace qv::state {
class Container;
}
namespace qv::ui {
class ColumnSplitGrip;
}

namespace qv::songs_panel {

class LibrarySyncColumn;
class SongSearchColumn;
class SongSectionsColumn;

class SongsPanel : public QWidget {
    Q_OBJECT
public:
    SongsPanel(state::Container& container, QWidget* parent = nullptr);

    LibrarySyncColumn* libraryColumn() const { return library_; }
    SongSearchColumn* searchColumn() const { return search_; }
    SongSectionsColumn* sectionsColumn() const { return sections_; }
    ui::ColumnSplitGrip* libraryGrip() const { return libraryGrip_; }
    ui::ColumnSplitGrip* searchGrip() const { return searchGrip_; }
    // The widths as laid out now.
    SongsPanelColumns columns() const { return columns_; }

    // Sync one source: find its folder (or ask for one) and import it.
    QCoro::Task<> sync(songs::SongSource source, songs::SyncMode mode, bool fullScan);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutColumns();
    void refreshCounts();

    state::Container& container_;
    bool shownOnce_ = false;
    QWidget* body_ = nullptr;
    LibrarySyncColumn* library_ = nullptr;
    ui::ColumnSplitGrip* libraryGrip_ = nullptr;
    QWidget* libraryGap_ = nullptr;
    SongSearchColumn* search_ = nullptr;
    ui::ColumnSplitGrip* searchGrip_ = nullptr;
    SongSectionsColumn* sections_ = nullptr;
    std::optional<double> dragWidth_;
    std::optional<double> dragShare_;
    SongsPanelColumns columns_;
};

} // namespace qv::songs_panel
