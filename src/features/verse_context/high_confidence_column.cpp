/*
 * Lists the detections that pass a confidence threshold, as cards when the column is open and as a
 * count badge when it is closed. Changes to the detections, the source text setting or the
 * previewed verse schedule updateBody, which picks the badge, the placeholder or the cards. Cards
 * are reused: updateCards pairs records with existing cards, makeCard builds what is missing, and
 * fillCard writes just what differs from the card's last content. Taps and buttons go back to the
 * verses controller, whose new preview then returns through the listener and marks the matching
 * cards.
 */
#include "features/verse_context/high_confidence_column.h"

#include "base/async/spawn.h"
#include "base/time/time_source.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/flash_icon_action.h"
#include "core/ui/ink.h"
#include "core/ui/layout_order.h"
#include "core/ui/panel_card.h"
#include "core/ui/scaled_text.h"
#include "features/references/bible_book_maps.h"
#include "features/transcription/detection_records.h"
#include "features/transcription/transcription_controller.h"
#include "features/transcription_panels/detection_texts.h"
#include "features/transcription_panels/tinted_pill.h"
#include "features/verse_context/context_widgets.h"
#include "features/verses/providers/passage_search_provider.h"
#include "features/verses/verses_controller.h"
#include "features/verses/widgets/kjv_formatted_text.h"
#include "features/verses/widgets/verse_action_buttons.h"
#include "platform/state/container.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace qv::verse_context {

namespace {

using transcription::transcriptionControllerProvider;
using transcription::TranscriptionState;
using transcription_panels::DetectionFields;
using verses::versesControllerProvider;

const QString kPreviousIcon = QStringLiteral("assets/images/icons/mingcute--left-line.svg");
const QString kNextIcon = QStringLiteral("assets/images/icons/mingcute--right-line.svg");

// The part of the state that the list depends on; the listener selects it, so other transcription
// changes do not schedule an update.
auto shownParts(const TranscriptionState& s) {
    return std::make_tuple(s.detections, s.showSourceText);
}

// Records come from the service and other devices: only a canonical book and
// numbers in range reach a chapter load.
bool usable(const DetectionFields& f) {
    // The upper bounds are the same for all books, not the length of the book at hand.
    return references::bibleBooks().contains(f.book) && f.chapter >= 1 && f.chapter <= 150 &&
           f.verseStart >= 1 && f.verseStart <= 176;
}

} // namespace

std::vector<transcription::DetectionRecord>
qualifyingDetections(const transcription::DetectionList& detections, double threshold) {
    return transcription_panels::visibleDetections(detections, threshold);
}

QString thresholdLabel(double threshold) {
    // Rounded rather than cut, since a product can fall just short of the whole number: 0.29 * 100
    // is 28.999999999999996 and has to read 29%.
    return QString::number(int(std::lround(threshold * 100))) + u'%';
}

// The slider keeps a step of 0, 1 or 2 for 0.8, 0.9 and 1.0, not the raw value. Rounding absorbs
// the error in value - 0.8, and a threshold outside the range lands on the nearest end: 0.5 gives
// -3, which becomes step 0.
ThresholdSlider::ThresholdSlider(double value, std::function<void(double)> onChanged,
                                 QWidget* parent)
    : QWidget(parent), step_(std::clamp(int(std::lround((value - 0.8) * 10)), 0, 2)),
      onChanged_(std::move(onChanged)) {
    setCursor(Qt::PointingHandCursor);
}

// Snaps a position to the nearest of the three stops. In a slider 216 wide the track is 200 long,
// so x = 70 gives 62 / 200 * 2 = 0.62, step 1 and 0.9. Positions past the ends are clamped.
double ThresholdSlider::valueAt(double x) const {
    // At least 1, so a slider of 16 px or less does not divide by zero or turn the direction
    // round.
    const double usable = std::max(1.0, width() - 16.0);
    const int step = std::clamp(int(std::lround((x - 8) / usable * 2)), 0, 2);
    return 0.8 + 0.1 * step;
}

// Works in steps, so a drag reports once for each stop it reaches and not for each mouse move. The
// step is stored before the callback, which gets the new value.
void ThresholdSlider::choose(double x) {
    const int step = int(std::lround((valueAt(x) - 0.8) * 10));
    if (step == step_)
        return;
    step_ = step;
    update();
    if (onChanged_)
        onChanged_(value());
}

void ThresholdSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 8 px at both ends must match those in valueAt, or the knob would not sit under the
    // pointer; they also leave room for its radius of 7.
    const QRectF track(8, height() / 2.0 - 3, width() - 16.0, 6);
    QLinearGradient gradient(track.topLeft(), track.topRight());
    gradient.setColorAt(0, QColor::fromRgba(0xFF10B981));
    gradient.setColorAt(1, QColor::fromRgba(0xFF059669));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // Step 1 in a width of 216 puts the knob at 8 + 200 * 1 / 2 = 108, the middle stop.
    const double x = track.left() + track.width() * step_ / 2.0;
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0, 0, 0, 60), 1));
    p.drawEllipse(QPointF(x, height() / 2.0), 7, 7);
}

void ThresholdSlider::mousePressEvent(QMouseEvent* event) {
    choose(event->position().x());
}

void ThresholdSlider::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        choose(event->position().x());
}

// The open flag decides which header is built here, and updateBody goes by the same flag for the
// body. The first content is filled in directly at the end; later changes go through the scheduled
// update, so several in one pass cost one rebuild.
HighConfidenceColumn::HighConfidenceColumn(state::Container& container, bool open, double threshold,
                                           std::function<void()> onHideShow,
                                           std::function<void(double)> onThreshold, QWidget* parent)
    : QWidget(parent), container_(container), open_(open), threshold_(threshold),
      onHideShow_(std::move(onHideShow)), onThreshold_(std::move(onThreshold)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (open_) {
        column->addWidget(buildOpenHeader());
    } else {
        auto* show = new IconTap(kNextIcon, QStringLiteral("Show high-confidence detections"),
                                 onHideShow_, mutedText());
        show->setObjectName(QStringLiteral("highConfShow"));
        auto* header = new QWidget;
        header->setFixedHeight(kHeaderHeight);
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(show, 0, Qt::AlignCenter);
        column->addWidget(header);
    }
    auto* body = new QWidget;
    body_ = new QVBoxLayout(body);
    body_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(body, 1);
    container_.listenWhile(this, state::select(transcriptionControllerProvider, shownParts),
                           [this](const auto&) { bodyUpdate_.schedule(); });
    container_.listenWhile(
        this,
        state::select(versesControllerProvider,
                      [](const verses::VersesState& s) { return s.previewVerse.get(); }),
        [this](const auto&) { bodyUpdate_.schedule(); });
    updateBody();
}

// The label and the slider both start from threshold_, and a new choice leaves through
// onThreshold_. The slider is the one part set to expand, so it takes the width the others leave.
QWidget* HighConfidenceColumn::buildOpenHeader() {
    auto* hide = new IconTap(kPreviousIcon, QStringLiteral("Hide high-confidence detections"),
                             onHideShow_, mutedText());
    hide->setObjectName(QStringLiteral("highConfHide"));
    auto* label =
        new ui::StyledLabel(QStringLiteral("High conf"),
                            ui::AppTypography::caption({.color = strongText(), .fontWeight = 700}));
    auto* percent = new ui::StyledLabel(thresholdLabel(threshold_),
                                        ui::AppTypography::caption({.color = mutedText()}));
    percent->setObjectName(QStringLiteral("highConfThreshold"));
    auto* slider = new ThresholdSlider(threshold_, onThreshold_);
    slider->setObjectName(QStringLiteral("highConfSlider"));
    slider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* clear = new ui::FlashIconAction(
        {.iconAsset = ui::kBroomIcon,
         .tooltip = QStringLiteral("Clear all detections"),
         .onTap =
             [this] { container_.notifier(transcriptionControllerProvider).clearDetections(); },
         .color = mutedText(),
         .size = 18,
         .flashDurationMs = 700});
    clear->setObjectName(QStringLiteral("highConfClear"));
    return headerBand({hide, label, percent, slider, clear});
}

