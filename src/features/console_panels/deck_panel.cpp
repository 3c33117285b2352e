/*
 * Shows the deck as a scrolling list in a titled card, or a placeholder while it is empty.
 * DeckPanel follows only whether the deck is empty and swaps the placeholder for a DeckList or
 * back; the list itself follows the deck and the preview and refills its rows. The row callbacks
 * act through the verses controller, so an edit to the deck returns to the list as a state change.
 * When the deck grows, the list glides to its end.
 */
#include "features/console_panels/deck_panel.h"

#include "base/async/spawn.h"
#include "core/services/clipboard/clipboard.h"
#include "core/ui/app_notification.h"
#include "core/ui/curves.h"
#include "core/ui/flash_icon_action.h"
#include "core/ui/panel_card.h"
#include "core/ui/tween.h"
#include "features/console_panels/deck_row.h"
#include "features/verses/verses_controller.h"
#include "platform/state/container.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <cmath>
#include <tuple>

namespace qv::console_panels {

namespace {

using verses::VersesState;

// A change outside these four values does not refresh the rows, so whatever else deckRowModel
// comes to read from the state must be added here.
auto listParts(const VersesState& s) {
    return std::make_tuple(s.deck, s.previewVerse, s.previewWord, s.previewStrongs);
}

} // namespace

DeckList::DeckList(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container), glide_(new ui::Tween(this)) {
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    // The second selector reaches the content widget inside the viewport, so what lies behind the
    // list shows through.
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { "
                                          "background: transparent; }"));
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(12, 8, 12, 8);
    column_->setSpacing(6);
    // This stretch stays the last item and keeps a short list at the top; refresh inserts new rows
    // before it.
    column_->addStretch(1);
    scroll_->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);
    // The maximum is read at each step, so a glide still lands at the end when the content grows
    // under way. From 100 with a maximum of 300, t = 0.5 gives 200; were the maximum 400 by then,
    // it would give 250.
    connect(glide_, &ui::Tween::valueChanged, this, [this](double t) {
        QScrollBar* bar = scroll_->verticalScrollBar();
        bar->setValue(glideFrom_ + int(std::lround((bar->maximum() - glideFrom_) * t)));
    });
    container.listenWhile(this, state::select(verses::versesControllerProvider, listParts),
                          [this](const auto&) { refresh(); });
    refresh();
}

bool DeckList::isGliding() const {
    return glide_->isRunning();
}

void DeckList::refresh() {
    const VersesState& s = container_.read(verses::versesControllerProvider);
    const int count = int(s.deck.size());
    // Rows belong to positions, not to items: surplus ones go from the end, missing ones are
    // appended, and then all are filled again. Removing the first of three items deletes the third
    // row widget and gives the other two new content.
    while (rows_.size() > count) {
        DeckRow* row = rows_.takeLast();
        column_->removeWidget(row);
        row->hide();
        // Deleted later because the change may come from this row's own remove button, whose
        // handler would still be running. Hidden at once so it does not linger until then.
        row->deleteLater();
    }
    while (rows_.size() < count) {
        auto* row = new DeckRow;
        // The layout hands the row to the content widget, which owns it from here on.
        column_->insertWidget(int(rows_.size()), row);
        rows_.append(row);
    }
    // The callbacks hold this notifier by reference, so it must outlive the rows.
    auto& verses = container_.notifier(verses::versesControllerProvider);
    for (int i = 0; i < count; ++i) {
        const verses::DeckItemPtr item = s.deck.at(i);
        // Preview and live keep the item itself, while the other three callbacks go by position.
        // The positions stay right because a change in the deck runs this loop again for all rows.
        rows_[i]->setRow(i, deckRowModel(*item, s),
                         {.onPreview = [this, item] { previewDeckItem(container_, *item); },
                          .onLive = [this, item] { presentDeckItem(container_, *item); },
                          .onSendToLive = [&verses, i] { spawn(verses.presentFromDeck(i)); },
                          .onCopy = [this, i] { copy(i); },
                          .onRemove = [&verses, i] { verses.removeFromDeck(i); }});
    }
    // Only growth glides: from 3 rows to 4 it does, from 4 to 3 or on a mere preview change it
    // does not. A negative seenCount_ means no earlier count to compare with, so that fill does
    // not glide.
    if (seenCount_ >= 0 && count > seenCount_) {
        QPointer<DeckList> self(this);
        // Queued so that the glide starts after the current change has been dealt with. By then
        // the list may be deleted or hidden, hence the two checks.
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self && self->isVisible())
                    self->scrollToEnd();
            },
            Qt::QueuedConnection);
    }
    seenCount_ = count;
}

