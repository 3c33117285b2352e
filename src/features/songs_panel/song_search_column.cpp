/*
 * Lists the songs of the library and shows search results in their place while a query is set. An
 * edit restarts the debounce timer; when it fires, runQuery reads the field, raises generation_
 * and starts a coroutine whose answer counts only if generation_ hasn't moved since. refreshBody
 * picks the spinner, a message or the rows from query_, searching_, results_ and the browse
 * provider, so these have to be set before it is called.
 */
#include "features/songs_panel/song_search_column.h"

#include "base/async/spawn.h"
#include "base/time/time_source.h"
#include "core/ui/app_typography.h"
#include "core/ui/bouncing_dots_loader.h"
#include "core/ui/ink.h"
#include "core/ui/panel_card.h"
#include "core/ui/quorvantis_input.h"
#include "core/ui/scaled_text.h"
#include "features/presenter/active_search.h"
#include "features/songs/song_selection.h"
#include "features/songs/songs_repository.h"
#include "features/songs_panel/songs_panel_widgets.h"
#include "platform/state/providers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qv::songs_panel {

namespace {

const QString kSearchIcon = QStringLiteral("assets/images/icons/mingcute--search-2-fill.svg");

// The values are page indexes of body_ and have to follow the order of the pages in the stack that
// columnBody builds.
struct SearchPage {
    enum { kSpinner, kMessage, kRows };
};

QWidget* buildRow(const songs::SongListEntry& entry, bool selected, std::function<void()> onTap) {
    // Made without a parent; the list layout in showRows gives it to the holder.
    auto* row = new TapArea({.onTap = std::move(onTap), .highlighted = selected, .radius = 0});
    row->setObjectName(QStringLiteral("songResultRow"));
    // rowTitles and tapRow identify a row by this property.
    row->setProperty("title", entry.song.title);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(2);
    auto* title = new ui::StyledLabel(
        entry.song.title,
        ui::AppTypography::body({.color = panelTextColor(), .fontSize = 14, .fontWeight = 600}),
        row);
    title->setElide(true);
    column->addWidget(title);
    if (!entry.preview.isEmpty()) {
        auto* preview = new ui::StyledLabel(
            entry.preview, ui::AppTypography::body({.color = panelMutedColor(), .fontSize = 13}),
            row);
        preview->setWordWrap(true);
        // Room for two lines; a longer preview is cut off.
        preview->setMaximumHeight(preview->fontMetrics().lineSpacing() * 2 + 2);
        column->addWidget(preview);
    }
    return row;
}

} // namespace

SongSearchColumn::SongSearchColumn(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container), debounce_(std::make_unique<Timer>()) {
    setObjectName(QStringLiteral("songsSearchColumn"));
    // Each start begins the wait anew, so a burst of key presses leads to one query.
    debounce_->setSingleShot(true);
    connect(debounce_.get(), &Timer::timeout, this, [this] { runQuery(); });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    field_ = new ui::QuorvantisInput({.hintText = kHint,
                                      .prefixIconAsset = kSearchIcon,
                                      .onChanged = [this](const QString& t) { onEdited(t); }});
    field_->lineEdit()->setObjectName(QStringLiteral("SongsSearchInput"));
    // Lets eventFilter see when the field loses the focus.
    field_->lineEdit()->installEventFilter(this);
    column->addWidget(new Subheader(field_));

    const ColumnBody body = columnBody(QStringLiteral("songsSearchMessage"), this);
    body_ = body.stack;
    message_ = body.message;
    scroll_ = body.scroll;
    column->addWidget(body_, 1);

    container_.listenWhile(this, songs::browseSongsProvider,
                           [this](const auto&) { refreshBody(); });
    // The highlight is fixed when a row is built, so a new selection needs new rows.
    container_.listenWhile(this, songs::selectedSongIdProvider,
                           [this](const auto&) { refreshBody(); });
    container_.listenWhile(this, songs::selectedSongSourceFilterProvider, [this](const auto&) {
        // The shown query is searched again under the new filter.
        if (!query_.isEmpty())
            onEdited(field_->lineEdit()->text());
    });
    refreshBody();
}

