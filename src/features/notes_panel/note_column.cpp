#include "features/notes_panel/note_column.h"

#include "base/async/spawn.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/bouncing_dots_loader.h"
#include "core/ui/look.h"
#include "core/ui/panel_card.h"
#include "core/ui/scaled_text.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/notes/notes_controller.h"
#include "features/notes_panel/note_document_view.h"
#include "features/notes_panel/notes_widgets.h"
#include "platform/state/providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qv::notes_panel {

namespace {

using notes::NoteLifecycle;

constexpr const char* kWarningIcon = "assets/images/icons/mingcute--warning-line.svg";
enum Page { kIdle, kFailed, kLoading, kNote };

QString titleOf(const notes::NotesState& state) {
    if (const auto* items = state.items()) {
        for (const auto& item : *items) {
            if (item.id == state.activeNoteId)
                return item.displayTitle();
        }
    }
    return QStringLiteral("Untitled");
}

QWidget* centred(QWidget* child, Qt::Alignment alignment = Qt::AlignHCenter) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(child, 0, alignment);
    column->addStretch(1);
    return page;
}

} // namespace

SaveStateText saveStateOf(const notes::NotesState& state, bool dark) {
    const QColor secondary = notesMutedColor(dark);
    if (state.lifecycle == NoteLifecycle::saving)
        return {QStringLiteral("Saving\u2026"), secondary};
    if (state.errorMessage)
        return {QStringLiteral("Save failed"), QColor::fromRgba(ui::AppColors::red500)};
    if (state.dirty)
        return {QStringLiteral("Typing\u2026"), secondary};
    return {QStringLiteral("Saved"), QColor::fromRgba(ui::AppColors::emerald500)};
}

NoteColumn::NoteColumn(state::Container& container, bool dark, QWidget* parent)
    : QWidget(parent), container_(container), dark_(dark) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    column->addWidget(pages_);

    pages_->addWidget(
        ui::placeholderText(QStringLiteral("Select a note or create a new one."), dark));

    auto* failed = new QWidget;
    auto* failedColumn = new QVBoxLayout(failed);
    failedColumn->setSpacing(10);
    failedColumn->addWidget(new ui::AppIcon(QString::fromLatin1(kWarningIcon), 28,
                                            QColor::fromRgba(ui::AppColors::amber500)),
                            0, Qt::AlignHCenter);
    failure_ = ui::placeholderText(QString(), dark);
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
    auto* noteColumn = new QVBoxLayout(note);
    noteColumn->setContentsMargins(0, 0, 0, 0);
    noteColumn->setSpacing(0);
    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    title_ = new ui::StyledLabel(
        QString(), ui::AppTypography::body(
                       {.color = notesTextColor(dark), .fontSize = 14, .fontWeight = 700}));
    headerRow->addWidget(title_, 1);
    save_ = new ui::StyledLabel(QString(), ui::AppTypography::caption());
    headerRow->addWidget(save_);
    noteColumn->addWidget(new Subheader(dark, header));
    document_ = new NoteDocumentView;
    noteColumn->addWidget(document_, 1);
    pages_->addWidget(note);

    container_.listenWhile(this, notes::notesControllerProvider,
                           [this](const notes::NotesState& state) { show(state); });
    show(container_.read(notes::notesControllerProvider));
}

void NoteColumn::show(const notes::NotesState& state) {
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
    if (state.lifecycle == NoteLifecycle::loadingContent || !state.baselineDelta) {
        pages_->setCurrentIndex(kLoading);
        return;
    }
    title_->setText(titleOf(state));
    const SaveStateText save = saveStateOf(state, dark_);
    save_->setText(save.text);
    save_->setStyle(ui::AppTypography::caption({.color = save.color}));
    const auto& settings = container_.read(display_settings::displaySettingsNotifierProvider);
    document_->setContent(state.draftDelta.value_or(*state.baselineDelta),
                          QColor::fromRgba(settings.bgColor));
    pages_->setCurrentIndex(kNote);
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
