/*
 * Lays out and paints one page of an entry slide in design pixels, and supplies the widget base
 * that scales the slide and runs its pager. The geometry is computed from the model and font by
 * one function, which both painting and hit testing call, so the chevrons are clicked where they
 * are drawn. Text passes through a shared shadow routine that calls the same drawing code once per
 * visible shadow and once for the text. In the widget, a press is remembered until its release,
 * and a completed click only reports the wanted page through the callback; the owner has to call
 * setPage to show it.
 */
#include "features/verses/widgets/entry_canvas.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/paint_util.h"
#include "core/ui/virtual_canvas.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace qv::verses {

using pagination::EntryLine;
using pagination::StreamItem;

namespace {

constexpr double kW = ui::VirtualCanvas::kDesignWidth;
constexpr double kH = ui::VirtualCanvas::kDesignHeight;
// The side margins leave 1920 - 2 * 58 = 1804 pixels for the title and the body. The two columns
// share that width with a gap, a 1 pixel rule and another gap (24 + 1 + 24 = 49), so the right
// column meets the right margin at a column width of 877.5.
constexpr double kSide = 58;
constexpr double kTopBottom = 32;
constexpr double kColumnGap = 24;
constexpr double kHeaderGap = 12;
constexpr double kTitleGap = 16;
// Space above a heading. prepareLine adds it to the item's height and paintLine moves the text
// down by it, so the two must stay in step or the heading runs into the item after it.
constexpr double kHeadingSpace = 8;
// The header and title sizes serve both measuring and painting; a different size in only one of
// them would shift the text in its row.
constexpr double kHeaderSize = 40;
constexpr double kTitleSize = 60;

const QString kChevronLeft = QStringLiteral("assets/images/icons/mingcute--left-line.svg");
const QString kChevronRight = QStringLiteral("assets/images/icons/mingcute--right-line.svg");

// A laid-out item with its colours as format ranges.
struct PreparedLine {
    // The pointer lets items move into a vector, since a QTextLayout cannot be copied.
    std::unique_ptr<QTextLayout> layout;
    pagination::EntryLineText text;
    // Includes the heading space, so it can be more than the text itself takes.
    double height = 0;
};

QColor lineColor(const EntryLine& line, const EntryCanvasLook& look) {
    switch (line.kind) {
    case EntryLine::Kind::Heading:
        return look.heading;
    case EntryLine::Kind::ItalicPhrase:
        return look.muted;
    default:
        return look.text;
    }
}

// Colours go in as selections at draw time, so one layout serves the text
// and each of its shadows.
QList<QTextLayout::FormatRange> colourRanges(const pagination::EntryLineText& prepared,
                                             const QColor& main, const QColor& label) {
    // Splits the text at the end of its italic prefix: with a prefix of 5 in a text of 20
    // characters, 0 to 4 take the label colour and 5 to 19 the main one. Without a prefix a single
    // range covers the whole text. Only the foreground is set here; the italics belong to the
    // layout.
    QList<QTextLayout::FormatRange> ranges;
    if (prepared.italicPrefix > 0) {
        QTextLayout::FormatRange head;
        head.start = 0;
        head.length = prepared.italicPrefix;
        head.format.setForeground(label);
        ranges.append(head);
    }
    QTextLayout::FormatRange rest;
    rest.start = prepared.italicPrefix;
    rest.length = int(prepared.text.size()) - prepared.italicPrefix;
    rest.format.setForeground(main);
    ranges.append(rest);
    return ranges;
}

// Wraps an item at the column width and stacks its lines from y = 0, adding up their heights. The
// font, the text option and the width all come from the pagination code, so change them there
// rather than here.
PreparedLine prepareLine(const EntryLine& line, const QFont& placeFont) {
    const pagination::EntryLineText prepared = pagination::entryLineText(line, placeFont);
    PreparedLine out;
    out.layout = std::make_unique<QTextLayout>(prepared.text, prepared.font);
    out.text = prepared;
    // The italics must be set before the lines are made, because slanted glyphs can have other
    // widths and so move the line breaks.
    if (prepared.italicPrefix > 0) {
        QTextLayout::FormatRange head;
        head.start = 0;
        head.length = prepared.italicPrefix;
        head.format.setFontItalic(true);
        out.layout->setFormats({head});
    }
    out.layout->setTextOption(pagination::entryLineOption());
    out.layout->beginLayout();
    double y = 0;
    // createLine returns an invalid line once the text is used up, which ends the loop. The width
    // has to be set before the height is read, as it decides what the line holds.
    for (QTextLine l = out.layout->createLine(); l.isValid(); l = out.layout->createLine()) {
        l.setLineWidth(pagination::kColumnWidth);
        l.setPosition(QPointF(0, y));
        y += l.height();
    }
    out.layout->endLayout();
    out.height = y + (line.kind == EntryLine::Kind::Heading ? kHeadingSpace : 0);
    return out;
}

void paintLine(QPainter& painter, const EntryLine& line, const PreparedLine& prepared, QPointF at,
               const EntryCanvasLook& look) {
    if (line.kind == EntryLine::Kind::Heading)
        at.ry() += kHeadingSpace;
    const QRectF bounds(at, QSizeF(pagination::kColumnWidth, prepared.height));
    // A valid tint means a shadow pass: label and main text then take the same colour. The text's
    // own colours are used only in the last pass.
    paintWithShadows(painter, bounds, look.shadows, [&](QPainter& p, const QColor& tint) {
        const QColor main = tint.isValid() ? tint : lineColor(line, look);
        const QColor label = tint.isValid() ? tint : look.muted;
        p.setPen(main);
        prepared.layout->draw(&p, at, colourRanges(prepared.text, main, label));
    });
}

// Prepares every item first, because the gap depends on their total height. In a column 800 high,
// three items of 600 in all leave 200 for four gaps of 50. When the items are taller than the
// column the gap is 0, and the clip cuts what runs past the bottom.
void paintColumn(QPainter& painter, const std::vector<StreamItem>& items, const QRectF& column,
                 const EntryCanvasLook& look, const QFont& placeFont) {
    if (items.empty())
        return;
    std::vector<PreparedLine> prepared;
    double total = 0;
    for (const StreamItem& item : items) {
        prepared.push_back(prepareLine(item.line, placeFont));
        total += prepared.back().height;
    }
    // The free height goes evenly before, between and after the items.
    const double gap = std::max(0.0, (column.height() - total) / double(items.size() + 1));
    painter.save();
    painter.setClipRect(column);
    double y = column.top() + gap;
    for (size_t i = 0; i < items.size(); ++i) {
        paintLine(painter, items[i].line, prepared[i], QPointF(column.left(), y), look);
        y += prepared[i].height + gap;
    }
    painter.restore();
}

void drawTextRun(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
                 QPointF baseline, const std::vector<EntryTextShadow>& shadows) {
    // Shadows need the box around the text, while drawText takes a baseline, so the top is found
    // by going up one ascent.
    const QFontMetricsF fm(font);
    const QRectF bounds(baseline.x(), baseline.y() - fm.ascent(), fm.horizontalAdvance(text),
                        fm.height());
    paintWithShadows(painter, bounds, shadows, [&](QPainter& p, const QColor& tint) {
        p.setFont(font);
        p.setPen(tint.isValid() ? tint : color);
        p.drawText(baseline, text);
    });
}

// One line of runs, the last visible run cut with an ellipsis when too wide.
void drawElidedRuns(QPainter& painter, const std::vector<CanvasTitleRun>& runs,
                    const QFont& placeFont, double size, const QRectF& rect,
                    const std::vector<EntryTextShadow>& shadows) {
    double x = rect.left();
    // The largest ascent of all runs gives one common baseline, so runs of different weights stand
    // level.
    double maxAscent = 0;
    for (const CanvasTitleRun& run : runs)
        maxAscent =
            std::max(maxAscent, QFontMetricsF(interFont(placeFont, size, run.weight)).ascent());
    const double baseline = rect.top() + maxAscent;
    for (const CanvasTitleRun& run : runs) {
        const QFont font = interFont(placeFont, size, run.weight);
        const QFontMetricsF fm(font);
        // What is left of the row for this run. In a row of 1000, a first run of 700 leaves 300; a
        // second run of 400 is cut to that, and later runs are not drawn.
        const double room = rect.right() - x;
        if (room <= 0)
            break;
        const double width = fm.horizontalAdvance(run.text);
        if (width <= room) {
            drawTextRun(painter, run.text, font, run.color, QPointF(x, baseline), shadows);
            x += width;
            continue;
        }
        const QString cut = fm.elidedText(run.text, Qt::ElideRight, room);
        drawTextRun(painter, cut, font, run.color, QPointF(x, baseline), shadows);
        break;
    }
}

} // namespace