SongSearchColumn::~SongSearchColumn() {
    // The registered entry holds a callback on this column and its line edit, so it must not
    // outlive them.
    if (registered_)
        presenter::unregisterActiveSearch(container_, presenter::BottomTab::songs,
                                          field_->lineEdit());
}

void SongSearchColumn::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (registered_)
        return;
    // Set before the deferred call, so that hiding and showing again in between doesn't queue a
    // second registration.
    registered_ = true;
    // After the first frame, as the other tabs do.
    QPointer<SongSearchColumn> self(this);
    Timer::singleShot(0, this, [self] {
        if (self)
            self->registerShortcut();
    });
}

void SongSearchColumn::registerShortcut() {
    presenter::registerActiveSearch(container_, presenter::BottomTab::songs,
                                    {field_->lineEdit(), [this] { activateSearch(); }});
}

QLineEdit* SongSearchColumn::searchField() const {
    return field_->lineEdit();
}

// The text passed in isn't used: runQuery reads the field when the timer fires and so gets the
// latest text.
void SongSearchColumn::onEdited(const QString&) {
    setHintHidden(false);
    debounce_->start(kDebounceMs);
}

void SongSearchColumn::runQuery() {
    const QString text = field_->lineEdit()->text().trimmed();
    // Raised before the test for empty text, so clearing the field also discards an answer still
    // on its way.
    ++generation_;
    if (text.isEmpty()) {
        query_.clear();
        results_.clear();
        searching_ = false;
        refreshBody();
        return;
    }
    query_ = text;
    // results_ keeps the former rows, so they stay on screen until the answer comes. The spinner
    // appears only when there were none.
    searching_ = true;
    refreshBody();
    spawn(search(text, generation_));
}

// The query is taken by value because the coroutine outlives the call; a reference could dangle
// after the first wait.
QCoro::Task<> SongSearchColumn::search(QString query, quint64 generation) {
    // The column can be destroyed while the search waits, so after co_await no member may be
    // touched before self has been tested.
    QPointer<SongSearchColumn> self(this);
    const auto repository = container_.read(songs::songsRepositoryProvider);
    // Read once per search. A later change of the filter starts a new search through the listener
    // set up in the constructor.
    const auto source = container_.read(songs::selectedSongSourceFilterProvider);
    ++searchesRun_;
    std::vector<songs::SongListEntry> found;
    try {
        found = co_await repository->searchSongs(query, source);
    } catch (...) {
        found.clear(); // a failed search shows no results
    }
    // An answer to an older query never replaces a newer one.
    if (!self || generation != generation_)
        co_return;
    results_ = std::move(found);
    searching_ = false;
    refreshBody();
}

void SongSearchColumn::activateSearch() {
    // Stopping the timer drops a query that hasn't started, and the new generation drops one whose
    // answer is still due.
    debounce_->stop();
    ++generation_;
    field_->controller()->setText(QString());
    field_->lineEdit()->clear();
    query_.clear();
    results_.clear();
    searching_ = false;
    refreshBody();
    // Has to follow the clearing: if that is reported as an edit, onEdited shows the hint again.
    setHintHidden(true);
    QPointer<SongSearchColumn> self(this);
    Timer::singleShot(0, this, [self] {
        // By the time this runs the operator may have left the tab, and a hidden field shouldn't
        // ask for the focus.
        if (self && self->isVisible())
            self->field_->lineEdit()->setFocus(Qt::ShortcutFocusReason);
    });
}

void SongSearchColumn::setHintHidden(bool hidden) {
    hintHidden_ = hidden;
    field_->lineEdit()->setPlaceholderText(hidden ? QString() : kHint);
}

