/*
 * Draws a source's result card, the pill naming a source and the placeholder shown while it loads.
 * A card has two modes: when its word is the one in the preview, its page comes from the verses
 * controller and it shows action buttons and an accent; otherwise it keeps a page of its own.
 * setEntry() changes only the content, so refresh() must follow it, and must also follow a change
 * of the preview, to bring page, buttons and highlight up to date.
 */
#include "features/dictionary/dictionary_word_card.h"

#include "base/time/time_source.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/ink.h"
#include "core/ui/tween.h"
#include "features/dictionary/dictionary_source_look.h"
#include "features/verses/verses_controller.h"
#include "features/verses/widgets/verse_action_buttons.h"
#include "features/verses/widgets/word_entry_view.h"
#include "platform/state/container.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace qv::dictionary {

namespace {

using verses::versesControllerProvider;

constexpr double kRadius = 12;

ui::Ink cardText() {
    return ui::Ink::rgba(ui::AppColors::slate200, ui::AppColors::slate800);
}
ui::Ink cardMuted() {
    return ui::mutedText();
}
ui::Ink plainFill() {
    return ui::Ink::rgba(ui::AppColors::slate900, ui::AppColors::white);
}
ui::Ink plainBorder() {
    return ui::Ink::rgba(ui::AppColors::slate700, ui::AppColors::slate200);
}
ui::Ink accentFill() {
    // The same look is passed to the fill beneath, so the tint and its base cannot come from
    // different looks.
    return ui::Ink::of([](bool isDark) {
        return ui::blendOver(ui::colorAt(ui::AppColors::sky500, isDark ? 20 : 12),
                             plainFill().in(isDark));
    });
}

} // namespace

SourcePill::SourcePill(DictionarySource source, QWidget* parent)
    : QWidget(parent), color_(dictionarySourceColor(source)) {
    setObjectName(QStringLiteral("sourcePill"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(5);
    row->addWidget(new ui::AppIcon(dictionarySourceIcon(source), 13, color_));
    auto* label = new QLabel(dictionarySourceLabel(source));
    label->setTextFormat(Qt::PlainText);
    label->setFont(ui::AppTypography::caption({.fontSize = 11, .fontWeight = 700}).font());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color_);
    label->setPalette(pal);
    row->addWidget(label);
    // Keeps the pill at the size of its content when the layout around it has room to spare.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SourcePill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Works on a copy, since color_ itself must stay at full strength.
    QColor tint = color_;
    tint.setAlphaF(0.14f);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
}

SourceSkeleton::SourceSkeleton(DictionarySource source, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sourceSkeleton_") + dictionarySourceName(source));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->addWidget(new SourcePill(source));
    row->addStretch(1);
    row->addWidget(new SmallSpinner(16, 2, QColor::fromRgba(ui::AppColors::sky500)));
}

void SourceSkeleton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(plainBorder().now(), 1));
    p.setBrush(plainFill().now());
    // The half-pixel inset centres the one-pixel border on whole pixels and keeps it inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

WordCard::WordCard(state::Container& container, DictionarySource source, QWidget* parent)
    : QWidget(parent), container_(container), source_(source), highlight_(new ui::Tween(this)),
      pendingTap_(new Timer(this)) {
    setObjectName(QStringLiteral("wordCard_") + dictionarySourceName(source));
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    view_ = new verses::WordEntryView(&container, this);
    view_->setCompact(true);
    view_->setOnPanel(true);
    view_->setTextColor(cardText());
    view_->setMutedColor(cardMuted());
    view_->setShadows({});
    column->addWidget(view_);
    pendingTap_->setSingleShot(true);
    // The timer running out means that no second tap came, so the tap was a single one and sends
    // the word to the preview. Entry and page are read now and not at the time of the tap.
    connect(pendingTap_, &Timer::timeout, this, [this] {
        if (entry_)
            container_.notifier(versesControllerProvider).sendWordToPreview(entry_, page());
    });
    connect(highlight_, &ui::Tween::valueChanged, this, qOverload<>(&QWidget::update));
}

void WordCard::setEntry(verses::WordEntryPtr entry) {
    // Compares pointers, so an equal entry in another object still replaces this one.
    if (entry == entry_)
        return;
    // The page survives only when the same word from the same source arrives again, for example as
    // a reloaded entry; "Grace" and "grace" count as the same word.
    if (!entry_ || !entry || entry_->word.compare(entry->word, Qt::CaseInsensitive) != 0 ||
        entry_->source != entry->source)
        localPage_ = 0;
    entry_ = std::move(entry);
    if (entry_)
        view_->setEntry(*entry_);
}

