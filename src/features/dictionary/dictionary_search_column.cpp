/*
 * Builds the dictionary tab's left column and keeps its rows in step with the search state and the
 * source filter. Edits, Enter and the arrow button leave through the callbacks, while a tap on a
 * row only writes the filter. The highlight then comes back through the filter's listener, so a
 * row does not select itself. Both listeners call refresh(), which works out every mark and
 * selection again from the two providers, so no tally is carried from one call to the next.
 */
#include "features/dictionary/dictionary_search_column.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/ink.h"
#include "core/ui/ink_widgets.h"
#include "core/ui/quorvantis_input.h"
#include "core/ui/scaled_text.h"
#include "core/ui/tween.h"
#include "features/dictionary/dictionary_search.h"
#include "features/dictionary/dictionary_source_look.h"
#include "features/dictionary/dictionary_split.h"
#include "platform/state/container.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::dictionary {

namespace {

const QString kSearchIcon = QStringLiteral("assets/images/icons/mingcute--search-2-fill.svg");
const QString kArrowIcon = QStringLiteral("assets/images/icons/mingcute--arrow-right-line.svg");

ui::Ink strongText() {
    return ui::Ink::rgba(ui::AppColors::slate200, ui::AppColors::slate800);
}

// The arrow at the end of the field.
class LookupButton : public QWidget {
public:
    LookupButton(std::function<void()> onTap, QWidget* parent = nullptr)
        : QWidget(parent), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("dictionaryLookupButton"));
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Look up"));
        auto* box = new QHBoxLayout(this);
        box->setContentsMargins(3, 3, 3, 3);
        box->addWidget(new ui::AppIcon(kArrowIcon, 16, QColor::fromRgba(ui::AppColors::sky500)));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        pressed_ = event->button() == Qt::LeftButton;
        event->accept();
    }
    // A tap needs a left press and a release inside the button. The exchange clears the flag on a
    // release outside too, so an abandoned press cannot count towards a later one.
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool tap =
            std::exchange(pressed_, false) && rect().contains(event->position().toPoint());
        event->accept();
        if (tap && onTap_)
            onTap_();
    }

private:
    std::function<void()> onTap_;
    bool pressed_ = false;
};

// Never yields the count mark, which belongs to the "All" row and is set in refresh(). With no
// default case, a compiler that checks switches over enumerations can point here when a kind is
// added.
StatusMark::Kind markFor(const DictionaryLookupState& s) {
    switch (s.kind) {
    case DictionaryLookupState::Kind::loaded:
        return StatusMark::Kind::loaded;
    case DictionaryLookupState::Kind::error:
        return StatusMark::Kind::error;
    case DictionaryLookupState::Kind::loading:
        return StatusMark::Kind::loading;
    case DictionaryLookupState::Kind::idle:
        break;
    }
    return StatusMark::Kind::idle;
}

} // namespace

