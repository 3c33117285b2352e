/*
 * Builds a row once from the options it is given; after that it only paints itself and reports
 * clicks. The labels are filled in the constructor, so a changed title, date or active state needs
 * a new row. Choosing the note and deleting it leave through separate callbacks, which are called
 * without a check and so must both be set.
 */
#include "features/notes_panel/note_list_row.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_typography.h"
#include "core/ui/ink.h"
#include "core/ui/scaled_text.h"
#include "features/notes_panel/notes_widgets.h"
#include "features/notes_panel/relative_date.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::notes_panel {

namespace {

constexpr const char* kDeleteIcon = "assets/images/icons/mingcute--delete-3-fill.svg";
constexpr int kAccentBar = 3;

} // namespace

NoteListRow::NoteListRow(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 6, 8);
    row->setSpacing(6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ui::StyledLabel(
        options_.item.displayTitle(),
        ui::AppTypography::body(
            {.color = notesTextColor(), .fontSize = 14, .fontWeight = options_.active ? 700 : 400}),
        this);
    title->setElide(true);
    title->setObjectName(QStringLiteral("title"));
    texts->addWidget(title);
    // On the selected row's tint the muted grey is moved until it reads.
    const ui::Ink dateColor =
        options_.active ? ui::readableOn(notesMutedColor(), ui::accentTint()) : notesMutedColor();
    auto* date =
        new ui::StyledLabel(dateText(), ui::AppTypography::caption({.color = dateColor}), this);
    date->setObjectName(QStringLiteral("date"));
    texts->addWidget(date);
    // The stretch gives the texts all the spare width, so a long title is elided and the delete
    // button keeps its place at the right.
    row->addLayout(texts, 1);
    // The button is a child of the row, so its callback cannot run after the captured row is gone.
    delete_ = iconButton(
        kDeleteIcon, QStringLiteral("Delete note"), notesMutedColor(),
        [this] { options_.onDelete(); }, this);
    row->addWidget(delete_, 0, Qt::AlignVCenter);
}

QString NoteListRow::titleText() const {
    return options_.item.displayTitle();
}

QString NoteListRow::dateText() const {
    return noteRelativeDate(options_.item.updatedAt, options_.nowMs);
}

void NoteListRow::paintEvent(QPaintEvent*) {
    if (!options_.active)
        return;
    QPainter painter(this);
    QColor tint = notesAccent();
    tint.setAlphaF(ui::lookIsDark() ? 0.18 : 0.12);
    painter.fillRect(rect(), tint);
    // Drawn over the tint at full opacity. Its 3 px lie within the layout's 12 px left margin,
    // clear of the title.
    painter.fillRect(QRect(0, 0, kAccentBar, height()), notesAccent());
}

void NoteListRow::mouseReleaseEvent(QMouseEvent* event) {
    // The release must still be inside the row, so moving off before letting go selects nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        options_.onSelect();
}

NoteListDivider::NoteListDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
}

void NoteListDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ui::lookColor(ui::AppColors::slate700, ui::AppColors::slate200));
}

} // namespace qv::notes_panel

#include "moc_note_list_row.cpp"
