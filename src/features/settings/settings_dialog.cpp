/*
 * Runs the settings dialog on a working copy: the constructor reads the stored display, engine and
 * microphone settings into a saved and a draft set, and the sections edit only the drafts. Changes
 * come back through patch, setDraftEngine and setDraftMicLabel, which update the visible section
 * and then the footer. Whether there is something to save follows from comparing the two sets.
 * onSave writes the drafts to the notifiers and closes the dialog; closing in another way drops
 * them. Several steps are coroutines that can outlast the dialog, so after each wait they check
 * that it still exists and is mounted before touching it.
 */
#include "features/settings/settings_dialog.h"

#include "base/async/deferred.h"
#include "base/async/spawn.h"
#include "base/time/time_source.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_notification.h"
#include "core/ui/app_typography.h"
#include "core/ui/look.h"
#include "core/ui/modal_layer.h"
#include "core/ui/scaled_text.h"
#include "core/ui/theme_host.h"
#include "core/ui/tween.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/media/background_picker.h"
#include "features/settings/audio_section.h"
#include "features/settings/audio_settings.h"
#include "features/settings/color_picker.h"
#include "features/settings/display_section.h"
#include "features/settings/settings_controls.h"
#include "features/settings/settings_look.h"
#include "features/settings/shortcuts_section.h"
#include "features/transcription/mic_selector.h"
#include "features/transcription/transcription_controller.h"
#include "platform/state/providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::settings {

using display_settings::DisplaySettings;
using display_settings::displaySettingsNotifierProvider;

namespace {

constexpr auto kSettingsIcon = "assets/images/icons/mingcute--settings-3-fill.svg";
constexpr auto kCloseIcon = "assets/images/icons/mingcute--close-fill.svg";

// The default flag wins even when a device is selected. The dialog knows microphones by label
// alone, so two devices with the same label count as one here.
QString micLabelOf(const transcription::MicSelectorState& state) {
    if (state.useDefault || !state.selected)
        return transcription::kDefaultMicLabel;
    return state.selected->label;
}

// Plain text format keeps Qt from reading markup in the string. The colour is captured by value
// because the style sheet callback may run after this call returns.
QLabel* styledText(const QString& text, int size, int weight, const ui::Ink& color,
                   QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(size);
    f.setWeight(QFont::Weight(weight));
    label->setFont(f);
    ui::setLookStyleSheet(label, [color] {
        return QStringLiteral("color: %1; background: transparent;").arg(color.now().name());
    });
    return label;
}

// The colours are fixed when the button is made. The disabled look uses 45 % accent and 75 %
// white, which is why those two are written as HexArgb: the plain name() would drop the alpha.
QPushButton* filledButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setMinimumSize(72, 36);
    button->setCursor(Qt::PointingHandCursor);
    QColor off = look::accent();
    off.setAlphaF(0.45);
    QColor offText = Qt::white;
    offText.setAlphaF(0.75);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                       "border-radius: 8px; padding: 0 16px; font-weight: 600; }"
                       "QPushButton:disabled { background: %2; color: %3; }")
            .arg(look::accent().name(), off.name(QColor::HexArgb), offText.name(QColor::HexArgb)));
    return button;
}

QPushButton* textButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    ui::styleButton(button, ui::ButtonKind::text);
    return button;
}

// A close or other icon-only button of the header.
class IconButton : public QAbstractButton {
public:
    IconButton(const QString& icon, const QString& tip, ui::Ink color, QWidget* parent)
        : QAbstractButton(parent), icon_(icon), color_(std::move(color)) {
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
        setTip(this, tip);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Centres the icon in the fixed 32-pixel button: 6 + 20 + 6.
        ui::paintIcon(p, QRectF(6, 6, 20, 20), icon_, color_.now());
    }

private:
    QString icon_;
    ui::Ink color_;
};

} // namespace

