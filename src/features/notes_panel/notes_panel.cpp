/*
 * Places the notes list, or a narrow rail in its stead, beside the open note, and passes clicks in
 * the list on to the notes controller. Positions are set by hand in layoutColumns, which reads the
 * layout provider and the size of body_; resizes, provider changes and grip drags lead back to it.
 * A width being dragged lives in dragWidth_ until the grip commits it to the provider. The
 * constructor also subscribes to the controller's state, to announce words kept apart, and to the
 * bottom tabs, to save on leaving.
 */
#include "features/notes_panel/notes_panel.h"

#include "base/async/spawn.h"
#include "core/ui/app_notification.h"
#include "core/ui/column_split_grip.h"
#include "core/ui/ink.h"
#include "core/ui/panel_card.h"
#include "features/notes/notes_controller.h"
#include "features/notes/notes_panel_layout.h"
#include "features/notes_panel/note_column.h"
#include "features/notes_panel/notes_list_column.h"
#include "features/notes_panel/notes_widgets.h"
#include "features/presenter/bottom_tabs.h"
#include "platform/state/providers.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace qv::notes_panel {

namespace {

constexpr double kMinList = notes::NotesPanelLayout::kMinListWidth;
constexpr double kMaxList = 400;

} // namespace

// A panel 600 wide allows a list of 300, one 1000 wide is cut from 500 to 400, and a very narrow
// one still gets kMinList. As the result is not below kMinList, it can serve as the upper bound in
// std::clamp, whose bounds must not cross.
double maxNotesListWidth(double panelWidth) {
    return std::clamp(panelWidth / 2, kMinList, kMaxList);
}

// The two-argument arg() fills both places in one pass, so a note title that itself contains "%2"
// is shown as it is.
std::pair<QString, QString> keptApartNotice(const QString& original, const QString& copy,
                                            bool originalGone) {
    if (originalGone)
        return {QStringLiteral("Deleted on another computer"),
                QStringLiteral("\u201c%1\u201d was deleted on another computer. What you wrote "
                               "in it here is kept as a new note, \u201c%2\u201d.")
                    .arg(original, copy)};
    return {QStringLiteral("Changed on another computer"),
            QStringLiteral("\u201c%1\u201d was changed on another computer since this one "
                           "opened it. What you wrote here is kept as \u201c%2\u201d; "
                           "\u201c%1\u201d holds the other computer\u2019s words.")
                .arg(original, copy)};
}

