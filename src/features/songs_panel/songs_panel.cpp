/*
 * Places the three columns and the grips between them by hand inside body_, which has no layout of
 * its own. Resizes, changes of the stored layout and grip moves all end in layoutColumns(), which
 * takes the widths from computeSongsPanelColumns(). A drag lives in dragWidth_ or dragShare_ and
 * reaches the layout provider only on commit. The panel also runs a source's sync from folder
 * search to import, and refreshes the song counts when its tab is entered.
 */
#include "features/songs_panel/songs_panel.h"

#include "base/async/spawn.h"
#include "base/time/time_source.h"
#include "core/ui/column_split_grip.h"
#include "core/ui/ink.h"
#include "core/ui/panel_card.h"
#include "features/presenter/bottom_tabs.h"
#include "features/songs/songs_panel_layout.h"
#include "features/songs_panel/library_sync_column.h"
#include "features/songs_panel/song_folder_picker.h"
#include "features/songs_panel/song_search_column.h"
#include "features/songs_panel/song_sections_column.h"
#include "features/songs_panel/songs_panel_widgets.h"
#include "platform/state/providers.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace qv::songs_panel {

namespace {

using songs::SongSource;

} // namespace

SongsPanel::SongsPanel(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("songsPanel"));
    body_ = new QWidget;
    // No layout manages the columns, so the resize of body_ is what tells the panel to place them
    // again.
    body_->installEventFilter(this);
    library_ = new LibrarySyncColumn(
        container,
        [this] { container_.notifier(songs::songsPanelLayoutProvider).toggleExpanded(); },
        [this](SongSource source, songs::SyncMode mode, bool full) {
            // sync() is a coroutine; spawn() starts it from this plain callback, which doesn't
            // wait for it to finish.
            spawn(sync(source, mode, full));
        },
        body_);
    libraryGrip_ = new ui::ColumnSplitGrip(
        {.onResize =
             [this](double dx) {
                 // Each move adds to the width last laid out, which is already clamped, so pulling
                 // beyond the limit builds up no surplus that must be dragged back.
                 dragWidth_ = columns_.library + dx;
                 layoutColumns();
             },
         .onCommit =
             [this] {
                 // The drag value is emptied before the store is written, so a layout run set off
                 // by the write already uses the stored width. A grip released without a move
                 // stores nothing. The clamp is needed because dragWidth_ holds the raw width.
                 if (const auto dragged = std::exchange(dragWidth_, std::nullopt))
                     container_.notifier(songs::songsPanelLayoutProvider)
                         .setLibraryWidth(
                             std::clamp(*dragged, kMinLibraryWidth, columns_.largestLibrary));
                 layoutColumns();
             },
         .lineStyle = true},
        body_);
    libraryGap_ = new QWidget(body_);
    search_ = new SongSearchColumn(container, body_);
    searchGrip_ = new ui::ColumnSplitGrip(
        {.onResize =
             [this](double dx) {
                 // With no room left for the two columns there is no share to compute, and the
                 // division below would be by zero.
                 if (columns_.rest <= 0)
                     return;
                 // With 800 px for both columns and a search width of 400, a move of 40 gives 440
                 // / 800 = 0.55. The result is clamped here, so the commit can store it as it is.
                 dragShare_ =
                     clampSearchShare((columns_.search + dx) / columns_.rest, columns_.rest);
                 layoutColumns();
             },
         .onCommit =
             [this] {
                 if (const auto dragged = std::exchange(dragShare_, std::nullopt))
                     container_.notifier(songs::songsPanelLayoutProvider)
                         .setDetectionsRatio(*dragged);
                 layoutColumns();
             },
         .lineStyle = true},
        body_);
    sections_ = new SongSectionsColumn(container, body_);

    // The card gets body_ only after all columns and grips exist, because layoutColumns() uses
    // every one of them.
    auto* card = new ui::PanelCard(
        {.title = QStringLiteral("Songs"), .child = body_, .embedded = true}, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(card);

    container_.listenWhile(this, songs::songsPanelLayoutProvider,
                           [this](const songs::SongsPanelLayout&) { layoutColumns(); });
    container_.listenWhile(this, presenter::bottomTabsProvider,
                           [this](presenter::BottomTab previous, presenter::BottomTab next) {
                               // Only entering the songs tab counts, not leaving it or a repeated
                               // notice of the same tab.
                               if (next == presenter::BottomTab::songs && previous != next)
                                   refreshCounts();
                           });
}

