#pragma once

// The console's canvas: the transcript column and the right group (deck,
// preview and go-live over the bottom tabs), placed from our own computed
// widths. While a column grip is dragged the canvas holds live widths; the
// layout preferences change once, when the drag ends.

#include "features/presenter/console_columns.h"
#include "features/presenter/console_places.h"

#include <QWidget>
#include <optional>

namespace qv::ui {
class ColumnSplitGrip;
class HorizontalResizeGrip;
class ResizableColumn;
} // namespace qv::ui

namespace qv::presenter {

class BottomTabsPanel;

// The deck, preview and go-live row over the bottom tabs.
class RightGroup : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(double ratio)> onSplitCommit;
        std::function<void(double dx)> onDeckPreviewResize;
        std::function<void(double dx)> onPreviewGoLiveResize;
        std::function<void()> onFlexCommit;
    };

    RightGroup(state::Container& container, const ConsolePlaces& places, Callbacks callbacks,
               QWidget* parent = nullptr);

    // The deck, preview and go-live flexes and the committed top share.
    void setShape(const std::array<int, 3>& flex, double topShare);
    std::optional<double> liveTopShare() const { return liveTopShare_; }
    double topHeight() const;
    QWidget* deckPanel() const { return deck_; }
    QWidget* previewPanel() const { return preview_; }
    QWidget* goLivePanel() const { return goLive_; }
    BottomTabsPanel* bottomTabs() const { return bottomTabs_; }
    ui::ColumnSplitGrip* grip(int index) const { return grips_[static_cast<size_t>(index)]; }
    ui::HorizontalResizeGrip* rowGrip() const { return rowGrip_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    void onRowResize(double dy);
    void onRowCommit();

    Callbacks callbacks_;
    QWidget* deck_;
    QWidget* preview_;
    QWidget* goLive_;
    BottomTabsPanel* bottomTabs_;
    QWidget* bottomTabsBox_;
    std::array<ui::ColumnSplitGrip*, 2> grips_{};
    ui::HorizontalResizeGrip* rowGrip_;
    std::array<int, 3> flex_{25, 25, 25};
    double topShare_ = 0.25;
    std::optional<double> liveTopShare_;
};

class ConsoleCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 8;

    ConsoleCanvas(state::Container& container, const ConsolePlaces& places,
                  QWidget* parent = nullptr);

    // Width left for the four columns: the canvas less padding and grips.
    double usableWidth() const { return width() - kCanvasChrome; }
    std::optional<ColumnWidths> liveWidths() const { return liveWidths_; }
    // What is drawn now: the live widths' flexes during a drag.
    ColumnFlexes shownFlex() const;

    void resizeColumn(int index, double dx);
    void resizeOuterGrip(double dx);
    void commitColFlex();

    ui::ResizableColumn* transcriptColumn() const { return column_; }
    ui::ColumnSplitGrip* outerGrip() const { return outerGrip_; }
    RightGroup* rightGroup() const { return right_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ColumnWidths dragStart() const;
    void applyLayout();
    void place();

    state::Container& container_;
    QWidget* columnBox_;
    ui::ResizableColumn* column_;
    ui::ColumnSplitGrip* outerGrip_;
    RightGroup* right_;
    std::optional<ColumnWidths> liveWidths_;
};

} // namespace qv::presenter