// One section of the sidebar: icon and label; the selected one is bold on a
// light sky background that fades in over 200 ms.
class SidebarEntry : public QWidget {
public:
    SidebarEntry(const SidebarItem& item, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), onTap_(std::move(onTap)), tween_(new ui::Tween(this)) {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(item.label);
        setFixedHeight(40);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(12, 0, 12, 0);
        line->setSpacing(10);
        line->addWidget(new ui::AppIcon(item.icon, 18, look::text()));
        label_ = styledText(item.label, 15, 500, look::text(), this);
        line->addWidget(label_, 1);
        // The tween only counts; without this connection the background would not be redrawn while
        // it fades.
        connect(tween_, &ui::Tween::valueChanged, this, qOverload<>(&QWidget::update));
    }
    // An unchanged state returns early, because showSection calls this on each entry and the fade
    // must run only where the selection moved.
    void setSelected(bool selected) {
        if (selected == selected_)
            return;
        selected_ = selected;
        QFont f = label_->font();
        f.setWeight(selected ? QFont::Bold : QFont::Medium);
        label_->setFont(f);
        if (selected)
            tween_->forward(200);
        else
            tween_->reverse(200);
    }
    bool isSelected() const { return selected_; }

protected:
    // The tween value scales the opacity, so halfway through the fade the sky colour stands at
    // 0.09 instead of 0.18. At zero nothing is painted.
    void paintEvent(QPaintEvent*) override {
        if (tween_->value() <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(look::sky(0.18 * tween_->value()));
        p.drawRoundedRect(QRectF(rect()).adjusted(8, 2, -8, -2), 8, 8);
    }
    // Qt sends the release to the widget that was pressed, so the position is checked: dragging
    // off the entry before letting go cancels the tap.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint()))
            onTap_();
    }

private:
    std::function<void()> onTap_;
    ui::Tween* tween_;
    QLabel* label_;
    bool selected_ = false;
};

// openBackgroundLibrary fetches the picker from the container instead of calling the media
// function directly, so the container decides which picker runs.
const state::Provider<BackgroundPicker>
    backgroundPickerProvider("backgroundPickerProvider", [](state::Ref&) -> BackgroundPicker {
        return [](QWidget* context, state::Container& container) {
            return media::showBackgroundPicker(context, container);
        };
    });

// The order is a contract: an entry's position is the index given to setSection, and showSection
// ties 0 to Display, 1 to Audio and the rest to Shortcuts. Reordering or inserting an item means
// changing showSection as well.
const std::vector<SidebarItem>& sidebarItems() {
    static const std::vector<SidebarItem> items{
        {QStringLiteral("assets/images/icons/mingcute--monitor-fill.svg"),
         QStringLiteral("Display")},
        {QStringLiteral("assets/images/icons/mingcute--mic-fill.svg"), QStringLiteral("Audio")},
        {QStringLiteral("assets/images/icons/mingcute--list-ordered-fill.svg"),
         QStringLiteral("Shortcuts")}};
    return items;
}

SettingsModal::SettingsModal(state::Container& container, bool autoOpenBgColorPicker,
                             QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("settingsModal"));
    // Saved and draft start equal, so the dialog opens clean with Save disabled. This has to come
    // before the sections are built, since they show the drafts.
    saved_ = draft_ = container_.read(displaySettingsNotifierProvider);
    savedEngine_ = draftEngine_ = container_.read(audioSettingsNotifierProvider).engine;
    savedMicLabel_ = draftMicLabel_ =
        micLabelOf(container_.read(transcription::micSelectorProvider));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(settings::divider(look::border(), this));
    column->addWidget(buildBody(), 1);
    column->addWidget(settings::divider(look::border(), this));
    column->addWidget(buildFooter());
    // Needs the sidebar entries and the host made by buildBody, just as refreshFooter needs the
    // widgets made by buildFooter, so both calls follow the building.
    showSection();
    refreshFooter();

    if (autoOpenBgColorPicker) {
        QPointer<SettingsModal> self(this);
        // After the dialog's first frame, as a post-frame callback would.
        Timer::singleShot(0, this, [self] {
            if (self && self->isMounted())
                self->openBgColorPicker();
        });
    }
}

