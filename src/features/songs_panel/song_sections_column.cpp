/*
 * Lists the selected song's headers and chunk rows, and turns taps, double taps and arrow keys
 * into changes of the selected or live chunk. The container holds the state: input handlers write
 * to it, and listeners bring the result back to the widgets. A new song detail or chunk size goes
 * through rebuild(), which refills items_, chunkRows_ and shownSongId_ together. A changed chunk
 * only repaints the marks and scrolls its row into view, so the rows stay in place.
 */
#include "features/songs_panel/song_sections_column.h"

#include "base/time/time_source.h"
#include "core/ui/app_typography.h"
#include "core/ui/bouncing_dots_loader.h"
#include "core/ui/ink.h"
#include "core/ui/panel_card.h"
#include "core/ui/scaled_text.h"
#include "core/ui/tween.h"
#include "features/songs/song_selection.h"
#include "features/songs/songs_panel_layout.h"
#include "features/songs_panel/song_pills.h"
#include "features/songs_panel/songs_panel_widgets.h"
#include "platform/state/providers.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace qv::songs_panel {

namespace {

using songs::SongChunkRef;

// The values are page indexes of the stack made by columnBody(), so their order must match the
// order in which it adds its pages.
struct SectionsPage {
    enum { kSpinner, kMessage, kList };
};

} // namespace

// The listeners are added once the widgets they touch exist, and the closing rebuild() fills the
// body from the state as it stands.
SongSectionsColumn::SongSectionsColumn(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container), scrollTween_(new ui::Tween(this)) {
    setObjectName(QStringLiteral("SongsSectionsShortcuts"));
    setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const songs::SongsPanelLayout& layout = container_.read(songs::songsPanelLayoutProvider);
    auto* bar = new QWidget;
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(6);
    title_ = new ui::StyledLabel(
        QStringLiteral("Sections"),
        ui::AppTypography::caption({.color = panelTextColor(), .fontWeight = 700}), bar);
    title_->setElide(true);
    barRow->addWidget(title_, 1);
    lines_ = new LinesPill(layout.chunkLines, panelTextColor(), [this](int lines) {
        container_.notifier(songs::songsPanelLayoutProvider).setChunkLines(lines);
    });
    barRow->addWidget(lines_);
    alignment_ = new AlignmentPill(
        layout.chunkAlignment, panelTextColor(), [this](songs::SongChunkAlignment a) {
            container_.notifier(songs::songsPanelLayoutProvider).setChunkAlignment(a);
        });
    barRow->addWidget(alignment_);
    column->addWidget(new Subheader(bar));

    const ColumnBody body = columnBody(QStringLiteral("songSectionsMessage"), this);
    body_ = body.stack;
    message_ = body.message;
    scroll_ = body.scroll;
    column->addWidget(body_, 1);

    // The tween supplies the progress t and the bar position is mixed from the two ends: from 100
    // to 300, a t of 0.5 gives 200.
    connect(scrollTween_, &ui::Tween::valueChanged, this, [this](double t) {
        scroll_->verticalScrollBar()->setValue(
            int(std::lround(scrollFrom_ + (scrollTo_ - scrollFrom_) * t)));
    });

    container_.listenWhile(this, songs::selectedSongDetailProvider,
                           [this](const auto&) { rebuild(); });
    container_.listenWhile(
        this, songs::songsPanelLayoutProvider, [this](const songs::SongsPanelLayout& l) {
            lines_->setValue(l.chunkLines);
            alignment_->setCurrent(l.chunkAlignment);
            // The same layout value also carries the placement and the column widths, which leave
            // the rows as they are. Comparing the items first keeps the rows and the scroll
            // position through such changes.
            if (int(items_.size()) == 0 ||
                songSectionItems(loadedSong() ? loadedSong()->sections
                                              : std::vector<songs::SongSection>{},
                                 l.chunkLines) != items_)
                rebuild();
        });
    // Preview and live share one handler, so the list follows whichever of the two moved.
    for (const auto* provider : {&songs::selectedSongChunkProvider, &songs::liveSongChunkProvider})
        container_.listenWhile(
            this, *provider,
            [this](const std::optional<SongChunkRef>& previous,
                   const std::optional<SongChunkRef>& next) { onChunkChanged(previous, next); });
    rebuild();
}

