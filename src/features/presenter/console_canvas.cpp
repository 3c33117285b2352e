/*
 * Places the console's columns and rows by hand and turns grip drags into layout changes. A drag
 * move goes from a grip through a callback to the pure functions of console_columns.h; the result
 * is held as live widths and drawn at once, while presenterLayoutProvider keeps the old flexes.
 * The commit at the end of the drag clears the live value and writes the stored one, and the
 * provider's listener lays the columns out again. RightGroup handles its row split in the same
 * way, but it reaches the provider through its callbacks.
 */
#include "features/presenter/console_canvas.h"

#include "core/ui/column_split_grip.h"
#include "core/ui/resizable_column.h"
#include "core/ui/scaled_text.h"
#include "features/presenter/bottom_tabs_panel.h"
#include "features/presenter/presenter_layout.h"

#include <cmath>

namespace qv::presenter {

namespace {

constexpr int kGrip = ui::DragGrip::kThickness;

// Left edges of `count` areas of the given widths with a grip after each but
// the last, starting at x; rounded at the edges so no pixel is lost between.
template <size_t N> std::array<int, N + 1> edges(double x, const std::array<double, N>& widths) {
    std::array<int, N + 1> out{};
    double at = x;
    for (size_t i = 0; i < N; ++i) {
        out[i] = static_cast<int>(std::lround(at));
        at += widths[i] + kGrip;
    }
    // The loop added a grip after the last width too, so it is taken off here to get the right
    // edge. With an 8 px grip, three widths of 100.4 from x = 0 give 0, 108, 217 and 317.
    out[N] = static_cast<int>(std::lround(at - kGrip));
    return out;
}

template <size_t N>
std::array<double, N> proportional(const std::array<int, N>& flex, double room) {
    double total = 0;
    for (int f : flex)
        total += f;
    std::array<double, N> widths{};
    // Flexes that add up to zero share the room equally instead of dividing by zero, and negative
    // room counts as none.
    for (size_t i = 0; i < N; ++i)
        widths[i] = total > 0 ? std::max(0.0, room) * flex[i] / total : std::max(0.0, room) / N;
    return widths;
}

QWidget* scaled(QWidget* child, QWidget* parent) {
    return new ui::ScaledText(child, parent);
}

} // namespace

RightGroup::RightGroup(state::Container& container, const ConsolePlaces& places,
                       Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("consoleRightGroup"));
    deck_ = scaled(buildConsolePanel(places, places::kDeckPanel, container, nullptr), this);
    preview_ = buildConsolePanel(places, places::kPreviewPanel, container, this);
    goLive_ = buildConsolePanel(places, places::kGoLivePanel, container, this);
    grips_[0] = new ui::ColumnSplitGrip({[this](double dx) { callbacks_.onDeckPreviewResize(dx); },
                                         [this] { callbacks_.onFlexCommit(); }},
                                        this);
    grips_[1] =
        new ui::ColumnSplitGrip({[this](double dx) { callbacks_.onPreviewGoLiveResize(dx); },
                                 [this] { callbacks_.onFlexCommit(); }},
                                this);
    rowGrip_ = new ui::HorizontalResizeGrip(
        {[this](double dy) { onRowResize(dy); }, [this] { onRowCommit(); }}, this);
    bottomTabs_ = new BottomTabsPanel(container, places);
    bottomTabsBox_ = scaled(bottomTabs_, this);
}

void RightGroup::setShape(const std::array<int, 3>& flex, double topShare) {
    flex_ = flex;
    topShare_ = topShare;
    place();
}

double RightGroup::topHeight() const {
    return ui::splitTopHeight(height(), liveTopShare_.value_or(topShare_));
}

void RightGroup::resizeEvent(QResizeEvent*) {
    place();
}

void RightGroup::place() {
    const int usable = std::max(0, height() - kGrip);
    // Capped so that a short group does not give the bottom tabs a negative height.
    const int top = std::min(usable, static_cast<int>(std::lround(topHeight())));
    const auto widths = proportional(flex_, width() - 2.0 * kGrip);
    const auto x = edges(0, widths);
    deck_->setGeometry(x[0], 0, x[1] - kGrip - x[0], top);
    grips_[0]->setGeometry(x[1] - kGrip, 0, kGrip, top);
    preview_->setGeometry(x[1], 0, x[2] - kGrip - x[1], top);
    grips_[1]->setGeometry(x[2] - kGrip, 0, kGrip, top);
    // Takes what is left up to the right edge, so rounding leaves no gap there.
    goLive_->setGeometry(x[2], 0, std::max(0, width() - x[2]), top);
    rowGrip_->setGeometry(0, top, width(), kGrip);
    bottomTabsBox_->setGeometry(0, top + kGrip, width(), usable - top);
}

