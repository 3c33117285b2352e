/*
 * Shows the staged preview and keeps it in step with the state container. Each listened change
 * runs the same full pass: refresh() reads the state, stores the content flag and pages, feeds the
 * screen, swaps between screen and video card, and brings the header controls up to date. The
 * pager and send button do not alter the panel themselves; they write to the verses controller or
 * promote the preview, and the panel catches up through its listeners.
 */
#include "features/console_panels/preview_panel.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/flash_icon_action.h"
#include "core/ui/panel_card.h"
#include "core/ui/quorvantis_tooltip.h"
#include "features/console_panels/page_pager.h"
#include "features/console_panels/screen_stack.h"
#include "features/console_panels/video_cards.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/live_output/display_screen.h"
#include "features/notes/note_display_providers.h"
#include "features/presenter/live_keys.h"
#include "features/songs/live_song_provider.h"
#include "features/verses/verses_controller.h"
#include "platform/state/container.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <tuple>

namespace qv::console_panels {

namespace {

using verses::VersesState;

// These are the fields of the verses state that refresh() and its helpers use. The listener
// selects on this tuple, so a field newly used there belongs here too.
auto previewParts(const VersesState& s) {
    return std::make_tuple(s.previewVerse, s.previewWord, s.previewWordPage, s.previewStrongs,
                           s.previewStrongsPage, s.previewLibraryImage, s.previewVideo);
}

bool transparentMode(const display_settings::DisplaySettings& settings) {
    return settings.bgMode == display_settings::BackgroundMode::transparent;
}

} // namespace

PreviewPanel::PreviewPanel(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("previewPanel"));
    header_ = new QWidget;
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(6);

    screen_ = new live_output::DisplayScreen(container);
    stack_ = new ScreenStack(screen_);
    body_ = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addWidget(stack_);

    auto* card = new ui::PanelCard({.title = QStringLiteral("Preview"),
                                    .trailing = header_,
                                    .child = body_,
                                    .headerHeight = 44},
                                   this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(card);

    auto redraw = [this](const auto&) { refresh(); };
    container.listenWhile(this, state::select(verses::versesControllerProvider, previewParts),
                          redraw);
    container.listenWhile(this, songs::previewSongProvider, redraw);
    container.listenWhile(this, notes::previewNoteTextProvider, redraw);
    container.listenWhile(this, display_settings::displaySettingsNotifierProvider, redraw);
    refresh();
}

void PreviewPanel::refresh() {
    const VersesState& s = container_.read(verses::versesControllerProvider);
    const auto song = container_.read(songs::previewSongProvider);
    hasContent_ = previewHasContent(s, song);
    pages_ = previewPages(s, this);
    std::optional<notes::NoteDisplay> note;
    // A video is shown without the note, so the screen is given none.
    if (!s.previewVideo)
        note = container_.read(notes::previewNoteTextProvider);
    screen_->setInputs(previewInputs(s, pages_, song, note));
    stack_->setCheckerboard(
        transparentMode(container_.read(display_settings::displaySettingsNotifierProvider)));
    showVideo(s.previewVideo);
    rebuildHeader();
}

// A pager's label and actions are fixed once built, so each refresh replaces it.
void PreviewPanel::rebuildHeader() {
    auto* row = static_cast<QHBoxLayout*>(header_->layout());
    if (pager_) {
        row->removeWidget(pager_);
        pager_->hide();
        // The refresh may stem from a tap on this very pager, so it is only hidden now and deleted
        // once control is back in the event loop.
        pager_->deleteLater();
        pager_ = nullptr;
    }
    if (hasContent_ && pages_.count > 1) {
        const int page = pages_.shown;
        // On page 0 of 3 the previous action is empty; on page 2 the next one is, as 2 is not
        // below 3 - 1.
        pager_ = new PagePager(
            {.page = page,
             .count = pages_.count,
             .onPrevious =
                 page >= 1 ? std::function<void()>([this] { step(-1); }) : std::function<void()>(),
             .onNext = page < pages_.count - 1 ? std::function<void()>([this] { step(1); })
                                               : std::function<void()>()},
            header_);
        row->insertWidget(0, pager_);
    }
    rebuildSend();
}

void PreviewPanel::rebuildSend() {
    // The button stays while the content flag does, so its flash plays on.
    if (send_ && sendBuiltFor_ == hasContent_)
        return;
    auto* row = static_cast<QHBoxLayout*>(header_->layout());
    if (send_) {
        row->removeWidget(send_);
        send_->hide();
        send_->deleteLater();
    }
    // The ink takes its opacity in percent: 0.85 becomes 85 and 0.4 becomes 40.
    const double opacity = hasContent_ ? 0.85 : 0.4;
    const ui::Ink color =
        ui::mutedText().at(opacity * 100);
    auto* icon = new ui::AppIcon(kSendIcon, 26, color);
    auto* padded = new QWidget;
    auto* box = new QVBoxLayout(padded);
    box->setContentsMargins(2, 2, 2, 2);
    box->addWidget(icon);
    send_ = new ui::FlashOnTapIcon(
        {.child = padded,
         .onTap = hasContent_ ? std::function<void()>([this] { send(); }) : std::function<void()>(),
         .durationMs = kFlashMs},
        header_);
    send_->setObjectName(QStringLiteral("previewSendButton"));
    // Kept on the button so that sendOpacity() can read it back.
    send_->setProperty("iconOpacity", color.dark().alphaF());
    sendTip_ = ui::QuorvantisTooltip::attach(send_, sendTooltip());
    send_->setAccessibleName(sendTooltip());
    sendBuiltFor_ = hasContent_;
    // Appended at the end, while the pager is inserted at index 0, so the pager comes first
    // whichever was built last.
    row->addWidget(send_);
}

QString PreviewPanel::sendTooltip() const {
    return hasContent_ ? QStringLiteral("Send Preview to Live")
                       : QStringLiteral("Nothing in Preview");
}

double PreviewPanel::sendOpacity() const {
    return send_ ? send_->property("iconOpacity").toDouble() : 0;
}

// The check covers callers other than the button, whose action is empty without content.
void PreviewPanel::send() {
    if (hasContent_)
        presenter::promotePreview(container_);
}

// Steps from the clamped page, not the stored one: with 9 stored and 3 pages, 2 is shown and a
// step back passes on 1. The result is not clamped here; the pager leaves out the steps that would
// leave the range.
void PreviewPanel::step(int delta) {
    auto& verses = container_.notifier(verses::versesControllerProvider);
    const int page = pages_.shown + delta;
    if (pages_.strongs)
        verses.setPreviewStrongsPage(page);
    else
        verses.setPreviewWordPage(page);
}

// The same path keeps its card, so a refresh for another reason does not restart playback. Card
// and screen share one column, and the screen is hidden while there is a video.
void PreviewPanel::showVideo(const std::optional<QString>& path) {
    const QString wanted = path.value_or(QString());
    if (videoCard_ && videoPath_ == wanted)
        return;
    if (videoCard_) {
        body_->layout()->removeWidget(videoCard_);
        videoCard_->hide();
        videoCard_->deleteLater();
        videoCard_ = nullptr;
    }
    videoPath_ = wanted;
    // A new path is a new card, so a new player.
    if (path) {
        videoCard_ = new PreviewVideoCard(*path, body_);
        body_->layout()->addWidget(videoCard_);
    }
    stack_->setVisible(!path);
}

} // namespace qv::console_panels

#include "moc_preview_panel.cpp"