// The label starts at weight 400 and the tint undrawn, which matches selected_ being false.
// setSelected() relies on that match when it returns early.
SourceListItem::SourceListItem(std::optional<DictionarySource> source, std::function<void()> onTap,
                               QWidget* parent)
    : QWidget(parent), source_(source), onTap_(std::move(onTap)), fill_(new ui::Tween(this)) {
    setObjectName(source ? QStringLiteral("sourceRow_") + dictionarySourceName(*source)
                         : QStringLiteral("sourceRow_all"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    if (source)
        row->addWidget(
            new ui::AppIcon(dictionarySourceIcon(*source), 16, dictionarySourceColor(*source)));
    label_ = new ui::StyledLabel(
        source ? dictionarySourceLabel(*source) : QStringLiteral("All"),
        ui::AppTypography::body({.color = strongText(), .fontSize = 13, .fontWeight = 400}));
    label_->setElide(true);
    // The label takes all the spare width and is elided when short of it, which keeps the mark at
    // the right edge.
    row->addWidget(label_, 1);
    mark_ = new StatusMark;
    row->addWidget(mark_, 0, Qt::AlignVCenter);
    connect(fill_, &ui::Tween::valueChanged, this, qOverload<>(&QWidget::update));
}

void SourceListItem::setSelected(bool selected, bool animate) {
    // This comes before the early return so that an unanimated call places the tint even when the
    // selection stays the same.
    if (!animate)
        fill_->setProgress(selected ? 1 : 0);
    if (selected_ == selected)
        return;
    selected_ = selected;
    ui::TextStyle style = label_->style();
    style.fontWeight = selected ? 700 : 400;
    label_->setStyle(style);
    if (!animate)
        update();
    else if (selected)
        fill_->forward(kFadeMs);
    else
        fill_->reverse(kFadeMs);
}

void SourceListItem::paintEvent(QPaintEvent*) {
    const double t = fill_->value();
    if (t <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = QColor::fromRgba(ui::AppColors::sky500);
    // The strength of the tint follows the fade: halfway through, in the light look, the alpha is
    // 0.14 * 0.5 = 0.07.
    fill.setAlphaF(float((ui::lookIsDark() ? 0.22 : 0.14) * t));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

void SourceListItem::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

// The row reports a tap and changes nothing of its own; its bold label and tint wait for the
// filter to change.
void SourceListItem::mouseReleaseEvent(QMouseEvent* event) {
    const bool tap = std::exchange(pressed_, false) && rect().contains(event->position().toPoint());
    event->accept();
    if (tap && onTap_)
        onTap_();
}

// The container is kept by reference, and so is the filter's notifier in the row callbacks, so
// both must outlive the column.
DictionarySearchColumn::DictionarySearchColumn(state::Container& container, Callbacks callbacks,
                                               QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("dictionarySearchColumn"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* band = new ui::InkBox(ui::Ink::of(ui::AppColors::subheaderBg));
    band->setObjectName(QStringLiteral("dictionarySubheader"));
    band->setFixedHeight(40);
    auto* bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(6, 2, 6, 2);
    // Made before the field because the field's options take it as their suffix. It receives its
    // own copy of onLookup, the same action that Enter runs.
    lookupButton_ = new LookupButton(callbacks.onLookup);
    // The submitted text is dropped on Enter, so onLookup has to get the word by another way, such
    // as input() or the edits reported to onEdited.
    input_ = new ui::QuorvantisInput(
        {.hintText = kHint,
         .textInputAction = ui::QuorvantisInput::TextInputAction::search,
         .prefixIconAsset = kSearchIcon,
         .suffix = lookupButton_,
         .onChanged = callbacks.onEdited,
         .onSubmitted = [onLookup = callbacks.onLookup](const QString&) { onLookup(); }},
        band);
    input_->setObjectName(QStringLiteral("dictionarySearchField"));
    input_->lineEdit()->setObjectName(QStringLiteral("DictionarySearchInput"));
    bandRow->addWidget(input_);
    column->addWidget(band);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    auto* list = new QVBoxLayout(inner);
    list->setContentsMargins(6, 6, 6, 6);
    list->setSpacing(2);
    auto& filter = container_.notifier(dictionarySourceFilterProvider);
    // Row 0 clears the filter and row i + 1 stands for source i. refresh() counts on this offset,
    // and the array's five places are these four sources and "All".
    rows_[0] = new SourceListItem(std::nullopt, [&filter] { filter.set(std::nullopt); });
    for (size_t i = 0; i < kDictionarySources.size(); ++i) {
        const DictionarySource source = kDictionarySources[i];
        rows_[i + 1] = new SourceListItem(source, [&filter, source] { filter.set(source); });
    }
    for (SourceListItem* row : rows_)
        list->addWidget(row);
    // Takes the height left over, so the rows stay together at the top.
    list->addStretch(1);
    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget(), which switches background filling on for the widget it is given;
    // set earlier, this would be undone.
    inner->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    container_.listenWhile(this, dictionarySearchProvider, [this](const auto&) { refresh(); });
    container_.listenWhile(this, dictionarySourceFilterProvider,
                           [this](const auto&) { refresh(); });
    // The first pass goes without a fade, so the column opens with the current filter already
    // highlighted.
    refresh(false);
}

// Safe to repeat at any time, since marks and selection are set from the current state and not
// adjusted from the previous one.
void DictionarySearchColumn::refresh(bool animate) {
    const DictionarySearchState& s = container_.read(dictionarySearchProvider);
    const std::optional<DictionarySource> filter = container_.read(dictionarySourceFilterProvider);
    bool loading = false;
    int loaded = 0;
    for (size_t i = 0; i < kDictionarySources.size(); ++i) {
        const DictionaryLookupState r = s.resultFor(kDictionarySources[i]);
        loading = loading || r.kind == DictionaryLookupState::Kind::loading;
        loaded += r.isLoaded() ? 1 : 0;
        rows_[i + 1]->mark()->setStatus(markFor(r));
        // An empty filter equals no source, so with "All" chosen each source row is deselected
        // here and only row 0 is selected below.
        rows_[i + 1]->setSelected(filter == kDictionarySources[i], animate);
    }
    rows_[0]->setSelected(!filter, animate);
    // Loading outranks the count: with two sources loaded and one still loading "All" shows the
    // spinner, and once that one fails it shows a pill with 2. When nothing loads, even if all
    // four fail, it shows the idle mark and no error.
    rows_[0]->mark()->setStatus(loading       ? StatusMark::Kind::loading
                                : loaded >= 1 ? StatusMark::Kind::count
                                              : StatusMark::Kind::idle,
                                loaded);
}

} // namespace qv::dictionary

#include "moc_dictionary_search_column.cpp"
