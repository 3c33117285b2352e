/*
 * Shows the notes list below a header with search, reload and new-note controls. Typing and
 * reloading only start calls on the notes controller; the resulting state comes back through the
 * listener into show, which picks the spinner, message or rows page. Selecting, deleting, creating
 * and collapsing go out through the actions instead. Rows are never updated in place: each state
 * with notes builds a new set. Typed searches wait for a timer, while the search shortcut empties
 * the field and searches at once.
 */
#include "features/notes_panel/notes_list_column.h"

#include "base/async/spawn.h"
#include "base/time/time_source.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_typography.h"
#include "core/ui/bouncing_dots_loader.h"
#include "core/ui/ink.h"
#include "core/ui/panel_card.h"
#include "core/ui/quorvantis_input.h"
#include "core/ui/scaled_text.h"
#include "features/notes/notes_controller.h"
#include "features/notes_panel/note_list_row.h"
#include "features/notes_panel/notes_widgets.h"
#include "features/presenter/active_search.h"
#include "platform/state/providers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::notes_panel {

namespace {

constexpr const char* kCollapseIcon = "assets/images/icons/mingcute--left-line.svg";
constexpr const char* kReloadIcon = "assets/images/icons/mingcute--refresh-2-line.svg";
constexpr const char* kAddIcon = "assets/images/icons/mingcute--add-fill.svg";
const QString kHint = QStringLiteral("Search\u2026");
constexpr int kHeaderButtonWidth = 24;

// The values are page indexes in body_, so their order must match the order in which the
// constructor adds the pages.
enum ListPage { kSpinner, kMessage, kRows };

QString emptyText(const QString& query) {
    if (!query.isEmpty())
        return QStringLiteral("No notes match \u201c%1\u201d.").arg(query);
    return QStringLiteral("No notes yet.\nTap + to create one.");
}

} // namespace

