/*
 * Lays out a growing list of texts plus one trailing provisional text, and paints the part that is
 * scrolled into view. setLines and setInterim turn texts into wrapped pixel heights. The heights,
 * the running tops and linesBottom_ are shared state from which the scroll range and the painted
 * positions are both derived. A change of text width or text scale makes these stale, so resize
 * and font or style events lead to remeasureAll. Painting builds the text layouts again with the
 * same wrapping rules, which keeps drawn text inside its measured space.
 */
#include "features/transcription_panels/transcript_view.h"

#include "core/ui/paint_util.h"
#include "core/ui/text_scale.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>

namespace qv::transcription_panels {

TranscriptView::TranscriptView(ui::TextStyle lineStyle, ui::TextStyle interimStyle, QWidget* parent)
    : QAbstractScrollArea(parent), lineStyle_(std::move(lineStyle)),
      interimStyle_(std::move(interimStyle)) {
    setFrameShape(QFrame::NoFrame);
    // Text wraps to textWidth(), breaking inside a word if it must, so there is no sideways
    // scrolling.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
}

QFont TranscriptView::lineFont() const {
    return lineStyle_.font(ui::effectiveTextScale(this));
}

QFont TranscriptView::interimFont() const {
    return interimStyle_.font(ui::effectiveTextScale(this));
}

// With 300 px of contents and a 14 px scroll bar, 300 - 14 - 2 * 12 leaves 262. The floor of 40
// keeps the wrap width positive while the widget is tiny or not yet laid out.
int TranscriptView::textWidth() const {
    // The scroll bar's room is always kept, so that its coming and going never
    // changes the heights that decide whether it is needed.
    const int room = contentsRect().width() - verticalScrollBar()->sizeHint().width();
    return std::max(40, room - 2 * kPaddingX);
}

// Must wrap exactly as drawEntry does: same option, same width, same line call. If the two differ,
// entries overlap or leave gaps.
int TranscriptView::measure(const QString& text, const QFont& font) const {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    const double width = textWidth();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        ui::setWrappedLineWidth(layout, line, width);
        height += line.height();
    }
    layout.endLayout();
    // Rounded up so that the next entry never starts inside this one: two lines of 15.2 give 30.4,
    // stored as 31.
    return int(std::ceil(height));
}

void TranscriptView::setLines(const AppendOnlyList<QString>& lines) {
    linesCompared_ = 0;
    // The transcript only grows or starts again: a list holding the very
    // strings shown first and last extends the shown one, without comparing
    // every line on each update of a long sermon.
    const auto k = qsizetype(entries_.size());
    const bool extends =
        k == 0 || (lines.size() >= k && lines.first().isSharedWith(entries_.front().text) &&
                   lines.at(k - 1).isSharedWith(entries_.back().text));
    // Same ends and same count: nothing to measure or repaint.
    if (extends && lines.size() == k)
        return;
    // The size test comes first because std::equal reads as many items from lines as there are
    // entries. The counter stops at the first mismatch, and stays 0 when the shared ends already
    // settled the matter.
    const bool grows =
        extends || (k <= lines.size() && std::equal(entries_.begin(), entries_.end(), lines.begin(),
                                                    [this](const Entry& e, const QString& l) {
                                                        ++linesCompared_;
                                                        return e.text == l;
                                                    }));
    // A shorter list or a changed line drops everything, and the loop below then rebuilds from
    // index 0.
    if (!grows) {
        entries_.clear();
        tops_.clear();
        linesBottom_ = 0;
    }
    const QFont font = lineFont();
    // Starts after the entries kept, so an extension measures its new lines alone. Entries of
    // heights 20 and 40 get tops 0 and 26, and linesBottom_ ends at 66.
    for (qsizetype i = qsizetype(entries_.size()); i < lines.size(); ++i) {
        const int top = entries_.empty() ? 0 : linesBottom_ + kSpacing;
        // Copying a QString shares its buffer, which is what lets the next call recognise the
        // first and last lines without comparing text.
        Entry entry{lines[i], measure(lines[i], font)};
        tops_.push_back(top);
        linesBottom_ = top + entry.height;
        entries_.push_back(std::move(entry));
    }
    updateScrollBars();
    viewport()->update();
}

void TranscriptView::setInterim(const QString& text) {
    if (text == interim_.text)
        return;
    // An empty text gets height 0 and is left out of contentHeight and painting, spacing included.
    interim_ = {text, text.isEmpty() ? 0 : measure(text, interimFont())};
    updateScrollBars();
    viewport()->update();
}

