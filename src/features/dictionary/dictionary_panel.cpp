/*
 * Places the search column, the grip and the cards by hand inside body_, from a split that is
 * either being dragged or stored. Lookups go from the field to the search notifier, and the
 * notifier's changes come back through _followQuery(), which brings the field in line with the
 * query. The cards column listens to the same state by itself. The field is also registered as
 * this tab's active search for as long as the panel lives.
 */
#include "features/dictionary/dictionary_panel.h"

#include "base/time/time_source.h"
#include "core/ui/column_split_grip.h"
#include "core/ui/panel_card.h"
#include "core/ui/quorvantis_input.h"
#include "features/dictionary/dictionary_cards_column.h"
#include "features/dictionary/dictionary_search.h"
#include "features/dictionary/dictionary_search_column.h"
#include "features/dictionary/dictionary_split.h"
#include "features/presenter/active_search.h"
#include "features/verses/verses_controller.h"
#include "platform/state/container.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

namespace qv::dictionary {

DictionaryPanel::DictionaryPanel(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("dictionaryPanel"));
    body_ = new QWidget;
    auto* card = new ui::PanelCard(
        {.title = QStringLiteral("Dictionary"), .child = body_, .embedded = true}, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(card);

    search_ = new DictionarySearchColumn(
        container,
        {.onLookup = [this] { _lookup(); }, .onEdited = [this](const QString& t) { _onEdited(t); }},
        body_);
    // The step dx is added to the width now shown, which relayout() updates after each call, so dx
    // counts from the previous call and not from the start of the drag. With a body of 808 px, 800
    // are shared out; a column of 320 moved by 40 gives 360 / 800 = 0.45, before the clamp.
    grip_ = new ui::ColumnSplitGrip(
        {.onResize =
             [this](double dx) {
                 const double a = body_->width() - kGripWidth;
                 if (a <= 0)
                     return;
                 liveSplit_ = std::clamp((shownSearch_ + dx) / a, DictionarySplitNotifier::kMin,
                                         DictionarySplitNotifier::kMax);
                 relayout();
             },
         .onCommit =
             [this] {
                 // liveSplit_ is emptied before the split is stored, so the relayout that the
                 // change sets off already uses the stored value. A commit without a preceding
                 // resize stores nothing.
                 if (auto split = std::exchange(liveSplit_, std::nullopt))
                     container_.notifier(dictionarySplitProvider).set(*split);
                 relayout();
             },
         .lineStyle = true},
        body_);
    cards_ = new DictionaryCardsColumn(container, body_);
    // Installed once the search column, grip and cards exist, because a resize of the body runs
    // relayout(), which uses all three.
    body_->installEventFilter(this);
    field()->installEventFilter(this);

    container_.listenWhile(this, dictionarySplitProvider, [this](double) { relayout(); });
    container_.listenWhile(this, dictionarySearchProvider, [this](const auto&) { _followQuery(); });
    _followQuery();
    relayout();

    // After the first frame, as the console's other search fields do.
    QPointer<DictionaryPanel> self(this);
    Timer::singleShot(0, this, [self] {
        if (self)
            self->_register();
    });
}

DictionaryPanel::~DictionaryPanel() {
    // The field is still alive here: child widgets are deleted by the QWidget destructor, after
    // this body has run.
    presenter::unregisterActiveSearch(container_, presenter::BottomTab::dictionary, field());
}

QWidget* DictionaryPanel::field() const {
    return search_->input()->lineEdit();
}

// The upper bound leaves 200 px to the cards. A body of 808 px with a split of 0.3 gives min(240,
// 600) = 240; one of 300 px gives at most 92, which is raised to 120.
double DictionaryPanel::searchWidth(double bodyWidth, double split) {
    const double a = bodyWidth - kGripWidth;
    // Below 328 px the bounds cross; the search column keeps its minimum.
    return std::max(120.0, std::min(split * a, a - 200));
}

// Once the query is empty, _followQuery() returns early and leaves the field empty. The hint stays
// hidden until text is entered or the field loses focus.
void DictionaryPanel::clearAndFocus() {
    search_->input()->controller()->clear();
    container_.notifier(dictionarySearchProvider).clear();
    _setHintHidden(true);
    field()->setFocus(Qt::ShortcutFocusReason);
}

// Only observes: the events go on to the base class, so the body and the field still handle them.
bool DictionaryPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == body_ && event->type() == QEvent::Resize)
        relayout();
    if (watched == field() && event->type() == QEvent::FocusOut)
        _setHintHidden(false);
    return QWidget::eventFilter(watched, event);
}

