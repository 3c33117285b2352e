#pragma once

// The dictionary tab's right column: a placeholder while nothing is looked up;
// otherwise, for every shown source (all four, or the filter's one), its word
// card when loaded or its skeleton while loading, and a line when no source
// found anything.

#include "features/dictionary/dictionary_source.h"

#include <QWidget>
#include <array>

class QLabel;
class QScrollArea;

namespace qv::state {
class Container;
}

namespace qv::dictionary {

class SourceSkeleton;
class WordCard;

class DictionaryCardsColumn : public QWidget {
    Q_OBJECT
public:
    static inline const QString kEmptyText =
        QStringLiteral("Type a word to see its meaning, examples, and synonyms.");
    static inline const QString kNoResultsText = QStringLiteral("No results from any source.");

    DictionaryCardsColumn(state::Container& container, QWidget* parent = nullptr);

    WordCard* card(DictionarySource source) const { return cards_[index(source)]; }
    SourceSkeleton* skeleton(DictionarySource source) const { return skeletons_[index(source)]; }
    QLabel* placeholder() const { return placeholder_; }
    QLabel* noResults() const { return noResults_; }
    QScrollArea* list() const { return scroll_; }
    // Every card back to its first page.
    void toFirstPages();

private:
    static size_t index(DictionarySource source) { return static_cast<size_t>(source); }
    void refresh(bool animate = true);

    state::Container& container_;
    QLabel* placeholder_;
    QScrollArea* scroll_;
    std::array<WordCard*, 4> cards_{};
    std::array<SourceSkeleton*, 4> skeletons_{};
    QLabel* noResults_;
};

} // namespace qv::dictionary
