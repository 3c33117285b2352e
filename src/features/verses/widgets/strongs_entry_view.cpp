#include "features/verses/widgets/strongs_entry_view.h"

#include "core/ui/virtual_canvas.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <algorithm>

namespace qv::verses {

using pagination::EntryLine;
using pagination::EntryPage;
using pagination::StreamItem;

namespace {

struct StrongsBlock {
    QString label;
    std::vector<EntryLine> lines;
};

EntryLine labelValue(const QString& label, const QString& value) {
    return {EntryLine::Kind::LabelValue, value, label};
}

EntryLine phrase(const QString& text) {
    return {EntryLine::Kind::Phrase, text, {}};
}

bool presentAndNotEmpty(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

void appendPhrases(std::vector<EntryLine>& lines, const QStringList& texts) {
    for (const QString& t : texts)
        lines.push_back(phrase(t));
}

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
        if (entry.usageTotalCount)
            usage.lines.push_back(labelValue(QStringLiteral("Total Occurrences"),
                                             QString::number(*entry.usageTotalCount)));
        blocks.push_back(std::move(usage));
    }
    return blocks;
}

// The header already names the page's section.
std::vector<StreamItem> withoutDuplicateLeadingHeading(const std::vector<StreamItem>& left,
                                                       const QString& section) {
    if (!left.empty() && left.front().line.kind == EntryLine::Kind::Heading &&
        left.front().line.text == section)
        return {left.begin() + 1, left.end()};
    return left;
}

} // namespace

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

std::vector<EntryPage> paginateStrongsEntry(const StrongsEntry& entry,
                                            const pagination::LineMeasurer& measure,
                                            const pagination::LineCutter& cut) {
    return pagination::packInReadingOrder(strongsEntryStream(entry), measure, cut);
}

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
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StrongsEntryView::setEntry(const StrongsEntry& entry) {
    entry_ = entry;
    invalidatePages();
}

void StrongsEntryView::setTag(const SelectedStrongsTag& tag) {
    tag_ = tag;
    update();
}

void StrongsEntryView::invalidatePages() {
    pages_.reset();
    update();
}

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
    model.page = pagination::clampPage(page_, model.pageCount);
    const EntryPage& shown = all[size_t(model.page)];
    model.header = shown.section;
    model.left = withoutDuplicateLeadingHeading(shown.left, shown.section);
    model.right = shown.right;
    model.pager = hasPageCallback() && model.pageCount > 1;
    model.chevronSize = 46;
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

PagedEntryWidget::PagerArea StrongsEntryView::pagerArea() const {
    return canvasPagerArea(canvasModel());
}

int StrongsEntryView::heightForWidth(int width) const {
    return int(width * ui::VirtualCanvas::kDesignHeight / ui::VirtualCanvas::kDesignWidth);
}

QSize StrongsEntryView::sizeHint() const {
    return {480, 270};
}

void StrongsEntryView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintScaledCanvas(painter);
}

} // namespace qv::verses

#include "moc_strongs_entry_view.cpp"