// Brings the body in line with the current state, so it can be called at any time. The placeholder
// and the scroll area are made when first needed, then hidden and shown again instead of being
// rebuilt.
void HighConfidenceColumn::updateBody() {
    bodyUpdate_.done();
    const TranscriptionState& s = container_.read(transcriptionControllerProvider);
    const std::vector<transcription::DetectionRecord> shown =
        qualifyingDetections(s.detections, threshold_);
    if (!open_) {
        updateBadge(shown.size());
        return;
    }
    if (shown.empty()) {
        if (!empty_) {
            empty_ = ui::placeholderText(kEmptyText);
            empty_->setObjectName(QStringLiteral("highConfEmpty"));
            body_->addWidget(empty_);
        }
        // The cards go: a cleared sermon's cards are not shown again.
        for (Card& card : cards_)
            delete card.widget.data();
        // The entries must go with their widgets, or the next update would try to reuse cards that
        // no longer exist.
        cards_.clear();
        if (scroll_)
            scroll_->hide();
        empty_->show();
        return;
    }
    if (empty_)
        empty_->hide();
    if (!scroll_) {
        auto* scroll = scrollingRows(list_, QMargins(6, 6, 6, 6), 8);
        // The stretch at the end takes the spare height, so a few cards stay at the top at their
        // own height.
        list_->addStretch(1);
        body_->addWidget(scroll);
        scroll_ = scroll;
    }
    scroll_->show();
    updateCards(shown);
}

void HighConfidenceColumn::updateBadge(std::size_t count) {
    if (count == 0) {
        // The exchange clears the pointer along with the badge, so the next count above 0 makes a
        // new one instead of writing to a deleted label.
        delete std::exchange(badge_, nullptr);
        return;
    }
    if (!badge_) {
        badge_ = new ui::StyledLabel(QString(), ui::AppTypography::badge().withColor(Qt::white));
        badge_->setObjectName(QStringLiteral("highConfBadge"));
        badge_->setAlignment(Qt::AlignCenter);
        badge_->setFixedSize(26, 26);
        badge_->setStyleSheet(QStringLiteral("background:#10B981;border-radius:13px;"));
        // The spacing and the stretch are added once and outlive the badge. Index 1 therefore
        // falls between them both for the first badge and for one made after a count of 0.
        if (body_->count() == 0) {
            body_->addSpacing(12);
            body_->addStretch(1);
        }
        body_->insertWidget(1, badge_, 0, Qt::AlignHCenter);
    }
    badge_->setText(QString::number(count));
}

// Pairs the records with existing cards in two passes, then fills them in the records' order. With
// cards A, B, C and records D, A, B, the first pass keeps A and B on their cards, and the second
// gives D the card of C, so nothing is made or deleted.
void HighConfidenceColumn::updateCards(const std::vector<transcription::DetectionRecord>& shown) {
    const TranscriptionState& s = container_.read(transcriptionControllerProvider);
    const auto& preview = container_.read(versesControllerProvider).previewVerse;
    // Read once, so the glow of all cards is judged against the same moment.
    const QDateTime moment = now();
    // Each record keeps the card that showed it (a new detection late in a
    // sermon moves no other card's content); cards whose records went take
    // the new records; only what is still missing is made.
    std::vector<Card> old = std::move(cards_);
    cards_.clear();
    std::vector<bool> taken(old.size(), false);
    // A multimap, because several cards can show the same reference.
    std::unordered_multimap<std::string, std::size_t> byKey;
    for (std::size_t i = 0; i < old.size(); ++i)
        byKey.emplace(transcription::referenceKey(old[i].record), i);
    std::vector<std::optional<std::size_t>> chosen(shown.size());
    for (std::size_t n = 0; n < shown.size(); ++n) {
        const auto [from, to] = byKey.equal_range(transcription::referenceKey(shown[n]));
        std::optional<std::size_t> pick;
        for (auto it = from; it != to; ++it) {
            if (taken[it->second])
                continue;
            // Takes the first free card with the same reference, but gives it up for one whose
            // record is equal, as that card needs no new content. A record that changed under the
            // same reference still keeps a card of its own reference.
            if (!pick || old[it->second].record == shown[n])
                pick = it->second;
            if (old[it->second].record == shown[n])
                break;
        }
        if (pick) {
            taken[*pick] = true;
            chosen[n] = pick;
        }
    }
    // Runs after all matches are made; otherwise a new record could take the card that a later
    // record still matches. The index just moves forward, since a taken card is not given back.
    std::size_t spare = 0;
    for (std::size_t n = 0; n < shown.size(); ++n) {
        if (chosen[n])
            continue;
        while (spare < old.size() && taken[spare])
            ++spare;
        if (spare < old.size()) {
            taken[spare] = true;
            chosen[n] = spare;
        }
    }
    // Cards left over when there are fewer records than before. The taken ones are moved into
    // cards_ below.
    for (std::size_t i = 0; i < old.size(); ++i)
        if (!taken[i])
            delete old[i].widget.data();

    for (std::size_t n = 0; n < shown.size(); ++n) {
        const transcription::DetectionRecord& record = shown[n];
        const DetectionFields f = DetectionFields::read(record);
        // Compares the first verse, so a detection of verses 16 to 18 is marked when verse 16 is
        // previewed. Two cards for the same verse are both marked.
        const bool previewed = preview && preview->book == f.book &&
                               preview->chapter == f.chapter && preview->verse == f.verseStart;
        const auto fired = transcription_panels::autoFiredAt(record);
        // A firing time ahead of this clock gives a negative difference and no glow.
        const bool glowing =
            fired && fired->msecsTo(moment) >= 0 && fired->msecsTo(moment) < kGlowMs;
        Card card = chosen[n] ? std::move(old[*chosen[n]]) : makeCard();
        fillCard(card, record, s.showSourceText, previewed, glowing);
        cards_.push_back(std::move(card));
    }
    // The list in the records' order, moving only the cards out of place.
    std::vector<QWidget*> order;
    order.reserve(cards_.size());
    for (const Card& card : cards_)
        order.push_back(card.widget);
    ui::placeInOrder(*list_, order);
}

