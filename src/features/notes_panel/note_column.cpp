/*
 * Runs the note side of the panel: it follows the notes controller's state and shows the idle,
 * failed, loading or note page, the last with either the editor or the block view as its body.
 * show() turns a state into a page and, through syncEditor(), builds or drops the editor
 * controller when the active note or its lifecycle changes. Edits go the other way, from the
 * editor controller's signals to the notes controller under editorNoteId_, then to the preview.
 * The views and staging_ only borrow controller_, so dropController() takes it from them before
 * deleting it.
 */
#include "features/notes_panel/note_column.h"

#include "base/async/spawn.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/bouncing_dots_loader.h"
#include "core/ui/ink.h"
#include "core/ui/look.h"
#include "core/ui/panel_card.h"
#include "core/ui/quorvantis_tooltip.h"
#include "core/ui/scaled_text.h"
#include "core/ui/theme_host.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/notes/notes_controller.h"
#include "features/notes/notes_panel_layout.h"
#include "features/notes_panel/note_block_view.h"
#include "features/notes_panel/note_editor_controller.h"
#include "features/notes_panel/note_editor_view.h"
#include "features/notes_panel/note_staging.h"
#include "features/notes_panel/notes_toolbar.h"
#include "features/notes_panel/notes_widgets.h"
#include "platform/state/providers.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::notes_panel {

namespace {

using notes::NoteLifecycle;

constexpr const char* kWarningIcon = "assets/images/icons/mingcute--warning-line.svg";
// The values are the positions at which the constructor adds the pages, and shownPage() lists its
// names in the same order, so the three have to change together.
enum Page { kIdle, kFailed, kLoading, kNote };

// Looks the note up in the list instead of reading activeNote. A list that is not there, or one
// without the active note, gives "Untitled".
QString titleOf(const notes::NotesState& state) {
    if (const auto* items = state.items()) {
        for (const auto& item : *items) {
            if (item.id == state.activeNoteId)
                return item.displayTitle();
        }
    }
    return QStringLiteral("Untitled");
}

// Equal stretches above and below keep the child in the middle. With an empty alignment, as the
// failed page passes, the child gets the full width instead of its own.
QWidget* centred(QWidget* child, Qt::Alignment alignment = Qt::AlignHCenter) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(child, 0, alignment);
    column->addStretch(1);
    return page;
}

// The Edit switch: a small pill with a knob.
class EditSwitch : public QAbstractButton {
public:
    EditSwitch() {
        setCheckable(true);
        setFixedSize(34, 20);
        setCursor(Qt::PointingHandCursor);
        // A click on the switch must not take the focus itself; setEditing() decides where it
        // goes.
        setFocusPolicy(Qt::NoFocus);
        setToolTip(QStringLiteral("Edit"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // In the 34 by 20 px widget the track is 32 by 14 with a radius of 7. The knob is 20 - 4 =
        // 16 px wide and stands at x = 2 when off and at 34 - 16 - 2 = 16 when on, so it reaches 1
        // px past the track above and below.
        const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isChecked() ? QColor::fromRgba(ui::AppColors::sky500)
                                     : notesMutedColor().now());
        painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        const double d = height() - 4;
        const double x = isChecked() ? width() - d - 2 : 2;
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(x, 2, d, d));
    }
};

} // namespace

// The first test that holds decides, so their order is the order of importance. errorMessage can
// be read as a failed save because show() deals with hydrateFailed, which puts its message in the
// same field, before it asks for this text.
SaveStateText saveStateOf(const notes::NotesState& state) {
    // Drawn on the header's band: the muted ink stood at 3.4:1 on the dark
    // look's band.
    const ui::Ink secondary =
        ui::readableOn(notesMutedColor(), ui::Ink::of(ui::AppColors::subheaderBg));
    // Words that exist in memory only outrank every other state.
    if (state.notKeptMessage)
        return {*state.notKeptMessage, ui::accentText(ui::AppColors::red500)};
    // A failed save stays said while it is tried again.
    if (state.errorMessage)
        return {QStringLiteral("Save failed"), ui::accentText(ui::AppColors::red500)};
    // Tested before dirty, so typing on during a save still reads as "Saving…", or as "Not saved
    // yet" once saveUnanswered is set.
    if (state.lifecycle == NoteLifecycle::saving)
        return {state.saveUnanswered ? QStringLiteral("Not saved yet")
                                     : QStringLiteral("Saving\u2026"),
                secondary};
    if (state.dirty)
        return {QStringLiteral("Typing\u2026"), secondary};
    if (state.onlyHere)
        return {QStringLiteral("Not saved yet"), secondary};
    // What is left when no test above held; another kind of unsaved state needs its own test
    // before this line.
    return {QStringLiteral("Saved"), ui::accentText(ui::AppColors::emerald500)};
}

