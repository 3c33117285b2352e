/*
 * Draws the song library's column and keeps it in step with the state container. A source row
 * reads the import status, the sync status and the selected filter in one refresh, which runs at
 * construction, on a change of any of the three and when its age timer fires. Clicks change no
 * widget here: they set the shared filter or go out through the callbacks, and the rows redraw
 * once the container reports the new state. The column itself handles the unfiltered row and the
 * switch between its open and collapsed halves.
 */
#include "features/songs_panel/library_sync_column.h"

#include "base/time/time_source.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_notification.h"
#include "core/ui/app_typography.h"
#include "core/ui/bouncing_dots_loader.h"
#include "core/ui/ink.h"
#include "core/ui/scaled_text.h"
#include "features/songs/song_selection.h"
#include "features/songs_panel/library_texts.h"
#include "features/songs_panel/songs_panel_widgets.h"
#include "platform/state/providers.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qv::songs_panel {

namespace {

using songs::SongSource;

const QString kCollapseIcon = QStringLiteral("assets/images/icons/mingcute--left-line.svg");
const QString kExpandIcon = QStringLiteral("assets/images/icons/mingcute--right-line.svg");
const QString kSyncIcon = QStringLiteral("assets/images/icons/mingcute--refresh-2-line.svg");
const QString kOverrideIcon =
    QStringLiteral("assets/images/icons/mingcute--refresh-anticlockwise-1-fill.svg");

// Long enough to read a few file names.
constexpr int kSkippedNoticeMs = 10000;

// The order here is the order of the rows on screen. The length must equal that of rows_ in the
// header: the constructor writes rows_[i] unchecked, and sourceRow() reads through every slot, so
// a shorter list would leave a null pointer there.
constexpr std::array<SongSource, 3> kRowSources{SongSource::propresenter, SongSource::easyworship,
                                                SongSource::freeshow};

// Folds loading and failure into one empty result, so callers have a single "not known" case. The
// error is tested first, so a failed read yields nothing even if a value is held too.
std::optional<songs::SourceSyncStatus> syncStatusOf(state::Container& container,
                                                    SongSource source) {
    const auto& value = container.read(songs::sourceSyncStatusProvider(source));
    if (value.hasError() || !value.hasValue())
        return std::nullopt;
    return value.value();
}

// A day at most; the caption then counts the next one.
constexpr int kMaxAgeTimerMs = 24 * 60 * 60 * 1000;

// Scanning and importing both count as busy; in any other phase the row offers its buttons.
bool isBusyPhase(songs::SongImportPhase phase) {
    return phase == songs::SongImportPhase::scanning || phase == songs::SongImportPhase::importing;
}

} // namespace

// The timer runs only while the left button is down. If it reaches its timeout, the long press
// fires at once, without waiting for the release.
SyncButton::SyncButton(std::function<void()> onTap, std::function<void()> onLongPress,
                       QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)), onLongPress_(std::move(onLongPress)),
      hold_(new Timer(this)) {
    setObjectName(QStringLiteral("songSourceSync"));
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    hold_->setSingleShot(true);
    connect(hold_, &Timer::timeout, this, [this] {
        // Set before the callback runs, so the release that follows is not also taken for a tap.
        longPressed_ = true;
        onLongPress_();
    });
}

// Each refresh of the row calls this, so an unchanged colour returns early and costs no repaint.
void SyncButton::setAmber(bool amber) {
    if (amber_ == amber)
        return;
    amber_ = amber;
    update();
}

// One colour serves the outline, the icon and, at 18% opacity, the fill, so the amber flag alone
// changes the whole look.
void SyncButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = amber_ ? amberColor() : greenColor();
    QColor fill = color;
    fill.setAlphaF(0.18);
    painter.setPen(QPen(color, 1));
    painter.setBrush(fill);
    // The half-pixel inset keeps the 1 px outline, which is centred on the ellipse's edge, wholly
    // inside the widget.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    // Rendered at the screen's pixel ratio to stay sharp, then drawn 16 wide at offset (28 - 16) /
    // 2 = 6 on both axes.
    const QImage icon = ui::renderIcon(kSyncIcon, 16, color, devicePixelRatioF());
    painter.drawImage(QRectF((kSize - 16) / 2.0, (kSize - 16) / 2.0, 16, 16), icon);
}

void SyncButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Clears what an earlier long press left behind; otherwise no later tap would get through.
    longPressed_ = false;
    hold_->start(kLongPressMs);
}

// A tap needs the timer still running and the pointer inside the button. Released after 300 ms,
// the timer is active and onTap_ runs; after 700 ms it fired at 500, so only the long press
// counted. Dragging off the button before letting go cancels the tap.
void SyncButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Must be read before stop(), after which the timer is never active.
    const bool wasHeld = hold_->isActive();
    hold_->stop();
    if (wasHeld && !longPressed_ && rect().contains(event->position().toPoint()))
        onTap_();
}

// Wires three gestures to one callback: a tap adds with a normal scan, a long press adds with a
// full scan, and the second button overrides with a normal scan. The row doesn't know how a sync
// runs; it only follows the status the container publishes for its source.
SourceRow::SourceRow(state::Container& container, SongSource source,
                     std::function<void(songs::SyncMode, bool)> onSync, QWidget* parent)
    : QWidget(parent), container_(container), source_(source) {
    setObjectName(QStringLiteral("songSourceRow_") + songs::songSourceCode(source));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    area_ = new TapArea(
        {.onTap =
             [this] { container_.notifier(songs::selectedSongSourceFilterProvider).set(source_); }},
        this);
    auto* texts = new QVBoxLayout(area_);
    texts->setContentsMargins(8, 6, 4, 6);
    texts->setSpacing(1);
    auto* name = new ui::StyledLabel(
        songs::sourceDisplayName(source),
        ui::AppTypography::body({.color = panelTextColor(), .fontSize = 14, .fontWeight = 600}),
        area_);
    name->setElide(true);
    texts->addWidget(name);
    caption_ = new ui::StyledLabel(QString(), ui::AppTypography::caption(), area_);
    caption_->setObjectName(QStringLiteral("caption"));
    // Wrapped, never cut: a failure's reason ("the song library is in use by
    // another program") is longer than the column.
    caption_->setWordWrap(true);
    texts->addWidget(caption_);
    row->addWidget(area_, 1);

    // Page 0 is the button and page 1 the dots; refresh() and isBusy() rely on that order. The
    // fixed size keeps the slot's width the same when the pages swap.
    syncSlot_ = new QStackedWidget(this);
    syncSlot_->setFixedSize(SyncButton::kSize, SyncButton::kSize);
    sync_ = new SyncButton([onSync] { onSync(songs::SyncMode::add, false); },
                           [onSync] { onSync(songs::SyncMode::add, true); });
    syncSlot_->addWidget(sync_);
    auto* spinner = new QWidget;
    auto* spinnerRow = new QHBoxLayout(spinner);
    spinnerRow->setContentsMargins(0, 0, 0, 0);
    spinnerRow->addWidget(new ui::BouncingDotsLoader(4, 3), 0, Qt::AlignCenter);
    syncSlot_->addWidget(spinner);
    row->addWidget(syncSlot_, 0, Qt::AlignVCenter);
    override_ = iconButton(
        kOverrideIcon, overrideTooltip(source), panelMutedColor(),
        [onSync] { onSync(songs::SyncMode::override, false); }, this);
    override_->setObjectName(QStringLiteral("songSourceOverride"));
    row->addWidget(override_, 0, Qt::AlignVCenter);

    ageTimer_ = new Timer(this);
    // Single shot because the wait differs each time: the timeout calls refresh(), which works out
    // the next one.
    ageTimer_->setSingleShot(true);
    connect(ageTimer_, &Timer::timeout, this, [this] { refresh(); });
    container_.listenWhile(
        this, songs::songImportProvider(source),
        [this](const songs::SongImportStatus& previous, const songs::SongImportStatus& next) {
            // Comes before the notices, so the row already shows the new state when one appears.
            // Both notices compare the two "at" values, so a later change within the same finished
            // run doesn't raise them again.
            refresh();
            // A run that failed says so once in a notice too, with its reason.
            if (next.phase == songs::SongImportPhase::fail && next.at != previous.at && next.path &&
                next.message)
                ui::AppNotification::error(
                    this, *next.message,
                    {.title =
                         QStringLiteral("%1 sync failed").arg(songs::sourceDisplayName(source_))});
            // Files a run could not read are named, with the reason, once.
            if (next.phase == songs::SongImportPhase::success && next.at != previous.at &&
                !next.skipped.empty())
                ui::AppNotification::warning(
                    this, songs::skippedFilesText(next.skipped),
                    {.title =
                         next.skipped.size() == 1
                             ? QStringLiteral("1 file was skipped")
                             : QStringLiteral("%1 files were skipped").arg(next.skipped.size()),
                     .durationMs = kSkippedNoticeMs});
        });
    container_.listenWhile(this, songs::sourceSyncStatusProvider(source),
                           [this](const auto&) { refresh(); });
    container_.listenWhile(this, songs::selectedSongSourceFilterProvider,
                           [this](const auto&) { refresh(); });
    // Fills the row from the current state, since the caption was created empty.
    refresh();
}