// Resets only the card's own page. While the word is in the preview the controller's page still
// decides what is shown.
void WordCard::toFirstPage() {
    if (localPage_ == 0)
        return;
    localPage_ = 0;
    refresh();
}

// Matches by word and source label and not by pointer, so the card recognises its word even when
// the preview holds another copy of the entry.
bool WordCard::inPreview() const {
    const verses::WordEntryPtr& preview = container_.read(versesControllerProvider).previewWord;
    return entry_ && preview && preview->word.compare(entry_->word, Qt::CaseInsensitive) == 0 &&
           preview->source == dictionarySourceLabel(source_);
}

int WordCard::page() const {
    if (!entry_)
        return 0;
    const int count = verses::WordEntryView::pageCount(*entry_);
    const int wanted =
        inPreview() ? container_.read(versesControllerProvider).previewWordPage : localPage_;
    // The zero case must come first, because std::clamp needs its upper bound not to be below the
    // lower. With three pages, a wanted page of 5 becomes 2.
    return count < 1 ? 0 : std::clamp(wanted, 0, count - 1);
}

void WordCard::refresh(bool animate) {
    if (!entry_)
        return;
    const bool preview = inPreview();
    const int count = verses::WordEntryView::pageCount(*entry_);
    view_->setPage(page());
    // A single page gets an empty callback, which also clears one left from an earlier entry with
    // more pages.
    if (count >= 2)
        view_->setOnPageChanged([this](int p) { onPageChanged(p); });
    else
        view_->setOnPageChanged({});
    // The buttons are built only once the word reaches the preview, and again only when the entry
    // has changed since; after that they are just shown or hidden.
    if (preview && actionsFor_ != entry_)
        rebuildActions();
    if (actions_)
        actions_->setVisible(preview);
    if (!animate)
        highlight_->setProgress(preview ? 1 : 0);
    else if (preview && !highlighted_)
        highlight_->forward(kFadeMs);
    else if (!preview && highlighted_)
        highlight_->reverse(kFadeMs);
    highlighted_ = preview;
    update();
}

void WordCard::onPageChanged(int p) {
    // In the preview the page belongs to the controller, so the card stores nothing; localPage_
    // keeps the value it had before.
    if (inPreview())
        container_.notifier(versesControllerProvider).setPreviewWordPage(p);
    else {
        localPage_ = p;
        refresh();
    }
}

void WordCard::rebuildActions() {
    // Deleting the old row also takes it out of the layout, and on the first call the pointer is
    // null, which delete accepts.
    delete actions_;
    actionsFor_ = entry_;
    actions_ = new QWidget(this);
    actions_->setObjectName(QStringLiteral("wordCardActions"));
    auto* row = new QHBoxLayout(actions_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(verses::kVerseActionSpacing);
    auto& verses = container_.notifier(versesControllerProvider);
    // The local variable above shares its name with the namespace, but before "::" only namespaces
    // and types are considered, so this still compiles. The copy keeps the entry alive for the
    // buttons' callbacks.
    const verses::WordEntryPtr entry = entry_;
    row->addWidget(
        new verses::PresentButton([this, &verses, entry] { verses.presentWord(entry, page()); }));
    row->addWidget(new verses::DeckButton([&verses, entry] { verses.addWordToDeck(entry); }));
    row->addWidget(new verses::CopyButton(container_, entry->asPlainText()));
    row->addStretch(1);
    // The cast relies on the constructor having given the card a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->addWidget(actions_);
}

// The first tap only starts the timer. A second within the system's double-click interval stops it
// and presents the word, so a double click does not also send the word to the preview.
void WordCard::handleTap() {
    if (!entry_)
        return;
    if (pendingTap_->isActive()) {
        pendingTap_->stop();
        container_.notifier(versesControllerProvider).presentWord(entry_, page());
        return;
    }
    pendingTap_->start(QApplication::doubleClickInterval());
}

void WordCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = highlight_->value();
    // Border and fill use the same fade value, so they move between plain and accent together.
    p.setPen(
        QPen(ui::lerpColor(plainBorder().now(), QColor::fromRgba(ui::AppColors::sky500), t), 1));
    p.setBrush(ui::lerpColor(plainFill().now(), accentFill().now(), t));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

// QWidget's own double-click handler calls the press handler, which is how the second press of a
// double click sets the flag as well.
void WordCard::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void WordCard::mouseReleaseEvent(QMouseEvent* event) {
    // The flag is cleared whichever button is released, so letting go of another button while the
    // left is held ends the press without a tap.
    const bool tap = std::exchange(pressed_, false) && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
    event->accept();
    if (tap)
        handleTap();
}

} // namespace qv::dictionary

#include "moc_dictionary_word_card.cpp"