// Adds the pages in the order of Page, then sets up the listeners, then fills in the current
// values. staging_ exists before the body starts, which buildHeader() relies on: it ends in
// refreshPill(), and that reads showAll() from it.
NoteColumn::NoteColumn(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container),
      staging_(std::make_unique<NoteStaging>(container, [this] { return isVisible(); })) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    column->addWidget(pages_);

    pages_->addWidget(ui::placeholderText(QStringLiteral("Select a note or create a new one.")));

    auto* failed = new QWidget;
    auto* failedColumn = new QVBoxLayout(failed);
    failedColumn->setSpacing(10);
    failedColumn->addWidget(new ui::AppIcon(QString::fromLatin1(kWarningIcon), 28,
                                            QColor::fromRgba(ui::AppColors::amber500)),
                            0, Qt::AlignHCenter);
    failure_ = ui::placeholderText(QString());
    failedColumn->addWidget(failure_);
    retry_ = new QPushButton(QStringLiteral("Try again"));
    ui::styleButton(retry_, ui::ButtonKind::outlined);
    connect(retry_, &QPushButton::clicked, this, [this] {
        const auto& state = container_.read(notes::notesControllerProvider);
        if (state.activeNoteId)
            spawn(container_.notifier(notes::notesControllerProvider)
                      .selectNote(*state.activeNoteId));
    });
    failedColumn->addWidget(retry_, 0, Qt::AlignHCenter);
    pages_->addWidget(centred(failed, {}));

    pages_->addWidget(centred(new ui::BouncingDotsLoader(10, 8)));

    auto* note = new QWidget;
    notePage_ = note;
    auto* noteColumn = new QVBoxLayout(note);
    noteColumn->setContentsMargins(0, 0, 0, 0);
    noteColumn->setSpacing(0);
    // buildHeader() creates the title, save text and alignment buttons that show() and the
    // listeners write to, so it has to come before them.
    noteColumn->addWidget(new Subheader(buildHeader()));
    toolbar_ = new NotesToolbar;
    toolbar_->setVisible(false);
    noteColumn->addWidget(toolbar_);
    bodyStack_ = new QStackedWidget;
    body_ = new NoteEditorBody(container);
    blocks_ = new BlockView({.stage =
                                 [this](int i) {
                                     staging_->stageBlock(i);
                                     refreshBlocks();
                                 },
                             .promote =
                                 [this](int i) {
                                     staging_->promoteBlock(i);
                                     refreshBlocks();
                                 },
                             .key = [this](QKeyEvent* e) { return blockKey(e); }});
    // Added first, so the block view is the current body until setEditing() picks the editor. The
    // hidden toolbar and the focus proxy below start out to match.
    bodyStack_->addWidget(blocks_);
    bodyStack_->addWidget(body_);
    noteColumn->addWidget(bodyStack_, 1);
    note->setFocusProxy(blocks_);
    pages_->addWidget(note);

    container_.listenWhile(this, notes::notesControllerProvider,
                           [this](const notes::NotesState& state) { show(state); });
    container_.listenWhile(this, notes::notesPanelLayoutProvider,
                           [this](const notes::NotesPanelLayout& layout) {
                               verticalAlign_->setValue(layout.verticalAlign);
                           });
    // The block view is painted on the background colour from these settings, so a change to them
    // has to reach it.
    container_.listenWhile(this, display_settings::displaySettingsNotifierProvider,
                           [this](const display_settings::DisplaySettings&) { refreshBlocks(); });
    // The first values are read here, so the column is right from the start without waiting for a
    // change.
    verticalAlign_->setValue(container_.read(notes::notesPanelLayoutProvider).verticalAlign);
    show(container_.read(notes::notesControllerProvider));
}