// Rebuilds everything that depends on state rather than tracking what changed, so it may run at
// any time and in any order with the listeners.
void SourceRow::refresh() {
    const songs::SongImportStatus& status = container_.read(songs::songImportProvider(source_));
    const auto sync = syncStatusOf(container_, source_);
    // Read once, so the caption and the wait until it ages are measured from the same moment.
    const qint64 now = nowMs();
    const SourceCaption caption = sourceCaption(status, sync, now);
    // With 45,000 ms to go, the timer starts for 45 seconds and then refreshes the row. With
    // nothing to age it is stopped, so a wait begun for an earlier status can't linger.
    if (const auto due = msUntilCaptionAges(status, now))
        ageTimer_->start(boundedIntervalMs(double(*due), 1, kMaxAgeTimerMs));
    else
        ageTimer_->stop();
    captionAmber_ = caption.amber;
    caption_->setText(caption.text);
    // A hidden label takes no room in the layout, so a row without a caption shows its name alone.
    caption_->setVisible(!caption.text.isEmpty());
    // The whole text where a narrow column cuts it.
    caption_->setToolTip(caption.text);
    captionFailed_ = caption.failed;
    // Failure is tested before amber, so a caption flagged as both is drawn red.
    caption_->setStyle(
        ui::AppTypography::caption({.color = caption.failed  ? ui::accentText(ui::AppColors::red500)
                                             : caption.amber ? ui::accentText(amberColor().rgb())
                                                             : panelMutedColor()}));
    const qint64 missing = missingFromLibrary(sync);
    // Amber as soon as one song is missing from the library, green at zero; the tooltip gets the
    // same count.
    sync_->setAmber(missing > 0);
    sync_->setToolTip(syncTooltip(source_, missing));
    // While a run is on, the dots replace the sync button and the override button is hidden, so
    // this row can't start a second one.
    const bool busy = isBusyPhase(status.phase);
    syncSlot_->setCurrentIndex(busy ? 1 : 0);
    override_->setVisible(!busy);
    area_->setHighlighted(isHighlighted());
}

// Asks whether the label would show if the row did, so the answer holds even while the panel is
// hidden or collapsed.
QString SourceRow::captionText() const {
    return caption_->isVisibleTo(this) ? caption_->text() : QString();
}

// The filter is optional; an empty one equals no source, so no source row is lit while all songs
// are shown.
bool SourceRow::isHighlighted() const {
    return container_.read(songs::selectedSongSourceFilterProvider) == source_;
}

// Read from the page on show, so it tells the state as of the last refresh().
bool SourceRow::isBusy() const {
    return syncSlot_->currentIndex() == 1;
}