// The pointer leads into the provider's value, so use it at once and don't keep it across a state
// change. Null covers a failed load, no value yet, and a value that holds no song.
const songs::SongWithSections* SongSectionsColumn::loadedSong() const {
    const auto& detail = container_.read(songs::selectedSongDetailProvider);
    if (detail.hasError() || !detail.hasValue() || !detail.value())
        return nullptr;
    return &*detail.value();
}

// Everything is cleared before the early returns, so that on the message and spinner pages no
// chunk can be stepped or marked. The former row widgets may then still sit in the scroll area,
// but chunkRows_ no longer points at them.
void SongSectionsColumn::rebuild() {
    const auto& detail = container_.read(songs::selectedSongDetailProvider);
    const songs::SongWithSections* song = loadedSong();
    title_->setText(song ? song->song.title : QStringLiteral("Sections"));
    items_.clear();
    chunkRows_.clear();
    shownSongId_.reset();
    if (detail.hasError()) {
        message_->setText(kLoadFailedText);
        body_->setCurrentIndex(SectionsPage::kMessage);
        return;
    }
    // A reload that still has its earlier song skips this branch and keeps the list on screen. The
    // spinner needs a selected id; without one there is nothing to wait for and the hint is shown.
    if (detail.isLoading() && !song) {
        body_->setCurrentIndex(container_.read(songs::selectedSongIdProvider)
                                   ? SectionsPage::kSpinner
                                   : SectionsPage::kMessage);
        message_->setText(kNoSongText);
        return;
    }
    // A song without an id can't be named in a SongChunkRef, so it is treated like no song.
    if (!song || !song->song.id) {
        message_->setText(kNoSongText);
        body_->setCurrentIndex(SectionsPage::kMessage);
        return;
    }
    shownSongId_ = song->song.id;
    items_ = songSectionItems(song->sections,
                              container_.read(songs::songsPanelLayoutProvider).chunkLines);
    auto* holder = new QWidget;
    auto* list = new QVBoxLayout(holder);
    list->setContentsMargins(6, 6, 6, 6);
    list->setSpacing(0);
    const qint64 songId = *shownSongId_;
    for (size_t i = 0; i < items_.size(); ++i) {
        const SectionItem& item = items_[i];
        if (item.header) {
            auto* label = new ui::StyledLabel(
                item.text,
                ui::AppTypography::caption({.color = panelMutedColor(), .fontWeight = 700}));
            label->setContentsMargins(6, 10, 6, 4);
            list->addWidget(label);
            continue;
        }
        // Dividers go only between neighbouring chunks: header, chunk, chunk, header, chunk gets a
        // single one, between the first two chunks.
        if (i > 0 && !items_[i - 1].header)
            list->addWidget(new Divider);
        const SongChunkRef ref{songId, item.ordinal};
        // Rows take no focus themselves, so both handlers give it to the column, whose
        // keyPressEvent() then receives the arrow keys. The ref is captured by value because
        // items_ is refilled on each rebuild. The first click of a double click already counts as
        // a tap, so the chunk is previewed before it goes live.
        auto* row = new TapArea({.onTap =
                                     [this, ref] {
                                         setFocus(Qt::MouseFocusReason);
                                         previewSongChunk(container_, ref);
                                     },
                                 .onDoubleTap =
                                     [this, ref] {
                                         setFocus(Qt::MouseFocusReason);
                                         sendSongChunkLive(container_, ref);
                                     },
                                 .outlined = true});
        row->setObjectName(QStringLiteral("songChunkRow"));
        // This property ties a row to its chunk for refreshMarks(), chunkRow() and activeChunks().
        // The index in chunkRows_ is not used for that.
        row->setProperty("ordinal", item.ordinal);
        auto* line = new QVBoxLayout(row);
        line->setContentsMargins(8, 6, 8, 6);
        auto* text = new ui::StyledLabel(
            item.text, ui::AppTypography::body({.color = panelTextColor(), .fontSize = 13}), row);
        text->setWordWrap(true);
        line->addWidget(text);
        list->addWidget(row);
        chunkRows_.push_back(row);
    }
    // The scroll area stretches the holder to the viewport, and the stretch takes up the spare
    // height so that a short list stays at the top.
    list->addStretch(1);
    // setWidget() would delete the old holder on the spot. Taking it out and deleting it later
    // lets a row survive until its own tap handler has returned.
    if (QWidget* old = scroll_->takeWidget())
        old->deleteLater();
    scroll_->setWidget(holder);
    // Must follow setWidget(), which turns the background fill on.
    holder->setAutoFillBackground(false);
    body_->setCurrentIndex(SectionsPage::kList);
    // The new rows start unmarked, so the current chunks have to be marked again.
    refreshMarks();
}

