/*
 * Wraps and paints plain text, laying it out afresh for each question instead of caching the
 * result. layOut() is the one source of line breaks: the height, the capped test, the list of
 * lines and the painting all come from it, so they agree at a given width. Setters go through
 * changed(), which has the parent layout ask for the size again and schedules a repaint.
 */
#include "core/ui/wrapped_text.h"

#include "core/ui/paint_util.h"
#include "core/ui/text_scale.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>
#include <cmath>
#include <memory>

namespace qv::ui {

namespace {

// QTextLayout breaks lines only at a line separator, never at "\n".
QString withSeparators(QString text) {
    // Pairs first, so that no carriage return is left in the text beside its separator.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

} // namespace

struct WrappedText::Laid {
    std::unique_ptr<QTextLayout> layout;
    // The rest of the text from the last line on, cut to fit that line, when
    // the lines were capped; empty otherwise.
    QString rest;
    // Top of the cut line, which is also the height of the full lines above it. It is 0 when
    // nothing is capped, and also when only one line may show.
    double restTop = 0;
    double height = 0;
};

WrappedText::WrappedText(const QString& text, TextStyle style, QWidget* parent)
    : QWidget(parent), text_(text), style_(std::move(style)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappedText::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    changed();
}

void WrappedText::setStyle(const TextStyle& style) {
    style_ = style;
    changed();
}

void WrappedText::setMaxLines(int lines) {
    // A negative count becomes 0, which means no cap.
    maxLines_ = std::max(0, lines);
    changed();
}

void WrappedText::setAlignment(Qt::Alignment alignment) {
    // Vertical flags are dropped, as layOut() places the lines from the top itself.
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    changed();
}

void WrappedText::changed() {
    updateGeometry();
    update();
}

QFont WrappedText::currentFont() const {
    return style_.font(effectiveTextScale(this));
}

double WrappedText::lineHeight() const {
    const QFont font = currentFont();
    const double scale = effectiveTextScale(this);
    // A height in the style is a factor of the font size: 1.5 at size 16 and scale 1 gives 24.
    // Without one, the font's own height is used.
    return style_.height ? *style_.height * style_.fontSize * scale : QFontMetricsF(font).height();
}

WrappedText::Laid WrappedText::layOut(double width) const {
    const QString text = withSeparators(text_);
    const QFont font = currentFont();
    const double step = lineHeight();
    const double glyphs = QFontMetricsF(font).height();
    QTextOption option(alignment_);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // lines < 0: as many as the text needs.
    const auto make = [&](int lines, Laid& into) {
        into.layout = std::make_unique<QTextLayout>(text, font);
        into.layout->setTextOption(option);
        into.layout->beginLayout();
        double y = 0;
        for (int i = 0; lines < 0 || i < lines; ++i) {
            QTextLine line = into.layout->createLine();
            if (!line.isValid())
                break;
            // At least 1 wide, so that a widget with no width yet still gets a layout.
            setWrappedLineWidth(*into.layout, line, std::max(1.0, width));
            // Centres the glyphs in the line's step: with a step of 24 and glyphs 20 high, the
            // line starts 2 lower. A step smaller than the glyphs moves it up instead.
            line.setPosition(QPointF(0, y + (step - glyphs) / 2.0));
            y += step;
        }
        into.layout->endLayout();
        into.height = y;
    };
    Laid laid;
    // The first pass has no cap, as only a full layout tells whether the text is too long and
    // where the last line allowed begins.
    make(-1, laid);
    if (maxLines_ > 0 && laid.layout->lineCount() > maxLines_) {
        // The last line shown holds what is left, cut with an ellipsis.
        const QTextLine cutFrom = laid.layout->lineAt(maxLines_ - 1);
        QString rest = text.mid(cutFrom.textStart());
        // The rest is drawn as a single line, so its breaks turn into spaces.
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        Laid capped;
        // Lays out only the full lines. With a cap of 3 and a step of 20, two lines are made,
        // restTop is 40 and the height ends at 60.
        make(maxLines_ - 1, capped);
        capped.rest = rest;
        capped.restTop = capped.height;
        capped.height += step;
        return capped;
    }
    return laid;
}

bool WrappedText::isCapped() const {
    return isCappedAt(width());
}

bool WrappedText::isCappedAt(int width) const {
    return maxLines_ > 0 && !text_.isEmpty() && !layOut(width).rest.isEmpty();
}

int WrappedText::heightForWidth(int width) const {
    if (text_.isEmpty())
        return 0;
    return int(std::ceil(layOut(width).height));
}

QSize WrappedText::sizeHint() const {
    // One line as wide as the text, up to a reading width.
    const QFontMetricsF metrics(currentFont());
    double widest = 0;
    for (const QString& line : text_.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // At an average character width of 7, the hint is at most 280 wide; longer lines wrap, and the
    // height below allows for that.
    const int width = int(std::ceil(std::min(widest, 40 * metrics.averageCharWidth())));
    return {width, heightForWidth(width)};
}

QSize WrappedText::minimumSizeHint() const {
    // Any width: a word too wide for it is split.
    return {1, text_.isEmpty() ? 0 : int(std::ceil(lineHeight()))};
}

int WrappedText::widestWord() const {
    const QFontMetricsF metrics(currentFont());
    double widest = 0;
    for (const QString& word :
         text_.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    // Rounded up, as a width rounded down could still split the word.
    return int(std::ceil(widest));
}

QStringList WrappedText::linesAt(int width) const {
    const Laid laid = layOut(width);
    const QString text = laid.layout->text();
    QStringList lines;
    for (int i = 0; i < laid.layout->lineCount(); ++i) {
        const QTextLine line = laid.layout->lineAt(i);
        QString shown = text.mid(line.textStart(), line.textLength());
        // The hyphen is not part of the text, so it is added to match what is painted.
        if (endsInSplitWord(*laid.layout, line))
            shown += QLatin1Char('-');
        lines << shown;
    }
    if (!laid.rest.isEmpty())
        lines << QFontMetrics(currentFont()).elidedText(laid.rest, Qt::ElideRight, width);
    return lines;
}

void WrappedText::paintEvent(QPaintEvent*) {
    if (text_.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Laid laid = layOut(width());
    painter.setPen(style_.colorOr(palette().color(foregroundRole())));
    // When capped, the area stops where the cut line begins. A restTop of 0 means the whole
    // height, which does no harm with a cap of one, as the layout then has no lines.
    drawWrappedLayout(painter, *laid.layout, QPointF(0, 0),
                      QRectF(0, 0, width(), laid.restTop > 0 ? laid.restTop : height()));
    if (laid.rest.isEmpty())
        return;
    const QFont font = currentFont();
    // Centring in a box one step high puts this line where layOut() would have placed it.
    const QRectF last(0, laid.restTop, width(), lineHeight());
    const QString shown = elideForBox(painter, QFontMetrics(font), laid.rest, last, alignment_);
    painter.setFont(font);
    painter.drawText(last, int(alignment_ | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

void WrappedText::refreshScale() {
    changed();
}

bool WrappedText::event(QEvent* event) {
    // Moving into or out of a ScaledText changes the scale in force.
    if (event->type() == QEvent::ParentChange)
        changed();
    return QWidget::event(event);
}

} // namespace qv::ui

#include "moc_wrapped_text.cpp"