QWidget* SettingsModal::buildHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("settingsHeader"));
    header->setFixedHeight(56);
    header->setAttribute(Qt::WA_StyledBackground);
    // The selector by object name limits the background to the header; a bare rule would also
    // apply to the icon, label and button inside it.
    header->setStyleSheet(QStringLiteral("QWidget#settingsHeader { background: %1; }")
                              .arg(look::sky(0.15).name(QColor::HexArgb)));
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(20, 0, 12, 0);
    line->setSpacing(10);
    line->addWidget(new ui::AppIcon(QLatin1String(kSettingsIcon), 20, look::text()));
    line->addWidget(styledText(QStringLiteral("Settings"), 16, 700, look::text(), header));
    line->addStretch(1);
    auto* close =
        new IconButton(QLatin1String(kCloseIcon), QStringLiteral("Close"), look::text(), header);
    close->setObjectName(QStringLiteral("settingsClose"));
    connect(close, &QAbstractButton::clicked, this, &SettingsModal::closeDialog);
    close_ = close;
    line->addWidget(close);
    return header;
}

QWidget* SettingsModal::buildBody() {
    auto* body = new QWidget(this);
    auto* line = new QHBoxLayout(body);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    auto* sidebar = new QWidget(body);
    sidebar->setObjectName(QStringLiteral("settingsSidebar"));
    sidebar->setFixedWidth(180);
    auto* entries = new QVBoxLayout(sidebar);
    entries->setContentsMargins(0, 12, 0, 12);
    entries->setSpacing(4);
    const auto& items = sidebarItems();
    for (int i = 0; i < int(items.size()); ++i) {
        // The index is captured by value, so each entry keeps its own section number after the
        // loop has moved on.
        auto* entry = new SidebarEntry(
            items[i], [this, i] { setSection(i); }, sidebar);
        sidebar_.push_back(entry);
        entries->addWidget(entry);
    }
    entries->addStretch(1);
    line->addWidget(sidebar);
    auto* rule = new QWidget(body);
    rule->setFixedWidth(1);
    rule->setAttribute(Qt::WA_StyledBackground);
    ui::setLookStyleSheet(
        rule, [] { return QStringLiteral("background: %1;").arg(look::border().now().name()); });
    line->addWidget(rule);
    // Stays empty here; showSection puts the current section into its layout.
    sectionHost_ = new QWidget(body);
    auto* host = new QVBoxLayout(sectionHost_);
    host->setContentsMargins(0, 0, 0, 0);
    line->addWidget(sectionHost_, 1);
    return body;
}

QWidget* SettingsModal::buildFooter() {
    auto* footer = new QWidget(this);
    footer->setFixedHeight(60);
    auto* line = new QHBoxLayout(footer);
    line->setContentsMargins(20, 0, 16, 0);
    line->setSpacing(8);
    // Starts without text because refreshFooter fills it in at the end of the constructor. Eliding
    // lets a long status shorten instead of pushing the buttons aside.
    auto* status = new ui::StyledLabel(
        QString(), ui::AppTypography::body({.color = look::muted(), .fontSize = 13}), footer);
    status->setElide(true);
    status_ = status;
    status_->setObjectName(QStringLiteral("settingsStatus"));
    line->addWidget(status_, 1);
    reset_ = textButton(QStringLiteral("Reset to defaults"), footer);
    cancel_ = textButton(QStringLiteral("Cancel"), footer);
    save_ = filledButton(QStringLiteral("Save"), footer);
    save_->setObjectName(QStringLiteral("settingsSave"));
    // The ring lives in a layout inside the button, centred where the text normally is.
    // refreshFooter shows one or the other, so they do not overlap.
    auto* ringHost = new QHBoxLayout(save_);
    ringHost->setContentsMargins(0, 0, 0, 0);
    saveRing_ = new ui::SavingRing(save_);
    ringHost->addWidget(saveRing_, 0, Qt::AlignCenter);
    saveRing_->hide();
    connect(reset_, &QPushButton::clicked, this, &SettingsModal::onReset);
    connect(cancel_, &QPushButton::clicked, this, &SettingsModal::closeDialog);
    // onSave is a coroutine; spawn starts it without making the click handler wait for the result.
    connect(save_, &QPushButton::clicked, this, [this] { spawn(onSave()); });
    line->addWidget(reset_);
    line->addWidget(cancel_);
    line->addWidget(save_);
    return footer;
}

