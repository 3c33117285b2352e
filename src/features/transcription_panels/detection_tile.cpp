/*
 * Shows one detection as a card and turns clicks on it into staging calls. The constructor reads
 * the record once into fields_ and builds every row from it, so the content stays fixed and later
 * only the glow changes. A left click waits out the system's double-click interval before it
 * previews, and a double click cancels that wait and goes live. Both end in the onStage callback,
 * as does the Present button, while the Deck button goes straight to the verses controller.
 */
#include "features/transcription_panels/detection_tile.h"

#include "base/time/time_source.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_typography.h"
#include "core/ui/scaled_text.h"
#include "features/transcription_panels/tinted_pill.h"
#include "features/verses/models/live_state.h"
#include "features/verses/verses_controller.h"
#include "features/verses/widgets/kjv_formatted_text.h"
#include "features/verses/widgets/verse_action_buttons.h"
#include "platform/state/providers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QVBoxLayout>
#include <cmath>

namespace qv::transcription_panels {

namespace {

ui::Ink primaryText() {
    return ui::Ink(Qt::white, QColor::fromRgba(ui::AppColors::slate900));
}

ui::Ink secondaryText() {
    return ui::Ink::rgba(ui::AppColors::slate300, ui::AppColors::slate600);
}

} // namespace

// Reads fields_ from record_, as the parameter has been moved from by then, so record_ must stay
// declared before fields_ in the header.
DetectionTile::DetectionTile(state::Container& container, transcription::DetectionRecord record,
                             Options options, QWidget* parent)
    : QWidget(parent), container_(container), record_(std::move(record)),
      fields_(DetectionFields::read(record_)), options_(std::move(options)) {
    setObjectName(QStringLiteral("detectionTile"));
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    buildHeader(column);
    if (!fields_.text.isEmpty()) {
        auto* verse = new verses::KjvFormattedText(this);
        verse->setTextStyle(ui::AppTypography::verseText({.color = primaryText()}).withSize(14));
        verse->setText(fields_.text);
        column->addWidget(verse);
    }
    const QString trigger = formatTriggerText(record_);
    // trigger_ stays null when the source text is off or the record holds none, which
    // triggerText() answers with an empty string.
    if (options_.showSourceText && !trigger.isEmpty()) {
        ui::TextStyle style = ui::AppTypography::caption({.color = secondaryText()});
        style.italic = true;
        trigger_ = new TintedPill(
            u'"' + trigger + u'"', style,
            ui::Ink(ui::colorAt(ui::AppColors::sky500, 12), ui::colorAt(ui::AppColors::sky500, 10)),
            6, this);
        trigger_->setObjectName(QStringLiteral("detectionTrigger"));
        trigger_->setWordWrap(true);
        trigger_->setContentsMargins(8, 6, 8, 6);
        column->addWidget(trigger_);
    }
    if (options_.inPreview)
        buildActions(column);

    const auto firedAt = autoFiredAt(record_);
    if (firedAt) {
        // The age counts from the record's own time, not from when the tile was made. A tile made
        // 300 ms after firing glows for the remaining 800 of the 1100 ms, and one remade later
        // does not start the glow again. A time ahead of the clock gives a negative age and no
        // glow.
        const qint64 age = qv::nowMs() - firedAt->toMSecsSinceEpoch();
        glowing_ = age >= 0 && age < kGlowMs;
        if (glowing_) {
            glowEnd_ = std::make_unique<Timer>();
            glowEnd_->setSingleShot(true);
            connect(glowEnd_.get(), &Timer::timeout, this, [this] {
                glowing_ = false;
                update();
            });
            glowEnd_->start(int(kGlowMs - age));
        }
    }
}

// Defined here, where Timer is a complete type: the header only declares it, and the unique_ptr
// members need the full type to delete it.
DetectionTile::~DetectionTile() = default;

void DetectionTile::buildHeader(QVBoxLayout* column) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* reference = new ui::StyledLabel(
        fields_.referenceLabel(),
        ui::AppTypography::label({.color = primaryText(), .fontWeight = 700}), this);
    reference->setObjectName(QStringLiteral("detectionReference"));
    reference->setWordWrap(true);
    row->addWidget(reference, 1);
    percent_ = new TintedPill(
        percentText(),
        ui::AppTypography::caption(
            {.color = ui::confidencePillText(fields_.confidence), .fontWeight = 700}),
        ui::confidencePillFill(fields_.confidence), -1, this);
    percent_->setObjectName(QStringLiteral("detectionPercent"));
    percent_->setContentsMargins(8, 2, 8, 2);
    row->addWidget(percent_, 0, Qt::AlignTop);
    column->addLayout(row);
}

