/*
 * Shows the dictionary entry of the currently selected word, or a placeholder, spinner or message
 * while there is none to show. StrongsCard follows the selected tag, subscribes to that tag's
 * entry and on each change runs rebuild, which picks one body widget and swaps it in through
 * showBody. Once an entry is there, the body is a StrongsCardWrapper, which gets content through
 * setContent and compares it with the previewed entry in the verses state. While the two match,
 * the page comes from and goes back to that shared state; otherwise StrongsCard keeps a page of
 * its own. Taps and buttons go out through the verses controller.
 */
#include "features/verses/widgets/strongs_card.h"

#include "base/time/time_source.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_typography.h"
#include "core/ui/ink.h"
#include "core/ui/scaled_text.h"
#include "core/ui/tween.h"
#include "features/verses/providers/strongs_provider.h"
#include "features/verses/verses_controller.h"
#include "features/verses/widgets/strongs_entry_view.h"
#include "features/verses/widgets/verse_action_buttons.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QVBoxLayout>

namespace qv::verses {

namespace {

constexpr double kRadius = 12;
constexpr int kPadding = 12;

// A null tag has no id, so two null tags compare equal and a null tag differs from any real one.
std::optional<QString> idOf(const SelectedStrongsTagPtr& tag) {
    if (!tag)
        return std::nullopt;
    return tag->strongsId;
}

ui::StyledLabel* messageLabel(const QString& text, const ui::TextStyle& style, const ui::Ink& color,
                              QWidget* parent) {
    auto* label = new ui::StyledLabel(text, style.withColor(color), parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// A small circular progress indicator.
class LoadingSpinner : public QWidget {
public:
    // The tween has no other job than to call update on each step; paintEvent reads the angle from
    // its progress.
    explicit LoadingSpinner(QWidget* parent) : QWidget(parent), turn_(new ui::Tween(this)) {
        setFixedSize(24, 24);
        connect(turn_, &ui::Tween::valueChanged, this, [this] { update(); });
        turn_->repeat(1000);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor::fromRgba(ui::AppColors::sky500), 2.5);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise when positive, so the
        // minus sign makes the spinner turn clockwise. At progress 0.25 the start is -1440, a
        // quarter turn; the arc drawn from there spans 270 degrees and leaves a gap of 90.
        const int start = int(-turn_->progress() * 360 * 16);
        p.drawArc(QRectF(3, 3, 18, 18), start, 270 * 16);
    }

private:
    ui::Tween* turn_;
};

QWidget* centred(QWidget* child, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the child to the layout also makes box its parent, which is why the spinner can be
    // created with no parent.
    layout->addWidget(child, 0, Qt::AlignCenter);
    return box;
}

} // namespace

// The inks are stored as they are and turned into colours with now() when the card paints its fill
// and border.
StrongsCardColors StrongsCardColors::forLook() {
    StrongsCardColors c;
    c.message = ui::mutedText();
    c.text = ui::Ink::rgba(0xFFE2E8F0, 0xFF1E293B);
    c.muted = ui::mutedText();
    c.fill = ui::Ink::rgba(0xFF1E293B, 0xFFF8FAFC);
    c.selectedFill = ui::Ink::rgba(0xFF0EA5E9, 0xFF7DD3FC).at(18);
    c.border = ui::Ink::rgba(0xFF334155, 0xFFE2E8F0).at(60);
    c.selectedBorder = ui::colorAt(0xFF0EA5E9, 40);
    return c;
}

// ---------------------------------------------------------------- card

StrongsCard::StrongsCard(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Must come before watchEntry and rebuild, since both start from tag_.
    tag_ = container_.read(selectedStrongsTagProvider);
    container_.listenWhile(
        this, selectedStrongsTagProvider,
        [this](const SelectedStrongsTagPtr& previous, const SelectedStrongsTagPtr& next) {
            onTagChanged(previous, next);
        });
    watchEntry();
    rebuild();
}

StrongsCard::~StrongsCard() = default;

// Builds up to five parts in order: verse and word, id with lemma and transliteration,
// pronunciation, parts of speech, then the definition after a blank line. Absent optional fields
// add no line. The final trim removes the blank line left at the end when the definition is empty.
QString StrongsCard::clipboardText(const StrongsEntry& entry, const SelectedStrongsTag& tag) {
    QStringList lines;
    if (tag.verseRef)
        lines << *tag.verseRef + QStringLiteral("  \"") + tag.englishWord.value_or(QString()) +
                     u'"';
    QString head = entry.id + QStringLiteral("  ") + entry.lemma;
    if (entry.transliteration)
        head += QStringLiteral("  (") + *entry.transliteration + u')';
    lines << head;
    if (entry.pronunciation)
        lines << *entry.pronunciation;
    if (entry.partsOfSpeech)
        lines << *entry.partsOfSpeech;
    lines << QString() << entry.definition;
    return lines.join(u'\n').trimmed();
}

QString StrongsCard::message() const {
    return message_;
}

// The cast holds because showBody sets body_ and bodyWidget_ together, and Body::entry is only
// passed with a StrongsCardWrapper.
StrongsCardWrapper* StrongsCard::wrapper() const {
    return body_ == Body::entry ? static_cast<StrongsCardWrapper*>(bodyWidget_) : nullptr;
}

void StrongsCard::onTagChanged(const SelectedStrongsTagPtr& previous,
                               const SelectedStrongsTagPtr& next) {
    // The same word tapped in another verse keeps the page.
    if (idOf(previous) != idOf(next))
        page_ = 0;
    // Compared before tag_ is overwritten. With the same id the running subscription still fits,
    // so only the tag's verse and word are refreshed by rebuild.
    const bool sameEntry = idOf(tag_) == idOf(next);
    tag_ = next;
    if (!sameEntry)
        watchEntry();
    rebuild();
}

// Closes the old subscription first, so an entry that is no longer selected cannot trigger a
// rebuild. With no tag the card listens to no entry at all.
void StrongsCard::watchEntry() {
    entrySubscription_.close();
    if (!tag_)
        return;
    entrySubscription_ = container_.listen(strongsEntryProvider(tag_->strongsId),
                                           [this](const auto&) { rebuild(); });
}

// Reached from the entry view's pager while the entry is not the previewed one; rebuild then hands
// the new page back down through setContent.
void StrongsCard::setOwnPage(int page) {
    page_ = page;
    rebuild();
}

void StrongsCard::showBody(Body body, QWidget* widget) {
    if (bodyWidget_) {
        layout()->removeWidget(bodyWidget_);
        // Deletion waits for the event loop, because a rebuild may start inside an event of the
        // very widget being replaced. Hiding it keeps it from being seen until then.
        bodyWidget_->deleteLater();
        bodyWidget_->hide();
    }
    body_ = body;
    bodyWidget_ = widget;
    layout()->addWidget(widget);
}

// Checks the cases in a fixed order: no tag, loading, error, no entry, entry. Each earlier case
// returns, so the entry is only dereferenced once all the others are ruled out.
void StrongsCard::rebuild() {
    const StrongsCardColors colors = StrongsCardColors::forLook();
    if (!tag_) {
        message_ = kPlaceholder;
        // body_ already starts as placeholder while no widget exists, so the null check is what
        // gets the first label made.
        if (body_ != Body::placeholder || !bodyWidget_)
            showBody(Body::placeholder,
                     messageLabel(message_, ui::AppTypography::body(), colors.message, this));
        return;
    }
    const auto& value = container_.read(strongsEntryProvider(tag_->strongsId));
    if (value.isLoading()) {
        message_.clear();
        // An existing spinner is kept, so repeated rebuilds during loading do not restart its
        // turn.
        if (body_ != Body::loading)
            showBody(Body::loading, centred(new LoadingSpinner(nullptr), this));
        return;
    }
    if (value.hasError()) {
        message_ = QStringLiteral("Could not load entry.\n") + value.errorText();
        // Made anew each time, since the message text can differ from the one shown before.
        showBody(Body::error,
                 messageLabel(message_, ui::AppTypography::caption(), colors.message, this));
        return;
    }
    const std::optional<StrongsEntry>& entry = value.value();
    if (!entry) {
        message_ = QStringLiteral("No Strong's entry for ") + tag_->strongsId + u'.';
        showBody(Body::notFound,
                 messageLabel(message_, ui::AppTypography::body(), colors.message, this));
        return;
    }
    message_.clear();
    // The wrapper is reused from entry to entry, which keeps its selection fade and its listener;
    // only its content is replaced.
    if (body_ != Body::entry)
        showBody(Body::entry, new StrongsCardWrapper(container_, this));
    wrapper()->setContent(*entry, *tag_, page_, [this](int page) { setOwnPage(page); });
}

// ---------------------------------------------------------------- wrapper

StrongsCardWrapper::StrongsCardWrapper(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container), colors_(StrongsCardColors::forLook()),
      view_(new StrongsEntryView(this)), actionRow_(new QWidget(this)), fade_(new ui::Tween(this)),
      pendingTap_(new Timer(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(8);
    layout->addWidget(view_);
    layout->addWidget(actionRow_);
    view_->setCompact(true);
    view_->setTextColor(colors_.text);
    view_->setMutedColor(colors_.muted);
    buildActionRow();
    actionRow_->hide();

    pendingTap_->setSingleShot(true);
    connect(pendingTap_, &Timer::timeout, this, [this] { tap(); });
    connect(fade_, &ui::Tween::valueChanged, this, [this] { update(); });

    // Picks the two parts of the state that refresh reads: the previewed entry and its page.
    auto pick = [](const VersesState& s) {
        return std::make_pair(s.previewStrongs, s.previewStrongsPage);
    };
    container_.listenWhile(this, state::select(versesControllerProvider, pick),
                           [this](const auto&) { refresh(); });
}

void StrongsCardWrapper::buildActionRow() {
    auto* row = new QHBoxLayout(actionRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kVerseActionSpacing);
    // The stretch stays the last item and pushes the buttons to the left. rebuildButtons counts on
    // it being there.
    row->addStretch(1);
}

// The buttons act on the card's entry, tag and shown page at the moment of
// the tap; the copy text is made anew whenever the content changes.
void StrongsCardWrapper::rebuildButtons() {
    auto* row = static_cast<QHBoxLayout*>(actionRow_->layout());
    // Stops at the one remaining item, the stretch, which has no widget. takeAt passes ownership
    // of the layout item but not of the button, so the two are deleted separately.
    while (row->count() > 1) {
        QLayoutItem* item = row->takeAt(0);
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    state::Container* c = &container_;
    auto* present = new PresentButton(
        [this, c] {
            c->notifier(versesControllerProvider).presentStrongs(entry_, tag_, shownPage_);
        },
        actionRow_);
    auto* deck = new DeckButton(
        [this, c] {
            c->notifier(versesControllerProvider).addStrongsToDeck(entry_, tag_, shownPage_);
        },
        actionRow_);
    auto* copy = new CopyButton(container_, StrongsCard::clipboardText(entry_, tag_), actionRow_);
    row->insertWidget(0, present);
    row->insertWidget(1, deck);
    row->insertWidget(2, copy);
}

// The members are set before the two calls at the end: rebuildButtons makes the copy text from
// entry_ and tag_, and refresh needs entry_ for the page count and setOwnPage_ for the pager.
void StrongsCardWrapper::setContent(const StrongsEntry& entry, const SelectedStrongsTag& tag,
                                    int ownPage, std::function<void(int)> setOwnPage) {
    entry_ = entry;
    tag_ = tag;
    ownPage_ = ownPage;
    setOwnPage_ = std::move(setOwnPage);
    view_->setEntry(entry_);
    view_->setTag(tag_);
    rebuildButtons();
    refresh();
}

void StrongsCardWrapper::refresh() {
    const VersesState& state = container_.read(versesControllerProvider);
    // Only the id is compared, so the card also counts as selected when the same entry was
    // previewed from another verse.
    const bool selected =
        state.previewStrongs && state.previewStrongs->tag.strongsId == tag_.strongsId;
    const int count = StrongsEntryView::pageCount(entry_, this);
    // Either source may hold a page from a longer entry or another font, so it is clamped to the
    // present count before use.
    shownPage_ = pagination::clampPage(selected ? state.previewStrongsPage : ownPage_, count);
    view_->setPage(shownPage_);
    if (count >= 2) {
        if (selected) {
            state::Container* c = &container_;
            // Paging the previewed entry changes the shared state, and the listener set up in the
            // constructor then brings the new page back through refresh.
            view_->setOnPageChanged([c](int page) {
                c->notifier(versesControllerProvider).setPreviewStrongsPage(page);
            });
        } else {
            view_->setOnPageChanged(setOwnPage_);
        }
    } else {
        // An entry of one page gets an empty callback, which leaves it without a pager.
        view_->setOnPageChanged({});
    }
    actionRow_->setVisible(selected);
    // refresh also runs for page and content changes, so the fade starts only when the selection
    // really flips.
    if (selected != selected_) {
        selected_ = selected;
        if (selected)
            fade_->forward(kFadeMs);
        else
            fade_->reverse(kFadeMs);
    }
    update();
}

// Blends by the fade: at 0 the plain fill, at 1 the selected fill, and in between while the tween
// runs.
QColor StrongsCardWrapper::currentFill() const {
    return ui::lerpColor(colors_.fill.now(), colors_.selectedFill.now(), fade_->value());
}

QColor StrongsCardWrapper::currentBorder() const {
    return ui::lerpColor(colors_.border.now(), colors_.selectedBorder.now(), fade_->value());
}

void StrongsCardWrapper::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(currentBorder(), 1));
    p.setBrush(currentFill());
    // The half-pixel inset keeps the 1-pixel outline within the widget. At a width of 100 its
    // centre runs from 0.5 to 99.5, so the stroke covers 0 to 100.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

void StrongsCardWrapper::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void StrongsCardWrapper::mouseReleaseEvent(QMouseEvent* event) {
    // The exchange clears pressed_ on every release, whatever the outcome. A press that is dragged
    // off the card and let go outside is dropped.
    if (!std::exchange(pressed_, false) || !rect().contains(event->position().toPoint()))
        return;
    // A single tap waits: it may become a double tap.
    pendingTap_->start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void StrongsCardWrapper::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The first click of the pair has already started the timer; without this stop the entry would
    // go to preview as well as live.
    pendingTap_->stop();
    // Qt sends one more release after the double click. With pressed_ false that release returns
    // early and does not start another single tap.
    pressed_ = false;
    doubleTap();
}

void StrongsCardWrapper::tap() {
    container_.notifier(versesControllerProvider).sendStrongsToPreview(entry_, tag_, shownPage_);
}

void StrongsCardWrapper::doubleTap() {
    container_.notifier(versesControllerProvider).presentStrongs(entry_, tag_, shownPage_);
}

} // namespace qv::verses

#include "moc_strongs_card.cpp"
