#include "features/verse_context/high_confidence_column.h"

#include "base/async/spawn.h"
#include "base/time/time_source.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/flash_icon_action.h"
#include "core/ui/layout_order.h"
#include "core/ui/panel_card.h"
#include "core/ui/scaled_text.h"
#include "core/ui/theme_follow.h"
#include "features/references/bible_book_maps.h"
#include "features/transcription/detection_records.h"
#include "features/transcription/transcription_controller.h"
#include "features/transcription_panels/detection_texts.h"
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
#include <unordered_map>

namespace qv::verse_context {

namespace {

using transcription::transcriptionControllerProvider;
using transcription::TranscriptionState;
using transcription_panels::DetectionFields;
using verses::versesControllerProvider;

const QString kPreviousIcon = QStringLiteral("assets/images/icons/mingcute--left-line.svg");
const QString kNextIcon = QStringLiteral("assets/images/icons/mingcute--right-line.svg");

auto shownParts(const TranscriptionState& s) {
    return std::make_tuple(s.detections, s.showSourceText);
}

// Records come from the service and other devices: only a canonical book and
// numbers in range reach a chapter load.
bool usable(const DetectionFields& f) {
    return references::bibleBooks().contains(f.book) && f.chapter >= 1 && f.chapter <= 150 &&
           f.verseStart >= 1 && f.verseStart <= 176;
}

} // namespace

std::vector<Json> qualifyingDetections(const QList<Json>& detections, double threshold) {
    return transcription_panels::visibleDetections(detections, threshold);
}

QString thresholdLabel(double threshold) {
    return QString::number(int(std::lround(threshold * 100))) + u'%';
}

ThresholdSlider::ThresholdSlider(double value, std::function<void(double)> onChanged,
                                 QWidget* parent)
    : QWidget(parent), step_(std::clamp(int(std::lround((value - 0.8) * 10)), 0, 2)),
      onChanged_(std::move(onChanged)) {
    setCursor(Qt::PointingHandCursor);
}

double ThresholdSlider::valueAt(double x) const {
    const double usable = std::max(1.0, width() - 16.0);
    const int step = std::clamp(int(std::lround((x - 8) / usable * 2)), 0, 2);
    return 0.8 + 0.1 * step;
}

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
    const QRectF track(8, height() / 2.0 - 3, width() - 16.0, 6);
    QLinearGradient gradient(track.topLeft(), track.topRight());
    gradient.setColorAt(0, QColor::fromRgba(0xFF10B981));
    gradient.setColorAt(1, QColor::fromRgba(0xFF059669));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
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

HighConfidenceColumn::HighConfidenceColumn(state::Container& container, bool isDark, bool open,
                                           double threshold, std::function<void()> onHideShow,
                                           std::function<void(double)> onThreshold, QWidget* parent)
    : QWidget(parent), container_(container), isDark_(isDark), open_(open), threshold_(threshold),
      onHideShow_(std::move(onHideShow)), onThreshold_(std::move(onThreshold)) {
    ui::followBrightness(this, isDark_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (open_) {
        column->addWidget(buildOpenHeader());
    } else {
        auto* show = new IconTap(kNextIcon, QStringLiteral("Show high-confidence detections"),
                                 onHideShow_, mutedText(isDark));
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
                           [this](const auto&) { rebuild(); });
    container_.listenWhile(
        this,
        state::select(versesControllerProvider,
                      [](const verses::VersesState& s) { return s.previewVerse.get(); }),
        [this](const auto&) { rebuild(); });
    rebuild();
}

QWidget* HighConfidenceColumn::buildOpenHeader() {
    auto* hide = new IconTap(kPreviousIcon, QStringLiteral("Hide high-confidence detections"),
                             onHideShow_, mutedText(isDark_));
    hide->setObjectName(QStringLiteral("highConfHide"));
    auto* label = new ui::StyledLabel(
        QStringLiteral("High conf"),
        ui::AppTypography::caption({.color = strongText(isDark_), .fontWeight = 700}));
    auto* percent = new ui::StyledLabel(thresholdLabel(threshold_),
                                        ui::AppTypography::caption({.color = mutedText(isDark_)}));
    percent->setObjectName(QStringLiteral("highConfThreshold"));
    auto* slider = new ThresholdSlider(threshold_, onThreshold_);
    slider->setObjectName(QStringLiteral("highConfSlider"));
    slider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* clear = new ui::FlashIconAction(
        {.iconAsset = ui::kBroomIcon,
         .tooltip = QStringLiteral("Clear all detections"),
         .onTap =
             [this] { container_.notifier(transcriptionControllerProvider).clearDetections(); },
         .color = mutedText(isDark_),
         .size = 18,
         .flashDurationMs = 700});
    clear->setObjectName(QStringLiteral("highConfClear"));
    return headerBand({hide, label, percent, slider, clear});
}

void HighConfidenceColumn::clearBody() {
    cards_.clear();
    list_ = nullptr;
    while (QLayoutItem* item = body_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void HighConfidenceColumn::rebuild() {
    const TranscriptionState& s = container_.read(transcriptionControllerProvider);
    const std::vector<Json> shown = qualifyingDetections(s.detections, threshold_);
    if (!open_) {
        clearBody();
        if (!shown.empty()) {
            auto* badge = new ui::StyledLabel(QString::number(shown.size()),
                                              ui::AppTypography::badge().withColor(Qt::white));
            badge->setObjectName(QStringLiteral("highConfBadge"));
            badge->setAlignment(Qt::AlignCenter);
            badge->setFixedSize(26, 26);
            badge->setStyleSheet(QStringLiteral("background:#10B981;border-radius:13px;"));
            body_->addSpacing(12);
            body_->addWidget(badge, 0, Qt::AlignHCenter);
        }
        body_->addStretch(1);
        return;
    }
    if (shown.empty()) {
        clearBody();
        auto* empty = ui::placeholderText(kEmptyText, isDark_);
        empty->setObjectName(QStringLiteral("highConfEmpty"));
        body_->addWidget(empty);
        return;
    }
    if (!list_) {
        clearBody();
        auto* scroll = scrollingRows(list_, QMargins(6, 6, 6, 6), 8);
        list_->addStretch(1);
        body_->addWidget(scroll);
    }
    // A card whose record and looks are unchanged is kept, in its place in
    // the list: a new detection late in a sermon builds and lays out one
    // card, not one per detection so far.
    std::unordered_multimap<std::string, Card> old;
    for (Card& card : cards_)
        old.emplace(transcription::referenceKey(card.record), std::move(card));
    cards_.clear();
    const auto& preview = container_.read(versesControllerProvider).previewVerse;
    const QDateTime moment = now();
    for (const Json& record : shown) {
        const DetectionFields f = DetectionFields::read(record);
        Card next{record, s.showSourceText,
                  preview && preview->book == f.book && preview->chapter == f.chapter &&
                      preview->verse == f.verseStart,
                  false, nullptr};
        const auto fired = transcription_panels::autoFiredAt(record);
        next.glowing = fired && fired->msecsTo(moment) >= 0 && fired->msecsTo(moment) < kGlowMs;
        const auto [from, to] = old.equal_range(transcription::referenceKey(record));
        for (auto it = from; it != to; ++it) {
            const Card& was = it->second;
            if (was.widget && was.record == record && was.showSource == next.showSource &&
                was.previewed == next.previewed && was.glowing == next.glowing) {
                next.widget = was.widget;
                old.erase(it);
                break;
            }
        }
        if (!next.widget)
            next.widget = buildCard(record, next.showSource, next.previewed, next.glowing);
        cards_.push_back(std::move(next));
    }
    // Gone first, so that the cards after them are not counted as moved.
    for (auto& [key, card] : old)
        delete card.widget.data();
    std::vector<QWidget*> order;
    order.reserve(cards_.size());
    for (const Card& card : cards_)
        order.push_back(card.widget);
    ui::placeInOrder(*list_, order);
}

QWidget* HighConfidenceColumn::buildCard(const Json& record, bool showSource, bool previewed,
                                         bool glow) {
    const DetectionFields f = DetectionFields::read(record);
    auto* card = new TapRow({.onTap = [this, record] { tapDetection(record, false); },
                             .onDoubleTap = [this, record] { tapDetection(record, true); },
                             .radius = 12,
                             .isDark = isDark_});
    card->setObjectName(QStringLiteral("highConfCard"));
    card->setMarked(previewed);
    card->setProperty("glowing", glow);
    if (glow) {
        auto* shadow = new QGraphicsDropShadowEffect(card);
        shadow->setColor(QColor::fromRgba(ui::AppColors::amber500));
        shadow->setBlurRadius(18);
        shadow->setOffset(0, 0);
        card->setGraphicsEffect(shadow);
    }
    auto* box = new QVBoxLayout(card);
    box->setContentsMargins(10, 8, 10, 8);
    box->setSpacing(6);
    auto* first = new QHBoxLayout;
    auto* label = new ui::StyledLabel(f.referenceLabel(), ui::AppTypography::verseReference());
    label->setObjectName(QStringLiteral("highConfLabel"));
    label->setElide(true);
    first->addWidget(label, 1);
    const double c = f.confidence;
    QColor pillFill = ui::AppColors::confidenceGradient(c);
    pillFill.setAlphaF(isDark_ ? 0.2f : 0.15f);
    auto* pill = new ui::StyledLabel(
        QString::number(int(std::lround(c * 100))) + u'%',
        ui::AppTypography::caption(
            {.color = ui::AppColors::confidenceGradientText(c, isDark_), .fontWeight = 700}));
    pill->setObjectName(QStringLiteral("highConfPercent"));
    pill->setContentsMargins(6, 1, 6, 1);
    pill->setAutoFillBackground(true);
    QPalette pal = pill->palette();
    pal.setColor(QPalette::Window, pillFill);
    pill->setPalette(pal);
    first->addWidget(pill);
    box->addLayout(first);
    if (!f.text.isEmpty()) {
        auto* text = new verses::KjvFormattedText;
        text->setTextStyle(ui::AppTypography::body({.color = strongText(isDark_), .fontSize = 13}));
        text->setText(f.text);
        box->addWidget(text);
    }
    const QString trigger = transcription_panels::formatTriggerText(record);
    if (showSource && !trigger.isEmpty()) {
        auto* source = new ui::StyledLabel(
            u'"' + trigger + u'"', ui::AppTypography::caption({.color = mutedText(isDark_)}));
        QFont font = source->font();
        font.setItalic(true);
        source->setFont(font);
        source->setWordWrap(true);
        source->setObjectName(QStringLiteral("highConfSource"));
        box->addWidget(source);
    }
    if (previewed && usable(f)) {
        auto& verses = container_.notifier(versesControllerProvider);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(verses::kVerseActionSpacing);
        buttons->addWidget(new verses::PresentButton(
            [&verses, f] { spawn(verses.presentRef(f.book, f.chapter, f.verseStart)); }));
        buttons->addWidget(new verses::DeckButton([&verses, f] {
            auto ref = std::make_shared<verses::VerseRef>();
            ref->book = f.book;
            ref->chapter = f.chapter;
            ref->verse = f.verseStart;
            ref->text = f.text;
            ref->version = f.version;
            verses.addRefToDeck(ref);
        }));
        buttons->addWidget(verses::CopyButton::verse(container_, f.text, f.referenceLabel()));
        buttons->addStretch(1);
        box->addLayout(buttons);
    }
    return card;
}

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
