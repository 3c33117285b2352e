/*
 * Lays out a Bible verse and its reference in one widget, choosing the largest whole verse size,
 * and a reference size scaled from it, at which both fit the height available. Setters, resizes
 * and font changes drop the stored placement, and the next call to placement() works it out again
 * for the current size. Each calculation uses a short-lived Fitter, which keeps its layouts by
 * size, so the heights found in the search also serve to place the two rectangles. With a real
 * font, a cheap wrap estimate picks the starting size and real layouts correct it. An injected
 * measurer replaces both and is searched by bisection.
 */
#include "features/verses/widgets/auto_fit_verse_column.h"

#include "features/verses/widgets/kjv_formatted_text.h"
#include "features/verses/widgets/wrap_estimate.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <map>

namespace qv::verses {

namespace {

// The finite test also rejects infinity, which would pass the comparison with zero; NaN fails as
// well. Callers then fall back to the minimum size.
bool hasSize(const ui::TextStyle& style) {
    return std::isfinite(style.fontSize) && style.fontSize > 0;
}

std::vector<KjvRun> plainRun(const QString& text) {
    return {KjvRun{text, 0, false, false, false}};
}

// Runs that lay out exactly as the unchanged text does.
bool drawnAsWritten(const std::vector<KjvRun>& runs, const QString& text) {
    QString all;
    for (const KjvRun& run : runs) {
        // One styled run is enough to rule out reuse, since its glyphs may have other widths and
        // break lines elsewhere.
        if (run.italic || run.smallCaps || run.highlighted)
            return false;
        all += run.text;
    }
    // Runs without styling can still differ from the source, for example when brackets were
    // dropped, so the joined text has to match too.
    return all == text;
}

// Goes through the same font() call as the real layouts, so the estimate is asked about the pixel
// size that would be drawn.
int pixelsAt(const ui::TextStyle& style, double size) {
    return style.withSize(size).font().pixelSize();
}

struct LaidOut {
    std::shared_ptr<const QTextLayout> layout; // none from an injected measurer
    double height = 0;
};

} // namespace

// The measuring of one fit or placement: each text at each size is laid out
// once, and a real font searches on an estimate before checking for real.
class AutoFitVerseColumn::Fitter {
public:
    // Holds references to the column and its inputs, so it must not outlive the call that creates
    // it, and the inputs must not change meanwhile. Width and styles are fixed here, which is why
    // size alone can be the memo key.
    Fitter(const AutoFitVerseColumn& column, double width)
        : column_(column), in_(column.inputs_), width_(width),
          verseStyle_(column.mergedVerseStyle()), referenceStyle_(column.mergedReferenceStyle()) {}

    double referenceHeight(double size) {
        return memoised(references_, in_.reference, referenceStyle_, size, in_.referenceAlign)
            .height;
    }

    // Measured from the raw text: brackets in, no italics or small capitals.
    const LaidOut& rawVerse(double size) {
        return memoised(verses_, in_.verseText, verseStyle_, size, in_.verseAlign);
    }

    bool fits(double candidate, double height) {
        // Two gaps are taken off here and in estimated(), so the guess and the check work with the
        // same room.
        const double left =
            height - referenceHeight(column_.referenceSizeFor(candidate)) - 2 * in_.gap;
        // When the reference alone uses up the height, the verse is not laid out at all.
        if (left <= 0)
            return false;
        return rawVerse(candidate).height <= left;
    }

    AutoFitSizes search(double height) {
        const double verseBase = column_.baseVerseSize();
        // Without a finite height there is nothing to fit into, so the configured sizes are used.
        if (!std::isfinite(height))
            return {verseBase, column_.baseReferenceSize()};
        const int floor = int(std::lround(in_.minVerseFontSize));
        const int top = int(std::lround(verseBase));
        // The floor is the answer even when it does not fit; the column then overflows. It also
        // stands when the rounded base size lies below it.
        int best = floor;
        if (column_.measurer_)
            best = bisected(floor, top, height);
        else if (top >= floor)
            best = checked(estimated(floor, top, height), floor, top, height);
        return {double(best), column_.referenceSizeFor(best)};
    }

    // Gives the verse as it is painted, with italics and without brackets as configured. If that
    // equals the raw text, the layout from the search is shared instead of shaping the verse
    // again. Otherwise its height can differ from the one the size was chosen by.
    LaidOut drawnVerse(double size) {
        if (column_.measurer_)
            return rawVerse(size);
        const std::vector<KjvRun> runs = kjvBuildRuns(in_.verseText, in_.showKjvItalics);
        if (drawnAsWritten(runs, in_.verseText))
            return rawVerse(size);
        return layOut(runs, verseStyle_, size, in_.verseAlign);
    }

private:
    // One text laid out once per size.
    const LaidOut& memoised(std::map<double, LaidOut>& memo, const QString& text,
                            const ui::TextStyle& style, double size, Qt::Alignment align) {
        // The text is not part of the key, so verse and reference need separate maps. Returned
        // references stay valid because a std::map does not move its entries on insertion.
        auto it = memo.find(size);
        if (it == memo.end())
            it = memo.emplace(size, measure(plainRun(text), text, style, size, align)).first;
        return it->second;
    }

