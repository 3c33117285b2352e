/*
 * Keeps the detections card in step with the transcription state, the detection mode and the verse
 * in preview. Every listener leads to scheduleRebuild(), which merges the changes of one
 * event-loop turn into a single rebuildNow(): first the header, then the body. The body is left
 * alone while its key is unchanged, and tiles still valid are reused. User actions run the other
 * way, into the notifiers, and come back as state changes rather than altering the widgets
 * directly.
 */
#include "features/transcription_panels/detections_panel.h"

#include "base/async/spawn.h"
#include "base/time/time_source.h"
#include "core/services/clipboard/clipboard.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_notification.h"
#include "core/ui/app_typography.h"
#include "core/ui/flash_icon_action.h"
#include "core/ui/flow_row_layout.h"
#include "core/ui/layout_order.h"
#include "core/ui/panel_card.h"
#include "core/ui/scaled_text.h"
#include "features/presenter/bottom_tabs.h"
#include "features/song_detection/song_detection_view.h"
#include "features/song_detection/songs_detection_controller.h"
#include "features/transcription/transcription_controller.h"
#include "features/transcription/transcription_timer.h"
#include "features/transcription/widgets/session_control_button.h"
#include "features/transcription/widgets/session_toggles.h"
#include "features/transcription_panels/detection_tile.h"
#include "features/transcription_panels/detections_header.h"
#include "features/transcription_panels/tinted_pill.h"
#include "features/verses/providers/passage_search_provider.h"
#include "features/verses/verses_controller.h"
#include "platform/state/providers.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace qv::transcription_panels {

namespace {

using transcription::transcriptionControllerProvider;
using transcription::TranscriptionState;

// The parts of the transcription state this panel shows.
auto detectionParts(const TranscriptionState& s) {
    // Rebuilds follow these parts alone, so any further field of this state that the panel comes
    // to show must be added here too.
    return std::make_tuple(s.detections, s.threshold, s.showSourceText, s.isListening, s.isStarting,
                           s.detectCallCount, s.lastDetectCallAt);
}

// Empty when nothing is in preview. Only book, chapter and first verse count, matching
// DetectionFields::sameVerse(), so another version or end verse of the same start is the same
// preview.
std::optional<std::tuple<QString, int, int>> previewKey(const verses::VersesState& s) {
    if (!s.previewVerse)
        return std::nullopt;
    return std::make_tuple(s.previewVerse->book, s.previewVerse->chapter, s.previewVerse->verse);
}

ui::Ink iconColor() {
    return transcription::sessionControlForeground();
}

} // namespace