// Selecting the section already on screen does nothing, which keeps its scroll position and other
// view state. The second condition lets the call through when no section widget exists.
void SettingsModal::setSection(int index) {
    if (index == section_ && sectionWidget_)
        return;
    section_ = index;
    showSection();
}

// Builds the section anew at each switch. Unsaved edits survive this because they live in the
// dialog's drafts, not in the section widgets.
void SettingsModal::showSection() {
    // Indexes other than 0 and 1 light up the third entry, in step with the final else below: an
    // index of 5 would show Shortcuts and mark Shortcuts.
    for (int i = 0; i < int(sidebar_.size()); ++i)
        sidebar_[i]->setSelected(i == (section_ == 0 || section_ == 1 ? section_ : 2));
    if (sectionWidget_) {
        // The old section vanishes at once but is deleted only from the event loop, so one of its
        // own handlers that is still running does not lose its object.
        sectionWidget_->hide();
        sectionWidget_->deleteLater();
    }
    if (section_ == 0) {
        QPointer<SettingsModal> self(this);
        // The panel holds no settings of its own: it reads a copy of the draft and hands back a
        // complete replacement. The guarded pointer covers calls that arrive after the dialog is
        // gone; reading then yields default settings and writing does nothing.
        DraftAccess draft{[self] { return self ? self->draft_ : DisplaySettings(); },
                          [self](DisplaySettings s) {
                              if (self && self->isMounted())
                                  self->patch(std::move(s));
                          }};
        sectionWidget_ = new DisplayPanel(
            container_, draft,
            [self] {
                if (self && self->isMounted())
                    self->openBgColorPicker();
            },
            [self] {
                if (self && self->isMounted())
                    spawn(self->openBackgroundLibrary());
            });
    } else if (section_ == 1) {
        // These are the values at the moment of building. Later changes reach the section through
        // setEngine and setMicDevice, called by the two draft setters and by onReset.
        AudioSection::Inputs in{
            draftEngine_, [this](const QString& engine) { setDraftEngine(engine); }, draftMicLabel_,
            [this](const QString& label) { setDraftMicLabel(label); }};
        sectionWidget_ = new AudioSection(container_, in);
    } else {
        sectionWidget_ = new ShortcutsTab;
    }
    sectionHost_->layout()->addWidget(sectionWidget_);
}

// Null while another section is shown, so callers must test the result; the same holds for
// audioSection.
DisplayPanel* SettingsModal::displayPanel() const {
    return qobject_cast<DisplayPanel*>(sectionWidget_);
}

AudioSection* SettingsModal::audioSection() const {
    return qobject_cast<AudioSection*>(sectionWidget_);
}

QWidget* SettingsModal::sidebarEntry(int index) const {
    return sidebar_.at(index);
}

// Kept apart from isDirty because onSave uses it to decide whether a running recording has to be
// restarted.
bool SettingsModal::isAudioDirty() const {
    return draftEngine_ != savedEngine_ || draftMicLabel_ != savedMicLabel_;
}