    LaidOut measure(const std::vector<KjvRun>& runs, const QString& text,
                    const ui::TextStyle& style, double size, Qt::Alignment align) {
        if (column_.measurer_)
            return {nullptr, column_.measurer_(text, style, size, align, width_)};
        return layOut(runs, style, size, align);
    }

    LaidOut layOut(const std::vector<KjvRun>& runs, const ui::TextStyle& style, double size,
                   Qt::Alignment align) {
        auto layout = std::make_shared<QTextLayout>();
        // A layout frees its glyphs at the end unless told to keep them, and
        // drawing it would then shape the text once more.
        layout->setCacheEnabled(true);
        kjvPrepareLayout(*layout, runs, style.withSize(size).font());
        const double height = kjvLayoutLines(*layout, width_, align, style.height.value_or(0));
        // Reached once per real layout and not on a memo hit, so the observer sees how often text
        // is shaped.
        observe(*layout);
        return {std::move(layout), height};
    }

    void observe(const QTextLayout& layout) const {
        if (column_.layoutObserver_)
            column_.layoutObserver_(layout);
    }

    WrapEstimate estimate(const QString& text, const ui::TextStyle& style, double size) const {
        return WrapEstimate(text, style.withSize(size).font(), style.height.value_or(0));
    }

    // An injected measurer has no text to shape: search on it alone.
    int bisected(int floor, int top, double height) {
        // Relies on a larger size never fitting where a smaller one fails. From 20 to 60 the first
        // try is 40; if it fits, the next is 50, otherwise 29.
        int low = floor;
        int high = top;
        int best = floor;
        while (low <= high) {
            const int mid = (low + high) / 2;
            if (fits(mid, height)) {
                best = mid;
                low = mid + 1;
            } else {
                high = mid - 1;
            }
        }
        return best;
    }

    // The largest size the estimate says fits, from the top down.
    int estimated(int floor, int top, double height) const {
        // Each text is prepared once at its base size, and the loop then only asks for heights at
        // other pixel sizes.
        const WrapEstimate verse = estimate(in_.verseText, verseStyle_, column_.baseVerseSize());
        const WrapEstimate reference =
            estimate(in_.reference, referenceStyle_, column_.baseReferenceSize());
        for (int size = top; size > floor; --size) {
            const double referenceSize = column_.referenceSizeFor(size);
            const double left = height -
                                reference.height(pixelsAt(referenceStyle_, referenceSize), width_) -
                                2 * in_.gap;
            if (left > 0 && verse.fitsIn(pixelsAt(verseStyle_, size), width_, left))
                return size;
        }
        // The floor is returned without being estimated, as there is nothing smaller to choose.
        return floor;
    }

    // Moves a guess one size at a time until it really fits and the next
    // size really does not (or a bound is reached).
    int checked(int guess, int floor, int top, double height) {
        // The guess must lie between floor and top. If 40 is guessed and 41 fits but 42 does not,
        // the result is 41; if 40 fails and 39 fits, it is 39. A good guess therefore costs only a
        // few real layouts.
        int best = guess;
        if (fits(best, height)) {
            while (best < top && fits(best + 1, height))
                ++best;
            return best;
        }
        while (best > floor) {
            --best;
            if (fits(best, height))
                break;
        }
        return best;
    }

