#pragma once

// The search column of the verse context tab, its collapsed rail and the
// list of matches of the last phrase search.

#include <QStringList>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace qv::state {
class Container;
}
namespace qv::verses {
struct PassageMatch;
}

namespace qv::verse_context {

class ContextPassageSearchInput;

// The words of a phrase query to mark in the matches; none for a reference.
QStringList highlightWordsFor(const QString& lastQuery);
// "2 matches for \"love\"".
QString resultsHeaderText(int count, const QString& lastQuery);

class ContextSearchResults : public QWidget {
    Q_OBJECT
public:
    ContextSearchResults(state::Container& container, QWidget* parent = nullptr);

    // Load the match's chapter, select and preview its first verse.
    void openInContext(const verses::PassageMatch& match, bool toLive);

private:
    void rebuild();

    state::Container& container_;
    QVBoxLayout* list_;
};

class ContextSearchColumn : public QWidget {
    Q_OBJECT
public:
    static inline const QString kHint =
        QStringLiteral("Search for a passage, phrase, or theme to see matches here.");

    ContextSearchColumn(state::Container& container, std::function<void()> onCollapse,
                        std::function<void()> onActivate, QWidget* parent = nullptr);

    ContextPassageSearchInput* input() const { return input_; }

private:
    void rebuildBody();

    state::Container& container_;
    ContextPassageSearchInput* input_;
    QWidget* body_ = nullptr;
    QVBoxLayout* bodyLayout_;
    int bodyKind_ = -1;
};

class CollapsedSearchRail : public QWidget {
    Q_OBJECT
public:
    CollapsedSearchRail(std::function<void()> onExpand, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onExpand_;
};

} // namespace qv::verse_context
