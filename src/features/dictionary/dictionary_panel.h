#pragma once

// The dictionary tab: the search field and the source list on the left, the
// result cards on the right, a grip between them whose split is saved with
// the user's preferences when a drag ends.

#include <QWidget>
#include <optional>

namespace qv::state {
class Container;
}
namespace qv::ui {
class ColumnSplitGrip;
class QuorvantisInput;
} // namespace qv::ui

namespace qv::dictionary {

class DictionaryCardsColumn;
class DictionarySearchColumn;

class DictionaryPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGripWidth = 8;

    DictionaryPanel(state::Container& container, QWidget* parent = nullptr);
    ~DictionaryPanel() override;

    DictionarySearchColumn* searchColumn() const { return search_; }
    DictionaryCardsColumn* cardsColumn() const { return cards_; }
    ui::ColumnSplitGrip* grip() const { return grip_; }
    QWidget* field() const;
    bool hintHidden() const { return hintHidden_; }
    bool queryRestored() const { return queryRestored_; }
    std::optional<double> liveSplit() const { return liveSplit_; }

    // The search column's width for a body width and a split.
    static double searchWidth(double bodyWidth, double split);

    // What the console's search shortcut does on this tab: empty the field
    // and the cards, hide the hint, focus the field.
    void clearAndFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _lookup();
    void _startAtFirstPage(const QString& word);
    void _onEdited(const QString& text);
    void _followQuery();
    void _setHintHidden(bool hidden);
    void _register();
    void relayout();

    state::Container& container_;
    QWidget* body_ = nullptr;
    DictionarySearchColumn* search_ = nullptr;
    ui::ColumnSplitGrip* grip_ = nullptr;
    DictionaryCardsColumn* cards_ = nullptr;
    bool queryRestored_ = false;
    // The search state's query as last seen, to tell a new lookup.
    QString seenQuery_;
    bool hintHidden_ = false;
    std::optional<double> liveSplit_;
    double shownSearch_ = 0;
};

} // namespace qv::dictionary