void DetectionTile::buildActions(QVBoxLayout* column) {
    actions_ = new QWidget(this);
    actions_->setObjectName(QStringLiteral("detectionActions"));
    auto* row = new QHBoxLayout(actions_);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(verses::kVerseActionSpacing);
    const Json record = record_;
    row->addWidget(new verses::PresentButton(
        [this, record] {
            if (options_.onStage)
                options_.onStage(record, true);
        },
        actions_));
    row->addWidget(new verses::DeckButton(
        [this] {
            container_.notifier(verses::versesControllerProvider).addRefToDeck(fields_.deckRef());
        },
        actions_));
    row->addWidget(
        verses::CopyButton::verse(container_, fields_.text, fields_.referenceLabel(), actions_));
    row->addStretch(1);
    column->addWidget(actions_);
}

// The timer object outlives its timeout, so a non-null pointer alone does not mean that a tap is
// waiting.
bool DetectionTile::singleTapPending() const {
    return singleTap_ && singleTap_->isActive();
}

// Rounds to the nearest whole percent: 0.875 gives "88%". Truncating would turn 0.29 into 28,
// because the product falls just short of 29.
QString DetectionTile::percentText() const {
    return QStringLiteral("%1%").arg(std::llround(fields_.confidence * 100));
}

QString DetectionTile::triggerText() const {
    return trigger_ ? trigger_->text() : QString();
}

void DetectionTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 3 px leaves room for the glow: its widest stroke is 6 px, centred on the card's
    // edge, so it reaches 3 px outwards.
    const QRectF card = QRectF(rect()).adjusted(3, 3, -3, -3);
    if (glowing_) {
        // Goes from the widest and faintest stroke to the narrowest and strongest (17.5, 23.3,
        // then 35), so the glow fades outwards. The card's fill is painted afterwards and covers
        // the inner halves.
        for (int i = 3; i >= 1; --i) {
            p.setPen(QPen(ui::colorAt(kGlowColor, 70.0 / (i + 1)), 2.0 * i));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(card, 10, 10);
        }
    }
    const QColor fill = ui::lookColor(ui::AppColors::slate800, ui::AppColors::white);
    const QColor border = glowing_
                              ? ui::colorAt(kGlowColor, 70)
                              : ui::lookColor(ui::AppColors::slate600, ui::AppColors::slate200);
    p.setPen(QPen(border, glowing_ ? 2 : 1));
    p.setBrush(fill);
    p.drawRoundedRect(card, 10, 10);
}

void DetectionTile::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
}

void DetectionTile::mouseReleaseEvent(QMouseEvent* event) {
    // The flag is cleared even when the release falls outside the card, so dragging off cancels
    // the tap.
    if (!std::exchange(pressed_, false) || !rect().contains(event->pos()))
        return;
    if (singleTapPending())
        return;
    // Waits for a possible second tap, so that a double tap never previews first.
    singleTap_ = std::make_unique<Timer>();
    // The tile owns the timer, so a tile deleted within the interval takes its waiting preview
    // with it.
    singleTap_->setSingleShot(true);
    const Json record = record_;
    connect(singleTap_.get(), &Timer::timeout, this, [this, record] {
        if (options_.onStage)
            options_.onStage(record, false);
    });
    singleTap_->start(QApplication::styleHints()->mouseDoubleClickInterval());
}

void DetectionTile::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Dropped before staging, or the first click's preview would still follow the live one.
    singleTap_.reset();
    // Qt sends one more release after a double click; with the flag down, that release starts no
    // new single tap.
    pressed_ = false;
    if (options_.onStage)
        options_.onStage(record_, true);
}

} // namespace qv::transcription_panels

#include "moc_detection_tile.cpp"