// Compares values instead of remembering that an edit took place, so changing a setting and
// changing it back leaves the dialog clean.
bool SettingsModal::isDirty() const {
    return !(draft_ == saved_) || isAudioDirty();
}

// Call this after each change to a draft or to saving_, as nothing else updates the footer. Saving
// takes precedence over dirty: the three buttons are disabled, and the ring replaces the Save
// text. The header's close button is not disabled, so the dialog can go away in the middle of a
// save.
void SettingsModal::refreshFooter() {
    const bool dirty = isDirty();
    status_->setText(QString::fromUtf8(saving_ ? kStatusSaving
                                       : dirty ? kStatusDirty
                                               : kStatusClean));
    save_->setEnabled(!saving_ && dirty);
    save_->setText(saving_ ? QString() : QStringLiteral("Save"));
    saveRing_->setVisible(saving_);
    reset_->setEnabled(!saving_);
    cancel_->setEnabled(!saving_);
}

// Replaces the whole display draft. The assignment comes first because the panel's refresh reads
// the draft back through its DraftAccess.
void SettingsModal::patch(DisplaySettings settings) {
    draft_ = std::move(settings);
    if (DisplayPanel* panel = displayPanel())
        panel->refresh();
    refreshFooter();
}

// Stores the draft whether or not the Audio section is visible; the section, if shown, is told so
// that its selection follows.
void SettingsModal::setDraftEngine(const QString& engine) {
    draftEngine_ = engine;
    if (AudioSection* audio = audioSection())
        audio->setEngine(engine);
    refreshFooter();
}

void SettingsModal::setDraftMicLabel(const QString& label) {
    draftMicLabel_ = label;
    if (AudioSection* audio = audioSection())
        audio->setMicDevice(label);
    refreshFooter();
}

// Changes only the drafts; the stored settings stay as they are until Save. The audio drafts are
// set before patch, whose footer refresh then judges all the new values together. If the stored
// settings already equal the defaults, the dialog becomes clean.
void SettingsModal::onReset() {
    draftEngine_ = kDefaultEngine;
    draftMicLabel_ = transcription::kDefaultMicLabel;
    if (AudioSection* audio = audioSection()) {
        audio->setEngine(draftEngine_);
        audio->setMicDevice(draftMicLabel_);
    }
    patch(DisplaySettings::defaults());
}

ModalLayer* SettingsModal::openBgColorPicker() {
    QPointer<SettingsModal> self(this);
    // Each pick starts from the draft as it is at that moment, so edits made since the picker
    // opened are kept. Picking a colour also switches the background mode to solid; otherwise a
    // picture background would stay in place.
    auto* picker = new ColorPickerPopover(draft_.bgColor, [self](std::uint32_t color) {
        if (!self || !self->isMounted())
            return;
        DisplaySettings next = self->draft_;
        next.bgMode = display_settings::BackgroundMode::solid;
        next.bgColor = color;
        self->patch(next);
    });
    picker->setObjectName(QStringLiteral("bgColorPicker"));
    QWidget* card = popupCard(picker);
    const QSize hint = card->sizeHint();
    // The card gets exactly its own preferred size, and the transparent barrier leaves the dialog
    // behind it undimmed while colours are tried.
    return ModalLayer::showDialog(this, card, hint, kEdge, Qt::transparent);
}

QCoro::Task<> SettingsModal::openBackgroundLibrary() {
    QPointer<SettingsModal> self(this);
    // A local copy, so the callable stays alive in the coroutine frame while its task is awaited.
    const BackgroundPicker picker = container_.read(backgroundPickerProvider);
    const std::optional<media::PickedBackground> picked = co_await picker(this, container_);
    // No value means nothing was picked. The dialog may have closed or been deleted during the
    // wait, so from here on it is reached only through the guarded pointer.
    if (!picked || !self || !self->isMounted())
        co_return;
    self->patch(media::applyPickedBackground(self->draft_, *picked));
}