NotesPanel::NotesPanel(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    body_ = new QWidget;
    // The card sizes body_, which need not happen together with this widget's own resize, so body_
    // is watched for its own resize events.
    body_->installEventFilter(this);
    auto layoutNotifier = [this]() -> notes::NotesPanelLayoutNotifier& {
        return container_.notifier(notes::notesPanelLayoutProvider);
    };
    list_ = new NotesListColumn(
        container,
        {.onCollapse = [layoutNotifier] { layoutNotifier().toggleExpanded(); },
         .onCreate = [this] { createNote(); },
         .onSelect =
             [this](const notes::NoteListItem& item) {
                 spawn(container_.notifier(notes::notesControllerProvider).selectNote(item.id));
             },
         .onDelete =
             [this](const QString& id) {
                 spawn(container_.notifier(notes::notesControllerProvider).deleteNote(id));
             },
         .onRevealSearch =
             [this, layoutNotifier] {
                 // The layout offers a toggle, so the state is checked first: toggling an open
                 // list would close it.
                 if (!container_.read(notes::notesPanelLayoutProvider).listExpanded)
                     layoutNotifier().toggleExpanded();
             }},
        body_);
    rail_ = new CollapsedListRail([layoutNotifier] { layoutNotifier().toggleExpanded(); }, body_);
    grip_ = new ui::ColumnSplitGrip(
        {.onResize =
             [this](double dx) {
                 // The step is added to the width on screen, which layoutColumns has already
                 // clamped. At a limit of 400, a step of +10 from 395 shows 400, and a following
                 // -5 gives 395 at once.
                 dragWidth_ = shownListWidth_ + dx;
                 layoutColumns();
             },
         .onCommit =
             [this] {
                 if (dragWidth_) {
                     const double width =
                         std::clamp(*dragWidth_, kMinList, maxNotesListWidth(body_->width()));
                     // Cleared before the width is stored, because layoutColumns prefers
                     // dragWidth_ and the provider's listener runs it.
                     dragWidth_.reset();
                     container_.notifier(notes::notesPanelLayoutProvider).setListWidth(width);
                 }
                 layoutColumns();
             },
         .lineStyle = true},
        body_);
    note_ = new NoteColumn(container, body_);

    auto* card = new ui::PanelCard(
        {.title = QStringLiteral("Notes"), .child = body_, .embedded = true}, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(card);

    container_.listenWhile(this, notes::notesPanelLayoutProvider,
                           [this](const notes::NotesPanelLayout&) { layoutColumns(); });
    // Words kept apart from a note another computer changed are said once.
    const auto& kept = container_.read(notes::notesControllerProvider).keptApart;
    // A notice already in the state when the panel is built counts as said: with serial 3 found
    // here, 3 stays silent and 4 is shown.
    saidKeptApart_ = kept ? kept->serial : 0;
    container_.listenWhile(
        this, notes::notesControllerProvider, [this](const notes::NotesState& state) {
            if (!state.keptApart || state.keptApart->serial <= saidKeptApart_)
                return;
            // Noted before the notification goes up, so later state changes that still carry this
            // serial are passed over.
            saidKeptApart_ = state.keptApart->serial;
            const auto [title, message] = keptApartNotice(
                state.keptApart->original, state.keptApart->copy, state.keptApart->originalGone);
            ui::AppNotification::warning(
                this, message,
                {.title = title,
                 .durationMs = ui::AppNotification::errorDurationMs(title, message)});
        });
    // Leaving the notes tab saves what is pending at once.
    container_.listenWhile(
        this, presenter::bottomTabsProvider,
        [this](const presenter::BottomTab& previous, const presenter::BottomTab& next) {
            if (previous == presenter::BottomTab::notes && next != presenter::BottomTab::notes)
                spawn(container_.notifier(notes::notesControllerProvider).flushSave());
        });
}

void NotesPanel::createNote() {
    // The lambda captures nothing and takes the panel as a parameter, because parameters are kept
    // in the coroutine's frame while captures die with the lambda object.
    auto create = [](QPointer<NotesPanel> self) -> QCoro::Task<> {
        co_await self->container_.notifier(notes::notesControllerProvider).createNote();
        // The panel may have been deleted or hidden during the wait; the QPointer is then null, or
        // editing is left off.
        if (self && self->isVisible())
            self->note_->setEditing(true);
    };
    spawn(create(this));
}

bool NotesPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == body_ && event->type() == QEvent::Resize)
        layoutColumns();
    return QWidget::eventFilter(watched, event);
}

void NotesPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), notesCardColor().now());
}

void NotesPanel::resizeEvent(QResizeEvent*) {
    layoutColumns();
}

int NotesPanel::listAreaWidth() const {
    return list_->isVisible() ? list_->width() : rail_->width();
}

// Sets the geometry of whichever of list and rail is showing, then gives the note the rest of the
// width after a gap.
void NotesPanel::layoutColumns() {
    const notes::NotesPanelLayout& layout = container_.read(notes::notesPanelLayoutProvider);
    const int width = body_->width();
    const int height = body_->height();
    int listWidth = CollapsedListRail::kWidth;
    if (layout.listExpanded) {
        // Each drag step starts from the clamped width, so there is no dead zone.
        shownListWidth_ =
            std::clamp(dragWidth_.value_or(layout.listWidth), kMinList, maxNotesListWidth(width));
        // Only the geometry is rounded; shownListWidth_ keeps its fraction, so small drag steps do
        // not pile up rounding errors.
        listWidth = int(std::lround(shownListWidth_));
        list_->setGeometry(0, 0, listWidth, height);
        grip_->setGeometry(listWidth, 0, kGap, height);
    } else {
        rail_->setGeometry(0, 0, listWidth, height);
    }
    // The hidden column keeps its search text, timer and registration.
    list_->setVisible(layout.listExpanded);
    grip_->setVisible(layout.listExpanded);
    rail_->setVisible(!layout.listExpanded);
    // With a body 1000 wide and a list of 300 the note gets 692. With 500 and 250 the 242 left
    // over is raised to 300, so the note runs past the right edge of body_ rather than shrinking
    // further.
    const int editor = std::max(kMinEditorWidth, width - listWidth - kGap);
    note_->setGeometry(listWidth + kGap, 0, editor, height);
}

} // namespace qv::notes_panel

#include "moc_notes_panel.cpp"
