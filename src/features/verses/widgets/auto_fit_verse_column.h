#pragma once

#include "core/ui/app_typography.h"

#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QTextLayout;

namespace qv::verses {

enum class VerticalAlign { top, middle, bottom };

// The sizes a verse and its reference are drawn at.
struct AutoFitSizes {
    double verse = 0;
    double reference = 0;
    bool operator==(const AutoFitSizes&) const = default;
};

// Height of text laid out alone as one plain run in the style at fontSize,
// wrapped at width with the horizontal alignment.
using TextMeasurer = std::function<double(const QString& text, const ui::TextStyle& style,
                                          double fontSize, Qt::Alignment align, double width)>;

// The measurer the column uses unless told otherwise: a real text layout.
double measureTextHeight(const QString& text, const ui::TextStyle& style, double fontSize,
                         Qt::Alignment align, double width);

struct AutoFitVerseInputs {
    QString reference;
    // A font size of 0 or less counts as none: the floor of its kind is used.
    ui::TextStyle referenceStyle;
    Qt::Alignment referenceAlign = Qt::AlignHCenter;
    QString verseText; // italic brackets included
    ui::TextStyle verseStyle;
    Qt::Alignment verseAlign = Qt::AlignHCenter;
    double minVerseFontSize = 36;
    double minReferenceFontSize = 32;
    double gap = 24;
    VerticalAlign verseVerticalAlign = VerticalAlign::middle;
    // Only bottom matters: it puts the reference under the verse.
    VerticalAlign referenceVerticalAlign = VerticalAlign::top;
    bool showKjvItalics = true;
};

// A verse and its reference on the projected screen. The configured sizes
// are upper bounds: a verse too tall for its area is drawn at the largest
// whole size that fits (not below the verse floor), and the reference shrinks
// in the same proportion (not below its floor).
class AutoFitVerseColumn : public QWidget {
    Q_OBJECT
public:
    struct Placement {
        QRectF area; // where the block may go; its height drives the fit
        AutoFitSizes sizes;
        QRectF referenceRect;
        QRectF verseRect; // may run past the area when not even the floor fits
        // The verse as drawn, laid out at its size for the rectangle's width
        // (none while a measurer is injected): drawing it lays out nothing.
        std::shared_ptr<const QTextLayout> verseLayout;
    };
    // Told of every text layout the column makes, once laid out (tests count
    // the work of a fit).
    using LayoutObserver = std::function<void(const QTextLayout&)>;

    explicit AutoFitVerseColumn(QWidget* parent = nullptr);

    void setInputs(AutoFitVerseInputs inputs);
    const AutoFitVerseInputs& inputs() const { return inputs_; }
    // Replaces the measuring (tests); an empty one restores the real one.
    void setMeasurer(TextMeasurer measurer);
    void setLayoutObserver(LayoutObserver observer) { layoutObserver_ = std::move(observer); }

    // The configured sizes, or the floors when a style has none.
    double baseVerseSize() const;
    double baseReferenceSize() const;
    // The reference size that goes with a verse size.
    double referenceSizeFor(double verseSize) const;
    // Whether the verse at the candidate size and its reference fit the height.
    bool fits(double candidate, double width, double height) const;
    // The sizes to draw at for an area; an infinite height draws the bases.
    // With the real measuring, a size found on an estimate is checked and
    // stepped until it fits and the next one up does not.
    AutoFitSizes fitSizes(double width, double height) const;
    Placement placementFor(QSizeF size) const;
    // The placement for the current size (computed once per size and inputs).
    const Placement& placement() const;

    // The styles as measured and drawn: merged over the ambient text style.
    ui::TextStyle mergedVerseStyle() const;
    ui::TextStyle mergedReferenceStyle() const;

    QSize sizeHint() const override { return {1804, 1016}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Fitter;

    void replace();

    AutoFitVerseInputs inputs_;
    TextMeasurer measurer_;
    LayoutObserver layoutObserver_;
    mutable Placement placement_;
    mutable std::optional<QSize> placedFor_;
};

} // namespace qv::verses
