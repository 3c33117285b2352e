/*
 * Shows the outcome of one Bible sync as a dialog: a heading that depends on the phase, the end
 * time if there is one, and the details in a scrolling text. The status is read once, in the
 * constructor, and only the joined text is kept, so a later sync does not change an open dialog.
 */
#include "features/verse_context/ewb_sync_details.h"

#include "core/ui/app_typography.h"
#include "core/ui/look.h"
#include "core/ui/scaled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::verse_context {

EwbSyncDetailsDialog::EwbSyncDetailsDialog(const bibles::EwbImportStatus& status, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ewbSyncDetails"));
    setWindowTitle(QStringLiteral("Bible sync"));
    setMinimumWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);
    const bool failed = status.phase == bibles::EwbImportPhase::fail;
    column->addWidget(
        new ui::StyledLabel(failed ? QStringLiteral("Bible sync did not finish as it should")
                                   : QStringLiteral("Bible sync"),
                            ui::AppTypography::heading(18), this));
    // A status without an end time gets no time line.
    if (status.finishedAt)
        column->addWidget(new ui::StyledLabel(
            QStringLiteral("Ended at ") + status.finishedAt->toString(QStringLiteral("HH:mm:ss")),
            ui::AppTypography::caption(), this));

    // Two details "A" and "B" become "A", a blank line and "B"; with no details the text is empty.
    text_ = status.details.join(QStringLiteral("\n\n"));
    // File names and book names come from outside: plain text only, and
    // selectable, so the list can be copied into a message for help.
    auto* body = new ui::StyledLabel(text_, ui::AppTypography::body(), this);
    body->setObjectName(QStringLiteral("ewbSyncDetailsText"));
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The label takes the viewport's width and wraps there, so long reasons grow downwards and
    // need just the vertical bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    scroll->setMinimumHeight(220);
    scroll->setMaximumHeight(420);
    // The stretch gives spare height to the text, up to its maximum of 420.
    column->addWidget(scroll, 1);

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("ewbSyncDetailsClose"));
    ui::styleButton(close, ui::ButtonKind::text);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(close);
    column->addLayout(row);
}

QString EwbSyncDetailsDialog::shownText() const {
    return text_;
}

// Replaces the stock background, so the whole face has to be painted here.
void EwbSyncDetailsDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    ui::paintDialogFace(p, rect());
}

} // namespace qv::verse_context

#include "moc_ewb_sync_details.cpp"