// Selected and live chunks get the same mark. The song id is part of the comparison, so a chunk of
// another song with an equal ordinal marks nothing. The -1 is a mere filler, since rows exist only
// while shownSongId_ is set.
void SongSectionsColumn::refreshMarks() {
    const auto selected = container_.read(songs::selectedSongChunkProvider);
    const auto live = container_.read(songs::liveSongChunkProvider);
    for (TapArea* row : chunkRows_) {
        const SongChunkRef ref{shownSongId_.value_or(-1), row->property("ordinal").toInt()};
        row->setHighlighted(selected == ref || live == ref);
    }
}

void SongSectionsColumn::onChunkChanged(const std::optional<SongChunkRef>& previous,
                                        const std::optional<SongChunkRef>& next) {
    refreshMarks();
    // A cleared or unchanged chunk still needed its marks updated, but gives no row to scroll to.
    if (!next || next == previous)
        return;
    const int ordinal = next->ordinal;
    QPointer<SongSectionsColumn> self(this);
    // After the next frame, when the rows have their places.
    Timer::singleShot(0, this, [self, ordinal] {
        if (self)
            self->followChunk(ordinal);
    });
}

// Leaves the list alone when the row is fully visible, so stepping through chunks on screen causes
// no movement; lastScrollTarget_ then keeps its earlier value.
void SongSectionsColumn::followChunk(int ordinal) {
    TapArea* row = chunkRow(ordinal);
    if (!row || body_->currentIndex() != SectionsPage::kList)
        return;
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int viewport = scroll_->viewport()->height();
    // row->y() counts from the top of the whole list; less the scroll value it is the position
    // within the viewport.
    const int top = row->y() - bar->value();
    if (top >= 0 && top + row->height() <= viewport)
        return;
    // Places the row slightly below the top edge: with the row at 900 and a viewport of 500 the
    // target is 900 - 30 = 870. If the bar ends at 800, the clamp makes it 800.
    const int target =
        std::clamp(int(row->y() - kFollowAt * viewport), bar->minimum(), bar->maximum());
    lastScrollTarget_ = target;
    // Both ends are set before the tween restarts, since its values are mixed from them. Starting
    // at the bar's present value lets a new scroll take over from one still running.
    scrollFrom_ = bar->value();
    scrollTo_ = target;
    scrollTween_->setProgress(0);
    scrollTween_->forward(kScrollMs, QEasingCurve::OutCubic);
}

TapArea* SongSectionsColumn::chunkRow(int ordinal) const {
    for (TapArea* row : chunkRows_)
        if (row->property("ordinal").toInt() == ordinal)
            return row;
    return nullptr;
}

std::vector<int> SongSectionsColumn::activeChunks() const {
    std::vector<int> out;
    for (TapArea* row : chunkRows_)
        if (row->highlighted())
            out.push_back(row->property("ordinal").toInt());
    return out;
}

QString SongSectionsColumn::titleText() const {
    return title_->text();
}

QString SongSectionsColumn::bodyMessage() const {
    return body_->currentIndex() == SectionsPage::kMessage ? message_->text() : QString();
}

bool SongSectionsColumn::showsSpinner() const {
    return body_->currentIndex() == SectionsPage::kSpinner;
}

void SongSectionsColumn::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const int count = chunkCount(items_);
    if ((key != Qt::Key_Down && key != Qt::Key_Up) || !shownSongId_ || count == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    const qint64 songId = *shownSongId_;
    const auto current = currentChunk(container_, songId);
    const int target = arrowTarget(current, count, key == Qt::Key_Down);
    // Accepted even if there is no step to make, so an arrow key at the end of the song doesn't
    // travel on to a parent widget.
    event->accept();
    if (current == target)
        return;
    stepSongChunkLive(container_, {songId, target});
}

} // namespace qv::songs_panel

#include "moc_song_sections_column.cpp"