    const AutoFitVerseColumn& column_;
    const AutoFitVerseInputs& in_;
    const double width_;
    const ui::TextStyle verseStyle_;
    const ui::TextStyle referenceStyle_;
    std::map<double, LaidOut> references_;
    std::map<double, LaidOut> verses_;
};

double measureTextHeight(const QString& text, const ui::TextStyle& style, double fontSize,
                         Qt::Alignment align, double width) {
    // With no painter nothing is drawn, and only the returned height matters, so the rectangle
    // needs just its width.
    return kjvPaintRuns(nullptr, QRectF(0, 0, width, 0), plainRun(text),
                        style.withSize(fontSize).font(), QColor(), align, style.height.value_or(0));
}

AutoFitVerseColumn::AutoFitVerseColumn(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void AutoFitVerseColumn::setInputs(AutoFitVerseInputs inputs) {
    inputs_ = std::move(inputs);
    replace();
}

void AutoFitVerseColumn::setMeasurer(TextMeasurer measurer) {
    measurer_ = std::move(measurer);
    replace();
}

ui::TextStyle AutoFitVerseColumn::mergedVerseStyle() const {
    ui::TextStyle s = inputs_.verseStyle;
    // Only the family falls back to the widget's font, which is why a font change must discard the
    // placement.
    if (s.family.isEmpty())
        s.family = font().family();
    return s;
}

ui::TextStyle AutoFitVerseColumn::mergedReferenceStyle() const {
    ui::TextStyle s = inputs_.referenceStyle;
    if (s.family.isEmpty())
        s.family = font().family();
    return s;
}

double AutoFitVerseColumn::baseVerseSize() const {
    return hasSize(inputs_.verseStyle) ? inputs_.verseStyle.fontSize : inputs_.minVerseFontSize;
}

double AutoFitVerseColumn::baseReferenceSize() const {
    return hasSize(inputs_.referenceStyle) ? inputs_.referenceStyle.fontSize
                                           : inputs_.minReferenceFontSize;
}

double AutoFitVerseColumn::referenceSizeFor(double verseSize) const {
    const double base = baseReferenceSize();
    // Below the floor the clamp's bounds would cross: keep the configured
    // size, which is also the upper bound everywhere else.
    if (base < inputs_.minReferenceFontSize)
        return base;
    // The reference shrinks in proportion to the verse. With bases of 60 and 30 and a minimum of
    // 18, a verse at 40 gives 20, while a verse at 30 gives 15, raised to 18.
    return std::clamp(base * verseSize / baseVerseSize(), inputs_.minReferenceFontSize, base);
}

bool AutoFitVerseColumn::fits(double candidate, double width, double height) const {
    return Fitter(*this, width).fits(candidate, height);
}

AutoFitSizes AutoFitVerseColumn::fitSizes(double width, double height) const {
    return Fitter(*this, width).search(height);
}

AutoFitVerseColumn::Placement AutoFitVerseColumn::placementFor(QSizeF size) const {
    Placement p;
    const double w = size.width();
    const double h = size.height();
    // Top and bottom confine the column to a third of the height, and the text is fitted to that
    // third. At a height of 900, bottom uses 600 to 900.
    switch (inputs_.verseVerticalAlign) {
    case VerticalAlign::top:
        p.area = QRectF(0, 0, w, h / 3);
        break;
    case VerticalAlign::bottom:
        p.area = QRectF(0, h - h / 3, w, h / 3);
        break;
    case VerticalAlign::middle:
        p.area = QRectF(0, 0, w, h);
        break;
    }
    // One Fitter serves the search and the placement, so the heights at the chosen sizes are
    // usually already known.
    Fitter fitter(*this, w);
    p.sizes = fitter.search(p.area.height());
    const double referenceHeight = fitter.referenceHeight(p.sizes.reference);
    LaidOut verse = fitter.drawnVerse(p.sizes.verse);
    const double verseHeight = verse.height;
    p.verseLayout = std::move(verse.layout);
    const double column = referenceHeight + inputs_.gap + verseHeight;
    // An overflowing column starts at the top of its area and runs past the end.
    const double free = std::max(0.0, p.area.height() - column);
    // With a bottom area from 600 to 900 and a column 240 high, 60 is free and the column starts
    // at 660. In the middle of a full 900, it would start at 330.
    double top = p.area.top();
    if (inputs_.verseVerticalAlign == VerticalAlign::middle)
        top += free / 2;
    else if (inputs_.verseVerticalAlign == VerticalAlign::bottom)
        top += free;
    if (inputs_.referenceVerticalAlign == VerticalAlign::bottom) {
        p.verseRect = QRectF(0, top, w, verseHeight);
        p.referenceRect = QRectF(0, top + verseHeight + inputs_.gap, w, referenceHeight);
    } else {
        p.referenceRect = QRectF(0, top, w, referenceHeight);
        p.verseRect = QRectF(0, top + referenceHeight + inputs_.gap, w, verseHeight);
    }
    return p;
}

const AutoFitVerseColumn::Placement& AutoFitVerseColumn::placement() const {
    // An empty placedFor_ never equals a size, so after replace() the placement is always
    // recalculated.
    if (placedFor_ != size()) {
        placement_ = placementFor(size());
        placedFor_ = size();
    }
    return placement_;
}

void AutoFitVerseColumn::replace() {
    // Only marks the placement as stale; the fitting waits until it is next asked for, so several
    // changes in a row cost one search.
    placedFor_.reset();
    update();
}

void AutoFitVerseColumn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    replace();
}

void AutoFitVerseColumn::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        replace();
}

void AutoFitVerseColumn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ambient = palette().color(QPalette::WindowText);
    const ui::TextStyle reference = mergedReferenceStyle();
    const ui::TextStyle verse = mergedVerseStyle();
    const Placement& pl = placement();
    kjvPaintRuns(&p, pl.referenceRect, plainRun(inputs_.reference),
                 reference.withSize(pl.sizes.reference).font(), reference.colorOr(ambient),
                 inputs_.referenceAlign, reference.height.value_or(0));
    // Builds the runs with the same italics setting as drawnVerse(), so the painted text matches
    // the height its rectangle was given.
    kjvPaintRuns(&p, pl.verseRect, kjvBuildRuns(inputs_.verseText, inputs_.showKjvItalics),
                 verse.withSize(pl.sizes.verse).font(), verse.colorOr(ambient), inputs_.verseAlign,
                 verse.height.value_or(0));
}

} // namespace qv::verses

#include "moc_auto_fit_verse_column.cpp"