QString pageIndicatorText(int page, int count) {
    // Pages count from 0 inside the code and from 1 on screen, hence the added 1.
    return QStringLiteral("Page %1 / %2").arg(page + 1).arg(count);
}

QString EntryCanvasModel::indicator() const {
    return pageIndicatorText(page, pageCount);
}

QFont interFont(const QFont& placeFont, double pixelSize, int weight, bool italic) {
    QFont font = placeFont;
    font.setFamily(QString::fromLatin1(ui::kFamilyInter));
    // Sets a list of one family, so no other family named by the place's font stays in front of or
    // behind Inter.
    font.setFamilies({QString::fromLatin1(ui::kFamilyInter)});
    // Qt accepts only pixel sizes above 0, so a size that rounds to 0, such as 0.4, becomes 1.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(QFont::Weight(weight));
    font.setItalic(italic);
    return font;
}

PagerRects pagerRects(double right, double rowTop, double rowHeight, double labelWidth,
                      int chevronSize) {
    // Works back from the right edge. A chevron of 46 gives buttons of 50, and with a label of 200
    // the pager is 2 * 50 + 2 + 200 + 2 = 304 wide. With its right edge at 1862 it starts at 1558,
    // the label at 1610 and the next button at 1812.
    const double button = chevronSize + 4.0;
    const double width = 2 * button + 2 + labelWidth + 2;
    const double left = right - width;
    const double buttonTop = rowTop + (rowHeight - button) / 2;
    PagerRects r;
    r.previous = QRectF(left, buttonTop, button, button);
    r.label = QRectF(r.previous.right() + 2, rowTop, labelWidth, rowHeight);
    r.next = QRectF(r.label.right() + 2, buttonTop, button, button);
    r.whole = QRectF(left, rowTop, width, rowHeight);
    return r;
}