// Builds an empty card; fillCard must run before it has anything to show. The parts that may stay
// empty start hidden and take no room.
HighConfidenceColumn::Card HighConfidenceColumn::makeCard() {
    Card made;
    // The tap handlers share this record with the card. fillCard writes a new record into it, so a
    // reused card acts on what it shows without new handlers, and moving the Card between vectors
    // does not disturb them.
    made.tapRecord = std::make_shared<Json>();
    auto record = made.tapRecord;
    auto* card = new TapRow({.onTap = [this, record] { tapDetection(*record, false); },
                             .onDoubleTap = [this, record] { tapDetection(*record, true); },
                             .radius = 12});
    card->setObjectName(QStringLiteral("highConfCard"));
    auto* box = new QVBoxLayout(card);
    box->setContentsMargins(10, 8, 10, 8);
    box->setSpacing(6);
    auto* first = new QHBoxLayout;
    auto* label = new ui::StyledLabel(QString(), ui::AppTypography::verseReference());
    label->setObjectName(QStringLiteral("highConfLabel"));
    label->setElide(true);
    first->addWidget(label, 1);
    auto* pill = new transcription_panels::TintedPill(QString(), ui::AppTypography::caption(),
                                                      QColor(Qt::transparent), 0);
    pill->setObjectName(QStringLiteral("highConfPercent"));
    pill->setContentsMargins(6, 1, 6, 1);
    first->addWidget(pill);
    box->addLayout(first);
    auto* text = new verses::KjvFormattedText;
    text->setTextStyle(ui::AppTypography::body({.color = strongText(), .fontSize = 13}));
    text->hide();
    box->addWidget(text);
    auto* source =
        new ui::StyledLabel(QString(), ui::AppTypography::caption({.color = mutedText()}));
    // Starts from the label's own font, so the italic keeps the size and family of the caption
    // style.
    QFont font = source->font();
    font.setItalic(true);
    source->setFont(font);
    source->setWordWrap(true);
    source->setObjectName(QStringLiteral("highConfSource"));
    source->hide();
    box->addWidget(source);
    made.widget = card;
    made.label = label;
    made.pill = pill;
    made.text = text;
    made.source = source;
    return made;
}