void DeckList::scrollToEnd() {
    // The new row's height counts towards the end the glide aims at.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Read before the progress is reset, so a glide already under way continues from where the bar
    // stands. With an old start value, a step at progress 0 would make the bar jump back.
    glideFrom_ = scroll_->verticalScrollBar()->value();
    glide_->stop();
    glide_->setProgress(0);
    glide_->forward(kScrollMs, ui::easeOut());
}

void DeckList::copy(int index) {
    if (index < 0 || index >= rows_.size())
        return;
    const DeckRowModel& model = rows_[index]->model();
    // A record's own clipboard text goes before the plain copy text. Without a record,
    // copiedVerseProvider keeps its former value.
    const QString text = model.copyRecord ? model.copyRecord->clipboardText : model.copyText;
    container_.read(clipboardProvider)->setText(text);
    if (model.copyRecord)
        container_.notifier(verses::copiedVerseProvider).set(model.copyRecord);
    ui::AppNotification::success(this, QStringLiteral("Copied to clipboard"), {.durationMs = 2000});
}

DeckPanel::DeckPanel(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("deckPanel"));
    trailing_ = new QWidget;
    auto* trailingRow = new QHBoxLayout(trailing_);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget;
    body_ = new QStackedLayout(body);
    placeholder_ = static_cast<QWidget*>(ui::placeholderText(kEmptyText));
    body_->addWidget(placeholder_);
    auto* card = new ui::PanelCard(
        {.title = QStringLiteral("Deck"), .trailing = trailing_, .child = body, .headerHeight = 44},
        this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(card);
    // Changes within a filled deck do not come through here; the DeckList listens for those
    // itself.
    container.listenWhile(this,
                          state::select(verses::versesControllerProvider,
                                        [](const VersesState& s) { return s.deck.isEmpty(); }),
                          [this](bool empty) { refresh(empty); });
    refresh(container.read(verses::versesControllerProvider).deck.isEmpty());
}

void DeckPanel::refresh(bool empty) {
    // Without this return, a repeated call for a filled deck would build a second DeckList on top
    // of the first.
    if (builtEmpty_ == empty)
        return;
    builtEmpty_ = empty;
    auto& verses = container_.notifier(verses::versesControllerProvider);
    // An empty function stands for "nothing to clear" and leaves the button without an action.
    const std::function<void()> onClear =
        empty ? std::function<void()>() : std::function<void()>([&verses] { verses.clearDeck(); });
    // One button for the panel's life: the flash of the tap that empties the
    // deck runs its course while the button turns disabled.
    if (clear_) {
        clear_->setOnTap(onClear);
    } else {
        clear_ = new ui::FlashIconAction({.iconAsset = kBroomIcon,
                                          .tooltip = QStringLiteral("Clear deck"),
                                          .onTap = onClear,
                                          .color = ui::Ink(Qt::white, Qt::black),
                                          .size = 18,
                                          .flashDurationMs = 700},
                                         trailing_);
        trailing_->layout()->addWidget(clear_);
    }
    if (empty) {
        if (list_) {
            body_->removeWidget(list_);
            // The tap that emptied the deck may come from a row in this list, so the list has to
            // survive until that handler has returned.
            list_->deleteLater();
        }
        body_->setCurrentWidget(placeholder_);
        return;
    }
    // Built anew each time the deck fills. Its constructor reads the deck, so the rows are there
    // before the list is shown.
    list_ = new DeckList(container_);
    body_->addWidget(list_);
    body_->setCurrentWidget(list_);
}

} // namespace qv::console_panels

#include "moc_deck_panel.cpp"