DetectionsPanel::DetectionsPanel(state::Container& container, bool embedded, QWidget* parent)
    : QWidget(parent), container_(container), embedded_(embedded) {
    setObjectName(QStringLiteral("detectionsPanel"));
    badge_ = new TintedPill(QString(), ui::AppTypography::badge().withColor(ui::onAccentFill()),
                            ui::accentFill().now());
    badge_->setObjectName(QStringLiteral("detectionsBadge"));
    badge_->setContentsMargins(8, 1, 8, 1);
    badge_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    trailing_ = buildTrailing();
    body_ = new QWidget;
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    // By the time the card is made, buildTrailing() has set eye_ and clear_, and buildSubheader()
    // sets percent_, slider_ and counter_. The rebuild at the end of the constructor uses the
    // header's widgets without null checks, so it has to come after this.
    auto* card = new ui::PanelCard({.title = QStringLiteral("Detections"),
                                    .titleBadge = badge_,
                                    .trailing = trailing_,
                                    .subheader = buildSubheader(),
                                    .child = body_},
                                   this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(card);

    // The listeners ignore the value they are given: the rebuild reads the providers afresh, so
    // several changes in a row are shown once, in their latest state.
    container_.listenWhile(this, state::select(transcriptionControllerProvider, detectionParts),
                           [this](const auto&) { scheduleRebuild(); });
    container_.listenWhile(this, presenter::detectionModeProvider,
                           [this](const presenter::DetectionMode&) { scheduleRebuild(); });
    container_.listenWhile(this, state::select(verses::versesControllerProvider, previewKey),
                           [this](const auto&) { scheduleRebuild(); });
    // Called directly and not scheduled, so the panel already has its badge, buttons and body when
    // the constructor returns.
    rebuildNow();
}

// Adds only the two lasting buttons. rebuildHeader() later inserts the mode switch at 0 and the
// copy button at 2, which gives the order switch, eye, copy, clear. Those indices depend on the
// order of the two rows added here.
QWidget* DetectionsPanel::buildTrailing() {
    auto* trailing = new QWidget;
    auto* row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    eye_ = new transcription::PresenterEyeToggle(
        false,
        [this](bool show) {
            container_.notifier(transcriptionControllerProvider).setShowSourceText(show);
        },
        trailing);
    clear_ = new ui::FlashIconAction(
        {.iconAsset = ui::kBroomIcon,
         .tooltip = QStringLiteral("Clear detections"),
         .onTap =
             [this] { container_.notifier(transcriptionControllerProvider).clearDetections(); },
         .color = iconColor()},
        trailing);
    row->addWidget(eye_);
    row->addWidget(clear_);
    return trailing;
}

QWidget* DetectionsPanel::buildSubheader() {
    auto* band = new QWidget;
    // The call counter keeps its whole text and the slider its room: where
    // the panel is too narrow for both beside the threshold, the counter
    // takes a line of its own under the slider.
    auto* row = new ui::FlowRowLayout(band);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->setLineSpacing(0);
    auto* threshold = new QWidget(band);
    threshold->setObjectName(QStringLiteral("detectionsThresholdRow"));
    auto* line = new QHBoxLayout(threshold);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    const ui::Ink muted = ui::Ink::rgba(ui::AppColors::slate300, ui::AppColors::slate600);
    line->addWidget(new ui::StyledLabel(QStringLiteral("Confidence:"),
                                        ui::AppTypography::caption({.color = muted}), threshold));
    percent_ =
        new ui::StyledLabel(QString(), ui::AppTypography::caption({.fontWeight = 700}), threshold);
    percent_->setObjectName(QStringLiteral("detectionsThreshold"));
    line->addWidget(percent_);
    // A change goes to the controller, comes back through the listener and reaches the slider
    // again in rebuildHeader(). That last step is setValue(), which does not call back, so the
    // circle ends there.
    slider_ = new ConfidenceSlider(
        container_.read(transcriptionControllerProvider).threshold,
        [this](double value) {
            container_.notifier(transcriptionControllerProvider).setThreshold(value);
        },
        threshold);
    line->addWidget(slider_, 1);
    row->addWidget(threshold);
    counter_ = new CallCounter(muted, band);
    row->addWidget(counter_);
    return band;
}

void DetectionsPanel::scheduleRebuild() {
    // Deferred: a tap on a tile changes the state that would otherwise delete
    // the tile inside its own event.
    if (std::exchange(rebuildPending_, true))
        return;
    // A zero delay runs this after the current event has returned. The flag is checked again
    // because a rebuildNow() in between would already have cleared it and done the work.
    Timer::singleShot(0, this, [this] {
        if (rebuildPending_)
            rebuildNow();
    });
}

void DetectionsPanel::rebuildNow() {
    // Cleared before the work starts, so a change raised during the rebuild schedules another one
    // instead of being lost.
    rebuildPending_ = false;
    rebuildHeader();
    rebuildBody();
}

void DetectionsPanel::rebuildHeader() {
    const TranscriptionState& s = container_.read(transcriptionControllerProvider);
    // Counts every record, also those the filter or a failed verification hides, because the copy
    // action takes them all.
    const auto all = int(s.detections.size());
    const bool songMode =
        container_.read(presenter::detectionModeProvider) == presenter::DetectionMode::song;
    // The songs controller is followed from the first time song mode is seen. The flag keeps later
    // rebuilds from adding a second listener, and the one added stays when the mode goes back.
    if (songMode) {
        // The badge counts what the card lists: the songs recognised.
        if (!std::exchange(followsSongs_, true))
            container_.listenWhile(this, song_detection::songsDetectionControllerProvider,
                                   [this](const auto&) { scheduleRebuild(); });
        const auto songs =
            int(container_.read(song_detection::songsDetectionControllerProvider).matches.size());
        badge_->setText(QString::number(songs));
        badge_->setVisible(songs > 0);
    } else {
        // Shown of those the filter can show: a record no setting shows would
        // read as one hidden by the threshold.
        int visible = 0;
        int listable = 0;
        for (const Json& record : s.detections) {
            // Each true adds 1. With a threshold of 0.5 and verified records at 0.3, 0.6 and 0.8
            // plus an unverified one at 0.9, three are listable and two visible, so the badge
            // reads "2 / 3".
            visible += isVisibleDetection(record, s.threshold);
            listable += isListableDetection(record, s.threshold);
        }
        badge_->setText(QStringLiteral("%1 / %2").arg(visible).arg(listable));
        // Depends on the listable count, so "0 / 3" still shows and tells the operator that the
        // filter hides everything.
        badge_->setVisible(listable > 0);
    }

    // Shows the threshold as the state holds it, while the slider takes the nearest step in its
    // own range: a threshold of 0.1 reads "10%" with the thumb at 0.2.
    percent_->setText(QStringLiteral("%1%").arg(std::lround(s.threshold * 100)));
    // On the sub-header band the gradient's amber and green read at under
    // 3:1 on the light look: the same hues, made to read there.
    const ui::Ink percentInk = ui::Ink::of([&](bool dark) {
        return ui::AppColors::confidenceGradientText(s.threshold, dark);
    });
    percent_->setStyle(ui::AppTypography::caption(
        {.color = ui::readableOn(percentInk, ui::Ink::of(ui::AppColors::subheaderBg)),
         .fontWeight = 700}));
    slider_->setValue(s.threshold);
    counter_->setValues(s.detectCallCount, s.lastDetectCallAt, s.isListening);

    eye_->setValue(s.showSourceText);
    if (!pill_ || songMode != pillSongMode_) {
        // The pill's sides are fixed at construction.
        pillSongMode_ = songMode;
        auto* pill = new SermonSongsPill(
            songMode, [this] { container_.notifier(presenter::detectionModeProvider).toggle(); },
            trailing_);
        // The exchange stores the new switch and hands over the old one, which is null the first
        // time.
        replaceInTrailing(std::exchange(pill_, pill), pill, 0);
    }
    // Whether the button is enabled is settled at construction by whether it gets a callback. It
    // is therefore replaced only when the list turns from empty to filled or back; going from
    // three records to four keeps the same button.
    if (!copy_ || copy_->isEnabledAction() != (all > 0)) {
        std::function<void()> onCopy;
        if (all > 0)
            onCopy = [this] { copyAll(); };
        auto* copy = new ui::FlashIconAction(
            {.iconAsset = ui::kCopyIcon,
             .tooltip = QStringLiteral("Copy all detections (with trigger text + timestamps)"),
             .onTap = onCopy,
             .color = iconColor()},
            trailing_);
        replaceInTrailing(std::exchange(copy_, copy), copy, 2);
    }
}

// Puts the replacement at the index the old widget had; the cast relies on buildTrailing() having
// made a QHBoxLayout.
void DetectionsPanel::replaceInTrailing(QWidget* old, QWidget* replacement, int index) {
    auto* row = static_cast<QHBoxLayout*>(trailing_->layout());
    if (old) {
        row->removeWidget(old);
        // Hidden at once, because deleteLater() leaves it alive until control returns to the event
        // loop and it would otherwise still be drawn beside its replacement.
        old->hide();
        old->deleteLater();
    }
    row->insertWidget(index, replacement);
}

// Gathers everything the body depends on, so that one comparison decides whether to touch it.
// rebuildBody() reads the entries by position, and three of them in a row are bools: swapping
// those would compile and silently mix up their meaning.
DetectionsPanel::BodyKey DetectionsPanel::bodyKey() const {
    const TranscriptionState& s = container_.read(transcriptionControllerProvider);
    const bool songMode =
        container_.read(presenter::detectionModeProvider) == presenter::DetectionMode::song;
    // Listening once a start has ended: one still on its way may yet fail.
    return {visibleDetections(s.detections, s.threshold), s.showSourceText,
            s.isListening && !s.isStarting, songMode,
            previewKey(container_.read(verses::versesControllerProvider))};
}

void DetectionsPanel::rebuildBody() {
    // Only what the body shows makes it anew, so the call counter's changes
    // neither cost a redraw of every tile nor move the operator's scroll.
    // The records are shared: the key copies and compares pointers.
    BodyKey key = bodyKey();
    // The check for existing content matters on the first run, when an empty state could equal the
    // default key and the body would stay blank.
    if (bodyContent_ && key == bodyKey_)
        return;
    bodyKey_ = std::move(key);
    const TranscriptionState& s = container_.read(transcriptionControllerProvider);
    const bool songMode = std::get<3>(bodyKey_);
    // Refers into bodyKey_, so it is taken after the new key has been moved in and holds until the
    // next rebuild replaces it.
    const std::vector<transcription::DetectionRecord>& visible = std::get<0>(bodyKey_);
    if (songMode || visible.empty()) {
        // Deleting the content also deletes its children: when it is the scroll area, the list and
        // every tile go with it. list_ and shownTiles_ must be reset in the same step, or they
        // would point at freed widgets.
        delete bodyContent_;
        list_ = nullptr;
        shownTiles_.clear();
        const bool listening = std::get<2>(bodyKey_);
        if (songMode)
            bodyContent_ = new song_detection::SongDetectionView(container_, listening, body_);
        else
            bodyContent_ = ui::placeholderText(listening ? kListeningText : kIdleText, body_);
        bodyLayout_->addWidget(bodyContent_);
        return;
    }
    // A null list_ means that the body is still empty or shows the placeholder or song view, so
    // the scroll area is built once and then kept. Keeping it is what preserves the scroll
    // position while detections come and go.
    if (!list_) {
        delete bodyContent_;
        shownTiles_.clear();
        auto* scroll = new QScrollArea(body_);
        scroll->setObjectName(QStringLiteral("detectionList"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list_ = new QWidget;
        scroll->viewport()->setAutoFillBackground(false);
        auto* column = new QVBoxLayout(list_);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(4);
        // The stretch takes up spare height, so that a few tiles are not spread over the whole
        // viewport.
        column->addStretch(1);
        scroll->setWidget(list_);
        // setWidget fills the list's background; the card's own fill shows through instead.
        list_->setAutoFillBackground(false);
        bodyContent_ = scroll;
        bodyLayout_->addWidget(scroll);
    }
    placeTiles(visible, s.showSourceText);
}

// Needs list_ to exist, as new tiles become its children and its layout is used at the end. The
// old entries move to kept, and shownTiles_ is filled again in the order of the visible records.
// If A, B, C were shown and B, C, D are wanted, B and C are taken over, D is made, and A is left
// in kept and deleted.
void DetectionsPanel::placeTiles(const std::vector<transcription::DetectionRecord>& visible,
                                 bool showSourceText) {
    // A tile shows one record as it was made with; one whose record and look
    // are unchanged stays where it is in the list, so a new detection adds
    // one tile (and lays out one) instead of making or placing every tile
    // again.
    const auto preview = previewKey(container_.read(verses::versesControllerProvider));
    std::vector<ShownTile> kept = std::move(shownTiles_);
    shownTiles_.clear();
    for (const transcription::DetectionRecord& record : visible) {
        const DetectionFields f = DetectionFields::read(record);
        // Compared by verse and not by record, so when the same verse was detected twice, both
        // tiles show the action buttons.
        const bool inPreview = preview && f.sameVerse(std::get<0>(*preview), std::get<1>(*preview),
                                                      std::get<2>(*preview));
        // A tile builds its trigger text and buttons only in its constructor, so a change in
        // either setting calls for a new tile even when the record is the same.
        const auto same = std::find_if(kept.begin(), kept.end(), [&](const ShownTile& shown) {
            return shown.tile && shown.inPreview == inPreview &&
                   shown.showSourceText == showSourceText && shown.tile->record() == record;
        });
        ShownTile shown{nullptr, inPreview, showSourceText};
        if (same != kept.end()) {
            // Taking the pointer out marks the old entry as used: a second, equal record cannot
            // claim the same tile, and the delete loop below meets null there, which does nothing.
            shown.tile = std::exchange(same->tile, nullptr);
        } else {
            shown.tile = new DetectionTile(
                container_, record,
                {.showSourceText = showSourceText,
                 .inPreview = inPreview,
                 .onStage = [this](const Json& r, bool goLive) { stage(r, goLive); }},
                list_);
        }
        shownTiles_.push_back(shown);
    }
    // Gone first, so that the tiles after them are not counted as moved.
    for (const ShownTile& gone : kept)
        delete gone.tile;
    std::vector<QWidget*> order;
    order.reserve(shownTiles_.size());
    for (const ShownTile& shown : shownTiles_)
        order.push_back(shown.tile);
    // The cast matches the QVBoxLayout that rebuildBody() gives the list.
    ui::placeInOrder(*static_cast<QVBoxLayout*>(list_->layout()), order);
}

// Serves both taps and the Present button; goLive is the only difference between them. The passage
// search is pointed at the detection as well, for a preview just as for going live.
void DetectionsPanel::stage(const Json& record, bool goLive) {
    const DetectionFields f = DetectionFields::read(record);
    container_.notifier(verses::passageSearchProvider)
        .setFromDetection(f.book, f.chapter, f.text, f.verseStart);
    auto ref = std::make_shared<verses::VerseRef>();
    ref->book = f.book;
    ref->chapter = f.chapter;
    ref->verse = f.verseStart;
    // The end is set only for a real range: 16-18 gives verse 16 with end 18, while a single verse
    // leaves it unset. A record without an end reads as its start and so counts as a single verse.
    if (f.verseEnd != f.verseStart)
        ref->verseEnd = f.verseEnd;
    ref->text = f.text;
    ref->version = f.version;
    // Started without waiting for the result. Once the controller's preview verse changes, the
    // listener on previewKey brings the rebuild that gives the matching tile its buttons.
    spawn(container_.notifier(verses::versesControllerProvider).stageDetectionRef(ref, goLive));
}

void DetectionsPanel::copyAll() {
    const TranscriptionState& s = container_.read(transcriptionControllerProvider);
    const auto start = container_.read(transcription::transcriptionTimerProvider);
    // Passes the whole list, including records that the confidence filter hides at the moment.
    container_.read(clipboardProvider)->setText(formatDetectionsForCopy(s.detections, start));
    ui::AppNotification::success(this, kCopiedText, {.durationMs = kCopiedToastMs});
}

QString DetectionsPanel::badgeText() const {
    return badge_->text();
}

bool DetectionsPanel::badgeVisible() const {
    // isHidden() reports the badge's own setting. isVisible() would also be false whenever the
    // panel or its window is not on screen.
    return !badge_->isHidden();
}

QString DetectionsPanel::thresholdText() const {
    return percent_->text();
}

// Listed from top to bottom. The tiles belong to the list, and a pointer can be gone after the
// next rebuild, so callers should not hold on to it.
std::vector<DetectionTile*> DetectionsPanel::tiles() const {
    std::vector<DetectionTile*> out;
    for (const ShownTile& shown : shownTiles_)
        out.push_back(shown.tile);
    return out;
}

// Empty while the body is a list or the song view: the cast gives null for content that is not a
// label, and also before there is any.
QString DetectionsPanel::placeholder() const {
    auto* label = qobject_cast<QLabel*>(bodyContent_);
    return label ? label->text() : QString();
}

bool DetectionsPanel::showsSongView() const {
    return qobject_cast<song_detection::SongDetectionView*>(bodyContent_) != nullptr;
}

} // namespace qv::transcription_panels

#include "moc_detections_panel.cpp"