// Compares with what the card last showed and returns early if nothing differs, which keeps an
// update cheap when one card of many changes. The values stored at the end are what the next call
// compares with, so a new input needs a field there and a test here.
void HighConfidenceColumn::fillCard(Card& card, const transcription::DetectionRecord& record,
                                    bool showSource, bool previewed, bool glow) {
    // `filled` keeps a new card from passing as up to date because its blank record happens to
    // equal the given one. This is worked out before card.record is overwritten below.
    const bool sameRecord = card.filled && card.record == record;
    if (sameRecord && card.showSource == showSource && card.previewed == previewed &&
        card.glowing == glow)
        return;
    const DetectionFields f = DetectionFields::read(record);
    if (!sameRecord) {
        card.record = record;
        *card.tapRecord = record.json();
        card.label->setText(f.referenceLabel());
        const double c = f.confidence;
        // The cast relies on makeCard, which puts a TintedPill there; another widget type in that
        // field would break it.
        auto* pill = static_cast<transcription_panels::TintedPill*>(card.pill);
        pill->setStyle(
            ui::AppTypography::caption({.color = ui::confidencePillText(c), .fontWeight = 700}));
        pill->setText(QString::number(int(std::lround(c * 100))) + u'%');
        pill->setFill(ui::confidencePillFill(c));
        card.text->setText(f.text);
        card.text->setVisible(!f.text.isEmpty());
    }
    const QString trigger = transcription_panels::formatTriggerText(record);
    card.source->setText(u'"' + trigger + u'"');
    // Checked outside the record branch, because the setting can change while the record stays the
    // same.
    card.source->setVisible(showSource && !trigger.isEmpty());
    // The buttons act on the record: remade with it, or when the preview
    // comes or goes.
    const bool wantsButtons = previewed && usable(f);
    // The old buttons hold a copy of the former record's fields, so a card that takes a new record
    // cannot keep them.
    if (card.buttons && (!wantsButtons || !sameRecord)) {
        delete card.buttons;
        card.buttons = nullptr;
    }
    if (wantsButtons && !card.buttons) {
        card.buttons = buildButtons(record);
        card.widget->layout()->addWidget(card.buttons);
    }
    card.widget->setMarked(previewed);
    // The widget owns its effect and deletes the old one when another, or null, is set, so no
    // pointer to it is kept here.
    if (card.glowing != glow || !sameRecord) {
        card.widget->setProperty("glowing", glow);
        if (glow) {
            auto* shadow = new QGraphicsDropShadowEffect(card.widget);
            shadow->setColor(QColor::fromRgba(ui::AppColors::amber500));
            shadow->setBlurRadius(18);
            shadow->setOffset(0, 0);
            card.widget->setGraphicsEffect(shadow);
        } else {
            card.widget->setGraphicsEffect(nullptr);
        }
    }
    card.filled = true;
    card.showSource = showSource;
    card.previewed = previewed;
    card.glowing = glow;
}

// The handlers copy the fields, so they do not depend on `record` after this returns; the notifier
// is held by reference and has to outlive the buttons.
QWidget* HighConfidenceColumn::buildButtons(const Json& record) {
    const DetectionFields f = DetectionFields::read(record);
    // This local shares its name with the namespace. In front of `::` the compiler looks for
    // namespaces and types alone, so verses::PresentButton still resolves.
    auto& verses = container_.notifier(versesControllerProvider);
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("highConfButtons"));
    auto* buttons = new QHBoxLayout(holder);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(verses::kVerseActionSpacing);
    buttons->addWidget(new verses::PresentButton(
        [&verses, f] { spawn(verses.presentRef(f.book, f.chapter, f.verseStart)); }));
    buttons->addWidget(new verses::DeckButton([&verses, f] { verses.addRefToDeck(f.deckRef()); }));
    buttons->addWidget(verses::CopyButton::verse(container_, f.text, f.referenceLabel()));
    buttons->addStretch(1);
    return holder;
}

// Both kinds of tap hand the passage to the search first; a double tap then presents it and a
// single tap previews it. Of a range, just the first verse is passed on. A record that is not
// usable does nothing, though its card stays in the list.
void HighConfidenceColumn::tapDetection(const Json& record, bool toLive) {
    const DetectionFields f = DetectionFields::read(record);
    if (!usable(f))
        return;
    container_.notifier(verses::passageSearchProvider)
        .setFromDetection(f.book, f.chapter, f.text, f.verseStart);
    auto& verses = container_.notifier(versesControllerProvider);
    if (toLive)
        spawn(verses.presentRef(f.book, f.chapter, f.verseStart));
    else
        spawn(verses.previewRef(f.book, f.chapter, f.verseStart));
}

} // namespace qv::verse_context

#include "moc_high_confidence_column.cpp"