NoteColumn::~NoteColumn() {
    // The views let go of the document before its controller goes.
    body_->setController(nullptr);
}

QWidget* NoteColumn::buildHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const ui::Ink text = notesTextColor();

    // Page 0 is the title with its pencil, page 1 the field; startTitleEditing(), commitTitle()
    // and buildController() switch by these numbers.
    titleStack_ = new QStackedWidget;
    auto* titleTap = new QWidget;
    auto* titleRow = new QHBoxLayout(titleTap);
    titleRow->setContentsMargins(0, 0, 0, 0);
    title_ = new ui::StyledLabel(
        QString(), ui::AppTypography::body({.color = text, .fontSize = 14, .fontWeight = 700}));
    title_->setObjectName(QStringLiteral("noteTitle"));
    // A long title gives way to the header's controls with an ellipsis, and
    // its whole text is a hover away.
    title_->setElide(true);
    titleTip_ = ui::QuorvantisTooltip::attach(title_, QString());
    titleRow->addWidget(title_);
    titleRow->addWidget(iconButton(
        "assets/images/icons/mingcute--pencil-fill.svg", QStringLiteral("Rename"),
        notesMutedColor(), [this] { startTitleEditing(); }, titleTap));
    titleRow->addStretch(1);
    titleStack_->addWidget(titleTap);
    titleField_ = new QLineEdit;
    titleField_->setObjectName(QStringLiteral("noteTitleField"));
    // As wide as the title's place, so a long title can be read while it is
    // edited.
    titleField_->setMinimumWidth(120);
    titleField_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // In the title's own type, and with the padding of a field that stands in
    // a 40 px header: the theme's 16 px around a field's text left a line no
    // room and cut its lower half.
    titleField_->setFont(ui::AppTypography::body({.fontSize = 14, .fontWeight = 700}).font());
    titleField_->setStyleSheet(QStringLiteral("QLineEdit { padding: 2px 8px; }"));
    titleField_->setPlaceholderText(QStringLiteral("Note title"));
    titleField_->installEventFilter(this);
    connect(titleField_, &QLineEdit::returnPressed, this, [this] { commitTitle(); });
    auto* fieldHolder = new QWidget;
    auto* fieldRow = new QHBoxLayout(fieldHolder);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    fieldRow->addWidget(titleField_, 1);
    titleStack_->addWidget(fieldHolder);
    row->addWidget(titleStack_, 1);

    row->addWidget(
        new ui::StyledLabel(QStringLiteral("Edit"), ui::AppTypography::caption({.color = text})));
    editSwitch_ = new EditSwitch;
    // Bound to clicked and not to toggled: setEditing() calls setChecked() itself, which emits
    // toggled but not clicked, so it is not called back.
    connect(editSwitch_, &QAbstractButton::clicked, this, [this](bool on) { setEditing(on); });
    row->addWidget(editSwitch_);
    saveNow_ = iconButton(
        "assets/images/icons/mingcute--save-line.svg", QStringLiteral("Save now"),
        notesMutedColor(),
        [this] { spawn(container_.notifier(notes::notesControllerProvider).flushSave()); }, header);
    row->addWidget(saveNow_);
    save_ = new ui::StyledLabel(QString(), ui::AppTypography::caption());
    row->addWidget(save_);
    pill_ = new QToolButton;
    pill_->setCursor(Qt::PointingHandCursor);
    // Without this, a click on the pill would take the focus from the editor in the middle of
    // typing.
    pill_->setFocusPolicy(Qt::NoFocus);
    connect(pill_, &QToolButton::clicked, this, [this] { toggleShowAll(); });
    row->addWidget(pill_);
    globalAlign_ = new GlobalAlignButtons(text);
    row->addWidget(globalAlign_);
    // The choice is stored before the preview is updated, and it comes back to these buttons
    // through the layout listener.
    verticalAlign_ = new VerticalAlignButtons(text, [this](notes::NoteVerticalAlign v) {
        container_.notifier(notes::notesPanelLayoutProvider).setVerticalAlign(v);
        staging_->updatePreview();
    });
    row->addWidget(verticalAlign_);
    row->addWidget(iconButton(
        "assets/images/icons/mingcute--broom-line.svg", QStringLiteral("Clear from display"), text,
        [this] { clearFromDisplay(); }, header));
    refreshPill();
    return header;
}

