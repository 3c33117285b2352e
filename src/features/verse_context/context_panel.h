#pragma once

// The verse context tab: high-confidence detections, passage search, Bible
// versions, the reading column and, in Strong's mode, the Strong's column,
// side by side with grips between them. Drag values live here while a grip
// moves; the stored preferences change only when the drag ends.

#include "features/verse_context/context_layout.h"

#include <QWidget>
#include <optional>

namespace qv::state {
class Container;
}
namespace qv::ui {
class ColumnSplitGrip;
}

namespace qv::verse_context {

class BibleVersionsColumn;
class CollapsedSearchRail;
class ContextReaderColumn;
class ContextSearchColumn;
class HighConfidenceColumn;
class StrongsColumn;

class ContextPanel : public QWidget {
    Q_OBJECT
public:
    ContextPanel(state::Container& container, QWidget* parent = nullptr);

    // The widths of the last layout pass.
    const ContextLayout& currentLayout() const { return layout_; }
    ContextLayoutInput layoutInput() const;

    HighConfidenceColumn* highConfidenceColumn() const { return highConf_; }
    ContextSearchColumn* searchColumn() const { return search_; }
    CollapsedSearchRail* searchRail() const { return rail_; }
    BibleVersionsColumn* versionsColumn() const { return versions_; }
    ContextReaderColumn* readerColumn() const { return reader_; }
    StrongsColumn* strongsColumn() const { return strongs_; }
    ui::ColumnSplitGrip* highConfGrip() const { return highConfGrip_; }
    ui::ColumnSplitGrip* searchGrip() const { return searchGrip_; }
    ui::ColumnSplitGrip* versionsGrip() const { return versionsGrip_; }
    ui::ColumnSplitGrip* strongsGrip() const { return strongsGrip_; }

    // The search field's activation (the console's search shortcut).
    void activateSearch();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    // The rail's and the search shortcut's expand: the preference, or the
    // fold of Strong's mode.
    void expandSearch();
    void rebuildHighConfidence();
    ui::ColumnSplitGrip* makeGrip(std::function<void(double)> onResize,
                                  std::function<void()> onCommit);

    state::Container& container_;
    QWidget* row_;
    ContextLayout layout_;
    std::optional<double> searchDrag_;
    // The operator unfolded the search that Strong's mode had folded.
    bool searchUnfolded_ = false;
    std::optional<double> readerDragRatio_;
    std::optional<double> versionsDrag_;
    std::optional<double> highConfDrag_;
    std::optional<std::pair<bool, double>> highConfShape_;

    HighConfidenceColumn* highConf_ = nullptr;
    ui::ColumnSplitGrip* highConfGrip_;
    ContextSearchColumn* search_;
    CollapsedSearchRail* rail_;
    ui::ColumnSplitGrip* searchGrip_;
    BibleVersionsColumn* versions_;
    ui::ColumnSplitGrip* versionsGrip_;
    ContextReaderColumn* reader_;
    ui::ColumnSplitGrip* strongsGrip_;
    StrongsColumn* strongs_ = nullptr;
};

} // namespace qv::verse_context