// Inside a layer the dismissal does the work, and the handler set up in showSettings marks the
// dialog closed. Without a layer it is marked directly. The drafts are not written here, so Cancel
// and Close discard them.
void SettingsModal::closeDialog() {
    if (auto* layer = qobject_cast<ModalLayer*>(parentWidget()))
        layer->dismiss();
    else
        markClosed();
}

void SettingsModal::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(shape, ui::activeTheme().cards.fill);
}

// Shows a question above the dialog and waits for the answer. Only Continue gives true; Cancel,
// dismissing the layer and its destruction all give false. The handlers hold copies of one
// Deferred, so whichever runs first wakes this coroutine.
QCoro::Task<bool> SettingsModal::confirmMidRecordingChange() {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("confirmRecordingChange"));
    card->setAttribute(Qt::WA_StyledBackground);
    ui::setLookStyleSheet(card, [] {
        return QStringLiteral("QWidget#confirmRecordingChange { background: %1; "
                              "border-radius: 16px; }")
            .arg(ui::activeTheme().cards.fill.name());
    });
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(12);
    column->addWidget(styledText(QString::fromUtf8(kConfirmTitle), 18, 700, look::text(), card));
    auto* text = styledText(QString::fromUtf8(kConfirmText), 14, 400, look::text(), card);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = textButton(QStringLiteral("Cancel"), card);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    auto* go = filledButton(QStringLiteral("Continue"), card);
    go->setObjectName(QStringLiteral("confirmContinue"));
    buttons->addWidget(cancel);
    buttons->addWidget(go);
    column->addLayout(buttons);

    auto* layer = ModalLayer::showDialog(this, card, QSize(420, 240), kEdge, QColor(0, 0, 0, 138));
    Deferred<bool> answer;
    connect(cancel, &QPushButton::clicked, layer, [answer, layer]() mutable {
        answer.resolve(false);
        layer->dismiss();
    });
    connect(go, &QPushButton::clicked, layer, [answer, layer]() mutable {
        // Must come before dismiss: the dismissed handler below answers false, and the code relies
        // on the first answer standing.
        answer.resolve(true);
        layer->dismiss();
    });
    connect(layer, &ModalLayer::dismissed, layer, [answer]() mutable { answer.resolve(false); });
    // Covers a layer destroyed without being dismissed, for example along with its window; without
    // an answer the coroutine would stay suspended.
    connect(layer, &QObject::destroyed, [answer]() mutable { answer.resolve(false); });
    const bool result = co_await answer;
    co_return result;
}