void paintInlinePager(QPainter& painter, const PagerRects& rects, const QString& label,
                      const QFont& font, const QColor& muted, bool previousEnabled,
                      bool nextEnabled, PagerButton hovered,
                      const std::vector<EntryTextShadow>& shadows) {
    auto button = [&](const QRectF& rect, const QString& icon, bool enabled, bool isHovered) {
        // A disabled button gets no hover background. The painter is saved around it so that the
        // brush and missing pen do not reach the icon and label drawn next.
        if (enabled && isHovered) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ui::colorAt(muted, 12));
            painter.drawRoundedRect(rect, 6, 6);
            painter.restore();
        }
        const QColor color = enabled ? muted : ui::AppColors::dimmed(muted);
        // Takes off the 2 pixels that pagerRects put around the chevron, so a button of 50 shows
        // an icon of 46.
        ui::paintIcon(painter, rect.adjusted(2, 2, -2, -2), icon, color);
    };
    button(rects.previous, kChevronLeft, previousEnabled, hovered == PagerButton::previous);
    const QFontMetricsF fm(font);
    const double baseline =
        rects.label.top() + (rects.label.height() - fm.height()) / 2 + fm.ascent();
    drawTextRun(painter, label, font, muted, QPointF(rects.label.left(), baseline), shadows);
    button(rects.next, kChevronRight, nextEnabled, hovered == PagerButton::next);
}