// Refreshes the counts on the first show only; later visits are covered by the tab listener. The
// timer moves the refresh out of the show event, and the guarded pointer covers a panel destroyed
// before it fires.
void SongsPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (std::exchange(shownOnce_, true))
        return;
    QPointer<SongsPanel> self(this);
    Timer::singleShot(0, this, [self] {
        if (self)
            self->refreshCounts();
    });
}

void SongsPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), panelCardColor().now());
}

void SongsPanel::refreshCounts() {
    for (SongSource source :
         {SongSource::propresenter, SongSource::easyworship, SongSource::freeshow})
        container_.invalidate(songs::sourceSyncStatusProvider(source));
    container_.invalidate(songs::songsCountProvider);
}

// The panel may be destroyed while the coroutine waits, so the container is held by a local
// reference and self is tested before the panel is used again. A folder found without help is
// imported even if the panel has gone; only asking the user needs it as a parent. Declining the
// offer or picking no folder ends the sync with nothing imported.
QCoro::Task<> SongsPanel::sync(SongSource source, songs::SyncMode mode, bool fullScan) {
    QPointer<SongsPanel> self(this);
    state::Container& container = container_;
    std::optional<QString> folder =
        co_await container.notifier(songs::songImportProvider(source)).resolveDirectory(fullScan);
    if (!folder) {
        if (!self)
            co_return;
        const auto picker = container.read(songFolderPickerProvider);
        const songs::SourceNotFoundReport report =
            container.notifier(songs::songImportProvider(source)).lastNotFound();
        // self is tested a second time because the panel may have gone while the offer was open,
        // and pickFolder() needs it.
        if (!picker->offerManualPick(source, report, self) || !self)
            co_return;
        folder = picker->pickFolder(source, self);
        if (!folder)
            co_return;
    }
    auto& importer = container.notifier(songs::songImportProvider(source));
    if (mode == songs::SyncMode::add)
        co_await importer.runSync(*folder);
    else
        co_await importer.runOverride(*folder);
}

// The resize is only observed and passed on to the base class, so body_ still handles it.
bool SongsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == body_ && event->type() == QEvent::Resize)
        layoutColumns();
    return QWidget::eventFilter(watched, event);
}

// For a body 1000 wide with a library of 280 and a share of 0.5, 704 is left and search gets 352.
// It starts at 288, its grip at 640 and the sections at 648. The two 8 px strips must add up to
// kSeparators.
void SongsPanel::layoutColumns() {
    const songs::SongsPanelLayout& layout = container_.read(songs::songsPanelLayoutProvider);
    columns_ = computeSongsPanelColumns({.width = double(body_->width()),
                                         .libraryExpanded = layout.libraryExpanded,
                                         .libraryWidth = layout.libraryWidth,
                                         .detectionsRatio = layout.detectionsRatio,
                                         .draggedLibraryWidth = dragWidth_,
                                         .draggedShare = dragShare_});
    const int height = body_->height();
    const int library = int(std::lround(columns_.library));
    const int search = int(std::lround(columns_.search));
    library_->setExpanded(layout.libraryExpanded);
    library_->setGeometry(0, 0, library, height);
    // Grip and gap occupy the same strip; a collapsed library has a fixed width, so the plain gap
    // takes the grip's place.
    libraryGrip_->setVisible(layout.libraryExpanded);
    libraryGap_->setVisible(!layout.libraryExpanded);
    libraryGrip_->setGeometry(library, 0, 8, height);
    libraryGap_->setGeometry(library, 0, 8, height);
    search_->setGeometry(library + 8, 0, search, height);
    searchGrip_->setGeometry(library + 8 + search, 0, 8, height);
    const int sectionsLeft = library + 16 + search;
    // The last column takes what remains, which absorbs the rounding of the others. In a very
    // narrow body the left edge lies beyond the width, hence the floor of 0.
    sections_->setGeometry(sectionsLeft, 0, std::max(0, body_->width() - sectionsLeft), height);
}

} // namespace qv::songs_panel

#include "moc_songs_panel.cpp"