bool NoteColumn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == titleField_ && event->type() == QEvent::FocusOut)
        commitTitle();
    // The event is only watched. Returning true would keep the field from handling its own loss of
    // focus.
    return QWidget::eventFilter(watched, event);
}

// Applies the current state whenever the column appears. Repeating a state is harmless to the
// editor, because show() compares the note, lifecycle and reload count with those it handled last.
void NoteColumn::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    show(container_.read(notes::notesControllerProvider));
}

// Settles the editor first and picks the page afterwards, since the page depends on whether the
// editor serves the active note. The order of the editor steps matters too: a note that continues
// the present editor has to be recognised before the comparison with syncedId_ sees another id.
void NoteColumn::show(const notes::NotesState& state) {
    const int lifecycle = int(state.lifecycle);
    // The words being written became a note of their own: the same editor
    // goes on with it, caret and all.
    if (controller_ && state.activeNoteId && state.continuesEditorOf &&
        editorNoteId_ == state.continuesEditorOf && state.lifecycle == NoteLifecycle::loaded) {
        // With the editor on note a and a state that has b active and continues a, the controller
        // stays and later edits are reported under b. The synced values move along, so the
        // comparison further down finds nothing new. The same state coming again no longer
        // matches, as the editor is on b by then.
        editorNoteId_ = state.activeNoteId;
        syncedId_ = state.activeNoteId;
        syncedLifecycle_ = lifecycle;
        // A title that is being typed is left alone.
        if (!editingTitle_)
            titleField_->setText(
                state.activeNote && state.activeNote->title ? *state.activeNote->title : QString());
    }
    // The open note took the service's content: the editor takes it too.
    if (state.reloads != syncedReloads_) {
        // Taken as seen even when the editor is not rebuilt, so one reload causes at most one
        // rebuild here.
        syncedReloads_ = state.reloads;
        if (controller_ && state.activeNoteId && editorNoteId_ == state.activeNoteId &&
            state.lifecycle == NoteLifecycle::loaded) {
            // buildController() leaves editing_ as it is but gives the view another controller, so
            // the focus is put back for typing to go on.
            const bool wasEditing = editing_;
            buildController(*state.activeNoteId, state);
            if (wasEditing)
                body_->view()->setFocus();
        }
    }
    // States that differ only in other fields, such as dirty, do not reach syncEditor().
    if (state.activeNoteId != syncedId_ || lifecycle != syncedLifecycle_) {
        syncedId_ = state.activeNoteId;
        syncedLifecycle_ = lifecycle;
        syncEditor(state);
    }
    if (!state.activeNoteId || state.lifecycle == NoteLifecycle::idle) {
        pages_->setCurrentIndex(kIdle);
        return;
    }
    if (state.lifecycle == NoteLifecycle::hydrateFailed) {
        failure_->setText(
            state.errorMessage.value_or(QStringLiteral("This note couldn\u2019t be opened.")));
        pages_->setCurrentIndex(kFailed);
        return;
    }
    // While the next note loads, the controller of the previous one is still there. The loading
    // page stays up until the ids match, so old text is not shown under a new title.
    const bool ready = controller_ && editorNoteId_ == state.activeNoteId;
    if (state.lifecycle == NoteLifecycle::loadingContent || !ready) {
        pages_->setCurrentIndex(kLoading);
        return;
    }
    title_->setText(titleOf(state));
    titleTip_->setMessage(title_->text());
    const SaveStateText save = saveStateOf(state);
    save_->setText(save.text);
    save_->setStyle(ui::AppTypography::caption({.color = save.color}));
    ui::setInkIcon(saveNow_, QStringLiteral("assets/images/icons/mingcute--save-line.svg"),
                   save.color);
    pages_->setCurrentIndex(kNote);
}