// Places the parts from top to bottom, each starting from the one before it, so a taller font
// moves everything below it and shortens the columns. The indicator is measured at weight 600, as
// paintEntryCanvas draws it.
EntryCanvasGeometry entryCanvasGeometry(const EntryCanvasModel& model, const QFont& placeFont) {
    EntryCanvasGeometry g;
    const QFontMetricsF header(interFont(placeFont, kHeaderSize, 600));
    const double labelWidth = header.horizontalAdvance(model.indicator());
    // The row is as high as its text, but with a pager at least as high as a button: 50 for a
    // chevron of 46.
    double headerHeight = header.height();
    if (model.pager)
        headerHeight = std::max(headerHeight, model.chevronSize + 4.0);
    const double right = kW - kSide;
    if (model.pager) {
        const PagerRects r =
            pagerRects(right, kTopBottom, headerHeight, labelWidth, model.chevronSize);
        g.indicator = r.whole;
        g.previousButton = r.previous;
        g.pagerLabel = r.label;
        g.nextButton = r.next;
    } else {
        g.indicator = QRectF(right - labelWidth, kTopBottom, labelWidth, headerHeight);
        g.pagerLabel = g.indicator;
    }
    // The header label gets the width left of the indicator, so a long header is cut there instead
    // of running under the page number.
    g.headerLabel = QRectF(kSide, kTopBottom, g.indicator.left() - kSide, headerHeight);
    const double titleHeight = QFontMetricsF(interFont(placeFont, kTitleSize, 700)).height();
    g.title = QRectF(kSide, kTopBottom + headerHeight + kHeaderGap, kW - 2 * kSide, titleHeight);
    const double bodyTop = g.title.bottom() + kTitleGap;
    // The body ends at the bottom margin: if it starts at 183, it is 1080 - 32 - 183 = 865 high.
    // Very tall text above it gives a height of 0, never a negative one.
    const double bodyHeight = std::max(0.0, kH - kTopBottom - bodyTop);
    g.leftColumn = QRectF(kSide, bodyTop, pagination::kColumnWidth, bodyHeight);
    g.rule = QRectF(g.leftColumn.right() + kColumnGap, bodyTop, 1, bodyHeight);
    g.rightColumn =
        QRectF(g.rule.right() + kColumnGap, bodyTop, pagination::kColumnWidth, bodyHeight);
    return g;
}

void paintEntryCanvas(QPainter& painter, const EntryCanvasModel& model, const EntryCanvasLook& look,
                      const QFont& placeFont, PagerButton hovered) {
    const EntryCanvasGeometry g = entryCanvasGeometry(model, placeFont);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QFont headerFont = interFont(placeFont, kHeaderSize, look.headerWeight);
    // drawElidedRuns starts at the top of its rectangle, so the top is lowered by half the spare
    // height to centre the header in the row.
    drawElidedRuns(painter, {{model.header, look.headerWeight, look.headerColor}}, placeFont,
                   kHeaderSize,
                   g.headerLabel.adjusted(
                       0, (g.headerLabel.height() - QFontMetricsF(headerFont).height()) / 2, 0, 0),
                   look.shadows);
    const QFont indicatorFont = interFont(placeFont, kHeaderSize, 600);
    if (model.pager) {
        // The values are given in the member order of PagerRects: previous, label, next, whole.
        PagerRects r{g.previousButton, g.pagerLabel, g.nextButton, g.indicator};
        paintInlinePager(painter, r, model.indicator(), indicatorFont, look.muted,
                         model.canGoBack(), model.canGoForward(), hovered, look.shadows);
    } else {
        const QFontMetricsF fm(indicatorFont);
        drawTextRun(
            painter, model.indicator(), indicatorFont, look.muted,
            QPointF(g.indicator.left(),
                    g.indicator.top() + (g.indicator.height() - fm.height()) / 2 + fm.ascent()),
            look.shadows);
    }

    drawElidedRuns(painter, model.title, placeFont, kTitleSize, g.title, look.shadows);

    painter.fillRect(g.rule, ui::colorAt(look.muted, 40));
    paintColumn(painter, model.left, g.leftColumn, look, placeFont);
    paintColumn(painter, model.right, g.rightColumn, look, placeFont);
    painter.restore();
}