QStringList TranscriptView::lines() const {
    QStringList out;
    out.reserve(qsizetype(entries_.size()));
    for (const Entry& e : entries_)
        out.push_back(e.text);
    return out;
}

// With linesBottom_ at 66 and an interim of 20, the result is 66 + 6 + 20 + 16 = 108. Without
// lines, the interim starts at the top with no spacing before it.
int TranscriptView::contentHeight() const {
    int height = linesBottom_;
    if (!interim_.text.isEmpty())
        height += (entries_.empty() ? 0 : kSpacing) + interim_.height;
    return height + 2 * kPaddingY;
}

// Records the width and scale used, which resizeEvent compares to decide whether the heights still
// hold. Every top depends on the heights before it, so all are recomputed in order.
void TranscriptView::remeasureAll() {
    measuredWidth_ = textWidth();
    measuredScale_ = ui::effectiveTextScale(this);
    const QFont font = lineFont();
    linesBottom_ = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        entries_[i].height = measure(entries_[i].text, font);
        tops_[i] = i == 0 ? 0 : linesBottom_ + kSpacing;
        linesBottom_ = tops_[i] + entries_[i].height;
    }
    if (!interim_.text.isEmpty())
        interim_.height = measure(interim_.text, interimFont());
    updateScrollBars();
}

void TranscriptView::updateScrollBars() {
    QScrollBar* bar = verticalScrollBar();
    const int page = viewport()->height();
    bar->setPageStep(page);
    // Content of 108 in a viewport of 100 gives a range of 0 to 8; content that fits gives 0 to 0.
    // Qt pulls the current value back into a range that shrinks.
    bar->setRange(0, std::max(0, contentHeight() - page));
}

void TranscriptView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A change of height alone leaves the wrapping as it was, so the page and range are enough.
    // The initial measuredWidth_ of -1 makes the first resize measure.
    if (textWidth() != measuredWidth_ || ui::effectiveTextScale(this) != measuredScale_)
        remeasureAll();
    else
        updateScrollBars();
}

bool TranscriptView::viewportEvent(QEvent* event) {
    // The text scale can change without a resize (a new font size of the user).
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        remeasureAll();
    return QAbstractScrollArea::viewportEvent(event);
}

// top is relative to the content, without the padding; the caller has already shifted the painter
// by the scroll offset.
void TranscriptView::drawEntry(QPainter& painter, const Entry& entry, const ui::TextStyle& style,
                               const QFont& font, int top) const {
    QTextLayout layout(entry.text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        ui::setWrappedLineWidth(layout, line, textWidth());
        // Lines are not stacked by the layout itself: without a position each would be drawn at
        // the top of the entry.
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    painter.setPen(style.colorOr(palette().color(QPalette::WindowText)));
    // Lines scrolled partly out of view are drawn too: the shared layout would
    // tell the look check of them as text outside the widget.
    const QPointF at(kPaddingX, kPaddingY + top);
    layout.draw(&painter, at);
    ui::drawSplitHyphens(painter, layout, at);
}

void TranscriptView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const int offset = verticalScrollBar()->value();
    // Brings the dirty rectangle into the coordinates of tops_, which exclude the padding: at
    // offset 100, viewport row 0 is content row 92.
    const QRect visible = event->rect().translated(0, offset - kPaddingY);
    painter.translate(0, -offset);
    // The first line whose bottom reaches into the visible band.
    auto first = std::upper_bound(tops_.begin(), tops_.end(), visible.top()) - tops_.begin();
    // upper_bound finds the first top below the band's start, so the entry before it is the one
    // that may reach in. With tops 0, 26, 72 and a start of 30 it gives index 2, hence entry 1.
    // The clamp covers an empty list and a start inside the top padding.
    first = std::max<qsizetype>(0, first - 1);
    const QFont font = lineFont();
    for (size_t i = size_t(first); i < entries_.size() && tops_[i] <= visible.bottom(); ++i)
        drawEntry(painter, entries_[i], lineStyle_, font, tops_[i]);
    if (!interim_.text.isEmpty()) {
        // The same placement that contentHeight assumes, so the scroll range ends just below the
        // interim text.
        const int top = entries_.empty() ? 0 : linesBottom_ + kSpacing;
        if (top <= visible.bottom())
            drawEntry(painter, interim_, interimStyle_, interimFont(), top);
    }
}

} // namespace qv::transcription_panels

#include "moc_transcript_view.cpp"
