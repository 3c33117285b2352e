/*
 * Builds the widgets of all sources once, then only fills them and switches their visibility.
 * Changes of the search, of the source filter and of the previewed word or its page all lead to
 * refresh(), which reads the providers afresh instead of using the value a listener is handed. The
 * placeholder and the scrolled list share one column and take turns: exactly one of them is set
 * visible, depending on whether the search is idle.
 */
#include "features/dictionary/dictionary_cards_column.h"

#include "core/ui/panel_card.h"
#include "features/dictionary/dictionary_search.h"
#include "features/dictionary/dictionary_split.h"
#include "features/dictionary/dictionary_word_card.h"
#include "features/verses/verses_controller.h"
#include "platform/state/container.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::dictionary {

DictionaryCardsColumn::DictionaryCardsColumn(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("dictionaryCardsColumn"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    placeholder_ = ui::placeholderText(kEmptyText);
    placeholder_->setObjectName(QStringLiteral("dictionaryPlaceholder"));
    placeholder_->setWordWrap(true);
    column->addWidget(placeholder_, 1);

    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    auto* list = new QVBoxLayout(inner);
    list->setContentsMargins(8, 8, 8, 12);
    // The 12 px after each section, and before the no-results line.
    list->setSpacing(12);
    // A source's skeleton and card are neighbours in the list, so the card appears where its
    // skeleton stood. Both arrays are indexed by the enum's value, which must therefore stay below
    // 4.
    for (DictionarySource source : kDictionarySources) {
        skeletons_[index(source)] = new SourceSkeleton(source);
        cards_[index(source)] = new WordCard(container, source);
        list->addWidget(skeletons_[index(source)]);
        list->addWidget(cards_[index(source)]);
    }
    noResults_ = ui::placeholderText(kNoResultsText);
    noResults_->setObjectName(QStringLiteral("dictionaryNoResults"));
    list->addWidget(noResults_);
    list->addStretch(1);
    scroll_->setWidget(inner);
    scroll_->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    auto again = [this](const auto&) { refresh(); };
    container_.listenWhile(this, dictionarySearchProvider, again);
    container_.listenWhile(this, dictionarySourceFilterProvider, again);
    // Only the previewed word and its page are selected from the verses state, since the rest of
    // it has no bearing on the cards.
    container_.listenWhile(this,
                           state::select(verses::versesControllerProvider,
                                         [](const verses::VersesState& s) {
                                             return std::make_pair(s.previewWord,
                                                                   s.previewWordPage);
                                         }),
                           again);
    // The first fill passes animate = false on to the cards; the listeners above use the default,
    // true.
    refresh(false);
}

void DictionaryCardsColumn::toFirstPages() {
    for (WordCard* card : cards_)
        card->toFirstPage();
}

void DictionaryCardsColumn::refresh(bool animate) {
    const DictionarySearchState& s = container_.read(dictionarySearchProvider);
    const std::optional<DictionarySource> filter = container_.read(dictionarySourceFilterProvider);
    const bool idle = s.anyIdle();
    placeholder_->setVisible(idle);
    scroll_->setVisible(!idle);
    bool anyFound = false;
    for (DictionarySource source : kDictionarySources) {
        const DictionaryLookupState r = s.resultFor(source);
        const bool loading = r.kind == DictionaryLookupState::Kind::loading;
        // A source still loading counts as found, so the no-results line waits for the last
        // answer: three failures and one loading source keep it hidden. The tally ignores the
        // filter and covers hidden sources too.
        anyFound = anyFound || loading || r.isLoaded();
        const bool shown = !idle && (!filter || *filter == source);
        WordCard* card = cards_[index(source)];
        // A loaded card gets its entry before it is refreshed, and even when the filter hides it.
        // A failed source keeps its old entry, but the card is hidden below.
        if (r.isLoaded()) {
            card->setEntry(r.entry);
            card->refresh(animate);
        }
        card->setVisible(shown && r.isLoaded());
        skeletons_[index(source)]->setVisible(shown && loading);
    }
    noResults_->setVisible(!idle && !anyFound);
}

} // namespace qv::dictionary

#include "moc_dictionary_cards_column.cpp"
