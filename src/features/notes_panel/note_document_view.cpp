/*
 * Parses a note's operations, lays them out, and paints them over one background colour.
 * setContent does the parsing, picks the text colour and builds the layout at the current width; a
 * resize only rewraps that layout. Painting before the first setContent stops after the background
 * fill.
 */
#include "features/notes_panel/note_document_view.h"

#include "base/errors.h"
#include "platform/delta/document_layout.h"

#include <QPainter>
#include <cmath>

namespace qv::notes_panel {

namespace {

constexpr int kInset = 12;

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

// The three weights add up to 1, so white gives 1 and black 0. Pure green gives 0.7152 and takes
// black text; pure red gives 0.2126 and takes white.
QColor textColorOn(const QColor& background) {
    const double luminance = 0.2126 * linear(background.redF()) +
                             0.7152 * linear(background.greenF()) +
                             0.0722 * linear(background.blueF());
    return luminance >= 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

NoteDocumentView::NoteDocumentView(QWidget* parent) : QWidget(parent) {}
NoteDocumentView::~NoteDocumentView() = default;

void NoteDocumentView::setContent(const Json& operations, QColor background) {
    background_ = background;
    delta::Document document;
    try {
        // On a parse error the document stays empty and replaces the earlier note, so stale text
        // does not remain.
        document = delta::Document::fromJson(operations);
    } catch (const Error&) {
    }
    plain_ = document.plainText();
    delta::LayoutStyle style;
    style.pixelSize = 16;
    style.textColor = textColorOn(background);
    // A widget 300 wide wraps at 276; the lower bound of 1 keeps the width positive when the
    // widget is narrower than both insets.
    style.textWidth = std::max(1, width() - 2 * kInset);
    laid_ = std::make_unique<delta::LaidOutDocument>(document, style);
    update();
}

QString NoteDocumentView::plainText() const {
    return plain_;
}

void NoteDocumentView::resizeEvent(QResizeEvent*) {
    if (laid_)
        laid_->setTextWidth(std::max(1, width() - 2 * kInset));
}

void NoteDocumentView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    if (!laid_)
        return;
    painter.setClipRect(rect().adjusted(kInset, kInset, -kInset, -kInset));
    laid_->draw(painter, QPointF(kInset, kInset));
}

} // namespace qv::notes_panel

#include "moc_note_document_view.cpp"