bool SongSearchColumn::eventFilter(QObject* watched, QEvent* event) {
    // Brings back the hint that activateSearch took away once the field is left without typing.
    // The event itself is passed on.
    if (watched == field_->lineEdit() && event->type() == QEvent::FocusOut && hintHidden_)
        setHintHidden(false);
    return QWidget::eventFilter(watched, event);
}

void SongSearchColumn::refreshBody() {
    // A set query decides alone; the state of the browse list, even an error, shows only without
    // one.
    if (!query_.isEmpty()) {
        if (searching_ && results_.empty()) {
            body_->setCurrentIndex(SearchPage::kSpinner);
            return;
        }
        if (results_.empty()) {
            showMessage(QStringLiteral("No songs match \"%1\".").arg(query_));
            return;
        }
        showRows(results_);
        return;
    }
    const auto& browse = container_.read(songs::browseSongsProvider);
    // Tested before the missing value, since a failed load without a value would otherwise leave
    // the spinner running.
    if (browse.hasError()) {
        showMessage(QStringLiteral("Could not load song list:\n") + browse.errorText());
        return;
    }
    if (!browse.hasValue()) {
        body_->setCurrentIndex(SearchPage::kSpinner);
        return;
    }
    if (browse.value().empty()) {
        showMessage(kEmptyLibrary);
        return;
    }
    showRows(browse.value());
}

void SongSearchColumn::showMessage(const QString& text) {
    message_->setText(text);
    body_->setCurrentIndex(SearchPage::kMessage);
}

void SongSearchColumn::showRows(const std::vector<songs::SongListEntry>& rows) {
    const auto selected = container_.read(songs::selectedSongIdProvider);
    auto* holder = new QWidget;
    auto* list = new QVBoxLayout(holder);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            list->addWidget(new Divider);
        const auto id = rows[i].song.id;
        // Without the first test, a song with no id would equal an empty selection and be
        // highlighted.
        list->addWidget(buildRow(rows[i], id && id == selected, [this, id] {
            container_.notifier(songs::selectedSongIdProvider).set(id);
        }));
    }
    // Takes up the spare height, so that a few rows stay at the top instead of spreading out.
    list->addStretch(1);
    // A row may be handling the tap that led here: the old rows go later.
    if (QWidget* old = scroll_->takeWidget())
        old->deleteLater();
    rowsHolder_ = holder;
    // setWidget deletes a widget still in place at once, which is why the old holder is taken out
    // first.
    scroll_->setWidget(holder);
    // setWidget turns the background fill on, so this has to come after it.
    holder->setAutoFillBackground(false);
    body_->setCurrentIndex(SearchPage::kRows);
}

QString SongSearchColumn::bodyMessage() const {
    return body_->currentIndex() == SearchPage::kMessage ? message_->text() : QString();
}

bool SongSearchColumn::showsSpinner() const {
    return body_->currentIndex() == SearchPage::kSpinner;
}

QStringList SongSearchColumn::rowTitles() const {
    QStringList titles;
    // The holder stays alive behind the spinner and the message, so the page index has to be
    // tested to leave out rows that aren't shown.
    if (!rowsHolder_ || body_->currentIndex() != SearchPage::kRows)
        return titles;
    for (auto* row : rowsHolder_->findChildren<TapArea*>(Qt::FindDirectChildrenOnly))
        titles << row->property("title").toString();
    return titles;
}

bool SongSearchColumn::tapRow(const QString& title) {
    if (!rowsHolder_ || body_->currentIndex() != SearchPage::kRows)
        return false;
    for (auto* row : rowsHolder_->findChildren<TapArea*>(Qt::FindDirectChildrenOnly))
        if (row->property("title").toString() == title) {
            // The tap can select a song and so rebuild the rows; this one stays valid because
            // showRows deletes the old holder later. Of two rows with the same title, the first is
            // tapped.
            row->tap();
            return true;
        }
    return false;
}

} // namespace qv::songs_panel

#include "moc_song_search_column.cpp"
