/*
 * Turns a dictionary entry into pages of lines and draws one page, either on a scaled canvas or as
 * a compact column for a card. The entry is split into labelled sections, flattened into a stream
 * of lines and packed into pages, which pages() keeps until invalidatePages drops them.
 * canvasModel combines the current page, the tag and the pager state, and both forms draw from it.
 * In compact form, compactLayout is the one source of geometry for painting, height and pager hit
 * areas, so a change there reaches all three.
 */
#include "features/verses/widgets/strongs_entry_view.h"

#include "core/ui/paint_util.h"
#include "core/ui/virtual_canvas.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace qv::verses {

using pagination::EntryLine;
using pagination::EntryPage;
using pagination::StreamItem;

namespace {

// One section before it is flattened: the label serves both as its heading and as the section name
// carried by each of its lines.
struct StrongsBlock {
    QString label;
    std::vector<EntryLine> lines;
};

// EntryLine takes the text before the label, so the value goes second and the label third. For
// "Original Word" and a lemma, the lemma becomes the line's text.
EntryLine labelValue(const QString& label, const QString& value) {
    return {EntryLine::Kind::LabelValue, value, label};
}

EntryLine phrase(const QString& text) {
    return {EntryLine::Kind::Phrase, text, {}};
}

// An unset field and an empty one are treated alike, so neither leaves a label with nothing after
// it.
bool presentAndNotEmpty(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

void appendPhrases(std::vector<EntryLine>& lines, const QStringList& texts) {
    for (const QString& t : texts)
        lines.push_back(phrase(t));
}

// Gives the sections in reading order: definition, lexicon, usage. The definition is always
// present and holds at least the number and the original word, so the stream built from it is
// never empty.
std::vector<StrongsBlock> sections(const StrongsEntry& entry) {
    std::vector<StrongsBlock> blocks;

    StrongsBlock definition{QString::fromLatin1(kStrongsDefinitionSection), {}};
    definition.lines.push_back(labelValue(entry.isGreek()
                                              ? QStringLiteral("Greek Strong's Number")
                                              : QStringLiteral("Hebrew Strong's Number"),
                                          entry.id));
    definition.lines.push_back(labelValue(QStringLiteral("Original Word"), entry.lemma));
    if (presentAndNotEmpty(entry.transliteration))
        definition.lines.push_back(
            labelValue(QStringLiteral("Transliteration"), *entry.transliteration));
    if (presentAndNotEmpty(entry.pronunciation))
        definition.lines.push_back(
            labelValue(QStringLiteral("Phonetic Spelling"), *entry.pronunciation));
    if (presentAndNotEmpty(entry.partsOfSpeech))
        definition.lines.push_back(
            labelValue(QStringLiteral("Parts of Speech"), *entry.partsOfSpeech));
    appendPhrases(definition.lines, pagination::splitDefinitionToLines(entry.definition));
    blocks.push_back(std::move(definition));

    if (presentAndNotEmpty(entry.extendedDefinitionHtml)) {
        const QStringList lines = pagination::flattenHtmlToLines(*entry.extendedDefinitionHtml);
        // Markup can flatten to no lines at all, and then the whole lexicon section is left out,
        // heading included.
        if (!lines.isEmpty()) {
            StrongsBlock lexicon{entry.isGreek() ? QStringLiteral("Thayer's · Greek Lexicon")
                                                 : QStringLiteral("BDB · Hebrew Lexicon"),
                                 {}};
            appendPhrases(lexicon.lines, lines);
            blocks.push_back(std::move(lexicon));
        }
    }

    // Kept even when it yields no line: it then shows as a heading alone.
    if (presentAndNotEmpty(entry.kjvUsage)) {
        StrongsBlock usage{QString::fromLatin1(kKjvUsageSection), {}};
        appendPhrases(usage.lines, pagination::splitDefinitionToLines(*entry.kjvUsage));
        // The count belongs to the usage section, so it is shown only when there is usage text.
        if (entry.usageTotalCount)
            usage.lines.push_back(labelValue(QStringLiteral("Total Occurrences"),
                                             QString::number(*entry.usageTotalCount)));
        blocks.push_back(std::move(usage));
    }
    return blocks;
}

// The compact form's type, in the console's sizes.
constexpr double kCardLabel = 12;
// Size of the compact pager's arrows. It also sets the least height of a header row with a pager:
// 28 + 4 = 32.
constexpr int kCardChevron = 28;
constexpr double kCardTitle = 16;
constexpr double kCardHeading = 13;
constexpr double kCardBody = 14;
constexpr double kCardHeaderGap = 6;
constexpr double kCardTitleGap = 8;
// Added after every item. A heading adds its own space before it as well, so it stands 4 + 8 = 12
// below the item above.
constexpr double kCardItemGap = 4;
constexpr double kCardHeadingSpace = 8;

// Without a weight the range keeps that of the layout's font, which lets a label turn italic and
// still match the weight of its value.
QTextLayout::FormatRange cardRange(int start, int length, const QColor& color,
                                   std::optional<int> weight = std::nullopt, bool italic = false) {
    QTextLayout::FormatRange range;
    range.start = start;
    range.length = length;
    range.format.setForeground(color);
    if (weight)
        range.format.setFontWeight(*weight);
    if (italic)
        range.format.setFontItalic(true);
    return range;
}

// Text laid out wrapped at a width, between words; its height is the
// layout's.
std::shared_ptr<QTextLayout> cardLayout(const QString& text, const QFont& font,
                                        const QList<QTextLayout::FormatRange>& formats,
                                        double width, double& height) {
    auto layout = std::make_shared<QTextLayout>(text, font);
    layout->setFormats(formats);
    QTextOption option(Qt::AlignLeft);
    // Breaks inside a word only when the word alone is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    double y = 0;
    // createLine returns an invalid line once the text is used up, which ends the loop. Each line
    // must be given its width before its height is read, because the width decides what text falls
    // on it.
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        ui::setWrappedLineWidth(*layout, line, std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    height = y;
    return layout;
}

// The header already names the page's section.
std::vector<StreamItem> withoutDuplicateLeadingHeading(const std::vector<StreamItem>& left,
                                                       const QString& section) {
    // Looks at the first line only, so a heading further down the page, where a new section
    // begins, is kept.
    if (!left.empty() && left.front().line.kind == EntryLine::Kind::Heading &&
        left.front().line.text == section)
        return {left.begin() + 1, left.end()};
    return left;
}

} // namespace

// Puts a heading before every section but the first, whose name is shown by the page header alone.
// An entry with all three sections gives definition lines, lexicon heading, lexicon lines, usage
// heading, usage lines. Each item carries its section's label, so a page can tell which section it
// shows.
std::vector<StreamItem> strongsEntryStream(const StrongsEntry& entry) {
    std::vector<StreamItem> stream;
    bool first = true;
    for (const StrongsBlock& block : sections(entry)) {
        if (!first)
            stream.push_back({{EntryLine::Kind::Heading, block.label, {}}, block.label});
        first = false;
        for (const EntryLine& line : block.lines)
            stream.push_back({line, block.label});
    }
    return stream;
}

// Both pageCount and pages() go through here, so with the same entry and font they agree on the
// number of pages.
std::vector<EntryPage> paginateStrongsEntry(const StrongsEntry& entry,
                                            const pagination::LineMeasurer& measure,
                                            const pagination::LineCutter& cut) {
    return pagination::packInReadingOrder(strongsEntryStream(entry), measure, cut);
}

// Paginates the whole entry on every call and keeps nothing. It serves callers that need a count
// for a given font without asking a view for its pages.
int StrongsEntryView::pageCount(const StrongsEntry& entry, const QFont& placeFont) {
    return int(paginateStrongsEntry(entry, pagination::measurerFor(placeFont),
                                    pagination::cutterFor(placeFont))
                   .size());
}

int StrongsEntryView::pageCount(const StrongsEntry& entry, const QWidget* context) {
    return pageCount(entry, context ? context->font() : QApplication::font());
}

StrongsEntryView::StrongsEntryView(QWidget* parent) : PagedEntryWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Lets a layout ask heightForWidth, which the compact form needs because its height depends on
    // how the text wraps.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StrongsEntryView::setEntry(const StrongsEntry& entry) {
    entry_ = entry;
    invalidatePages();
}

// The tag only changes the title and takes no part in pagination, so the pages are kept. The
// geometry is updated because a longer title may wrap onto more lines in the compact form.
void StrongsEntryView::setTag(const SelectedStrongsTag& tag) {
    tag_ = tag;
    updateGeometry();
    update();
}

void StrongsEntryView::invalidatePages() {
    pages_.reset();
    updateGeometry();
    update();
}

// Built on first use and then kept. The pages fit the font they were measured with, so they must
// be dropped through invalidatePages when the entry or that font changes.
const std::vector<EntryPage>& StrongsEntryView::pages() const {
    if (!pages_)
        pages_ = paginateStrongsEntry(entry_, pagination::measurerFor(font()),
                                      pagination::cutterFor(font()));
    return *pages_;
}

EntryCanvasModel StrongsEntryView::canvasModel() const {
    const auto& all = pages();
    EntryCanvasModel model;
    model.pageCount = int(all.size());
    // page_ may be out of range after a change of entry, and the result is used as an index just
    // below. The model carries the clamped page, while page_ itself is left alone.
    model.page = pagination::clampPage(page_, model.pageCount);
    const EntryPage& shown = all[size_t(model.page)];
    model.header = shown.section;
    // Only the left column is trimmed, as it is read first; a heading at the top of the right
    // column stays.
    model.left = withoutDuplicateLeadingHeading(shown.left, shown.section);
    model.right = shown.right;
    // Arrows need both somewhere to go and someone to tell, so a view without a callback shows
    // just the page indicator.
    model.pager = hasPageCallback() && model.pageCount > 1;
    model.chevronSize = 46;
    // Without a verse the title is the lemma. With one it is the reference in bold, followed by
    // the tapped word in quotes when there is one.
    if (!tag_.verseRef) {
        model.title.push_back({entry_.lemma, 700, textColor()});
    } else {
        model.title.push_back({*tag_.verseRef, 700, textColor()});
        if (tag_.englishWord && !tag_.englishWord->isEmpty())
            model.title.push_back(
                {QStringLiteral(": \"") + *tag_.englishWord + u'"', 400, textColor()});
    }
    return model;
}

EntryCanvasLook StrongsEntryView::canvasLook() const {
    EntryCanvasLook look;
    look.text = textColor();
    look.muted = mutedColor();
    look.heading = mutedColor();
    look.headerColor = mutedColor();
    look.headerWeight = 600;
    look.shadows = shadows_;
    return look;
}

void StrongsEntryView::paintCanvas(QPainter& painter) const {
    paintEntryCanvas(painter, canvasModel(), canvasLook(), font(), hovered());
}

// The pages are kept, since pagination does not depend on the form; only the height and the
// drawing change.
void StrongsEntryView::setCompact(bool compact) {
    compact_ = compact;
    updateGeometry();
    update();
}

// Works from top to bottom with y as the running position: header row, title, then the page's
// lines. Nothing is cached, so each call lays the text out again from the current font, tag and
// page.
StrongsEntryView::CompactLayout StrongsEntryView::compactLayout(double width) const {
    CompactLayout out;
    const EntryCanvasModel model = canvasModel();
    const QFont place = font();
    // Keeps the text layouts from getting a zero or negative width before the widget has a real
    // size.
    width = std::max(1.0, width);

    // Header row: the section, then the indicator or the pager.
    const QFont indicatorFont = interFont(place, kCardLabel, 600);
    const double labelWidth = QFontMetricsF(indicatorFont).horizontalAdvance(model.indicator());
    double rowHeight = QFontMetricsF(indicatorFont).height();
    double indicatorLeft = width - labelWidth;
    out.hasPager = model.pager;
    if (out.hasPager) {
        rowHeight = std::max(rowHeight, kCardChevron + 4.0);
        out.pager = pagerRects(width, 0, rowHeight, labelWidth, kCardChevron);
        indicatorLeft = out.pager.whole.left();
    } else {
        out.indicator = QRectF(indicatorLeft, 0, labelWidth, rowHeight);
    }
    // Leaves a gap of 8 before the indicator or pager. At width 320 with an indicator 40 wide, the
    // indicator starts at 280 and the section gets 272; a longer name takes the branch below.
    out.section = QRectF(0, 0, std::max(0.0, indicatorLeft - 8), rowHeight);
    const QFont sectionFont = interFont(place, kCardLabel, 700);
    const QFontMetricsF sectionMetrics(sectionFont);
    if (sectionMetrics.horizontalAdvance(model.header) > out.section.width()) {
        // No room beside the pager: the section on a line of its own above it.
        const double above = sectionMetrics.height() + 2;
        out.section = QRectF(0, 0, width, sectionMetrics.height());
        // Moves everything that was placed beside the section. Either the pager or the indicator
        // is unset here, and shifting that one has no effect because hasPager decides which is
        // used. With a section height of 15, a row of 32 moves down 17 and the header ends at 49.
        out.pager.previous.translate(0, above);
        out.pager.label.translate(0, above);
        out.pager.next.translate(0, above);
        out.pager.whole.translate(0, above);
        out.indicator.translate(0, above);
        rowHeight += above;
    }
    double y = rowHeight + kCardHeaderGap;

    // Places a block at the current y and moves y past it, so the blocks must be added in the
    // order in which they are read. Gaps are left to the caller.
    const auto add = [&](const QString& text, const QFont& font,
                         const QList<QTextLayout::FormatRange>& formats) {
        double height = 0;
        auto layout = cardLayout(text, font, formats, width, height);
        out.blocks.push_back({std::move(layout), QPointF(0, y), QRectF(0, y, width, height)});
        y += height;
    };

    // The title: the reference (or lemma) bold, the word after it regular.
    QString title;
    QList<QTextLayout::FormatRange> titleRuns;
    for (const CanvasTitleRun& run : model.title) {
        // The start is the title's length before the run is appended, so the range must be made
        // first. For John 3:16 the first run covers 0 to 9, and the quoted word starts at 9.
        titleRuns << cardRange(int(title.size()), int(run.text.size()), run.color, run.weight);
        title += run.text;
    }
    add(title, interFont(place, kCardTitle, 700), titleRuns);
    y += kCardTitleGap;

    // The canvas's two columns become one here, the left column followed by the right, which keeps
    // the reading order.
    std::vector<pagination::StreamItem> items = model.left;
    items.insert(items.end(), model.right.begin(), model.right.end());
    for (const pagination::StreamItem& item : items) {
        const EntryLine& line = item.line;
        switch (line.kind) {
        case EntryLine::Kind::Heading:
            y += kCardHeadingSpace;
            add(line.text, interFont(place, kCardHeading, 700),
                {cardRange(0, int(line.text.size()), mutedColor())});
            break;
        case EntryLine::Kind::LabelValue: {
            const QString head = line.label + QStringLiteral(": ");
            // Label and value share one layout so that they wrap as one paragraph. With "Original
            // Word: " the italic range covers the first 15 characters and the value's range starts
            // at 15.
            add(head + line.text, interFont(place, kCardBody, 400),
                {cardRange(0, int(head.size()), mutedColor(), std::nullopt, true),
                 cardRange(int(head.size()), int(line.text.size()), textColor())});
            break;
        }
        case EntryLine::Kind::ItalicPhrase:
            add(line.text, interFont(place, kCardBody, 400, true),
                {cardRange(0, int(line.text.size()), mutedColor())});
            break;
        case EntryLine::Kind::Phrase:
            add(line.text, interFont(place, kCardBody, 400),
                {cardRange(0, int(line.text.size()), textColor())});
            break;
        }
        y += kCardItemGap;
    }
    // Rounded up because heightForWidth converts it to a whole number, which would otherwise cut a
    // height of 141.2 to 141 and clip the last line.
    out.height = std::ceil(y);
    return out;
}

void StrongsEntryView::paintCompact(QPainter& painter) const {
    const CompactLayout layout = compactLayout(width());
    const EntryCanvasModel model = canvasModel();
    const QFont place = font();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont sectionFont = interFont(place, kCardLabel, 700);
    const QFont indicatorFont = interFont(place, kCardLabel, 600);
    painter.setFont(sectionFont);
    painter.setPen(mutedColor());
    // Even on a line of its own the section may be wider than the card, so it is shortened to fit
    // its box.
    painter.drawText(
        layout.section, Qt::AlignLeft | Qt::AlignVCenter,
        ui::elideForBox(painter, QFontMetrics(sectionFont), model.header, layout.section));
    if (layout.hasPager) {
        paintInlinePager(painter, layout.pager, model.indicator(), indicatorFont, mutedColor(),
                         model.canGoBack(), model.canGoForward(), hovered(), {});
    } else {
        painter.setFont(indicatorFont);
        painter.drawText(layout.indicator, Qt::AlignLeft | Qt::AlignVCenter, model.indicator());
    }
    for (const CompactBlock& block : layout.blocks) {
        // The pen colours only text that has no colour from its own ranges.
        painter.setPen(textColor());
        ui::drawWrappedLayout(painter, *block.layout, block.at, block.box);
    }
}

// Tells the base class where the arrows are and which of them work. The compact form takes the
// rectangles from the same layout as the painting, so clicks land on what is drawn; without a
// pager only the page number is filled in.
PagedEntryWidget::PagerArea StrongsEntryView::pagerArea() const {
    if (!compact_)
        return canvasPagerArea(canvasModel());
    const EntryCanvasModel model = canvasModel();
    PagerArea area;
    area.page = model.page;
    const CompactLayout layout = compactLayout(width());
    if (!layout.hasPager)
        return area;
    area.previous = layout.pager.previous;
    area.next = layout.pager.next;
    area.previousEnabled = model.canGoBack();
    area.nextEnabled = model.canGoForward();
    return area;
}

int StrongsEntryView::heightForWidth(int width) const {
    if (compact_)
        return int(compactLayout(width).height);
    // The full form keeps the proportions of the design canvas, whatever the entry's length.
    return int(width * ui::VirtualCanvas::kDesignHeight / ui::VirtualCanvas::kDesignWidth);
}

QSize StrongsEntryView::sizeHint() const {
    if (compact_)
        return {320, heightForWidth(320)};
    return {480, 270};
}

void StrongsEntryView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (compact_)
        paintCompact(painter);
    else
        paintScaledCanvas(painter);
}

} // namespace qv::verses

#include "moc_strongs_entry_view.cpp"
