/*
 * Builds the column with the live screen and its controls, and keeps it in step with the verses,
 * song, note and display settings providers. A change in one of them runs refresh(), which reads
 * all four again and hands the result to the screen, the background button, the selector, the
 * mirror and the pager. Clicks go the other way: they write to a controller, and the panel changes
 * when its listeners report back. GoLiveBody lays the screen, the video mirror and the projector
 * video over one another and picks the one in front.
 */
#include "features/console_panels/go_live_panel.h"

#include "base/async/spawn.h"
#include "core/ui/app_notification.h"
#include "core/ui/flow_row_layout.h"
#include "core/ui/panel_card.h"
#include "features/backgrounds/widgets/bg_image_pill_button.h"
#include "features/console_panels/live_controls.h"
#include "features/console_panels/page_pager.h"
#include "features/console_panels/screen_stack.h"
#include "features/console_panels/video_cards.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/live_output/display_screen.h"
#include "features/media/background_picker.h"
#include "features/notes/note_display_providers.h"
#include "features/settings/decoration_controls.h"
#include "features/settings/settings_dialog.h"
#include "features/songs/live_song_provider.h"
#include "features/verses/verses_controller.h"
#include "platform/state/container.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <tuple>

namespace qv::console_panels {

namespace {

using display_settings::BackgroundMode;
using display_settings::DisplaySettings;
using display_settings::displaySettingsNotifierProvider;
using verses::LiveBg;
using verses::VersesState;

// Selecting only the live fields keeps a change that touches the preview alone from redrawing the
// panel. A further verses field that the panel is to follow has to be added here.
auto liveParts(const VersesState& s) {
    return std::make_tuple(s.liveVerse, s.liveWord, s.liveWordPage, s.liveStrongs,
                           s.liveStrongsPage, s.liveLibraryImage, s.liveVideo, s.liveBg);
}

// The background library's choice goes into the display settings as they
// are when it comes back, whether or not the panel still stands.
QCoro::Task<> chooseBackground(QWidget* context, state::Container& container) {
    const settings::BackgroundPicker picker = container.read(settings::backgroundPickerProvider);
    // The operator may take a while here. Neither context nor the panel is used after this wait,
    // only the container.
    const std::optional<media::PickedBackground> picked = co_await picker(context, container);
    if (!picked)
        co_return;
    // Settings read before the wait would be out of date by now, and writing them back would undo
    // what was changed while the library was open.
    const DisplaySettings now = container.read(displaySettingsNotifierProvider);
    container.notifier(displaySettingsNotifierProvider)
        .update(media::applyPickedBackground(now, *picked));
}

} // namespace

// The body becomes the parent of both widgets and so owns them. The projector video may be null
// when its place is not filled.
GoLiveBody::GoLiveBody(QWidget* screen, QWidget* projectorVideo, QWidget* parent)
    : QWidget(parent), screen_(screen), projector_(projectorVideo) {
    screen_->setParent(this);
    if (projector_) {
        projector_->setParent(this);
        // Hidden until its owner shows it: the projector video decides.
        projector_->installEventFilter(this);
    }
    arrange();
}

// Takes ownership of the new card. Null removes the mirror and brings the screen back to the
// front.
void GoLiveBody::setMirror(QWidget* mirror) {
    if (mirror_ == mirror)
        return;
    if (mirror_) {
        // The old card disappears at once but is deleted from the event loop, so code of its own
        // that may still be running can return first.
        mirror_->hide();
        mirror_->deleteLater();
    }
    mirror_ = mirror;
    if (mirror_)
        mirror_->setParent(this);
    arrange();
}

// Order of precedence: the projector video while it is not hidden, then the mirror, then the
// screen. isHidden() asks for the widget's own state, so the answer also holds while the whole
// panel is off screen; isVisible() would be false then.
QWidget* GoLiveBody::front() const {
    if (projector_ && !projector_->isHidden())
        return projector_;
    if (mirror_)
        return mirror_;
    return screen_;
}

void GoLiveBody::resizeEvent(QResizeEvent*) {
    arrange();
}

// These two events report the projector's own show and hide, even when a parent is hidden, which
// matches the isHidden() test in front(). A filter runs before the widget handles the event, so
// arrange() is queued until the change is complete. The event itself is passed on.
bool GoLiveBody::eventFilter(QObject* watched, QEvent* event) {
    if (watched == projector_ &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        QMetaObject::invokeMethod(this, &GoLiveBody::arrange, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void GoLiveBody::arrange() {
    QWidget* shown = front();
    // Mirror and projector may be null, either not given or already deleted, since both are held
    // by QPointer.
    for (QWidget* w :
         {screen_, static_cast<QWidget*>(mirror_), static_cast<QWidget*>(projector_)}) {
        if (!w)
            continue;
        w->setGeometry(rect());
        // The projector video shows and hides itself; the others follow it.
        if (w != projector_)
            w->setVisible(w == shown);
    }
    // The three share one rectangle, so stacking order matters as well as visibility.
    if (shown)
        shown->raise();
}

GoLivePanel::GoLivePanel(state::Container& container, presenter::ConsolePlaces places,
                         QWidget* parent)
    : QWidget(parent), container_(container), places_(std::move(places)) {
    setObjectName(QStringLiteral("goLivePanel"));
    header_ = buildHeader();
    screen_ = new live_output::DisplayScreen(container);
    stack_ = new ScreenStack(screen_);
    auto* bodyHolder = new QWidget;
    auto* bodyColumn = new QVBoxLayout(bodyHolder);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    // Built without a parent, because the GoLiveBody that adopts it does not exist yet.
    projectorVideo_ = filledPlace(presenter::places::kProjectorVideo, nullptr);
    body_ = new GoLiveBody(stack_, projectorVideo_);
    bodyColumn->addWidget(body_, 1);
    // The notice stands below the body with stretch 0, so the body takes all the height that is
    // left.
    castingVideoError_ = filledPlace(presenter::places::kCastingVideoError, bodyHolder);
    if (castingVideoError_)
        bodyColumn->addWidget(castingVideoError_, 0);

    auto* card = new ui::PanelCard({.header = header_, .child = bodyHolder}, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(card);

    auto redraw = [this](const auto&) { refresh(); };
    container.listenWhile(this, state::select(verses::versesControllerProvider, liveParts), redraw);
    container.listenWhile(this, songs::liveSongProvider, redraw);
    container.listenWhile(this, notes::liveNoteTextProvider, redraw);
    container.listenWhile(this, displaySettingsNotifierProvider, redraw);
    // Draws the state that already exists. It comes last because refresh() uses the header's
    // widgets, the stack and the body.
    refresh();
}

// Null means that no places were passed in or that nobody registered a builder for this one, so
// callers test the result before they lay it out.
QWidget* GoLivePanel::filledPlace(const QString& place, QWidget* parent) {
    if (!places_)
        return nullptr;
    const registry::PanelBuilder* builder = places_->panel(place);
    return builder ? (*builder)(container_, parent) : nullptr;
}

QWidget* GoLivePanel::buildHeader() {
    auto* header = new QWidget;
    // In a narrow column the live controls cannot all stand in one 44 px
    // row at their sizes: those at the right end move to a line of their own.
    auto* row = new ui::FlowRowLayout(header);
    row->setSpacing(8);
    // The bar's 44 px, less its border line, on one row.
    header->setMinimumHeight(43);
    // NDI toggle and casting menu share one holder, so the flow layout moves them as a single
    // item.
    auto* lead = new QWidget(header);
    lead->setObjectName(QStringLiteral("goLiveHeaderLead"));
    auto* leadRow = new QHBoxLayout(lead);
    leadRow->setContentsMargins(0, 0, 0, 0);
    leadRow->setSpacing(0);
    ndi_ = filledPlace(presenter::places::kNdiToggle, lead);
    castingMenu_ = filledPlace(presenter::places::kCastingMenu, lead);
    for (QWidget* place : {ndi_, castingMenu_})
        if (place)
            leadRow->addWidget(place);
    leadRow->addStretch(1);
    row->addWidget(lead);
    autoFire_ = new AutoFireToggle(container_, header);
    row->addWidget(autoFire_);
    pill_ = new backgrounds::BgImagePillButton(
        backgrounds::BgImagePillButton::inputsFor(container_.read(displaySettingsNotifierProvider)),
        pillActions(), header);
    row->addWidget(pill_);
    auto& verses = container_.notifier(verses::versesControllerProvider);
    // The callback only tells the controller. The mark on the squares moves when the new state
    // reaches refresh() and setCurrent().
    selector_ = new LiveBgSelector(
        container_.read(verses::versesControllerProvider).liveBg,
        [&verses](LiveBg bg) { verses.setLiveBg(bg); }, header);
    row->addWidget(selector_);
    // The page control of a live word or Strong's entry comes and goes with
    // what is live: it finds room where there is some (after NDI and casting,
    // or left of the squares on their line, else on a line of its own), and
    // the squares stand where they stood, so a click where the operator saw
    // one still reaches it.
    pagerSlot_ = new QWidget(header);
    pagerSlot_->setObjectName(QStringLiteral("goLivePager"));
    auto* slotRow = new QHBoxLayout(pagerSlot_);
    // With the row's 8 px, 12 px after the casting button.
    slotRow->setContentsMargins(4, 0, 0, 0);
    // Stays hidden until rebuildPager() finds more than one live page.
    pagerSlot_->hide();
    row->addFloatingWidget(pagerSlot_);
    return header;
}

// The lambdas hold the container by reference and the panel by QPointer. Whatever needs the panel
// as a window or context checks it first, while the settings can still be written once the panel
// is gone.
backgrounds::BgImagePillButton::Actions GoLivePanel::pillActions() {
    state::Container& c = container_;
    // Despite its name, this draft reads and writes the display settings directly, so a choice on
    // the button applies at once.
    settings::DraftAccess draft{
        [&c] { return c.read(displaySettingsNotifierProvider); },
        [&c](DisplaySettings next) { c.notifier(displaySettingsNotifierProvider).update(next); }};
    QPointer<GoLivePanel> self(this);
    auto openColour = [self, &c] {
        if (self)
            spawn(settings::showSettings(c, self, true));
    };
    auto openLibrary = [self, &c] {
        if (self)
            spawn(chooseBackground(self, c));
    };
    const settings::BackgroundPillActions a = settings::pillActions(draft, openColour, openLibrary);
    auto transparent = [self, &c, toTransparent = a.onTransparent] {
        // Read before the switch, because afterwards the old mode is lost. The notice appears on
        // entering the transparent mode; choosing it again while it is on shows nothing.
        const bool was =
            c.read(displaySettingsNotifierProvider).bgMode == BackgroundMode::transparent;
        toTransparent();
        if (!was && self)
            ui::AppNotification::info(
                self, kTransparentText,
                {.title = kTransparentTitle, .durationMs = kTransparentToastMs});
    };
    return {.onSolid = a.onSolid,
            .onPickColour = a.onPickColor,
            .onImage = a.onImage,
            .onChooseImage = a.onChooseImage,
            .onToggleFit = a.onToggleFit,
            .onTransparent = transparent};
}

void GoLivePanel::refresh() {
    const VersesState& s = container_.read(verses::versesControllerProvider);
    const DisplaySettings& settings = container_.read(displaySettingsNotifierProvider);
    // The pages come first: the screen's inputs below and rebuildPager() at the end both use them.
    pages_ = livePages(s, this);
    screen_->setInputs(liveInputs(s, pages_, container_.read(songs::liveSongProvider),
                                  container_.read(notes::liveNoteTextProvider)));
    // The checkerboard stands for transparency, so it needs the transparent mode and a live
    // background that does not cover it. With transparent and black it is off; with transparent
    // and clear it is on.
    stack_->setCheckerboard(settings.bgMode == BackgroundMode::transparent &&
                            s.liveBg != LiveBg::white && s.liveBg != LiveBg::black);
    pill_->setInputs(backgrounds::BgImagePillButton::inputsFor(settings));
    selector_->setCurrent(s.liveBg);
    // The mirror belongs to the live setting only. Choosing clear, white or black removes it even
    // while a live video is still set, and going back to live creates it again.
    showMirror(s.liveBg == LiveBg::live ? s.liveVideo : std::nullopt);
    rebuildPager();
}

// The pager is made anew on each refresh, with the page and limits of that moment. A click on it
// can lead back here through step(), the controller and the listener, so the old one is deleted
// later and not on the spot.
void GoLivePanel::rebuildPager() {
    const LiveBg bg = container_.read(verses::versesControllerProvider).liveBg;
    if (pager_) {
        pager_->hide();
        pager_->deleteLater();
        // The QPointer would clear itself only on the actual deletion; until then pager() would
        // return the discarded widget.
        pager_ = nullptr;
    }
    const bool show = pages_.count > 1 && bg == LiveBg::live;
    pagerSlot_->setVisible(show);
    if (!show)
        return;
    const int page = pages_.shown;
    // An empty function marks a direction that has no page. Of three pages, page 0 gets only next,
    // page 1 gets both and page 2 gets only previous.
    pager_ = new PagePager({.page = page,
                            .count = pages_.count,
                            .onPrevious = page >= 1 ? std::function<void()>([this] { step(-1); })
                                                    : std::function<void()>(),
                            .onNext = page < pages_.count - 1
                                          ? std::function<void()>([this] { step(1); })
                                          : std::function<void()>(),
                            .separator = QStringLiteral("/"),
                            .iconSize = 22},
                           pagerSlot_);
    pagerSlot_->layout()->addWidget(pager_);
}

// There is no range check here, because the pager gets a callback only for a direction that has a
// page. From page 0 of 3, a delta of 1 sets page 1.
void GoLivePanel::step(int delta) {
    auto& verses = container_.notifier(verses::versesControllerProvider);
    const int page = pages_.shown + delta;
    // Paging live moves the preview to the same page.
    if (pages_.strongs) {
        verses.setLiveStrongsPage(page);
        verses.setPreviewStrongsPage(page);
    } else {
        verses.setLiveWordPage(page);
        verses.setPreviewWordPage(page);
    }
}

// Refreshes for other reasons arrive with the same path and must leave the standing card alone, or
// it would be rebuilt each time. If "a" is showing, another "a" returns early, while no video
// gives an empty path, which differs, and the card is removed.
void GoLivePanel::showMirror(const std::optional<QString>& liveVideo) {
    const QString wanted = liveVideo.value_or(QString());
    if (body_->mirror() && mirrorPath_ == wanted)
        return;
    mirrorPath_ = wanted;
    // The new card has no parent here; setMirror() adopts it.
    body_->setMirror(liveVideo ? new LiveVideoMirror(container_, *liveVideo) : nullptr);
}

} // namespace qv::console_panels

#include "moc_go_live_panel.cpp"