// Builds only for a loaded note that the editor does not serve yet. Going from loaded to saving
// and back for the same note therefore changes nothing, and the caret stays where it is. During a
// load the old controller is kept; having no active note, or a failed load, drops it.
void NoteColumn::syncEditor(const notes::NotesState& state) {
    if (state.activeNoteId && state.lifecycle != NoteLifecycle::hydrateFailed) {
        if (state.lifecycle != NoteLifecycle::loaded || editorNoteId_ == state.activeNoteId)
            return;
        buildController(*state.activeNoteId, state);
        return;
    }
    dropController();
}

void NoteColumn::buildController(const QString& id, const notes::NotesState& state) {
    dropController();
    // The draft comes before the baseline, so changes not yet in the baseline are what the editor
    // opens with; a note with neither starts empty.
    const Json operations = state.draftDelta.value_or(state.baselineDelta.value_or(Json::array()));
    controller_ = new NoteEditorController(operations, this);
    editorNoteId_ = id;
    staging_->setController(controller_);
    titleField_->setText(state.activeNote && state.activeNote->title ? *state.activeNote->title
                                                                     : QString());
    // Cleared before the stack goes back, so the focus-out that comes with hiding the field finds
    // no edit to commit.
    editingTitle_ = false;
    titleStack_->setCurrentIndex(0);
    body_->setController(controller_);
    toolbar_->setController(controller_);
    globalAlign_->setController(controller_);
    // The signals are connected after the views have taken the controller, so nothing emitted
    // while they attach is passed on as an edit. Each handler compares with the controller it was
    // made for and ignores one that has been replaced.
    NoteEditorController* controller = controller_;
    // Reported under the note the editor serves now: it may go on with
    // another one (see show()).
    connect(controller, &NoteEditorController::documentChanged, this, [this, controller] {
        if (controller_ != controller || !editorNoteId_)
            return;
        container_.notifier(notes::notesControllerProvider)
            .updateLocalDelta(*editorNoteId_, controller->operations());
        staging_->updatePreview();
        refreshBlocks();
    });
    connect(controller, &NoteEditorController::changed, this, [this, controller] {
        if (controller_ == controller)
            staging_->cursorCheck();
    });
    refreshBlocks();
}

void NoteColumn::dropController() {
    if (!controller_)
        return;
    // Every borrower lets go before the delete. The pointer and the id are cleared before
    // refreshBlocks(), which then finds no controller and, with editing off, empties the block
    // view.
    body_->setController(nullptr);
    toolbar_->setController(nullptr);
    globalAlign_->setController(nullptr);
    staging_->setController(nullptr);
    delete controller_;
    controller_ = nullptr;
    editorNoteId_.reset();
    refreshBlocks();
}

void NoteColumn::setEditing(bool editing) {
    // Only going from on to off saves; switching off what is already off sends nothing.
    if (!editing && editing_)
        spawn(container_.notifier(notes::notesControllerProvider).flushSave());
    editing_ = editing;
    editSwitch_->setChecked(editing);
    toolbar_->setVisible(editing);
    bodyStack_->setCurrentWidget(editing ? static_cast<QWidget*>(body_) : blocks_);
    // A click on a control of the note that takes no focus (the toolbar, the
    // header's buttons) looks up through the parents for one that does; it
    // stops here while the editor (or block view) has the focus, instead of
    // reaching the window, which would take it and lose the next typing.
    notePage_->setFocusProxy(editing ? static_cast<QWidget*>(body_->view()) : blocks_);
    // refreshBlocks() does nothing while editing, so the block view may be behind the text.
    // Leaving edit mode brings it up to date here, after editing_ has changed.
    refreshBlocks();
    if (editing)
        body_->view()->setFocus();
    else
        blocks_->setFocus();
}

bool NoteColumn::showAll() const {
    return staging_->showAll();
}

// The flag lives in staging_; the pill only shows it and has to be refreshed after each change.
void NoteColumn::toggleShowAll() {
    staging_->setShowAll(!staging_->showAll());
    refreshPill();
}

