#include "features/verse_context/context_search_column.h"

#include "base/async/spawn.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_typography.h"
#include "core/ui/bouncing_dots_loader.h"
#include "core/ui/ink.h"
#include "core/ui/ink_widgets.h"
#include "core/ui/panel_card.h"
#include "core/ui/scaled_text.h"
#include "features/references/bible_book_maps.h"
#include "features/references/passage_parser.h"
#include "features/verse_context/context_search_input.h"
#include "features/verse_context/context_widgets.h"
#include "features/verses/providers/passage_search_provider.h"
#include "features/verses/verses_controller.h"
#include "features/verses/widgets/kjv_formatted_text.h"
#include "platform/state/container.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::verse_context {

namespace {

using verses::passageSearchProvider;
using verses::PassageSearchState;
using verses::versesControllerProvider;

const QString kLeftIcon = QStringLiteral("assets/images/icons/mingcute--left-line.svg");
const QString kRightIcon = QStringLiteral("assets/images/icons/mingcute--right-line.svg");

QCoro::Task<> openMatch(state::Container* c, verses::PassageMatch match, bool toLive) {
    auto& verses = c->notifier(versesControllerProvider);
    co_await verses.loadChapter(match.book, match.chapter);
    verses.scrollToVerse(match.verseStart);
    verses.sendToPreview(match.verseStart);
    if (toLive)
        verses.sendToLive(match.verseStart);
}

QWidget* thinDivider() {
    return ui::divider(ui::Ink::rgba(ui::AppColors::slate700, ui::AppColors::slate200));
}

} // namespace

QStringList highlightWordsFor(const QString& lastQuery) {
    if (references::parsePartialReference(lastQuery) || references::parsePassage(lastQuery))
        return {};
    static const QRegularExpression space(QStringLiteral("\\s+"));
    static const QRegularExpression other(QStringLiteral("[^a-z0-9]"));
    QStringList words;
    for (QString word : lastQuery.toLower().split(space, Qt::SkipEmptyParts)) {
        word.remove(other);
        if (!word.isEmpty())
            words << word;
    }
    return words;
}

QString resultsHeaderText(int count, const QString& lastQuery) {
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" match for \"") : QStringLiteral(" matches for \"")) +
           lastQuery + u'"';
}

ContextSearchResults::ContextSearchResults(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new ui::StyledLabel(QString(), ui::AppTypography::caption({.fontWeight = 600}));
    header->setObjectName(QStringLiteral("contextResultsHeader"));
    header->setElide(true);
    auto* close = new IconTap(
        QStringLiteral("assets/images/icons/mingcute--close-line.svg"),
        QStringLiteral("Back to verses"),
        [this] { container_.notifier(passageSearchProvider).clear(); }, mutedText(), 16);
    close->setObjectName(QStringLiteral("contextResultsClose"));
    column->addWidget(headerBand({header, close}));
    auto* scroll = scrollingRows(list_, QMargins(6, 0, 6, 6), 2);
    column->addWidget(scroll, 1);

    auto rebuildSoon = [this](const auto&) { rebuild(); };
    container_.listenWhile(this, passageSearchProvider, rebuildSoon);
    container_.listenWhile(
        this,
        state::select(versesControllerProvider,
                      [](const verses::VersesState& s) { return s.previewVerse; }),
        rebuildSoon);
    rebuild();
}

void ContextSearchResults::openInContext(const verses::PassageMatch& match, bool toLive) {
    // Matches come from the service: only a known book reaches a chapter load.
    if (!references::bibleBooks().contains(match.book) || match.chapter < 1 || match.verseStart < 1)
        return;
    spawn(openMatch(&container_, match, toLive));
}

