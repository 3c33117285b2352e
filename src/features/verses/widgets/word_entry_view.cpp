/*
 * Turns a dictionary entry into lines, packs those into pages and draws the current page, either
 * as a scaled slide or as a compact card. sections() fixes the order of the lines; the slide
 * stream and the card's pages are both built from it with the same heading rules. The setters
 * store their value and ask for a repaint, and for a relayout where the size may change; the
 * layout itself is worked out when painting, sizing or the pager needs it. Slide pages are cached
 * until invalidatePages() drops them, while the card is paginated anew at each request.
 */
#include "features/verses/widgets/word_entry_view.h"

#include "core/ui/app_colors.h"
#include "core/ui/ink.h"
#include "core/ui/paint_util.h"
#include "core/ui/virtual_canvas.h"
#include "features/display_settings/display_settings_notifier.h"
#include "platform/state/container.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace qv::verses {

using pagination::EntryLine;
using pagination::EntryPage;
using pagination::StreamItem;

namespace {

// A part of speech or a pooled list stands with its entries: never alone at
// the foot of a column, and named again on a page it runs on to (the slide's
// header names the source, not the section).
constexpr pagination::HeadingRules kWordHeadings{.keepWithNext = true, .repeatOnNewPage = true};

// One heading with the lines under it. The lines and definitionOf run in parallel, so code that
// appends lines must bring definitionOf to the same length before cardPages() reads the block.
struct WordBlock {
    QString label;
    std::vector<EntryLine> lines;
    // Whose lines these are: the meaning's index (-1 for the pooled lists) and,
    // per line, the definition's index (-1 for the meaning's own examples).
    int meaning = -1;
    std::vector<int> definitionOf;
};

QString quoted(const QString& text) {
    return u'"' + text + u'"';
}

// Each example is one item, as each definition is: a slide cuts an item
// only where it alone is taller than a column.
void appendQuoted(std::vector<EntryLine>& lines, const QStringList& examples) {
    for (const QString& example : examples)
        lines.push_back({EntryLine::Kind::ItalicPhrase, quoted(example.simplified()), {}});
}

// The member pointer picks the list, so synonyms and antonyms share this code. Duplicates are
// dropped by exact, case-sensitive comparison and the first one keeps its place: "big, large" and
// "large, huge" give big, large, huge.
QStringList pooled(const WordEntry& entry, QStringList WordMeaning::*list) {
    QStringList out;
    for (const WordMeaning& meaning : entry.meanings)
        for (const QString& token : meaning.*list)
            if (!out.contains(token))
                out.append(token);
    return out;
}

// A meaning without any line yields no block, yet m still counts it, so a block's meaning remains
// a valid index into entry.meanings.
std::vector<WordBlock> sections(const WordEntry& entry) {
    std::vector<WordBlock> blocks;
    for (int m = 0; m < entry.meanings.size(); ++m) {
        const WordMeaning& meaning = entry.meanings[m];
        WordBlock block{meaning.partOfSpeech, {}, m, {}};
        // Assigns an owner to the lines added since the last call: resize() leaves existing
        // entries alone and fills only the new ones. With two lines owned and five present,
        // entries 2 to 4 get this index. It has to run before the next owner's lines are appended.
        auto own = [&block](int definition) {
            block.definitionOf.resize(block.lines.size(), definition);
        };
        int number = 0;
        for (const WordDefinition& definition : meaning.definitions) {
            // An empty definition still takes its number.
            ++number;
            const QString text = definition.definition.simplified();
            if (!text.isEmpty())
                block.lines.push_back(
                    {EntryLine::Kind::Phrase, QStringLiteral("%1. %2").arg(number).arg(text), {}});
            appendQuoted(block.lines, definition.examples);
            // The printed number counts from one, the owner from zero as an index into
            // definitions. A definition with neither text nor examples adds no line, so
            // cardPages() never lists it.
            own(number - 1);
        }
        appendQuoted(block.lines, meaning.examples);
        own(-1);
        if (!block.lines.empty())
            blocks.push_back(std::move(block));
    }
    const std::pair<const char*, QStringList WordMeaning::*> pools[] = {
        {"Synonyms", &WordMeaning::synonyms}, {"Antonyms", &WordMeaning::antonyms}};
    for (const auto& [label, list] : pools) {
        const QStringList tokens = pooled(entry, list);
        if (tokens.isEmpty())
            continue;
        // Meaning -1 makes cardPages() put these lines in the page's pools instead of in a slice
        // of a meaning.
        WordBlock block{QString::fromLatin1(label), {}, -1, {}};
        for (const QString& line : pagination::packTokens(tokens))
            block.lines.push_back({EntryLine::Kind::Phrase, line, {}});
        block.definitionOf.resize(block.lines.size(), -1);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// One page of the compact card: what slide p of the screens holds, as the
// card draws it (definitions under their meaning, then the pooled lists).
struct CardPage {
    // Slices refer to the entry by index, so they are only meaningful together with the entry they
    // were built from; the pools carry their own text.
    std::vector<pagination::CompactSlice> slices;
    std::vector<std::pair<QString, QStringList>> pools;
};

// The card's pages are the screens' slides, so that a page number means the
// same on the card, in preview, live and under the arrow keys. A definition
// that runs on from one slide to the next shows on both of their pages.
std::vector<CardPage> cardPages(const WordEntry& entry) {
    // Says where a stream item came from. The owners run parallel to the stream, and an item's
    // origin after packing leads back to its entry in both.
    struct Owner {
        int meaning;
        int definition; // -1: the meaning's examples; -2: its heading
    };
    std::vector<StreamItem> stream;
    std::vector<Owner> owners;
    // Has to produce the same items in the same order as wordEntryStream(); otherwise the card's
    // page breaks would drift away from the slides'.
    for (const WordBlock& block : sections(entry)) {
        stream.push_back({{EntryLine::Kind::Heading, block.label, {}}, block.label});
        owners.push_back({block.meaning, -2});
        for (size_t i = 0; i < block.lines.size(); ++i) {
            stream.push_back({block.lines[i], block.label});
            owners.push_back({block.meaning, block.definitionOf[i]});
        }
    }
    // Measured with the program's font, not the card's own, so a font set on the card alone does
    // not move its page breaks.
    const QFont place = QApplication::font();
    const auto slides = pagination::packInReadingOrder(stream, pagination::measurerFor(place),
                                                       pagination::cutterFor(place), kWordHeadings);
    std::vector<CardPage> pages;
    for (const EntryPage& slide : slides) {
        CardPage page;
        // The columns are joined left before right to restore reading order; the comparisons with
        // back() below merge only neighbours and depend on it.
        std::vector<StreamItem> items = slide.left;
        items.insert(items.end(), slide.right.begin(), slide.right.end());
        for (const StreamItem& item : items) {
            // A negative origin becomes a huge value here, so the bound below drops it along with
            // those past the end.
            const size_t at = size_t(item.origin);
            if (at >= owners.size())
                continue;
            const Owner owner = owners[at];
            if (owner.meaning < 0) {
                // The pool's heading needs no entry of its own, because the label is taken from
                // the section of the lines that follow.
                if (owner.definition == -2)
                    continue;
                const QString& label = stream[at].section;
                // Lines of one pool that run from the left column into the right join the same
                // list, while each new page starts its own.
                if (page.pools.empty() || page.pools.back().first != label)
                    page.pools.push_back({label, {}});
                page.pools.back().second.append(item.line.text);
                continue;
            }
            // A heading opens the slice as well, so one that is repeated at the top of a page does
            // not lead to a second slice for the same meaning.
            if (page.slices.empty() || page.slices.back().meaningIndex != owner.meaning)
                page.slices.push_back({owner.meaning, {}, false});
            auto& slice = page.slices.back();
            // A definition's text and examples are separate items with one owner, so owners 0, 0,
            // 1 list definitions 0 and 1 once each. The card later draws a listed definition
            // whole. A heading, owner -2, matches neither branch.
            if (owner.definition >= 0 && (slice.definitionIndices.empty() ||
                                          slice.definitionIndices.back() != owner.definition))
                slice.definitionIndices.push_back(owner.definition);
            else if (owner.definition == -1)
                slice.endsMeaning = true;
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

// Compact sizes, in logical pixels.
constexpr double kCompactLabel = 12;
constexpr int kCompactChevron = 28;
constexpr double kNumberColumn = 24;

} // namespace

// Flattens the blocks, each heading directly before its lines. cardPages() builds the same
// sequence beside its owners, so a change to one belongs in both.
std::vector<StreamItem> wordEntryStream(const WordEntry& entry) {
    std::vector<StreamItem> stream;
    for (const WordBlock& block : sections(entry)) {
        stream.push_back({{EntryLine::Kind::Heading, block.label, {}}, block.label});
        for (const EntryLine& line : block.lines)
            stream.push_back({line, block.label});
    }
    return stream;
}

std::vector<EntryPage> paginateWordCanvas(const WordEntry& entry,
                                          const pagination::LineMeasurer& measure,
                                          const pagination::LineCutter& cut) {
    return pagination::packInReadingOrder(wordEntryStream(entry), measure, cut, kWordHeadings);
}

// Hue and saturation stay as they are. A lightness of 0.50 becomes 0.68; 0.90 would reach 1.08 and
// is held at 1.0, which is white.
QColor lightenedHeadingColor(const QColor& reference) {
    ui::Hsl hsl = ui::toHsl(reference);
    hsl.lightness = std::clamp(hsl.lightness + 0.18, 0.0, 1.0);
    return ui::fromHsl(hsl);
}

// Paginates from scratch and keeps nothing, so it needs no view but costs a full measuring pass at
// each call.
int WordEntryView::canvasPageCount(const WordEntry& entry, const QFont& placeFont) {
    return int(paginateWordCanvas(entry, pagination::measurerFor(placeFont),
                                  pagination::cutterFor(placeFont))
                   .size());
}

int WordEntryView::pageCount(const WordEntry& entry, const QWidget* context) {
    return canvasPageCount(entry, context ? context->font() : QApplication::font());
}

WordEntryView::WordEntryView(state::Container* container, QWidget* parent)
    : PagedEntryWidget(parent),
      referenceColor_(
          QColor::fromRgba(display_settings::DisplaySettings::defaults().reference.color)) {
    // Both layouts derive their height from their width, and the policy announces that to the
    // parent layout.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (container) {
        container->listenWhile(
            this,
            state::select(
                display_settings::displaySettingsNotifierProvider,
                [](const display_settings::DisplaySettings& s) { return s.reference.color; }),
            [this](display_settings::Argb color) {
                // Colour plays no part in measuring, so the cached pages stay valid and a repaint
                // is enough.
                referenceColor_ = QColor::fromRgba(color);
                update();
            },
            true);
    }
}

void WordEntryView::setOnPanel(bool onPanel) {
    onPanel_ = onPanel;
    update();
}

// The adapted colour is derived at each call and the stored one is left untouched, so leaving the
// panel brings it back.
QColor WordEntryView::referenceColor() const {
    return onPanel_ ? ui::accentText(referenceColor_.rgba()).now() : referenceColor_;
}

// On a panel in the light look the headings share the header's colour, since lightening would work
// against the pale fill. Otherwise the stored colour is lightened, not the one adapted for panels.
QColor WordEntryView::headingColor() const {
    if (onPanel_ && !ui::lookIsDark())
        return referenceColor();
    return lightenedHeadingColor(referenceColor_);
}

// The page number is left as it was; a shorter entry is handled by clamping wherever the page is
// read.
void WordEntryView::setEntry(const WordEntry& entry) {
    entry_ = entry;
    invalidatePages();
}

// The cached slides depend on the entry and the font, not on this flag, so they are kept. The
// height for a given width does change, hence updateGeometry().
void WordEntryView::setCompact(bool compact) {
    compact_ = compact;
    updateGeometry();
    update();
}

// Has to run whenever the entry or the font changes, the two inputs of the cached pages; a plain
// update() would repaint the old ones.
void WordEntryView::invalidatePages() {
    canvasPages_.reset();
    updateGeometry();
    update();
}

// Built at the first request after a reset. The returned reference is valid only until the next
// invalidatePages().
const std::vector<EntryPage>& WordEntryView::canvasPages() const {
    if (!canvasPages_)
        canvasPages_ = paginateWordCanvas(entry_, pagination::measurerFor(font()),
                                          pagination::cutterFor(font()));
    return *canvasPages_;
}

int WordEntryView::currentPageCount() const {
    return compact_ ? int(cardPages(entry_).size()) : int(canvasPages().size());
}

int WordEntryView::shownPage() const {
    return pagination::clampPage(page_, currentPageCount());
}

EntryCanvasModel WordEntryView::canvasModel() const {
    const auto& pages = canvasPages();
    EntryCanvasModel model;
    model.pageCount = int(pages.size());
    model.page = pagination::clampPage(page_, model.pageCount);
    const EntryPage& shown = pages[size_t(model.page)];
    model.header = entry_.source;
    model.left = shown.left;
    model.right = shown.right;
    // Shown only if a callback can act on it and there is somewhere to go, the same condition as
    // in compactLayout().
    model.pager = hasPageCallback() && model.pageCount > 1;
    model.chevronSize = 56;
    model.title.push_back({entry_.word, 700, textColor()});
    if (entry_.phonetic && !entry_.phonetic->isEmpty())
        model.title.push_back({QStringLiteral("   ") + *entry_.phonetic, 400, mutedColor()});
    return model;
}

EntryCanvasLook WordEntryView::canvasLook() const {
    EntryCanvasLook look;
    look.text = textColor();
    look.muted = mutedColor();
    look.heading = headingColor();
    look.headerColor = referenceColor();
    look.headerWeight = 700;
    look.shadows = shadows_;
    return look;
}

void WordEntryView::paintCanvas(QPainter& painter) const {
    paintEntryCanvas(painter, canvasModel(), canvasLook(), font(), hovered());
}

// Lays the card out from the top down: y is the next free offset, and each step adds the height it
// used. Painting, pagerArea() and heightForWidth() all go through here, so the drawn text, the
// pager's areas and the reserved height agree for the same width.
WordEntryView::CompactLayout WordEntryView::compactLayout(double width) const {
    CompactLayout out;
    const QFont place = font();
    const std::vector<CardPage> pages = cardPages(entry_);
    const int count = int(pages.size());
    const int p = pagination::clampPage(page_, count);
    double y = 0;

    auto add = [&](const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
                   bool elide = false) {
        out.texts.push_back({rect, text, font, color, elide});
    };
    // Wrapped text at a width; returns its height.
    auto wrapped = [&](double x, double top, double w, const QString& text, const QFont& font,
                       const QColor& color) {
        // The height of 1e6 is practically unbounded, so the result is the full wrapped height.
        // The flags match those paintEvent() draws with; differing ones could wrap to another
        // number of lines than was measured.
        const QRectF bounds = QFontMetricsF(font).boundingRect(
            QRectF(0, 0, std::max(1.0, w), 1e6), Qt::TextWordWrap | Qt::AlignLeft, text);
        add(QRectF(x, top, w, bounds.height()), text, font, color);
        return bounds.height();
    };

    // Header row: the source, then the indicator or the pager.
    const QFont sourceFont = interFont(place, kCompactLabel, 700);
    const QFont indicatorFont = interFont(place, kCompactLabel, 600);
    const QString indicator = pageIndicatorText(p, count);
    const double labelWidth = QFontMetricsF(indicatorFont).horizontalAdvance(indicator);
    out.hasPager = hasPageCallback() && count > 1;
    double rowHeight = QFontMetricsF(indicatorFont).height();
    double indicatorLeft = width - labelWidth;
    // With a pager the row is at least 32 high, 28 for the chevron plus 4, and the indicator is
    // not added to the texts because paintEvent() draws it together with the buttons.
    if (out.hasPager) {
        rowHeight = std::max(rowHeight, kCompactChevron + 4.0);
        out.pager = pagerRects(width, 0, rowHeight, labelWidth, kCompactChevron);
        indicatorLeft = out.pager.whole.left();
    } else {
        add(QRectF(indicatorLeft, 0, labelWidth, rowHeight), indicator, indicatorFont,
            mutedColor());
    }
    // Comes after indicatorLeft is final, so a long source is elided before it reaches the
    // indicator or the pager. The maximum keeps the width from going negative on a very narrow
    // card.
    add(QRectF(0, 0, std::max(0.0, indicatorLeft), rowHeight), entry_.source, sourceFont,
        referenceColor(), true);
    y += rowHeight + 4;

    // The word (wrapping) and its phonetic spelling, aligned at the bottom.
    const QFont wordFont = interFont(place, 22, 700);
    const QFont phoneticFont = interFont(place, 13, 400);
    const bool hasPhonetic = entry_.phonetic && !entry_.phonetic->isEmpty();
    const double phoneticWidth =
        hasPhonetic ? QFontMetricsF(phoneticFont).horizontalAdvance(*entry_.phonetic) : 0;
    // The phonetic spelling is given its full width first and the word wraps in the rest: at 300
    // wide with a spelling of 60, the word has 232.
    const double wordRoom = std::max(1.0, width - (hasPhonetic ? phoneticWidth + 8 : 0));
    const double wordNatural = QFontMetricsF(wordFont).horizontalAdvance(entry_.word);
    // The extra pixel is slack against rounding, which could otherwise wrap a word that fits.
    const double wordWidth = std::min(wordNatural + 1, wordRoom);
    const double wordHeight = wrapped(0, y, wordWidth, entry_.word, wordFont, textColor());
    if (hasPhonetic) {
        const double h = QFontMetricsF(phoneticFont).height();
        // The taller of the two sets the row. With y at 40, a word 60 high and a spelling 16 high,
        // the bottom is 100 and the spelling starts at 84, level with the word's last line.
        const double rowBottom = y + std::max(wordHeight, h);
        add(QRectF(wordWidth + 8, rowBottom - h, phoneticWidth + 1, h), *entry_.phonetic,
            phoneticFont, mutedColor());
        y = rowBottom;
    } else {
        y += wordHeight;
    }

    const QColor heading = headingColor();
    const QFont headingFont = interFont(place, 14, 700);
    const QFont bodyFont = interFont(place, 14, 400);
    const QFont exampleFont = interFont(place, 14, 400, true);
    const QFont smallExampleFont = interFont(place, 12.88, 400, true);
    for (const pagination::CompactSlice& slice : pages[size_t(p)].slices) {
        if (slice.meaningIndex < 0 || slice.meaningIndex >= entry_.meanings.size())
            continue;
        const WordMeaning& meaning = entry_.meanings[slice.meaningIndex];
        y += 10;
        // wrapped() gets y as it is before the sum, so the text lands at the old offset and y then
        // moves past it.
        y += wrapped(0, y, width, meaning.partOfSpeech, headingFont, heading) + 4;
        for (int index : slice.definitionIndices) {
            if (index < 0 || index >= meaning.definitions.size())
                continue;
            const WordDefinition& definition = meaning.definitions[index];
            const double top = y;
            // The number does not advance y, so the definition starts beside it and its wrapped
            // lines stay clear of the number's column. The index also counts empty definitions,
            // which keeps the number equal to the slide's.
            add(QRectF(0, top, kNumberColumn, QFontMetricsF(bodyFont).height()),
                QStringLiteral("%1.").arg(index + 1), bodyFont, mutedColor());
            const double textWidth = std::max(1.0, width - kNumberColumn);
            y += wrapped(kNumberColumn, y, textWidth, definition.definition, bodyFont, textColor());
            for (const QString& example : definition.examples)
                y += wrapped(kNumberColumn, y, textWidth, quoted(example), smallExampleFont,
                             mutedColor());
            y += 4;
        }
        // The meaning's own examples belong after its last definition, so a page that stops
        // earlier leaves them to a later one.
        if (!slice.endsMeaning)
            continue;
        for (const QString& example : meaning.examples)
            y += wrapped(0, y, width, quoted(example), exampleFont, mutedColor()) + 2;
    }
    // The lists the slide pools from every meaning, as far as this page holds them.
    for (const auto& [label, lines] : pages[size_t(p)].pools) {
        y += 4;
        y += wrapped(0, y, width, label, headingFont, heading);
        // Joining the packed lines again lets the list wrap at the card's width instead of at the
        // breaks packed for the slide.
        y += wrapped(0, y, width, lines.join(QStringLiteral(", ")), bodyFont, textColor());
    }
    // Rounded up because heightForWidth() truncates to int: 210.2 becomes 211, where 210 would cut
    // into the last row.
    out.height = std::ceil(y);
    return out;
}

PagedEntryWidget::PagerArea WordEntryView::pagerArea() const {
    PagerArea area;
    if (compact_) {
        const CompactLayout layout = compactLayout(width());
        const int count = int(cardPages(entry_).size());
        area.page = pagination::clampPage(page_, count);
        // The page is already set at this point, while the areas keep their defaults.
        if (!layout.hasPager)
            return area;
        area.previous = layout.pager.previous;
        area.next = layout.pager.next;
        // Pages count from zero: of three pages, page 0 disables the previous button and page 2
        // the next one.
        area.previousEnabled = area.page > 0;
        area.nextEnabled = area.page < count - 1;
        return area;
    }
    return canvasPagerArea(canvasModel());
}

int WordEntryView::heightForWidth(int width) const {
    if (compact_)
        return int(compactLayout(width).height);
    // Keeps the slide's proportions, so 960 wide gives 540 high.
    return int(width * ui::VirtualCanvas::kDesignHeight / ui::VirtualCanvas::kDesignWidth);
}

QSize WordEntryView::sizeHint() const {
    // The height comes from the real layout at that width, so the hint follows the current entry
    // and page.
    if (compact_)
        return {320, heightForWidth(320)};
    return {480, 270};
}

void WordEntryView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!compact_) {
        paintScaledCanvas(painter);
        return;
    }
    // Computed afresh for each paint, which is why the setters for colour and page need no cached
    // layout to be dropped.
    const CompactLayout layout = compactLayout(width());
    for (const CompactText& t : layout.texts) {
        painter.setFont(t.font);
        painter.setPen(t.color);
        // Elided text stays on one line, centred in its row; the rest is wrapped from the top of
        // its box, as it was measured.
        if (t.elide) {
            painter.drawText(t.rect, Qt::AlignLeft | Qt::AlignVCenter,
                             ui::elideForBox(painter, QFontMetrics(t.font), t.text, t.rect));
        } else {
            painter.drawText(t.rect, Qt::TextWordWrap | Qt::AlignLeft, t.text);
        }
    }
    if (layout.hasPager) {
        // The clamped page feeds the indicator and both button states, so a page number out of
        // range cannot make them disagree with the texts above.
        const int p = shownPage();
        const int count = currentPageCount();
        paintInlinePager(painter, layout.pager, pageIndicatorText(p, count),
                         interFont(font(), kCompactLabel, 600), mutedColor(), p > 0, p < count - 1,
                         hovered(), {});
    }
}

} // namespace qv::verses

#include "moc_word_entry_view.cpp"