NotesListColumn::NotesListColumn(state::Container& container, Actions actions, QWidget* parent)
    : QWidget(parent), container_(container), actions_(std::move(actions)),
      searchTimer_(std::make_unique<Timer>()) {
    searchTimer_->setSingleShot(true);
    // The text is read when the timer fires, so quick typing leads to one search, for the last
    // text. Outer spaces are trimmed, and a field of spaces only searches for the empty query.
    connect(searchTimer_.get(), &Timer::timeout, this, [this] {
        spawn(container_.notifier(notes::notesControllerProvider).search(pendingSearch_.trimmed()));
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeader(column);

    body_ = new QStackedWidget(this);
    auto* spinnerPage = new QWidget;
    auto* spinnerRow = new QHBoxLayout(spinnerPage);
    spinnerRow->addWidget(new ui::BouncingDotsLoader(8, 6), 0, Qt::AlignCenter);
    body_->addWidget(spinnerPage);
    message_ = ui::placeholderText(QString());
    body_->addWidget(message_);
    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel's card colour shows through.
    scroll_->viewport()->setAutoFillBackground(false);
    body_->addWidget(scroll_);
    column->addWidget(body_, 1);

    // show uses the header's buttons, the message and the pages, so it may run only once all of
    // them are built.
    container_.listenWhile(this, notes::notesControllerProvider,
                           [this](const notes::NotesState& state) { show(state); });
    show(container_.read(notes::notesControllerProvider));
    // After the first frame, as the other tabs do.
    QTimer::singleShot(0, this, [this] { registerSearchShortcut(); });
}

NotesListColumn::~NotesListColumn() {
    // The field is still alive here, as child widgets are deleted by the base destructor after
    // this body. If the column goes before the deferred registration has run, that call is dropped
    // and there is no registration to remove.
    presenter::unregisterActiveSearch(container_, presenter::BottomTab::notes, search_->lineEdit());
}

void NotesListColumn::registerSearchShortcut() {
    // The panel keeps a collapsed column hidden in place: the shortcut still
    // applies while the panel shows, and the action reveals the column.
    presenter::registerActiveSearch(
        container_, presenter::BottomTab::notes,
        {search_->lineEdit(), [this] { activateSearch(); }, parentWidget()});
}

void NotesListColumn::buildHeader(QVBoxLayout* column) {
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const ui::Ink text = notesTextColor();
    row->addWidget(iconButton(
        kCollapseIcon, QStringLiteral("Collapse notes list"), text,
        [this] { actions_.onCollapse(); }, bar));
    row->addWidget(
        new ui::StyledLabel(QStringLiteral("Notes"),
                            ui::AppTypography::caption({.color = text, .fontWeight = 700}), bar));
    // At the list's narrowest (220 px) the buttons, the title and the field
    // share about 200 px: narrower buttons and padding keep the hint whole.
    search_ = new ui::QuorvantisInput({.hintText = kHint,
                                       .onChanged = [this](const QString& t) { onSearchEdited(t); },
                                       .sidePadding = 6},
                                      bar);
    // Focus loss on the field is seen only through this filter; without it an armed field would
    // get its hint back only when edited.
    search_->lineEdit()->installEventFilter(this);
    row->addWidget(search_, 1);
    reload_ = iconButton(
        kReloadIcon, QStringLiteral("Reload notes"), text,
        [this] { spawn(container_.notifier(notes::notesControllerProvider).loadList()); }, bar);
    row->addWidget(reload_);
    reloading_ = new ui::BouncingDotsLoader(4, 3, bar);
    reloading_->setToolTip(QStringLiteral("Reloading\u2026"));
    reloading_->setFixedWidth(28);
    row->addWidget(reloading_);
    row->addWidget(iconButton(
        kAddIcon, QStringLiteral("New note"), text, [this] { actions_.onCreate(); }, bar));
    for (QToolButton* button : bar->findChildren<QToolButton*>())
        button->setFixedWidth(kHeaderButtonWidth);
    // The loader takes turns with the reload button, and equal widths keep the header from
    // shifting. This replaces the width set above.
    reloading_->setFixedWidth(kHeaderButtonWidth);
    auto* band = new Subheader(bar, this);
    band->layout()->setContentsMargins(4, 0, 4, 0);
    column->addWidget(band);
}

void NotesListColumn::show(const notes::NotesState& state) {
    const bool loading = state.list.isLoading();
    // Loading only swaps the button for the dots. The spinner page depends on missing items, so a
    // reload whose state still has items keeps the rows on screen.
    reload_->setVisible(!loading);
    reloading_->setVisible(loading);
    // Checked before the items, so an error replaces the rows whatever items the state holds.
    if (state.list.hasError()) {
        message_->setText(QStringLiteral("Failed to load notes"));
        body_->setCurrentIndex(kMessage);
        return;
    }
    const auto* items = state.items();
    if (!items) {
        body_->setCurrentIndex(kSpinner);
        return;
    }
    if (items->empty()) {
        // The query comes from the state, not from the field, whose text may be ahead while the
        // timer runs.
        message_->setText(emptyText(state.searchQuery));
        body_->setCurrentIndex(kMessage);
        return;
    }
    showRows(*items, state.activeNoteId);
    body_->setCurrentIndex(kRows);
}

void NotesListColumn::showRows(const std::vector<notes::NoteListItem>& items,
                               const std::optional<QString>& activeId) {
    // Dates are worked out as the list is drawn and do not advance by themselves.
    const qint64 now = nowMs();
    auto* holder = new QWidget;
    auto* list = new QVBoxLayout(holder);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            list->addWidget(new NoteListDivider);
        // Copied here and again into the callbacks, because the list belongs to the state and the
        // row may outlive it.
        const notes::NoteListItem item = items[i];
        // An empty activeId equals no id, so without an open note no row is marked.
        list->addWidget(
            new NoteListRow({.item = item,
                             .active = activeId == item.id,
                             .nowMs = now,
                             .onSelect = [this, item] { actions_.onSelect(item); },
                             .onDelete = [this, id = item.id] { actions_.onDelete(id); }}));
    }
    // Takes up the spare height, so a short list stays at the top.
    list->addStretch(1);
    // A row may be handling the click that led here: the old rows go later.
    if (QWidget* old = scroll_->takeWidget())
        old->deleteLater();
    rowsHolder_ = holder;
    // The scroll area now owns the holder. Had the old one not been taken out above, this call
    // would delete it on the spot.
    scroll_->setWidget(holder);
    holder->setAutoFillBackground(false); // setWidget turned it on
}

QList<QWidget*> NotesListColumn::rows() const {
    QList<QWidget*> out;
    // The holder survives a switch to the spinner or message page, so the page is checked as well,
    // or rows out of sight would be reported.
    if (!rowsHolder_ || body_->currentIndex() != kRows)
        return out;
    for (QWidget* w : rowsHolder_->findChildren<NoteListRow*>(Qt::FindDirectChildrenOnly))
        out << w;
    return out;
}

QString NotesListColumn::bodyMessage() const {
    return body_->currentIndex() == kMessage ? message_->text() : QString();
}

QLineEdit* NotesListColumn::searchField() const {
    return search_->lineEdit();
}

void NotesListColumn::onSearchEdited(const QString& text) {
    setArmed(false);
    pendingSearch_ = text;
    // Starting again restarts the wait, so each edit puts the search off by the full delay.
    searchTimer_->start(kSearchDebounceMs);
}

void NotesListColumn::activateSearch() {
    // This action may be left unset, unlike the others, which are called without a check.
    if (actions_.onRevealSearch)
        actions_.onRevealSearch();
    // Drops a search still waiting from earlier typing, which would otherwise run after the empty
    // one below and filter the list again.
    searchTimer_->stop();
    search_->controller()->setText(QString());
    search_->lineEdit()->clear();
    spawn(container_.notifier(notes::notesControllerProvider).search(QString()));
    // Comes after the clearing, because an edit reported by it would run onSearchEdited and disarm
    // the field.
    setArmed(true);
    // Focus waits for the next turn of the event loop, after the reveal action has returned, and
    // is skipped if the column is still hidden.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            search_->lineEdit()->setFocus(Qt::ShortcutFocusReason);
    });
}

void NotesListColumn::setArmed(bool armed) {
    // An armed field has been emptied by the shortcut and shows no hint; the first edit or the
    // loss of focus ends that state.
    searchArmed_ = armed;
    search_->lineEdit()->setPlaceholderText(armed ? QString() : kHint);
}

bool NotesListColumn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_->lineEdit() && event->type() == QEvent::FocusOut && searchArmed_)
        setArmed(false);
    // The event is only observed: the base result lets the field handle its own focus loss.
    return QWidget::eventFilter(watched, event);
}

} // namespace qv::notes_panel

#include "moc_notes_list_column.cpp"