void ContextSearchResults::rebuild() {
    const PassageSearchState& s = container_.read(passageSearchProvider);
    const auto& preview = container_.read(versesControllerProvider).previewVerse;
    const QString query = s.lastQuery.value_or(QString());
    const auto matches = s.matches.value_or(verses::PassageMatches{});
    findChild<ui::StyledLabel*>(QStringLiteral("contextResultsHeader"))
        ->setText(resultsHeaderText(int(matches.size()), query));
    while (QLayoutItem* item = list_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList words = highlightWordsFor(query);
    for (int i = 0; i < matches.size(); ++i) {
        const verses::PassageMatch match = matches[i];
        if (i > 0)
            list_->addWidget(thinDivider());
        auto* row = new TapRow({.onTap = [this, match] { openInContext(match, false); },
                                .onDoubleTap = [this, match] { openInContext(match, true); }});
        row->setObjectName(QStringLiteral("contextMatchRow"));
        row->setMarked(preview && preview->book == match.book &&
                       preview->chapter == match.chapter && preview->verse == match.verseStart);
        auto* box = new QVBoxLayout(row);
        box->setContentsMargins(8, 6, 8, 6);
        box->setSpacing(2);
        box->addWidget(new ui::StyledLabel(
            match.displayRef(),
            ui::AppTypography::body({.color = strongText(), .fontSize = 13, .fontWeight = 700})));
        auto* text = new verses::KjvFormattedText;
        text->setTextStyle(ui::AppTypography::body({.color = strongText(), .fontSize = 13}));
        text->setHighlightWords(words);
        text->setText(match.text);
        box->addWidget(text);
        list_->addWidget(row);
    }
    if (s.geminiPending) {
        auto* more = new QWidget;
        auto* line = new QHBoxLayout(more);
        line->setContentsMargins(8, 6, 8, 6);
        line->addWidget(new ui::BouncingDotsLoader(6, 4));
        line->addWidget(new ui::StyledLabel(QStringLiteral("Looking for more matches…"),
                                            ui::AppTypography::caption({.color = mutedText()})),
                        1);
        list_->addWidget(more);
    }
    list_->addStretch(1);
}

ContextSearchColumn::ContextSearchColumn(state::Container& container,
                                         std::function<void()> onCollapse,
                                         std::function<void()> onActivate, QWidget* parent)
    : QWidget(parent), container_(container) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* collapse = new IconTap(kLeftIcon, QStringLiteral("Collapse search"),
                                 std::move(onCollapse), mutedText());
    collapse->setObjectName(QStringLiteral("contextCollapseSearch"));
    input_ = new ContextPassageSearchInput(container, std::move(onActivate));
    auto* header = headerBand({collapse, input_});
    column->addWidget(header);
    auto* body = new QWidget;
    bodyLayout_ = new QVBoxLayout(body);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(body, 1);
    container_.listenWhile(this, passageSearchProvider,
                           [this](const PassageSearchState&) { rebuildBody(); });
    rebuildBody();
}

void ContextSearchColumn::rebuildBody() {
    const PassageSearchState& s = container_.read(passageSearchProvider);
    // 0 spinner, 1 results, 2 error, 3 hint; the results list follows the
    // state itself, so only a change of kind replaces the body.
    const int kind = s.loading && !s.hasResults() ? 0 : s.hasResults() ? 1 : s.error ? 2 : 3;
    if (kind == bodyKind_ && kind != 2)
        return;
    bodyKind_ = kind;
    delete std::exchange(body_, nullptr);
    switch (kind) {
    case 0: {
        body_ = new QWidget;
        auto* box = new QVBoxLayout(body_);
        box->addWidget(new ui::BouncingDotsLoader(8, 5), 0, Qt::AlignCenter);
        break;
    }
    case 1:
        body_ = new ContextSearchResults(container_);
        break;
    case 2:
        body_ = ui::placeholderText(*s.error);
        break;
    default:
        body_ = ui::placeholderText(kHint);
    }
    body_->setObjectName(QStringLiteral("contextSearchBody"));
    bodyLayout_->addWidget(body_);
}

CollapsedSearchRail::CollapsedSearchRail(std::function<void()> onExpand, QWidget* parent)
    : QWidget(parent), onExpand_(std::move(onExpand)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* expand = new IconTap(kRightIcon, QStringLiteral("Expand search"), onExpand_, mutedText());
    expand->setObjectName(QStringLiteral("contextExpandSearch"));
    auto* header = new QWidget;
    header->setFixedHeight(kHeaderHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(expand, 0, Qt::AlignCenter);
    column->addWidget(header);
    column->addStretch(1);
    setCursor(Qt::PointingHandCursor);
}

void CollapsedSearchRail::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(mutedText().now());
    p.setFont(ui::AppTypography::caption({.fontWeight = 600}).font());
    // Read from bottom to top.
    p.translate(width() / 2.0, (height() + kHeaderHeight) / 2.0);
    p.rotate(-90);
    p.drawText(QRectF(-100, -10, 200, 20), Qt::AlignCenter, QStringLiteral("Search"));
}

void CollapsedSearchRail::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        onExpand_)
        onExpand_();
}

} // namespace qv::verse_context

#include "moc_context_search_column.cpp"