void NoteColumn::refreshPill() {
    const bool all = staging_->showAll();
    pill_->setText(all ? QStringLiteral("All") : QStringLiteral("Block"));
    pill_->setToolTip(all ? QStringLiteral("Preview: showing all text")
                          : QStringLiteral("Preview: showing cursor block only"));
    // The function reads the inks when it runs, but its copy of all is fixed, so each toggle has
    // to install a new one.
    ui::setLookStyleSheet(pill_, [all] {
        const QColor accent = QColor::fromRgba(ui::AppColors::sky500);
        return QStringLiteral("QToolButton { border-radius: 10px; padding: 2px 10px; "
                              "font-size: 11px; font-weight: 600; color: %1; background: %2; "
                              "border: 1px solid %3; }")
            .arg(all ? QStringLiteral("white") : notesTextColor().now().name(),
                 all ? accent.name() : QStringLiteral("transparent"),
                 all ? accent.name() : notesMutedColor().now().name());
    });
}

void NoteColumn::clearFromDisplay() {
    // Clearing can change which block is selected, and the tiles show that only after a refresh.
    staging_->clearFromDisplay();
    refreshBlocks();
}

void NoteColumn::startTitleEditing() {
    editingTitle_ = true;
    titleStack_->setCurrentIndex(1);
    // Put off until the click that started the edit has been handled, so that its own focus
    // handling does not come after this. With the field as context, the call is dropped if the
    // field is gone by then.
    QTimer::singleShot(0, titleField_, [field = titleField_] {
        field->setFocus();
        // Selected from the end back to the start: the caret, and so the
        // field's view, stays at the beginning of a title longer than it.
        const int length = int(field->text().size());
        field->setSelection(length, -length);
    });
}

void NoteColumn::commitTitle() {
    if (!editingTitle_)
        return;
    // Cleared before anything else: switching the stack hides the field, and its focus-out calls
    // this method again. Enter followed by that focus-out thus renames once.
    editingTitle_ = false;
    const auto& state = container_.read(notes::notesControllerProvider);
    // The text is passed on as typed, whether or not it is empty or unchanged.
    if (state.activeNoteId)
        container_.notifier(notes::notesControllerProvider)
            .renameTitle(*state.activeNoteId, titleField_->text());
    titleStack_->setCurrentIndex(0);
}

void NoteColumn::refreshBlocks() {
    // The block view is hidden while editing, so the work of slicing the document on each
    // keystroke is saved.
    if (editing_)
        return;
    std::vector<QString> texts;
    std::vector<Json> slices;
    if (controller_) {
        const delta::Document& document = controller_->document();
        // Each span adds one text and one slice, which keeps the two lists equally long as
        // BlockView needs. Without a controller both stay empty, and the view shows its hint.
        for (const notes::NoteBlockSpan& span : noteSpansOf(document)) {
            texts.push_back(span.text);
            slices.push_back(document.slice(span.start, span.end).toJson());
        }
    }
    const auto& settings = container_.read(display_settings::displaySettingsNotifierProvider);
    QColor background = QColor::fromRgba(settings.bgColor);
    // The stored colour may be partly transparent; the blocks are shown on its opaque form.
    background.setAlpha(255);
    blocks_->setBlocks(std::move(texts), std::move(slices), staging_->selectedBlock(), background);
}

bool NoteColumn::blockKey(QKeyEvent* event) {
    BlockKey key = BlockKey::other;
    if (event->key() == Qt::Key_Down)
        key = BlockKey::down;
    else if (event->key() == Qt::Key_Up)
        key = BlockKey::up;
    // Other keys are passed on too, as BlockKey::other, so staging_ decides about them. The answer
    // goes back to BlockView, which gives a key that was not handled to QWidget.
    const bool handled = staging_->handleKey(key);
    if (handled)
        refreshBlocks();
    return handled;
}

QString NoteColumn::shownPage() const {
    static const char* names[] = {"idle", "failed", "loading", "note"};
    return QString::fromLatin1(names[pages_->currentIndex()]);
}

QString NoteColumn::titleText() const {
    return title_->text();
}

QString NoteColumn::saveText() const {
    return save_->text();
}

QString NoteColumn::failureText() const {
    return failure_->text();
}

} // namespace qv::notes_panel

#include "moc_note_column.cpp"
