/*
 * Lays the verse context tab out by hand: the columns are children of row_, and relayout() sets
 * their geometry from left to right without a Qt layout. Each pass gathers the stored preferences
 * and any drag values in layoutInput(), has computeContextLayout() turn them into widths, keeps
 * the result in layout_ and places the widgets. A moving grip puts its value in an optional
 * member, which overrides the preference until the release writes it to the container. Container
 * listeners, size changes of row_ and the grips all end in relayout(), so the next drag step
 * starts from the widths on screen.
 */
#include "features/verse_context/context_panel.h"

#include "core/ui/column_split_grip.h"
#include "core/ui/ink.h"
#include "core/ui/panel_card.h"
#include "features/verse_context/bible_versions_column.h"
#include "features/verse_context/context_reader_column.h"
#include "features/verse_context/context_search_column.h"
#include "features/verse_context/context_search_input.h"
#include "features/verse_context/high_confidence_column.h"
#include "features/verses/providers/context_preferences.h"
#include "features/verses/providers/strongs_mode_provider.h"
#include "platform/state/container.h"

#include <QEvent>
#include <QVBoxLayout>
#include <cmath>

namespace qv::verse_context {

namespace {
using namespace verses;
} // namespace

// Builds the children before the first relayout(), which uses the grips, the search column, the
// rail, the versions and the reader without a null check. The high-confidence column comes from
// that first pass, and the Strong's column from the first pass with its mode on.
ContextPanel::ContextPanel(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("contextPanel"));
    row_ = new QWidget;
    row_->installEventFilter(this);
    auto* card = new ui::PanelCard(
        {.title = QStringLiteral("Verse Context"), .child = row_, .embedded = true}, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(card);

    // dx is added to the width of the last pass, which already holds the earlier steps: from 320,
    // two steps of 10 give 330 and then 340.
    highConfGrip_ = makeGrip([this](double dx) { highConfDrag_ = layout_.highConf + dx; },
                             [this] {
                                 // The drag is emptied before the preference is written, so a pass
                                 // run by that write already uses the preference. A release
                                 // without a drag stores nothing. The stored range starts at 220,
                                 // though a drag may show less: in a wide row a drag to 150 shows
                                 // 150 and goes to 220 on release.
                                 if (auto drag = std::exchange(highConfDrag_, std::nullopt))
                                     container_.notifier(highConfWidthProvider)
                                         .set(clampRoom(*drag, 220, 0.4 * row_->width()));
                             });
    // The collapse callback captures the notifier this reference names, not the local itself, so
    // it outlives the constructor but needs the container to keep the notifier.
    auto& expanded = container_.notifier(contextSearchExpandedProvider);
    search_ = new ContextSearchColumn(
        container, [&expanded] { expanded.set(false); }, [this] { expandSearch(); }, row_);
    rail_ = new CollapsedSearchRail([this] { expandSearch(); }, row_);
    searchGrip_ = makeGrip(
        [this](double dx) {
            // With 300 available the bounds cross (200 and 180) and the drag holds 200; outside
            // Strong's mode computeContextLayout() then shows 180.
            const double a = layout_.available;
            if (a > 0 || std::isnan(a))
                searchDrag_ = clampRoom(layout_.search + dx, 200, a - 120);
        },
        [this] {
            if (auto drag = std::exchange(searchDrag_, std::nullopt))
                container_.notifier(contextSearchWidthProvider).set(*drag);
        });
    versions_ = new BibleVersionsColumn(container, row_);
    versionsGrip_ = makeGrip([this](double dx) { versionsDrag_ = layout_.versions + dx; },
                             [this] {
                                 // versionsMax is never below 60, so these bounds can't cross. It
                                 // belongs to the last pass, the one the user saw when letting go.
                                 if (auto drag = std::exchange(versionsDrag_, std::nullopt))
                                     container_.notifier(versionsColWidthProvider)
                                         .set(clampRoom(*drag, 60, layout_.versionsMax));
                             });
    reader_ = new ContextReaderColumn(container, row_);
    strongsGrip_ = makeGrip(
        [this](double dx) {
            // The split is stored as the reader's share of rest, so a rest of zero must not reach
            // the division. With a reader of 300 in a rest of 600, a dx of 30 gives 330 / 600 =
            // 0.55.
            const double rest = layout_.rest;
            if (rest > 0 || std::isnan(rest))
                readerDragRatio_ = std::clamp((layout_.reader + dx) / rest, 0.25, 0.75);
        },
        [this] {
            if (auto drag = std::exchange(readerDragRatio_, std::nullopt))
                container_.notifier(contextRightColSplitProvider).set(*drag);
        });

    // The value passed in is ignored, because relayout() reads all the preferences again.
    auto again = [this](const auto&) { relayout(); };
    container_.listenWhile(this, contextSearchWidthProvider, again);
    container_.listenWhile(this, contextRightColSplitProvider, again);
    container_.listenWhile(this, highConfWidthProvider, again);
    // The threshold changes no width, but relayout() also rebuilds the high-confidence column,
    // which takes the threshold in its constructor.
    container_.listenWhile(this, highConfThresholdProvider, again);
    container_.listenWhile(this, contextSearchExpandedProvider, again);
    container_.listenWhile(this, strongsModeProvider, [this](const auto&) {
        // Each time Strong's mode comes on, the search may fold again.
        searchUnfolded_ = false;
        // Comes after the flag is cleared, since layoutInput() turns the flag into searchMayFold.
        relayout();
    });
    container_.listenWhile(this, versionsColWidthProvider, again);
    relayout();
}

// Wraps both callbacks with a layout pass. onResize must run first: it reads the old layout_ and
// leaves the drag value for the pass. The pass after onCommit drops the drag width even when the
// preference ends up with the value it had.
ui::ColumnSplitGrip* ContextPanel::makeGrip(std::function<void(double)> onResize,
                                            std::function<void()> onCommit) {
    auto resize = [this, onResize = std::move(onResize)](double dx) {
        onResize(dx);
        relayout();
    };
    auto commit = [this, onCommit = std::move(onCommit)] {
        onCommit();
        relayout();
    };
    return new ui::ColumnSplitGrip({.onResize = resize, .onCommit = commit, .lineStyle = true},
                                   row_);
}

// With the preference off, only the preference is set, and its listener does the layout. A search
// that is already open is left alone.
void ContextPanel::expandSearch() {
    if (!container_.read(contextSearchExpandedProvider)) {
        container_.notifier(contextSearchExpandedProvider).set(true);
        return;
    }
    // Expanded in the preferences, folded by Strong's mode: unfolded for as
    // long as Strong's mode stays on.
    if (layout_.searchFolded) {
        searchUnfolded_ = true;
        relayout();
    }
}

// Takes the width from row_, the space inside the card, not from the panel. Preferences and drags
// are passed side by side; computeContextLayout() lets a drag that holds a value win.
ContextLayoutInput ContextPanel::layoutInput() const {
    ContextLayoutInput in;
    in.width = row_->width();
    in.highConfWidth = container_.read(highConfWidthProvider);
    in.searchWidth = container_.read(contextSearchWidthProvider);
    in.searchExpanded = container_.read(contextSearchExpandedProvider);
    in.versionsWidth = container_.read(versionsColWidthProvider);
    in.versionsLeast = versions_->leastWidth();
    in.rightRatio = container_.read(contextRightColSplitProvider);
    in.strongsOn = container_.read(strongsModeProvider);
    in.searchMayFold = !searchUnfolded_;
    in.highConfDrag = highConfDrag_;
    in.searchDrag = searchDrag_;
    in.versionsDrag = versionsDrag_;
    in.readerDragRatio = readerDragRatio_;
    return in;
}

void ContextPanel::activateSearch() {
    search_->input()->activate();
}

bool ContextPanel::eventFilter(QObject* watched, QEvent* event) {
    // A column whose least size changed (its header's font followed the
    // user's font scale) asks its parent for a layout.
    if (watched == row_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        relayout();
    // The event is only observed: the base call returns false, so row_ still gets it.
    return QWidget::eventFilter(watched, event);
}

// Replaces the column only when its open state or threshold differs from the one it was built
// with. A drag from 320 to 340 keeps the widget; one down to 70 crosses the limit of 80 and builds
// the closed form.
void ContextPanel::rebuildHighConfidence() {
    const std::pair<bool, double> shape{layout_.highConfOpen,
                                        container_.read(highConfThresholdProvider)};
    if (highConf_ && highConfShape_ == shape)
        return;
    highConfShape_ = shape;
    // The change can come from one of the old column's own callbacks, so it is deleted later, not
    // under its running handler, and hidden now so that it doesn't show beside its successor.
    if (highConf_) {
        highConf_->hide();
        highConf_->deleteLater();
    }
    highConf_ = new HighConfidenceColumn(
        container_, shape.first, shape.second,
        [this] { container_.notifier(highConfWidthProvider).set(layout_.highConfOpen ? 40 : 220); },
        [this](double t) { container_.notifier(highConfThresholdProvider).set(t); }, row_);
    highConf_->show();
}

// The layout is computed first because rebuildHighConfidence() reads highConfOpen from it. After
// that x is the running left edge, and each column and gap must advance it in row order.
void ContextPanel::relayout() {
    layout_ = computeContextLayout(layoutInput());
    rebuildHighConfidence();
    const int h = row_->height();
    const int gap = int(ContextLayout::kSeparator);
    double x = 0;
    auto place = [&](QWidget* w, double width) {
        // Both edges rounded, so that two half-pixel widths never add up to
        // one pixel more than the row.
        const int left = int(std::lround(x));
        // With x = 100.5 and a width of 50.5 the edges are 101 and 151, so the widget is 50 wide
        // and the next one starts at 151. Rounding the width alone would give 51 and an overlap.
        w->setGeometry(left, 0, int(std::lround(x + width)) - left, h);
        w->show();
        x += width;
    };
    place(highConf_, layout_.highConf);
    highConfGrip_->setVisible(layout_.highConfOpen);
    if (layout_.highConfOpen)
        highConfGrip_->setGeometry(int(std::lround(x)), 0, gap, h);
    // The gap counts even while its grip is hidden, because computeContextLayout() takes off the
    // same number of separators whether or not this column is open.
    x += gap;

    const bool expanded = container_.read(contextSearchExpandedProvider) && !layout_.searchFolded;
    const QRect slot(int(std::lround(x)), 0, int(std::lround(layout_.search)), h);
    // Collapsed, the column stays mounted but takes no room and no Tab stop,
    // so its field keeps its text and can still take the search shortcut.
    search_->setGeometry(expanded ? slot : QRect(slot.topLeft(), QSize(0, h)));
    search_->show();
    search_->input()->field()->setFocusPolicy(expanded ? Qt::StrongFocus : Qt::ClickFocus);
    // The rail shares the search column's slot. Collapsed or folded, layout_.search is 40, which
    // gives the rail its width.
    rail_->setGeometry(slot);
    rail_->setVisible(!expanded);
    rail_->raise();
    x += layout_.search;
    searchGrip_->setVisible(expanded);
    if (expanded)
        searchGrip_->setGeometry(int(std::lround(x)), 0, gap, h);
    x += gap;

    place(versions_, layout_.versions);
    versionsGrip_->setGeometry(int(std::lround(x)), 0, gap, h);
    versionsGrip_->show();
    x += gap;
    place(reader_, layout_.reader);

    // The Strong's column is made the first time the mode is on, then kept and only hidden, so
    // switching back finds the same widget.
    const bool strongsOn = container_.read(strongsModeProvider);
    if (strongsOn && !strongs_)
        strongs_ = new StrongsColumn(container_, row_);
    strongsGrip_->setVisible(strongsOn);
    if (strongsOn) {
        strongsGrip_->setGeometry(int(std::lround(x)), 0, gap, h);
        // This is the fourth separator, which computeContextLayout() counts only in Strong's mode.
        x += gap;
        place(strongs_, layout_.strongs);
    } else if (strongs_) {
        strongs_->hide();
    }
}

} // namespace qv::verse_context

#include "moc_context_panel.cpp"
