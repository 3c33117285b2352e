#include "features/verses/widgets/auto_fit_verse_column.h"

#include "features/verses/widgets/kjv_formatted_text.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace qv::verses {

namespace {

bool hasSize(const ui::TextStyle& style) {
    return std::isfinite(style.fontSize) && style.fontSize > 0;
}

std::vector<KjvRun> plainRun(const QString& text) {
    return {KjvRun{text, 0, false, false, false}};
}

} // namespace

double measureTextHeight(const QString& text, const ui::TextStyle& style, double fontSize,
                         Qt::Alignment align, double width) {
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
    return std::clamp(base * verseSize / baseVerseSize(), inputs_.minReferenceFontSize, base);
}

double AutoFitVerseColumn::measure(const QString& text, const ui::TextStyle& style, double size,
                                   Qt::Alignment align, double width) const {
    if (measurer_)
        return measurer_(text, style, size, align, width);
    return measureTextHeight(text, style, size, align, width);
}

bool AutoFitVerseColumn::fits(double candidate, double width, double height) const {
    const double referenceSize = referenceSizeFor(candidate);
    const double left = height -
                        measure(inputs_.reference, mergedReferenceStyle(), referenceSize,
                                inputs_.referenceAlign, width) -
                        2 * inputs_.gap;
    if (left <= 0)
        return false;
    // Measured from the raw text: brackets in, no italics or small capitals.
    return measure(inputs_.verseText, mergedVerseStyle(), candidate, inputs_.verseAlign, width) <=
           left;
}

AutoFitSizes AutoFitVerseColumn::fitSizes(double width, double height) const {
    const double verseBase = baseVerseSize();
    if (!std::isfinite(height))
        return {verseBase, baseReferenceSize()};
    const int floor = int(std::lround(inputs_.minVerseFontSize));
    int low = floor;
    int high = int(std::lround(verseBase));
    int best = floor;
    while (low <= high) {
        const int mid = (low + high) / 2;
        if (fits(mid, width, height)) {
            best = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return {double(best), referenceSizeFor(best)};
}

double AutoFitVerseColumn::drawnVerseHeight(double size, double width) const {
    const ui::TextStyle style = mergedVerseStyle();
    if (measurer_)
        return measurer_(inputs_.verseText, style, size, inputs_.verseAlign, width);
    return kjvPaintRuns(
        nullptr, QRectF(0, 0, width, 0), kjvBuildRuns(inputs_.verseText, inputs_.showKjvItalics),
        style.withSize(size).font(), QColor(), inputs_.verseAlign, style.height.value_or(0));
}

AutoFitVerseColumn::Placement AutoFitVerseColumn::placementFor(QSizeF size) const {
    Placement p;
    const double w = size.width();
    const double h = size.height();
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
    p.sizes = fitSizes(w, p.area.height());
    const double referenceHeight = measure(inputs_.reference, mergedReferenceStyle(),
                                           p.sizes.reference, inputs_.referenceAlign, w);
    const double verseHeight = drawnVerseHeight(p.sizes.verse, w);
    const double column = referenceHeight + inputs_.gap + verseHeight;
    // An overflowing column starts at the top of its area and runs past the end.
    const double free = std::max(0.0, p.area.height() - column);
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
    if (placedFor_ != size()) {
        placement_ = placementFor(size());
        placedFor_ = size();
    }
    return placement_;
}

void AutoFitVerseColumn::replace() {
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
    kjvPaintRuns(&p, pl.verseRect, kjvBuildRuns(inputs_.verseText, inputs_.showKjvItalics),
                 verse.withSize(pl.sizes.verse).font(), verse.colorOr(ambient), inputs_.verseAlign,
                 verse.height.value_or(0));
}

} // namespace qv::verses