void paintWithShadows(QPainter& painter, const QRectF& bounds,
                      const std::vector<EntryTextShadow>& shadows,
                      const std::function<void(QPainter&, const QColor& tint)>& draw) {
    // Shadows are painted in list order, so a later one covers an earlier one and the text, drawn
    // last, covers them all. Fully transparent ones are skipped, and those without blur are drawn
    // directly at their offset, with no image.
    for (const EntryTextShadow& shadow : shadows) {
        if (shadow.color.alpha() == 0)
            continue;
        if (shadow.blurRadius <= 0) {
            painter.save();
            painter.translate(shadow.offset);
            draw(painter, shadow.color);
            painter.restore();
            continue;
        }
        // Drawn in black, blurred, then tinted: the blur only touches alpha.
        const int pad = int(std::ceil(shadow.blurRadius)) + 2;
        // The padding gives the blur room to spread past the text. A blur of 7.5 pads by 8 + 2 =
        // 10, so bounds of 100 x 40 need an image of 120 x 60.
        const QSize size(int(std::ceil(bounds.width())) + 2 * pad,
                         int(std::ceil(bounds.height())) + 2 * pad);
        if (size.isEmpty())
            continue;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner block ends this painter before the blur works on the image. A new painter
            // starts with default hints, so the caller's are copied, and the shift puts the
            // bounds' corner at (pad, pad).
            QPainter p(&image);
            p.setRenderHints(painter.renderHints());
            p.translate(-bounds.topLeft() + QPointF(pad, pad));
            draw(p, QColor(Qt::black));
        }
        // The blur is given half the shadow's radius, rounded and at least 1: 7.5 becomes 4.
        ui::blurAlpha(image, std::max(1, int(std::lround(shadow.blurRadius / 2.0))));
        {
            QPainter p(&image);
            // SourceIn keeps the blurred alpha and replaces the colour, multiplying in the shadow
            // colour's own alpha.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(image.rect(), shadow.color);
        }
        // Taking the padding off again puts the shadow under its text, moved only by the offset.
        painter.drawImage(bounds.topLeft() + shadow.offset - QPointF(pad, pad), image);
    }
    draw(painter, QColor());
}

// ---------------------------------------------------------------- widget

PagedEntryWidget::PagedEntryWidget(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends moves only while a button is held, and the chevrons would not
    // react to hovering.
    setMouseTracking(true);
}

void PagedEntryWidget::setOnPageChanged(PageChanged onPageChanged) {
    onPageChanged_ = std::move(onPageChanged);
    // A derived view can ask hasPageCallback, so a new callback may change both its picture and
    // its size.
    update();
    updateGeometry();
}

// Stores the page as asked for, without checking its range and without calling the page callback.
void PagedEntryWidget::setPage(int page) {
    if (page == page_)
        return;
    page_ = page;
    // A compact form's height follows its page.
    updateGeometry();
    update();
}

void PagedEntryWidget::setTextColor(const ui::Ink& color) {
    textColor_ = color;
    update();
}

void PagedEntryWidget::setMutedColor(const ui::Ink& color) {
    mutedColor_ = color;
    update();
}

void PagedEntryWidget::setShadows(std::vector<EntryTextShadow> shadows) {
    shadows_ = std::move(shadows);
    update();
}

double PagedEntryWidget::canvasScale() const {
    // The smaller ratio keeps the whole slide visible: a widget of 960 x 600 gives 0.5, so the
    // slide covers 960 x 540 and the lowest 60 pixels stay free.
    return std::min(width() / ui::VirtualCanvas::kDesignWidth,
                    height() / ui::VirtualCanvas::kDesignHeight);
}

void PagedEntryWidget::paintScaledCanvas(QPainter& painter) const {
    const double s = canvasScale();
    // Scaling comes before the clip, so the clip is in design pixels. The painter is not restored,
    // so it stays scaled for whatever the caller draws afterwards.
    painter.scale(s, s);
    painter.setClipRect(
        QRectF(0, 0, ui::VirtualCanvas::kDesignWidth, ui::VirtualCanvas::kDesignHeight));
    paintCanvas(painter);
}

PagedEntryWidget::PagerArea PagedEntryWidget::canvasPagerArea(const EntryCanvasModel& model) const {
    PagerArea area;
    // The page comes from the model, not from page_, so a click steps from the page shown even
    // when another was requested.
    area.page = model.page;
    if (!model.pager)
        return area;
    const EntryCanvasGeometry g = entryCanvasGeometry(model, font());
    const double s = canvasScale();
    // The slide is anchored at the top left, so scaling alone maps design pixels to widget pixels.
    // This must match paintScaledCanvas, or clicks would miss the drawn buttons.
    auto toWidget = [s](const QRectF& r) {
        return QRectF(r.left() * s, r.top() * s, r.width() * s, r.height() * s);
    };
    area.previous = toWidget(g.previousButton);
    area.next = toWidget(g.nextButton);
    area.previousEnabled = model.canGoBack();
    area.nextEnabled = model.canGoForward();
    return area;
}