// Builds both halves once and shows one at a time. Both arrow buttons call the same onToggle, and
// neither changes the column itself: the owner answers with setExpanded().
LibrarySyncColumn::LibrarySyncColumn(state::Container& container, std::function<void()> onToggle,
                                     SyncAction onSync, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("songsLibraryColumn"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    open_ = new QWidget(this);
    auto* column = new QVBoxLayout(open_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* bar = new QWidget;
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(6);
    collapse_ = iconButton(kCollapseIcon, kHideTooltip, panelTextColor(), onToggle, bar);
    barRow->addWidget(collapse_);
    barRow->addWidget(new ui::StyledLabel(
        QStringLiteral("Library"),
        ui::AppTypography::caption({.color = panelTextColor(), .fontWeight = 700}), bar));
    barRow->addStretch(1);
    column->addWidget(new Subheader(bar));

    // An empty filter means every source. The row gets its parent when the rows layout joins the
    // column's layout below.
    allRow_ = new TapArea({.onTap = [this] {
        container_.notifier(songs::selectedSongSourceFilterProvider).set({});
    }});
    allRow_->setObjectName(QStringLiteral("songsAllSources"));
    auto* allLine = new QHBoxLayout(allRow_);
    allLine->setContentsMargins(8, 8, 8, 8);
    allText_ = new ui::StyledLabel(
        QString(),
        ui::AppTypography::body({.color = panelTextColor(), .fontSize = 14, .fontWeight = 600}),
        allRow_);
    allText_->setElide(true);
    allLine->addWidget(allText_);
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(6, 0, 6, 6);
    rows->setSpacing(6);
    rows->addWidget(allRow_);
    for (size_t i = 0; i < kRowSources.size(); ++i) {
        const SongSource source = kRowSources[i];
        // The source is captured by value, so each row's callback keeps its own after the loop
        // moves on.
        rows_[i] =
            new SourceRow(container, source, [onSync, source](songs::SyncMode mode, bool full) {
                onSync(source, mode, full);
            });
        rows->addWidget(rows_[i]);
    }
    column->addLayout(rows);
    column->addStretch(1);
    stack->addWidget(open_);

    closed_ = new QWidget(this);
    auto* closedColumn = new QVBoxLayout(closed_);
    closedColumn->setContentsMargins(0, 0, 0, 0);
    auto* holder = new QWidget;
    auto* centred = new QHBoxLayout(holder);
    centred->setContentsMargins(0, 0, 0, 0);
    expand_ = iconButton(kExpandIcon, kShowTooltip, panelTextColor(), onToggle, holder);
    centred->addWidget(expand_, 0, Qt::AlignCenter);
    auto* band = new Subheader(holder);
    // Without margins the bar leaves its whole width to the centred button.
    band->layout()->setContentsMargins(0, 0, 0, 0);
    closedColumn->addWidget(band);
    closedColumn->addStretch(1);
    stack->addWidget(closed_);
    // Matches expanded_, which starts true.
    closed_->hide();

    container_.listenWhile(this, songs::songsCountProvider,
                           [this](const auto&) { refreshAllRow(); });
    container_.listenWhile(this, songs::selectedSongSourceFilterProvider,
                           [this](const auto&) { refreshAllRow(); });
    refreshAllRow();
}

void LibrarySyncColumn::setExpanded(bool expanded) {
    expanded_ = expanded;
    open_->setVisible(expanded);
    closed_->setVisible(!expanded);
}

// A count that is loading or failed is passed on as empty, not as 0, so the text can tell
// "unknown" from an empty library.
void LibrarySyncColumn::refreshAllRow() {
    const auto& count = container_.read(songs::songsCountProvider);
    std::optional<qint64> shown;
    if (!count.hasError() && count.hasValue())
        shown = count.value();
    allText_->setText(allSourcesText(shown));
    allRow_->setHighlighted(allRowHighlighted());
}

QString LibrarySyncColumn::allRowText() const {
    return allText_->text();
}

bool LibrarySyncColumn::allRowHighlighted() const {
    return !container_.read(songs::selectedSongSourceFilterProvider).has_value();
}

// Returns null for a source that has no row, so callers must check.
SourceRow* LibrarySyncColumn::sourceRow(SongSource source) const {
    for (SourceRow* row : rows_)
        if (row->source() == source)
            return row;
    return nullptr;
}

// The button of the half now showing; the other one exists but is hidden.
QToolButton* LibrarySyncColumn::toggleButton() const {
    return expanded_ ? collapse_ : expand_;
}

} // namespace qv::songs_panel

#include "moc_library_sync_column.cpp"