// Saves in a fixed order: confirm if a recording would be interrupted, lock the footer, write
// display, engine and microphone, restart the recording, then report. If the dialog closes while
// settings are being written, the writing carries on from local copies and only the steps that
// need the dialog are skipped.
QCoro::Task<> SettingsModal::onSave() {
    if (saving_)
        co_return;
    QPointer<SettingsModal> self(this);
    // Taken as a local reference because container_ is a member and the dialog may be deleted
    // during a wait. The container itself must outlive the save.
    state::Container& container = container_;
    const bool recording =
        container.exists(transcription::transcriptionControllerProvider) &&
        container.read(transcription::transcriptionControllerProvider).isListening;
    // Display changes leave a recording alone; only a new engine or microphone calls for a
    // restart, and so for the question.
    const bool restart = recording && isAudioDirty();
    if (restart) {
        const bool confirmed = co_await confirmMidRecordingChange();
        if (!confirmed || !self || !self->isMounted())
            co_return;
    }
    // Set only after the confirmation, so declining leaves the footer and the drafts as they were.
    saving_ = true;
    refreshFooter();
    // Copied before the first write, since the members cannot be read once the dialog is gone. The
    // footer is locked, but the sections are not, so this also fixes what is being saved.
    const DisplaySettings draft = draft_;
    const QString draftEngine = draftEngine_;
    const QString savedEngine = savedEngine_;
    const QString draftMic = draftMicLabel_;
    const QString savedMic = savedMicLabel_;
    auto mounted = [self] { return self && self->isMounted(); };
    bool failed = false;
    try {
        auto& display = container.notifier(displaySettingsNotifierProvider);
        display.update(draft);
        // Waits for the write to finish, so a failure that it throws lands in the catch below
        // instead of passing unnoticed.
        co_await display.flushNow();
        if (draftEngine != savedEngine) {
            auto& audio = container.notifier(audioSettingsNotifierProvider);
            audio.setEngine(draftEngine);
            co_await audio.flushNow();
        }
        if (draftMic != savedMic) {
            auto& mics = container.notifier(transcription::micSelectorProvider);
            // The default is recognised by its label, the same value micLabelOf returns for it;
            // any other label is looked up among the devices present now.
            if (draftMic == transcription::kDefaultMicLabel) {
                mics.selectDefault();
            } else {
                // A device unplugged meanwhile leaves the microphone as it is.
                for (const auto& device :
                     container.read(transcription::micSelectorProvider).devices)
                    if (device.label == draftMic) {
                        mics.select(device);
                        break;
                    }
            }
        }
        // Runs after the new engine and microphone are set, so the recording that starts again
        // begins with them.
        if (restart && mounted()) {
            const QString reason = QStringLiteral("settings_change");
            co_await container.notifier(transcription::transcriptionControllerProvider)
                .stop(reason);
            if (!mounted())
                co_return;
            co_await container.notifier(transcription::transcriptionControllerProvider).start();
        }
    } catch (...) {
        // Only notes the failure; the message waits until the dialog is known to be still there.
        // Parts written before the exception are not rolled back.
        failed = true;
    }
    if (!mounted())
        co_return;
    if (failed) {
        ui::AppNotification::error(this, QString::fromUtf8(kSaveFailed));
        // Unlocks the dialog for another try. The saved values were not updated, so the drafts
        // still count as changed and Save is enabled again.
        saving_ = false;
        refreshFooter();
        co_return;
    }
    // saving_ stays true and the saved values stay old, since the dialog closes right after this
    // and is not used again.
    ui::AppNotification::success(this, QString::fromUtf8(kSaved));
    closeDialog();
}

// Finishes when the dialog has closed, not when it has opened. The dialog keeps a reference to the
// container, which therefore has to live at least as long.
QCoro::Task<> showSettings(state::Container& container, QWidget* context,
                           bool autoOpenBgColorPicker) {
    auto* modal = new SettingsModal(container, autoOpenBgColorPicker);
    const QColor barrier(0, 0, 0, 138);
    ModalLayer* layer = ModalLayer::showDialog(
        context, modal, QSize(SettingsModal::kMaxWidth, SettingsModal::kMaxHeight),
        SettingsModal::kEdge, barrier);
    layer->setObjectName(QStringLiteral("settingsLayer"));
    Deferred<void> closed;
    // Marks the dialog closed before waking the waiting caller, so that openSettingsModal no
    // longer reports it when the caller runs on.
    QObject::connect(layer, &ModalLayer::dismissed, layer, [modal, closed]() mutable {
        modal->markClosed();
        closed.resolve();
    });
    // Ends the wait if the layer is destroyed without a dismissal. It leaves the dialog untouched,
    // because the dialog may already be destroyed by then.
    QObject::connect(layer, &QObject::destroyed, [closed]() mutable { closed.resolve(); });
    co_await closed;
}

// Searches the whole window that contains the given widget, which must not be null. A dismissed
// dialog can still exist for a while before it is deleted, so only a mounted one counts; with none
// the result is null.
SettingsModal* openSettingsModal(QWidget* window) {
    for (SettingsModal* modal : window->window()->findChildren<SettingsModal*>())
        if (modal->isMounted())
            return modal;
    return nullptr;
}

} // namespace qv::settings

#include "moc_settings_dialog.cpp"