// Each dy is added to the height shown now, live share included, so the moves of one drag add up.
// With 600 px usable and a top height of 300, a dy of 30 gives a share of 0.55. The share stays
// within 0.2 and 0.8.
void RightGroup::onRowResize(double dy) {
    const double usable = height() - kGrip;
    if (usable <= 0)
        return;
    liveTopShare_ = std::clamp((topHeight() + dy) / usable, 0.2, 0.8);
    place();
}

void RightGroup::onRowCommit() {
    if (!liveTopShare_)
        return;
    const double share = *liveTopShare_;
    // Cleared before the callback, because topHeight() prefers the live share and would go on
    // hiding the committed one.
    liveTopShare_.reset();
    topShare_ = share;
    callbacks_.onSplitCommit(share);
}

ConsoleCanvas::ConsoleCanvas(state::Container& container, const ConsolePlaces& places,
                             QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("consoleCanvas"));
    setMinimumSize(static_cast<int>(kCanvasMinWidth), static_cast<int>(kCanvasMinHeight));
    column_ = new ui::ResizableColumn(
        {buildConsolePanel(places, places::kLiveTranscriptPanel, container, nullptr),
         buildConsolePanel(places, places::kDetectionsPanel, container, nullptr),
         container.read(presenterLayoutProvider).colSplit[0], [this](double ratio) {
             container_.notifier(presenterLayoutProvider).setColSplit(0, ratio);
         }});
    columnBox_ = scaled(column_, this);
    outerGrip_ = new ui::ColumnSplitGrip(
        {[this](double dx) { resizeOuterGrip(dx); }, [this] { commitColFlex(); }}, this);
    right_ =
        new RightGroup(container, places,
                       {[this](double ratio) {
                            container_.notifier(presenterLayoutProvider).setColSplit(1, ratio);
                        },
                        [this](double dx) { resizeColumn(1, dx); },
                        [this](double dx) { resizeColumn(2, dx); }, [this] { commitColFlex(); }},
                       this);
    container_.listenWhile(this, presenterLayoutProvider,
                           [this](const PresenterLayoutState&) { applyLayout(); });
    applyLayout();
}

ColumnFlexes ConsoleCanvas::shownFlex() const {
    return liveWidths_ ? flexFromWidths(*liveWidths_)
                       : container_.read(presenterLayoutProvider).colFlex;
}

// The first move of a drag starts from the stored flexes with the column minimums enforced; later
// moves start from the live widths, so each dx adds to the last accepted one.
ColumnWidths ConsoleCanvas::dragStart() const {
    return liveWidths_.value_or(
        widthsFromFlex(container_.read(presenterLayoutProvider).colFlex, usableWidth()));
}

void ConsoleCanvas::resizeColumn(int index, double dx) {
    if (usableWidth() <= 0)
        return;
    // The qualified name picks the free function, which this method's own name would hide. A
    // refused move leaves the live widths as they were.
    if (auto next = presenter::resizeColumn(dragStart(), index, dx)) {
        liveWidths_ = next;
        applyLayout();
    }
}

void ConsoleCanvas::resizeOuterGrip(double dx) {
    if (usableWidth() <= 0)
        return;
    if (auto next = presenter::resizeOuterGrip(dragStart(), dx)) {
        liveWidths_ = next;
        applyLayout();
    }
}

void ConsoleCanvas::commitColFlex() {
    if (!liveWidths_)
        return;
    const ColumnFlexes flex = flexFromWidths(*liveWidths_);
    // Layout reads shownFlex(), which prefers live widths, so these must be gone before the new
    // flexes are stored and drawn.
    liveWidths_.reset();
    // The notifier's answer places the columns again.
    container_.notifier(presenterLayoutProvider).setColFlex(flex);
    applyLayout();
}

void ConsoleCanvas::applyLayout() {
    const PresenterLayoutState& layout = container_.read(presenterLayoutProvider);
    column_->setRatio(layout.colSplit[0]);
    const ColumnFlexes flex = shownFlex();
    right_->setShape({flex[1], flex[2], flex[3]}, layout.colSplit[1]);
    place();
}

void ConsoleCanvas::resizeEvent(QResizeEvent*) {
    place();
}

// At the minimum width of 1280 the usable width is 1240. Equal flexes give 310 each: the
// transcript column spans 8 to 318, the right group starts at 326 after an 8 px grip and is 1280 -
// 8 - 326 = 946 wide, which is three columns and two grips.
void ConsoleCanvas::place() {
    const ColumnFlexes flex = shownFlex();
    const ColumnWidths widths = drawnWidths(flex, usableWidth());
    const int height = std::max(0, this->height() - 2 * kPadding);
    const int left = kPadding;
    const int outer = static_cast<int>(std::lround(left + widths[0]));
    columnBox_->setGeometry(left, kPadding, outer - left, height);
    outerGrip_->setGeometry(outer, kPadding, kGrip, height);
    const int rightX = outer + kGrip;
    right_->setGeometry(rightX, kPadding, std::max(0, width() - kPadding - rightX), height);
}

} // namespace qv::presenter

#include "moc_console_canvas.cpp"