void DictionaryPanel::_lookup() {
    const QString text = search_->input()->controller()->text();
    // The result is not needed, since the first page is due even when nothing is fetched. The
    // typed text stays as it is: for "Grace of" the query is "grace", which equals the field's
    // normalised word, so _followQuery() does not overwrite it.
    container_.notifier(dictionarySearchProvider).startLookup(text);
    _startAtFirstPage(DictionarySearch::normalise(text));
}

// A word typed again starts at its first page, as a word said again does: on
// its cards, and in preview and live where it stands (a lookup of a word that
// has results fetches nothing, and its cards kept the page they were left on).
void DictionaryPanel::_startAtFirstPage(const QString& word) {
    if (word.isEmpty())
        return;
    cards_->toFirstPages();
    const verses::VersesState& s = container_.read(verses::versesControllerProvider);
    const auto isWord = [&word](const verses::WordEntryPtr& entry) {
        return entry && entry->word.compare(word, Qt::CaseInsensitive) == 0;
    };
    // Both flags are worked out before either setter runs, because s refers to the controller's
    // state, which the setters change. A word already at page 0 is left alone.
    const bool preview = isWord(s.previewWord) && s.previewWordPage != 0;
    const bool live = isWord(s.liveWord) && s.liveWordPage != 0;
    auto& verses = container_.notifier(verses::versesControllerProvider);
    if (live)
        verses.setLiveWordPage(0);
    if (preview)
        verses.setPreviewWordPage(0);
}

void DictionaryPanel::_onEdited(const QString& text) {
    // An empty text leaves the hint as it is; otherwise emptying the field in clearAndFocus()
    // could bring it back.
    if (!text.isEmpty())
        _setHintHidden(false);
}

void DictionaryPanel::_followQuery() {
    const QString query = container_.read(dictionarySearchProvider).query;
    // The query is remembered even when empty, so looking up the same word again after a clear
    // counts as a change.
    const bool changed = query != seenQuery_;
    seenQuery_ = query;
    if (query.isEmpty())
        return;
    auto* controller = search_->input()->controller();
    const QString fieldWord = DictionarySearch::normalise(controller->text());
    // The field fills once from a restored snapshot; after that it follows
    // every word looked up elsewhere (a spoken define), so that it always
    // names the word whose results the cards show.
    const bool restore = !queryRestored_ && fieldWord.isEmpty();
    // This runs for each source's result too, not just for new queries. Once queryRestored_ is
    // set, a field the user empties is not refilled by a late result of the same query.
    if (restore || (changed && fieldWord != query)) {
        controller->setText(query);
        queryRestored_ = true;
    }
}

void DictionaryPanel::_setHintHidden(bool hidden) {
    hintHidden_ = hidden;
    search_->input()->lineEdit()->setPlaceholderText(hidden ? QString()
                                                            : DictionarySearchColumn::kHint);
}

// The callback may be kept longer than the panel, so it holds a QPointer and does nothing once the
// panel is gone.
void DictionaryPanel::_register() {
    QPointer<DictionaryPanel> self(this);
    presenter::registerActiveSearch(container_, presenter::BottomTab::dictionary,
                                    {field(), [self] {
                                         if (self)
                                             self->clearAndFocus();
                                     }});
}

// A split being dragged takes precedence over the stored one. Only the search width is rounded and
// the cards take what remains, so no gap opens: a body of 300 px gives 120, 8 and 172. The last
// width is kept from going negative.
void DictionaryPanel::relayout() {
    const double w = body_->width();
    const double split = liveSplit_.value_or(container_.read(dictionarySplitProvider));
    shownSearch_ = searchWidth(w, split);
    const int h = body_->height();
    const int s = int(std::lround(shownSearch_));
    search_->setGeometry(0, 0, s, h);
    grip_->setGeometry(s, 0, kGripWidth, h);
    cards_->setGeometry(s + kGripWidth, 0, std::max(0, int(w) - s - kGripWidth), h);
}

} // namespace qv::dictionary

#include "moc_dictionary_panel.cpp"