void PagedEntryWidget::changeEvent(QEvent* event) {
    // The old measurements are dropped before the base class handles the change, as that asks for
    // a repaint and a new geometry.
    if (event->type() == QEvent::FontChange)
        invalidatePages();
    QWidget::changeEvent(event);
}

// Disabled buttons are found too; callers check the enabled flags themselves. Without a pager the
// rectangles are empty and contain no point, so the answer is none.
PagerButton PagedEntryWidget::buttonAt(const QPointF& pos) const {
    const PagerArea area = pagerArea();
    if (area.previous.contains(pos))
        return PagerButton::previous;
    if (area.next.contains(pos))
        return PagerButton::next;
    return PagerButton::none;
}

void PagedEntryWidget::setHovered(PagerButton button) {
    if (hovered_ == button)
        return;
    hovered_ = button;
    const PagerArea area = pagerArea();
    // A disabled button still counts as hovered but keeps the ordinary cursor.
    const bool enabled = (button == PagerButton::previous && area.previousEnabled) ||
                         (button == PagerButton::next && area.nextEnabled);
    if (enabled)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    update();
}

bool PagedEntryWidget::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const PagerButton button = buttonAt(help->pos());
        if (button == PagerButton::none) {
            QToolTip::hideText();
            // Ignoring the event offers the tooltip request to the parent, while returning true
            // skips QWidget's own tooltip handling.
            event->ignore();
            return true;
        }
        QToolTip::showText(
            help->globalPos(),
            QString::fromLatin1(button == PagerButton::previous ? kPreviousPageTip : kNextPageTip),
            this);
        return true;
    }
    return QWidget::event(event);
}

void PagedEntryWidget::mousePressEvent(QMouseEvent* event) {
    // Any press sets this anew, so a press elsewhere or with another mouse button clears an older
    // one. An ignored press goes on to the parent; a press on a chevron, even a disabled one, does
    // not.
    pressed_ = event->button() == Qt::LeftButton ? buttonAt(event->position()) : PagerButton::none;
    if (pressed_ == PagerButton::none) {
        event->ignore();
        return;
    }
    event->accept();
}

void PagedEntryWidget::mouseReleaseEvent(QMouseEvent* event) {
    // Clearing the stored button while reading it lets one press turn at most one page.
    const PagerButton pressed = std::exchange(pressed_, PagerButton::none);
    if (pressed == PagerButton::none) {
        event->ignore();
        return;
    }
    event->accept();
    // Letting go away from the pressed button cancels the click. An empty callback must be caught
    // here, since calling an empty std::function throws.
    if (buttonAt(event->position()) != pressed || !onPageChanged_)
        return;
    const PagerArea area = pagerArea();
    // A disabled button does nothing.
    if (pressed == PagerButton::previous && area.previousEnabled)
        onPageChanged_(area.page - 1);
    else if (pressed == PagerButton::next && area.nextEnabled)
        onPageChanged_(area.page + 1);
}

void PagedEntryWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // A quick second click on a chevron is one more page, not a double tap.
    if (event->button() == Qt::LeftButton && buttonAt(event->position()) != PagerButton::none) {
        // Qt sends the double click in place of the second press, so without this call the release
        // that follows would find no pressed button.
        mousePressEvent(event);
        return;
    }
    event->ignore();
}

void PagedEntryWidget::mouseMoveEvent(QMouseEvent* event) {
    setHovered(buttonAt(event->position()));
    // The parent still gets the move, so it can follow the pointer over the slide.
    event->ignore();
}

void PagedEntryWidget::leaveEvent(QEvent* event) {
    // No move event arrives once the pointer is outside, so the hover and its cursor are reset
    // here.
    setHovered(PagerButton::none);
    QWidget::leaveEvent(event);
}

} // namespace qv::verses

#include "moc_entry_canvas.cpp"
